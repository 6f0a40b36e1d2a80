#include "main/import_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "main/command_line.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace fs = std::filesystem;

namespace {

class ImportCommandTest : public plat::testing::WorkingFolderTest {
 protected:
  int run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    const CommandLine line = ReadCommandLine(args, plat::currentFolder(), "/nonexistent");
    EXPECT_EQ(line.usageError, "");
    return RunCommand(line, out, err, nullptr);
  }
  std::vector<std::string> errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Every file of the folder with its bytes, but the command's lock file.
  static std::map<std::string, std::string> FolderContents() {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (!name.ends_with(".lck")) contents[name] = readFile(name);
    }
    return contents;
  }
  static void EmptyFolder() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  }

  // Runs the command `args` undisturbed on what `prepare` sets up; then,
  // for each of its file operations, sets it up again, kills the command
  // just before that operation and gives the identical command again: the
  // folder must end as the undisturbed run left it, and the second run
  // names each FILE the first had retired, in one line, and says nothing
  // else.
  void ExpectEveryKillFinishedByTheSameCommand(const std::function<void()>& prepare,
                                              const std::vector<std::string>& args) {
    prepare();
    ASSERT_EQ(run(args), kExitDone) << err.str();
    const std::map<std::string, std::string> expected = FolderContents();
    prepare();
    const int operations = plat::testing::CountFileOperations([&] { run(args); });
    ASSERT_GT(operations, 10);
    for (int killAt = 1; killAt <= operations; ++killAt) {
      SCOPED_TRACE("killed before operation " + std::to_string(killAt));
      prepare();
      EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [&] { run(args); }));
      std::vector<std::string> gone;
      for (std::size_t i = 1; i < args.size(); ++i) {
        if (!plat::fileExists(args[i])) gone.push_back(args[i] + ": no such file.");
      }
      EXPECT_EQ(run(args), gone.empty() ? kExitDone : kExitMessages) << err.str();
      EXPECT_EQ(errLines(), gone);
      EXPECT_EQ(FolderContents(), expected);
    }
  }

  std::ostringstream out;
  std::ostringstream err;
};

// `days` days of January 2004 from the `first`-th on, as a downloaded
// history of `code`.
std::string History(const std::string& code, int first, int days) {
  std::string text = "\"Stock\",\"Date\",\"High\",\"Low\",\"Close\",\"Volume\"\r\n";
  for (int i = first; i < first + days; ++i) {
    text += code + "," + (i < 9 ? "0" : "") + std::to_string(i + 1) + " Jan 2004," +
            std::to_string(10 + i) + ".50," + std::to_string(10 + i) + ".10," +
            std::to_string(10 + i) + ".25," + std::to_string(1000 + i) + "\r\n";
  }
  return text;
}

// A batch of new stock files, an append after the stored days and a merge
// between them, killed anywhere: the same command finishes it.
TEST_F(ImportCommandTest, AHistoryBatchKilledAnywhereIsFinishedByTheSameCommand) {
  const auto prepare = [] {
    EmptyFolder();
    writeFile("AAA.csv", History("AAA", 0, 6));
    writeFile("BBB.csv", History("BBB", 0, 8));
    writeFile("BBB.stk", "BBB    02Jan2004  11.500  11.100  11.250  1001\r\n");
    writeFile("CCC.csv", History("CCC", 0, 5));
    writeFile("CCC.stk", "CCC    04Jan2004  13.500  13.100  13.250  1003\r\n");
    writeFile("DDD.csv", History("DDD", 2, 4));
  };
  ExpectEveryKillFinishedByTheSameCommand(
      prepare, {"--import", "AAA.csv", "BBB.csv", "CCC.csv", "DDD.csv"});
}

// Daily files of three days, one of them of a kind read through a work
// file, killed anywhere: the same command finishes the top-up.
TEST_F(ImportCommandTest, ATopUpBatchKilledAnywhereIsFinishedByTheSameCommand) {
  const auto prepare = [] {
    EmptyFolder();
    writeFile("AAA.stk", "AAA    02Jan2004  11.500  11.100  11.250  1001\r\n");
    writeFile("cw1.txt",
              "AAA\r\n      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n"
              "NEW\r\n      1.40 1.45 1.30 0.05 1.35 1.50 1.20 2,000\r\n");
    writeFile("cs2.txt", "AAA\r\n      12.50 12.55 12.40 0.05 12.45 12.60 12.30 900\r\n");
    writeFile("cw3.txt", "NEW\r\n      1.50 1.55 1.40 0.05 1.45 1.60 1.30 3,000\r\n");
    setFileDay("cw1.txt", 2004, 1, 5);
    setFileDay("cs2.txt", 2004, 1, 6);
    setFileDay("cw3.txt", 2004, 1, 7);
  };
  ExpectEveryKillFinishedByTheSameCommand(prepare,
                                          {"--topup", "cw3.txt", "cw1.txt", "cs2.txt"});
}

}  // namespace
