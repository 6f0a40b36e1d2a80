// A stock file that another program (a download script, a sync tool) makes
// in another letter case while the program works is found wherever it came
// before the program looked for the name: the top-up, the import and the
// batch's lanes add their days to it and make no second spelling beside it.
// The other program's file is made through the fault seam, at each file
// operation of the run in turn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "data/append_journal.h"
#include "data/batch_import.h"
#include "data/daily_topup.h"
#include "data/daily_topup_fixture.h"
#include "data/history_import.h"
#include "data/history_import_fixture.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace {

namespace fs = std::filesystem;

// Every name of the working folder equal to `name` regardless of letter case.
std::vector<std::string> SpellingsOf(const std::string& name) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    const std::string candidate = entry.path().filename().string();
    if (plat::equalsIgnoringCase(candidate, name)) found.push_back(candidate);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Another program that writes the file `spelling` with `bytes` at the
// `at`-th file operation of the run, unless the file stands there by then in
// some spelling. It writes past the program's file layer, as any other
// program does. It also tells whether it wrote before the program began to
// read the history `history` (which the program reads before its last look
// for the stock file): the two are never at once.
class OtherProgram {
 public:
  OtherProgram(int at, std::string spelling, std::string bytes, std::string history)
      : at_(at), spelling_(std::move(spelling)), bytes_(std::move(bytes)),
        history_(std::move(history)) {
    plat::setFileFaultHook([this](plat::FileOp op, const std::string& path) { seen(op, path); });
  }
  ~OtherProgram() { plat::setFileFaultHook({}); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  bool wrote() const { return wrote_; }
  // The file name of the operation it came before.
  const std::string& before() const { return before_; }
  plat::FileOp beforeOp() const { return beforeOp_; }
  bool afterTheHistoryWasRead() const { return afterRead_; }

 private:
  void seen(plat::FileOp op, const std::string& path) {
    const bool readsTheHistory = op == plat::FileOp::OpenRead && plat::fileNameOf(path) == history_;
    const bool writes = ++count_ == at_;
    if (!writes && !readsTheHistory) return;
    const std::lock_guard<std::mutex> held(lock_);
    if (readsTheHistory && !writes) {
      historyRead_ = true;
      return;
    }
    historyRead_ = historyRead_ || readsTheHistory;
    afterRead_ = historyRead_;
    if (!SpellingsOf(spelling_).empty()) return;
    const int fd = ::open(spelling_.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0) return;
    const bool whole = ::write(fd, bytes_.data(), bytes_.size()) == static_cast<ssize_t>(bytes_.size());
    ::close(fd);
    EXPECT_TRUE(whole);
    before_ = std::string(plat::fileNameOf(path));
    beforeOp_ = op;
    wrote_ = true;
  }

  const int at_;
  const std::string spelling_;
  const std::string bytes_;
  const std::string history_;
  std::atomic<int> count_{0};
  bool historyRead_ = false;
  bool afterRead_ = false;
  std::mutex lock_;
  bool wrote_ = false;
  std::string before_;
  plat::FileOp beforeOp_{};
};

void RemoveEveryFile() {
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove(entry.path());
}

// Runs `run` once with another program's file made before its `at`-th file
// operation, for every `at` from the first to one past the last.
struct Written {
  bool wrote = false;       // the other program made its file
  std::string before;       // the file name of the operation it came before
  plat::FileOp op{};        // that operation
  bool afterRead = false;   // it came after the program began to read the history
};

template <class Prepare, class Run, class Check>
int AtEveryOperation(const Prepare& prepare, const Run& run, const Check& check) {
  prepare();
  const int operations = plat::testing::CountFileOperations(run);
  EXPECT_GT(operations, 3);
  for (int at = 1; at <= operations + 1; ++at) {
    SCOPED_TRACE("other program's file before operation " + std::to_string(at));
    RemoveEveryFile();
    prepare();
    Written written;
    {
      OtherProgram other(at, "xq000.stk", "XQ000  02Jan2001   9.000   8.000   8.500  700\r\n",
                         "XQ000.csv");
      try {
        run();
      } catch (const plat::PlatformError&) {
        // Shown by the event dispatch; what was left is checked below.
      }
      written = {other.wrote(), other.before(), other.beforeOp(), other.afterTheHistoryWasRead()};
    }
    check(written);
  }
  return operations;
}

const std::string kOtherDay = "XQ000  02Jan2001   9.000   8.000   8.500  700\r\n";

// --- the top-up

using OtherProgramsTopUpTest = DailyTopUpTest;

// A CW file names a stock that has no stock file yet: whenever the other
// program's "xq000.stk" comes before the top-up makes "XQ000.stk", the day
// goes into it, after its own days; only one made in the same step as the
// top-up's own file (past every look) can stand beside it.
TEST_F(OtherProgramsTopUpTest, AFileMadeBeforeTheTopUpLooksGetsTheDay) {
  const std::string day = "XQ000  05Okt2001  12.500  12.200  12.300  1500\r\n";
  AtEveryOperation(
      [&] {
        writeDailyFile("cw1.txt", "XQ000  12.40 12.45 12.30 0.05 12.35 12.50 12.20 1500\r\n");
      },
      [&] { topUp("cw1.txt"); },
      [&](const Written& other) {
        const std::string& before = other.before;
        const std::vector<std::string> spellings = SpellingsOf("xq000.stk");
        if (!other.wrote) {
          EXPECT_EQ(spellings, std::vector<std::string>{"XQ000.stk"});
          EXPECT_EQ(readFile("XQ000.stk"), day);
          return;
        }
        if (before == "XQ000.stk" &&
            (other.op == plat::FileOp::Create || other.op == plat::FileOp::Append)) {
          return;  // made as the top-up made its own: nothing could tell
        }
        EXPECT_EQ(spellings, std::vector<std::string>{"xq000.stk"}) << before;
        EXPECT_EQ(readFile("xq000.stk"), kOtherDay + day) << before;
        EXPECT_TRUE(plat::fileExists("cw1.bak"));
      });
}

// A top-up killed at any file operation after the other program's
// "xq000.stk" came, then restarted and clicked again: that file keeps every
// byte it had, whatever the top-up had noted of the name before, and the
// day is stored once.
TEST_F(OtherProgramsTopUpTest, AKilledTopUpNeverRemovesAnotherProgramsFile) {
  const std::string daily = "XQ000  12.40 12.45 12.30 0.05 12.35 12.50 12.20 1500\r\n";
  const std::string day = "XQ000  05Okt2001  12.500  12.200  12.300  1500\r\n";
  const auto prepare = [&] {
    RemoveEveryFile();
    writeDailyFile("cw1.txt", daily);
  };
  prepare();
  const int operations = plat::testing::CountFileOperations([&] { topUp("cw1.txt"); });
  ASSERT_GT(operations, 3);
  int kills = 0;
  for (int at = 1; at <= operations; ++at) {
    bool killed = true;
    for (int killAt = at + 1; killed; ++killAt) {
      SCOPED_TRACE("other program's file before operation " + std::to_string(at) +
                   ", killed before operation " + std::to_string(killAt));
      prepare();
      killed = plat::testing::RunKilledAt(0, [&] {
        int seen = 0;
        plat::setFileFaultHook([&](plat::FileOp, const std::string&) {
          if (++seen == at && SpellingsOf("xq000.stk").empty()) {
            const int fd = ::open("xq000.stk", O_CREAT | O_EXCL | O_WRONLY, 0644);
            if (fd < 0 || ::write(fd, kOtherDay.data(), kOtherDay.size()) < 0) ::_exit(3);
            ::close(fd);
          }
          if (seen == killAt) ::raise(SIGKILL);
        });
        topUp("cw1.txt");
      });
      kills += killed ? 1 : 0;
      RollBackAppendJournal("");
      if (plat::fileExists("cw1.txt")) topUp("cw1.txt");
      const std::vector<std::string> spellings = SpellingsOf("xq000.stk");
      const bool otherCame =
          std::find(spellings.begin(), spellings.end(), "xq000.stk") != spellings.end();
      if (otherCame) {
        EXPECT_TRUE(readFile("xq000.stk").starts_with(kOtherDay));
      }
      // What the stock files hold is the other program's day, when it came,
      // and the top-up's day once.
      std::string stored;
      for (const std::string& name : spellings) stored += readFile(name);
      EXPECT_EQ(stored.size(), (otherCame ? kOtherDay.size() : 0) + day.size())
          << ::testing::PrintToString(spellings) << stored;
      EXPECT_NE(stored.find(day), std::string::npos) << stored;
      EXPECT_FALSE(plat::fileExists("cw1.txt"));
    }
  }
  EXPECT_GT(kills, operations);
}

// --- the import

using OtherProgramsImportTest = HistoryImportFixture;

const std::string kHistory =
    "XQ000,10 Jan 2004,11.5,10.1,10.2,1000\r\n"
    "XQ000,11 Jan 2004,12.5,10.1,10.2,1001\r\n";
const std::string kImported =
    "XQ000  10Jan2004  11.500  10.100  10.200  1000\r\n"
    "XQ000  11Jan2004  12.500  10.100  10.200  1001\r\n";

// The import of a history whose stock file is new: a file another program
// made before the import looked for the stock file takes the history's
// days; one made later keeps the history for another click, with a
// message; never are there two spellings, nor a day lost.
TEST_F(OtherProgramsImportTest, AFileMadeBeforeTheImportLooksGetsTheDays) {
  bool someAfterRead = false;
  AtEveryOperation(
      [&] { writeFile("XQ000.csv", kHistory); },
      [&] {
        s.CurrentFileName = plat::joinPath(folder, "XQ000.csv");
        ImportHistoryFile(s, {});
      },
      [&](const Written& other) {
        const std::string& before = other.before;
        const std::vector<std::string> spellings = SpellingsOf("xq000.stk");
        ASSERT_EQ(spellings.size(), 1u);
        if (!other.wrote) {
          EXPECT_EQ(readFile("XQ000.stk"), kImported);
          return;
        }
        EXPECT_EQ(spellings[0], "xq000.stk");
        // The import looks for the stock file before it reads the history:
        // from then on the other program's file may keep the history back.
        const bool kept = plat::fileExists("XQ000.csv");
        if (!other.afterRead) {
          EXPECT_FALSE(kept) << before;
        } else {
          someAfterRead = true;
        }
        if (kept) {
          EXPECT_EQ(readFile("xq000.stk"), kOtherDay) << before;
          EXPECT_EQ(readFile("XQ000.csv"), kHistory);
        } else {
          EXPECT_EQ(readFile("xq000.stk"), kOtherDay + kImported) << before;
        }
      });
  EXPECT_TRUE(someAfterRead);
}

// --- the batch

class OtherProgramsBatchTest : public HistoryImportFixture {
 protected:
  static constexpr int kHistories = 32;  // enough for two lanes
  static std::string CodeOf(int i) {
    return i == kChosen ? std::string("XQ000") : "XB" + std::to_string(100 + i);
  }
  static constexpr int kChosen = 21;
  static std::string HistoryOf(int i) {
    return CodeOf(i) + ",10 Jan 2004,11.5,10.1,10.2,1000\r\n" + CodeOf(i) +
           ",11 Jan 2004,12.5,10.1,10.2,1001\r\n";
  }
  void importAtEveryOperation();
};

// A batch of new stock files, lanes and all: a file another program makes
// in another spelling at any operation before the batch makes its own gets
// the history's days, and every other history its stock file; with the
// system's notices of the folder's changes and without them.
TEST_F(OtherProgramsBatchTest, AFileMadeBeforeALaneLooksGetsTheDays) { importAtEveryOperation(); }

TEST_F(OtherProgramsBatchTest, AFileMadeBeforeALaneLooksGetsTheDaysWithoutNotices) {
  const plat::testing::WithoutFolderNotices withoutNotices;
  importAtEveryOperation();
}

void OtherProgramsBatchTest::importAtEveryOperation() {
  std::vector<std::string> paths;
  for (int i = 0; i < kHistories; ++i) paths.push_back(plat::joinPath(folder, CodeOf(i) + ".csv"));
  AtEveryOperation(
      [&] {
        for (int i = 0; i < kHistories; ++i) writeFile(CodeOf(i) + ".csv", HistoryOf(i));
      },
      [&] { ImportHistoryBatch(s, paths); },
      [&](const Written& other) {
        for (int i = 0; i < kHistories; ++i) {
          if (i == kChosen) continue;
          EXPECT_FALSE(plat::fileExists(CodeOf(i) + ".csv")) << CodeOf(i);
          EXPECT_EQ(SpellingsOf(CodeOf(i) + ".stk").size(), 1u) << CodeOf(i);
        }
        const std::string& before = other.before;
        const std::vector<std::string> spellings = SpellingsOf("xq000.stk");
        if (!other.wrote) {
          EXPECT_EQ(spellings, std::vector<std::string>{"XQ000.stk"});
          return;
        }
        // A lane looks last just before it makes the stock file, after it
        // read the history: a file made in between may stand beside its own.
        if (other.afterRead && spellings.size() == 2) return;
        ASSERT_EQ(spellings, std::vector<std::string>{"xq000.stk"}) << before;
        if (plat::fileExists("XQ000.csv")) {
          EXPECT_EQ(readFile("xq000.stk"), kOtherDay) << before;
        } else {
          EXPECT_EQ(readFile("xq000.stk"),
                    kOtherDay + "XQ000  10Jan2004  11.500  10.100  10.200  1000\r\n" +
                        "XQ000  11Jan2004  12.500  10.100  10.200  1001\r\n")
              << before;
        }
      });
}

}  // namespace

namespace {

// A lane that reads a history, then finds that another program made its
// stock file meanwhile, leaves it for its turn: what the reading showed is
// shown once, by the turn's reading, and the days go into the other file.
TEST_F(OtherProgramsBatchTest, AHistoryLeftForItsTurnShowsItsMessagesOnce) {
  std::vector<std::string> paths;
  for (int i = 0; i < kHistories; ++i) {
    paths.push_back(plat::joinPath(folder, CodeOf(i) + ".csv"));
    writeFile(CodeOf(i) + ".csv", HistoryOf(i));
  }
  writeFile("XQ000.csv",
            "Date,High,Low,Close,Volume\r\n"
            "2004-01-10,11.5,10.1,10.2,1000\r\n"
            "2004-01-11,null,null,null,null\r\n"
            "2004-01-12,12.5,10.1,10.2,1001\r\n");
  bool made = false;
  plat::setFileFaultHook([&](plat::FileOp op, const std::string& path) {
    if (made || op != plat::FileOp::OpenRead || plat::fileNameOf(path) != "XQ000.csv") return;
    made = true;
    const int fd = ::open("xq000.stk", O_CREAT | O_EXCL | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, kOtherDay.data(), kOtherDay.size()),
              static_cast<ssize_t>(kOtherDay.size()));
    ::close(fd);
  });
  const BatchReport report = ImportHistoryBatch(s, paths);
  plat::setFileFaultHook({});
  ASSERT_TRUE(made);
  std::vector<std::string> shown;
  for (const plat::MessageRecord& message : report.messages[kChosen]) shown.push_back(message.text);
  ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
  EXPECT_NE(shown[0].find("Left out 1 line"), std::string::npos) << shown[0];
  EXPECT_EQ(SpellingsOf("xq000.stk"), std::vector<std::string>{"xq000.stk"});
  EXPECT_EQ(readFile("xq000.stk"), kOtherDay +
                                       "XQ000  10Jan2004  11.500  10.100  10.200  1000\r\n"
                                       "XQ000  12Jan2004  12.500  10.100  10.200  1001\r\n");
  EXPECT_FALSE(plat::fileExists("XQ000.csv"));
}

}  // namespace
