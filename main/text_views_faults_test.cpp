// Saves from the viewer and the notes editor and the results clean-up under
// injected file faults: a failed save keeps the old file whole, no trade line
// is ever lost, and doing it again completes the work.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "main/main_window_fixture.h"
#include "main/results_files_fixture.h"
#include "main/text_views.h"
#include "main/workflow.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"

namespace {

using plat::testing::FaultRun;

// The results file's trades, an identical trade repeated, with the summary
// lines of a Trading results view among them.
const std::string kTrades =
    "BHP    12.00  13.00  100  1300.00  +100.00\r\n"
    "NAB    20.00  19.00  50   950.00   -50.00\r\n"
    "     Total gain  50.00\r\n"
    "BHP    12.00  13.00  100  1300.00  +100.00\r\n"
    "\r\n"
    "     Brokerage  29.90\r\n";
const std::string kCleanTrades =
    "BHP    12.00  13.00  100  1300.00  +100.00\r\n"
    "NAB    20.00  19.00  50   950.00   -50.00\r\n"
    "BHP    12.00  13.00  100  1300.00  +100.00\r\n"
    "\r\n";

std::map<std::string, int> CountLines(const std::string& text) {
  std::map<std::string, int> counts;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find("\r\n", from);
    if (end == std::string::npos) end = text.size();
    ++counts[text.substr(from, end - from)];
    from = end + 2;
  }
  return counts;
}

class TextViewsFaultsTest : public WithResultsFiles<MainWindowTest> {
 protected:
  // Files of the folder besides the ones the window itself writes at start.
  std::vector<std::string> Files() { return plat::listFiles("", "*"); }
};

TEST_F(TextViewsFaultsTest, AFailedViewerSaveKeepsTheOldFileAndEscAgainSaves) {
  const std::vector<std::string> filesBefore = Files();
  const std::string old = readFile("Zazeza.cfg");
  const std::string edited = "edited\r\nconfiguration\r\n";
  plat::testing::ForEachFailingOperation(
      [&] {
        writeFile("Zazeza.cfg", old);
        ShowTextFile(s, "Zazeza.cfg", "Configure file   ", 48, 117, 380, 559);
        form->Memo2.setText("edited\r\nconfiguration");
      },
      [&] { pressEsc(); },
      [&](const FaultRun& run) {
        const std::string now = readFile("Zazeza.cfg");
        EXPECT_TRUE(now == old || now == edited) << run.describe() << ": a torn configuration";
        if (run.raised) {
          EXPECT_EQ(now, old) << run.describe();
        }
        EXPECT_EQ(Files(), filesBefore) << run.describe() << ": a file left behind";
        if (run.raised) pressEsc();
        EXPECT_EQ(readFile("Zazeza.cfg"), edited) << run.describe() << ", then Esc again";
      });
}

TEST_F(TextViewsFaultsTest, AFailedNotesSaveKeepsTheOldNotesAndTheNextSaveWorks) {
  const std::string old = "BHP  old note\r\n";
  plat::testing::ForEachFailingOperation(
      [&] {
        writeFile("Kelvanto.swl", old);
        form->Memo1.setLines({"BHP  new note", "NAB  another"});
      },
      [&] { Memo1Exit(s); },
      [&](const FaultRun& run) {
        const std::string now = readFile("Kelvanto.swl");
        const std::string saved = "BHP  new note\r\nNAB  another\r\n";
        EXPECT_TRUE(now == old || now == saved) << run.describe() << ": torn notes";
        if (run.raised) {
          EXPECT_EQ(now, old) << run.describe();
        }
        EXPECT_EQ(plat::listFiles("", "Kelvanto.swl*"), std::vector<std::string>{"Kelvanto.swl"})
            << run.describe() << ": a file left behind";
        Memo1Exit(s);
        EXPECT_EQ(readFile("Kelvanto.swl"), saved) << run.describe() << ", then saved again";
      });
}

// From every state the clean-up itself can leave (and from the leftovers of
// an older, interrupted one): no trade line is lost at any moment, and the
// next clean-up gives the cleaned file.
TEST_F(TextViewsFaultsTest, AFailedResultsCleanUpLosesNoTradeAndTheNextOneCompletes) {
  s.ResultsFileName = "Kelvanto.res";
  struct Case {
    const char* what;
    std::string results, copy;  // "" for no file
  } const cases[] = {
      {"results only", kTrades, ""},
      {"a copy left by an interrupted clean-up", "NAB    20.00\r\n", kTrades},
      {"only the copy", "", kTrades},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setResultsFiles(c.results, c.copy);
    CleanResultsFile(s);
    const std::string expected = readFile("Kelvanto.res");
    plat::testing::ForEachFailingOperation(
        [&] {
          setResultsFiles(c.results, c.copy);
        },
        [&] { CleanResultsFile(s); },
        [&](const FaultRun& run) {
          std::map<std::string, int> kept = CountLines(readFile("Kelvanto.res"));
          const std::map<std::string, int> inCopy = CountLines(readFile("Kelvanto.tem"));
          for (const auto& [line, count] : CountLines(expected)) {
            const int copyCount = inCopy.count(line) ? inCopy.at(line) : 0;
            EXPECT_GE(kept[line] + copyCount, count) << run.describe() << ": lost " << line;
          }
          CleanResultsFile(s);
          EXPECT_EQ(readFile("Kelvanto.res"), expected) << run.describe() << ", then again";
          EXPECT_FALSE(plat::fileExists("Kelvanto.tem")) << run.describe();
        });
  }
}

TEST_F(TextViewsFaultsTest, AFailedEscOnTheResultsViewLosesNoTrade) {
  s.ResultsFileName = "Kelvanto.res";
  plat::testing::ForEachFailingOperation(
      [&] {
        plat::deleteFile("Kelvanto.tem");
        writeFile("Kelvanto.res", "BHP    12.00  13.00  100  1300.00  +100.00\r\n");
        ShowTextFile(s, s.ResultsFileName, "Trading results", 48, 219, 380, 339);
        form->Memo2.setText(kTrades.substr(0, kTrades.size() - 2));
      },
      [&] { pressEsc(); },
      [&](const FaultRun& run) {
        if (run.raised) pressEsc();
        EXPECT_EQ(readFile("Kelvanto.res"), kCleanTrades) << run.describe() << ", then Esc again";
        EXPECT_FALSE(plat::fileExists("Kelvanto.tem")) << run.describe();
      });
}

// A child process cleans up a long results file and dies in the middle of
// writing the copy, at a byte chosen at random (fixed seeds), or is killed
// before one of its file operations: the next clean-up gives the results an
// undisturbed one gives, with no torn or doubled trade.
TEST_F(TextViewsFaultsTest, AnInterruptedResultsCleanUpLeavesNoTornOrDoubledTrade) {
  s.ResultsFileName = "Kelvanto.res";
  std::string results;
  for (int i = 0; i < 3000; ++i) {
    results += "S" + std::to_string(1000 + i % 7) + "   12.00  13.00  100  1300.00  +100.00\r\n";
    if (i % 100 == 99) results += "     Total gain  50.00\r\n";
  }
  writeFile("Kelvanto.res", results);
  CleanResultsFile(s);
  const std::string expected = readFile("Kelvanto.res");
  auto check = [&](const std::string& when) {
    CleanResultsFile(s);
    EXPECT_TRUE(readFile("Kelvanto.res") == expected) << when;
    EXPECT_FALSE(plat::fileExists("Kelvanto.tem")) << when;
  };
  std::mt19937 random(14);
  for (int seed = 0; seed < 12; ++seed) {
    const long cut =
        std::uniform_int_distribution<long>(1, static_cast<long>(expected.size()) - 1)(random);
    writeFile("Kelvanto.res", results);
    plat::deleteFile("Kelvanto.tem");
    EXPECT_TRUE(plat::testing::RunKilledAtFileSize(cut, [&] { CleanResultsFile(s); }));
    check("died after " + std::to_string(cut) + " bytes of the copy");
  }
  writeFile("Kelvanto.res", results);
  const int operations = plat::testing::CountFileOperations([&] { CleanResultsFile(s); });
  for (int killAt = 1; killAt <= operations; ++killAt) {
    writeFile("Kelvanto.res", results);
    plat::deleteFile("Kelvanto.tem");
    EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [&] { CleanResultsFile(s); }));
    check("killed before operation " + std::to_string(killAt));
  }
}

}  // namespace
