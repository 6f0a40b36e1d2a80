// The daily top-up of every kind under injected file faults and kills:
// whatever fails, and wherever the process dies, every stored day is kept,
// the daily file keeps its name until its days are merged, and repeating the
// click gives the stock files of an undisturbed top-up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/append_journal.h"
#include "data/daily_topup.h"
#include "data/daily_topup_fixture.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"

namespace {

using plat::testing::FaultRun;
using Files = std::map<std::string, std::string>;

struct Scenario {
  const char* what;
  std::string name;     // the daily file
  std::string bytes;    // its content
  std::string pending;  // lines left in "zp1.$$$" by an earlier top-up
};

std::string Code(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "S%04d", i);
  return code;
}

// A CW file of `count` stocks S0001, S0002, ...
std::string WatchFile(int count) {
  std::string text = "Stock  Last  ...\r\n";
  for (int i = 1; i <= count; ++i) {
    text += Code(i) + "  1.10 1.20 " + std::to_string(10 + i % 50) + ".25 0.05 1.30 " +
            std::to_string(11 + i % 50) + ".50 " + std::to_string(9 + i % 50) +
            ".75 1,500,000\r\n";
  }
  return text;
}

const std::string kStockList =
    "BHP  BHP LIMITED                    100000\r\n"
    "NAB  NATIONAL AUST. BANK            200000\r\n"
    "NEW  NEWCOMER LTD                   300000\r\n";

const std::string kWatchFile =
    "Stock   Last\r\nBHP     12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n"
    "NAB\r\n      30.10 30.20 30.00 0.10 30.05 30.50 29.90 2,000\r\n"
    "NEW  1.00 1.00 1.10 0.00 1.00 1.20 1.05 300\r\n";

const std::string kLeftLines =
    "BHP    0.0  0.0    12.100  0.0  0.0    12.200  12.000  900\r\n"
    "OLD    0.0  0.0     2.100  0.0  0.0     2.200   2.000  50\r\n";

std::vector<Scenario> Scenarios() {
  return {
      {"a watch file (CW)", "cw1.txt", kWatchFile, ""},
      {"a watch file (CS)", "CS.TXT", kWatchFile, ""},
      {"a Top 50 file (CT)", "ct.txt",
       "Securities\r\nBHP LIMITED   12.35 12.50 12.20 12.40\r\n"
       "NATIONAL AUST. BANK   0.1 30.50 29.90 30.10\r\nNEWCOMER LTD  1 1.2 1.05 1.1\r\n",
       ""},
      {"a name-block file (CP)", "cp.txt",
       " BHP LIMITED\r\n   12.35 12.50 12.20 12.40\r\n NEWCOMER LTD\r\n   1 1.2 1.05 1.1\r\n",
       ""},
      {"a comma-separated file (CD)", "cd.txt",
       "Name,Stock,Date\r\n"
       "BHP LIMITED                   BHP,20011005,12.40,12.45,12.30,0.05,12.35,12.50,12.20,1500000\r\n"
       "NATIONAL AUST. BANK           NAB,20011005,30.10,30.20,30.00,0.10,30.05,30.50,29.90,2000\r\n",
       ""},
      {"lines left before, merged by a file of no kind", "c.txt", "x\r\n", kLeftLines},
      {"a watch file after lines left before", "cw1.txt", kWatchFile, kLeftLines},
      // A name from elsewhere may hold any byte but the slash; the journal
      // that names it must still read whole.
      {"a watch file named with line ends and an end-of-file mark", "cw\x1a\r\n%1.txt",
       kWatchFile, ""},
  };
}

class DailyTopUpFaultsTest : public DailyTopUpTest {
 public:
  // The working folder as the user left it before the click.
  void Prepare(const Scenario& c, const Files& stored = kStored) {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    for (const auto& [name, bytes] : stored) writeFile(name, bytes);
    writeFile("Kelvanto.lst", kStockList);
    if (!c.pending.empty()) writeFile(kPendingLinesFileName, c.pending);
    writeDailyFile(c.name, c.bytes);
  }

  void Click(const Scenario& c) { topUp(c.name); }

  // The program starts again, which rolls back what a run left half done.
  static void Restart() { RollBackAppendJournal(""); }

  // The user clicks the daily file when it is still listed, else any file of
  // the list, which merges what is pending.
  void ClickAgain(const Scenario& c) {
    if (plat::fileExists(c.name)) {
      Click(c);
    } else if (plat::fileExists(kPendingLinesFileName)) {
      MergePendingLines(s);
    }
  }

  static Files StockFiles() {
    Files files;
    for (const std::string& name : plat::listFiles("", "*.stk")) files[name] = readFile(name);
    return files;
  }

  // What an undisturbed click leaves: the stock files, and the names of all
  // the files in the folder.
  struct Result {
    Files stock;
    std::vector<std::string> names;
    // With lines left before: the stock files once those alone are merged,
    // as a click that stops after that merge leaves them.
    std::optional<Files> leftMerged;
  };

  Result CleanResult(const Scenario& c, const Files& stored = kStored) {
    Result result;
    if (!c.pending.empty()) {
      Prepare(c, stored);
      s.CurrentFileName = path(c.name);
      StampDailyDate(s);
      MergePendingLines(s);
      result.leftMerged = StockFiles();
    }
    Prepare(c, stored);
    Click(c);
    result.stock = StockFiles();
    result.names = plat::listFiles("", "*");
    return result;
  }

  // Every stock file either as it was, or with all the days of a completed
  // step; never with some days of a step and not others.
  void ExpectWholeSteps(const Files& before, const Result& clean, const std::string& when) {
    const Files now = StockFiles();
    EXPECT_TRUE(now == before || now == clean.stock || (clean.leftMerged && now == *clean.leftMerged))
        << when << ": stock files half topped up";
  }

  // Each stock file either as it was or as the undisturbed click leaves it:
  // a day put in its place among later days is not taken back when the run
  // fails after it (a repeated click finds it held), so only the files, not
  // the whole set, come in whole steps then. With `storedOnly`, only the
  // files that were there before count (a kill may leave a new one for the
  // restart to remove).
  void ExpectEachFileWhole(const Files& before, const Result& clean, const std::string& when,
                           bool storedOnly = false) {
    for (const auto& [name, bytes] : StockFiles()) {
      const auto was = before.find(name);
      if (storedOnly && was == before.end()) continue;
      const bool asBefore = was != before.end() && was->second == bytes;
      const auto done = clean.stock.find(name);
      const bool asDone = done != clean.stock.end() && done->second == bytes;
      EXPECT_TRUE(asBefore || asDone) << when << ": " << name << " half topped up";
    }
  }

  // Messages name the stock files and the daily file, never the top-up's
  // own temporary files.
  void ExpectNoTemporaryNamed(const FaultRun& run) {
    std::vector<std::string> shown = messages();
    if (run.raised) shown.push_back(run.error);
    for (const std::string& message : shown) {
      for (const char* temporary : {".$$$", "Fx", ".x", ": .\r"}) {
        EXPECT_EQ(message.find(temporary), std::string::npos) << run.describe() << ": " << message;
      }
    }
  }

  // `leftover`: a temporary file whose deletion was made to fail may stay
  // (the next top-up writes it anew); nothing else may.
  void ExpectCleanResult(const Result& clean, const std::string& when,
                         const std::string& leftover = "") {
    EXPECT_TRUE(StockFiles() == clean.stock) << when << ": stock files differ";
    std::vector<std::string> names = plat::listFiles("", "*");
    std::erase(names, leftover);
    EXPECT_EQ(names, clean.names) << when;
  }

  static inline const Files kStored = {
      {"BHP.stk", "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n"},
      {"NAB.stk", "NAB    04Okt2001  30.000  29.000  29.500  1000\r\n"},
  };
};

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TEST_F(DailyTopUpFaultsTest, EveryFailingFileOperationKeepsTheDaysAndTheDailyFile) {
  for (const Scenario& c : Scenarios()) {
    SCOPED_TRACE(c.what);
    const Result clean = CleanResult(c);
    const std::string backUp = plat::changeFileExtension(c.name, ".bak");
    const int runs = plat::testing::ForEachFailingOperation(
        [&] {
          Prepare(c);
          sink.clear();
        },
        [&] { Click(c); },
        [&](const FaultRun& run) {
          const std::string when = run.describe();
          ExpectWholeSteps(kStored, clean, when);
          const bool stored = StockFiles() == clean.stock;
          if (!stored && run.met) {
            EXPECT_TRUE(run.raised || !messages().empty()) << when << ": failure not reported";
          }
          // The daily file keeps its name until its days are stored.
          EXPECT_EQ(plat::fileExists(c.name), !stored || c.name == "c.txt") << when;
          // Lines left before are the pending-lines file's own, and named so.
          if (c.pending.empty()) ExpectNoTemporaryNamed(run);
          EXPECT_TRUE(readFile(c.name) == c.bytes || readFile(backUp) == c.bytes)
              << when << ": the daily file was lost";
          Restart();
          ExpectWholeSteps(kStored, clean, when + ", then restarted");
          ClickAgain(c);
          const bool tempNotDeleted = run.op == plat::FileOp::Delete &&
                                      (run.path.ends_with(".$$$") || BaseName(run.path) == "Fx");
          ExpectCleanResult(clean, when + ", then clicked again",
                            tempNotDeleted ? BaseName(run.path) : "");
        });
    EXPECT_GT(runs, 10);
  }
}

// Scenarios of a daily file clicked after one of a later day: BHP holds a
// later day and takes this one in its place, NAB appends it, NEW is made.
std::vector<Scenario> EarlierDayScenarios() {
  std::vector<Scenario> earlier;
  for (Scenario& c : Scenarios()) {
    if (c.pending.empty() && (c.name == "cw1.txt" || c.name == "ct.txt" || c.name == "cd.txt")) {
      earlier.push_back(std::move(c));
    }
  }
  return earlier;
}

const Files kStoredLater = {
    {"BHP.stk", "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n"
                "BHP    08Okt2001  12.000  11.900  11.950  1000\r\n"},
    {"NAB.stk", "NAB    04Okt2001  30.000  29.000  29.500  1000\r\n"},
};

TEST_F(DailyTopUpFaultsTest, EveryFailingFileOperationKeepsAnEarlierDayWholeOrOut) {
  for (const Scenario& c : EarlierDayScenarios()) {
    SCOPED_TRACE(c.what);
    const Result clean = CleanResult(c, kStoredLater);
    ASSERT_NE(clean.stock.at("BHP.stk"), kStoredLater.at("BHP.stk"));
    const std::string backUp = plat::changeFileExtension(c.name, ".bak");
    const int runs = plat::testing::ForEachFailingOperation(
        [&] {
          Prepare(c, kStoredLater);
          sink.clear();
        },
        [&] { Click(c); },
        [&](const FaultRun& run) {
          const std::string when = run.describe();
          ExpectEachFileWhole(kStoredLater, clean, when);
          const bool stored = StockFiles() == clean.stock;
          if (!stored && run.met) {
            EXPECT_TRUE(run.raised || !messages().empty()) << when << ": failure not reported";
          }
          EXPECT_EQ(plat::fileExists(c.name), !stored) << when;
          EXPECT_TRUE(readFile(c.name) == c.bytes || readFile(backUp) == c.bytes)
              << when << ": the daily file was lost";
          ExpectNoTemporaryNamed(run);
          Restart();
          ExpectEachFileWhole(kStoredLater, clean, when + ", then restarted");
          ClickAgain(c);
          const bool tempNotDeleted = run.op == plat::FileOp::Delete &&
                                      (run.path.ends_with(".$$$") || BaseName(run.path) == "Fx");
          ExpectCleanResult(clean, when + ", then clicked again",
                            tempNotDeleted ? BaseName(run.path) : "");
        });
    EXPECT_GT(runs, 10);
  }
}

TEST_F(DailyTopUpFaultsTest, AKillBeforeAnyFileOperationOfAnEarlierDayLosesAndDoublesNothing) {
  for (const Scenario& c : EarlierDayScenarios()) {
    SCOPED_TRACE(c.what);
    const Result clean = CleanResult(c, kStoredLater);
    Prepare(c, kStoredLater);
    const int operations = plat::testing::CountFileOperations([&] { Click(c); });
    for (int killAt = 1; killAt <= operations; ++killAt) {
      Prepare(c, kStoredLater);
      EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [&] { Click(c); }));
      const std::string when = "killed before operation " + std::to_string(killAt);
      ExpectEachFileWhole(kStoredLater, clean, when, true);
      Restart();
      ExpectEachFileWhole(kStoredLater, clean, when + ", then restarted");
      ClickAgain(c);
      ExpectCleanResult(clean, when);
    }
  }
}

// A child process tops up a few stock files and is killed before one of its
// file operations, for each one in turn; the program starts again, and the
// user clicks once more.
TEST_F(DailyTopUpFaultsTest, AKillBeforeAnyFileOperationLosesAndDoublesNothing) {
  for (const Scenario& c : Scenarios()) {
    SCOPED_TRACE(c.what);
    const Result clean = CleanResult(c);
    Prepare(c);
    const int operations = plat::testing::CountFileOperations([&] { Click(c); });
    for (int killAt = 1; killAt <= operations; ++killAt) {
      Prepare(c);
      EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [&] { Click(c); }));
      const std::string when = "killed before operation " + std::to_string(killAt);
      for (const auto& [name, bytes] : kStored) {
        EXPECT_EQ(readFile(name).compare(0, bytes.size(), bytes), 0) << when << ": " << name;
      }
      Restart();
      ExpectWholeSteps(kStored, clean, when + ", then restarted");
      ClickAgain(c);
      ExpectCleanResult(clean, when);
    }
  }
}

// A child process tops up two thousand stocks from one watch file, some of
// them without a stock file yet, and is killed before a file operation chosen
// at random, or at a random moment (fixed seeds, so a failure repeats). With
// `laterDays`, every tenth stock holds a later day already and takes this one
// in its place.
void KillAnywhereInAWholeMarket(DailyTopUpFaultsTest& test, bool laterDays) {
  constexpr int kStocks = 2000;
  constexpr int kKillsAtOperations = 12;
  constexpr int kKillsAtMoments = 6;
  const Scenario c{"a whole market", "cw1.txt", WatchFile(kStocks), ""};
  Files stored = DailyTopUpFaultsTest::kStored;
  // A new stock file costs a search of the folder for its name in any letter
  // case; a few dozen are enough.
  for (int i = 1; i <= kStocks; ++i) {
    if (i % 40 == 0) continue;
    std::string& lines = stored[Code(i) + ".stk"];
    lines = Code(i) + "  04Okt2001   1.000   1.000   1.000  1\r\n";
    if (laterDays && i % 10 == 0) lines += Code(i) + "  08Okt2001   1.000   1.000   1.000  1\r\n";
  }
  const DailyTopUpFaultsTest::Result clean = test.CleanResult(c, stored);
  test.Prepare(c, stored);
  const auto start = std::chrono::steady_clock::now();
  const int operations = plat::testing::CountFileOperations([&] { test.Click(c); });
  const long took = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  auto check = [&](const std::string& when) {
    const Files now = DailyTopUpFaultsTest::StockFiles();
    for (const auto& [name, bytes] : stored) {
      // Appended to, or whole with the day in its place.
      ASSERT_TRUE(now.at(name).compare(0, bytes.size(), bytes) == 0 ||
                  now.at(name) == clean.stock.at(name))
          << when << ": " << name;
    }
    DailyTopUpFaultsTest::Restart();
    if (laterDays) {
      test.ExpectEachFileWhole(stored, clean, when + ", then restarted");
    } else {
      test.ExpectWholeSteps(stored, clean, when + ", then restarted");
    }
    test.ClickAgain(c);
    test.ExpectCleanResult(clean, when);
  };
  std::mt19937 random(14);
  for (int i = 0; i < kKillsAtOperations; ++i) {
    const int killAt = std::uniform_int_distribution<int>(1, operations)(random);
    test.Prepare(c, stored);
    EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [&] { test.Click(c); }));
    check("killed before operation " + std::to_string(killAt) + " of " +
          std::to_string(operations));
  }
  for (int i = 0; i < kKillsAtMoments; ++i) {
    const long delay = std::uniform_int_distribution<long>(0, took + took / 4)(random);
    test.Prepare(c, stored);
    plat::testing::RunKilledAfter(delay, [&] { test.Click(c); });
    check("killed after " + std::to_string(delay) + " of " + std::to_string(took) +
          " microseconds");
  }
}

TEST_F(DailyTopUpFaultsTest, AKillAnywhereInAWholeMarketTopUpLosesAndDoublesNothing) {
  KillAnywhereInAWholeMarket(*this, false);
}

TEST_F(DailyTopUpFaultsTest, AKillAnywhereInAWholeMarketTakingEarlierDaysLosesAndDoublesNothing) {
  KillAnywhereInAWholeMarket(*this, true);
}

}  // namespace

namespace {

// A stock file keeps the spelling of its name through every failed top-up
// and the click that repeats it, however the daily file spells the code.
TEST_F(DailyTopUpFaultsTest, AFailedTopUpAndItsRepeatKeepTheStockFilesSpelling) {
  struct Case {
    const char* what;
    Files stored;
    std::string daily;
  } const cases[] = {
      {"the code in other letters", {{"S013.stk", "S013   04Okt2001   1.000   1.000   1.000  1\r\n"}},
       "s013  1.10 1.20 10.25 0.05 1.30 11.50 9.75 1,500\r\n"},
      {"a last line without its end",
       {{"S013.stk", "S013   04Okt2001   1.000   1.000   1.000  1"}},
       "s013  1.10 1.20 10.25 0.05 1.30 11.50 9.75 1,500\r\n"},
      {"a torn last line", {{"S013.stk", "S013   04Okt2001   1.000   1.000   1.000  1\r\nS013  0"}},
       "S013  1.10 1.20 10.25 0.05 1.30 11.50 9.75 1,500\r\n"},
      {"a day in its place",
       {{"S013.stk", "S013   08Okt2001   1.000   1.000   1.000  1\r\n"}},
       "s013  1.10 1.20 10.25 0.05 1.30 11.50 9.75 1,500\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Scenario scenario{c.what, "cw1.txt", c.daily, ""};
    plat::testing::ForEachFailingOperation(
        [&] {
          Prepare(scenario, c.stored);
          sink.clear();
        },
        [&] { Click(scenario); },
        [&](const FaultRun& run) {
          Restart();
          ClickAgain(scenario);
          std::vector<std::string> names = plat::listFiles("", "*.stk");
          EXPECT_EQ(names, std::vector<std::string>{"S013.stk"}) << run.describe();
        });
    // Killed by a torn write wherever a file reaches the next few bytes,
    // the journal and the pending lines included, until the click gets
    // through whole.
    constexpr long kStep = 7;
    bool killed = true;
    for (long limit = kStep; killed; limit += kStep) {
      Prepare(scenario, c.stored);
      killed = plat::testing::RunKilledAtFileSize(limit, [&] { Click(scenario); });
      Restart();
      ClickAgain(scenario);
      EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{"S013.stk"})
          << "killed where a file reached " << limit << " bytes";
    }
  }
}

}  // namespace
