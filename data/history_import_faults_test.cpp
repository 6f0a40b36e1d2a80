// The history import under injected file faults and kills: whatever fails,
// and wherever the process dies, every stored day is kept, the history
// survives until its days are stored, and repeating the click gives the
// stock file that an undisturbed import gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/append_journal.h"
#include "data/batch_import.h"
#include "data/history_import.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace {

using plat::testing::FaultRun;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Trading day `i` of a made-up history, as a history line and a stock line.
std::string HistoryLine(int i) {
  const std::string date = std::to_string(10 + i % 18) + " " + kMonths[(i / 18) % 12] + " " +
                           std::to_string(1990 + i / 216);
  const std::string price = std::to_string(10 + i % 7) + "." + std::to_string(10 + i % 89);
  return "BHP," + date + "," + price + "," + price + "," + price + "," + std::to_string(1000 + i);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> History(int first, int count) {
  std::vector<std::string> lines;
  for (int i = first; i < first + count; ++i) lines.push_back(HistoryLine(i));
  return lines;
}

std::vector<std::string> Reversed(std::vector<std::string> lines) {
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// Where two stock files first differ, by line, for failure messages.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  std::size_t line = 1, start = 0;
  for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
    if (got[i] != expected[i]) break;
    if (got[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  auto lineAt = [start](const std::string& text) {
    return text.substr(start, text.find('\r', start) - start);
  };
  return "line " + std::to_string(line) + " is \"" + lineAt(got) + "\", expected \"" +
         lineAt(expected) + "\" (" + std::to_string(got.size()) + " bytes, expected " +
         std::to_string(expected.size()) + ")";
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

struct Scenario {
  const char* what;
  std::string history;
  bool reverse = false;
  // Days of the history already stored: a stock file made of them by an
  // earlier import; -1 for no stock file.
  int storedDays = -1;
  // The first day of the history that is stored; with storedDays short of
  // the history's end, the import merges the days before it.
  int storedFirst = 0;
};

class HistoryImportFaultsTest : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    s.StockExt = ".stk";
    s.HistoryExt = ".csv";
  }

  // A click on the history in the list.
  void Click() {
    s.CurrentFileName = plat::joinPath(folder, "BHP.csv");
    ImportHistoryFile(s, {});
  }

  // The program starts again, and the user clicks the history when it is
  // still listed.
  void RestartAndClickAgain() {
    RollBackAppendJournal(folder);
    if (plat::fileExists("BHP.csv")) Click();
  }

  // Sets the folder up for `c` and returns the stock file a clean import
  // gives.
  std::string Prepare(const Scenario& c) {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    s.ReverseOption = "Noreverse";
    if (c.storedDays >= 0) {
      // Made by an import once, then written straight away.
      std::string& stored = storedFiles[c.what];
      if (stored.empty() && c.storedDays > 0) {
        writeFile("BHP.csv", Lines(History(c.storedFirst, c.storedDays)));
        Click();
        stored = readFile("BHP.stk");
      }
      writeFile("BHP.stk", stored);
    }
    s.ReverseOption = c.reverse ? "reverse" : "Noreverse";
    writeFile("BHP.csv", c.history);
    return readFile("BHP.stk");
  }

  std::string CleanResult(const Scenario& c) {
    Prepare(c);
    Click();
    return readFile("BHP.stk");
  }

  // `leftover`: a temporary file whose deletion was made to fail may stay
  // (the next import writes it anew); nothing else may.
  void ExpectOnlyTheStockFile(const std::string& expected, const std::string& when,
                              const std::string& leftover = "") {
    const std::string stock = readFile("BHP.stk");
    EXPECT_TRUE(stock == expected) << when << ": " << FirstDifference(stock, expected);
    std::vector<std::string> names = plat::listFiles("", "*");
    std::erase(names, leftover);
    EXPECT_EQ(names, std::vector<std::string>{"BHP.stk"}) << when;
  }

  std::vector<Scenario> Scenarios(int days) {
    return {
        {"a new stock file", Lines(History(0, days))},
        {"a top-up of stored days", Lines(History(0, days)), false, days / 3},
        {"a newest-first history", Lines(Reversed(History(0, days))), true, days / 2},
        {"an empty stock file", Lines(History(0, days)), false, 0},
        {"a merge into a stock file begun by a top-up", Lines(History(0, days)), false, 1,
         days / 2},
    };
  }

  // What a run cut short may leave: the stored bytes with days appended
  // after them, or, where the days are merged, the stock file as it was or
  // whole.
  static bool Kept(const std::string& stock, const std::string& before,
                   const std::string& expected) {
    return StartsWith(stock, before) || stock == expected;
  }

  State s;
  std::map<std::string, std::string> storedFiles;
};

TEST_F(HistoryImportFaultsTest, EveryFailingFileOperationKeepsTheDaysAndTheHistory) {
  for (const Scenario& c : Scenarios(40)) {
    SCOPED_TRACE(c.what);
    const std::string expected = CleanResult(c);
    std::string before;
    const int runs = plat::testing::ForEachFailingOperation(
        [&] { before = Prepare(c); }, [&] { Click(); },
        [&](const FaultRun& run) {
          const std::string when = run.describe();
          const std::string stock = readFile("BHP.stk");
          EXPECT_TRUE(Kept(stock, before, expected)) << when << ": stored bytes changed";
          EXPECT_TRUE(stock.empty() || stock.ends_with("\r\n")) << when << ": torn last line";
          if (run.raised) {
            EXPECT_TRUE(readFile("BHP.csv") == c.history || stock == expected)
                << when << ": the history is gone before its days are stored";
          }
          RestartAndClickAgain();
          const bool tempNotDeleted = run.op == plat::FileOp::Delete && run.path.ends_with(".$$$");
          ExpectOnlyTheStockFile(expected, when + ", then clicked again",
                                 tempNotDeleted ? run.path.substr(run.path.rfind('/') + 1) : "");
        });
    EXPECT_GT(runs, 5);
  }
}

// A child process imports thousands of days and is killed before one of its
// file operations, for each one in turn; then the program starts again and
// the user clicks the history once more.
TEST_F(HistoryImportFaultsTest, AKillBeforeAnyFileOperationLosesAndDoublesNothing) {
  for (const Scenario& c : Scenarios(2000)) {
    SCOPED_TRACE(c.what);
    const std::string expected = CleanResult(c);
    Prepare(c);
    const int operations = plat::testing::CountFileOperations([&] { Click(); });
    for (int killAt = 1; killAt <= operations; ++killAt) {
      const std::string before = Prepare(c);
      EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [&] { Click(); }));
      const std::string when = "killed before operation " + std::to_string(killAt);
      EXPECT_TRUE(Kept(readFile("BHP.stk"), before, expected)) << when;
      RestartAndClickAgain();
      ExpectOnlyTheStockFile(expected, when);
    }
  }
}

// A child process tops up a long stored history with the newest days and
// dies in the middle of a write to the stock file, at a byte chosen at
// random (fixed seeds), as in a power cut: the stock file ends in part of a
// line. The next start and click must give the stock file of an undisturbed
// import, with no torn, cut or doubled day.
TEST_F(HistoryImportFaultsTest, DyingInTheMiddleOfAWriteLeavesNoTornOrDoubledDay) {
  constexpr int kStored = 3000;
  constexpr int kSeeds = 30;
  // The history repeats the newest stored days and brings 400 new ones; its
  // work file is smaller than the stock file, so the limit falls into the
  // append.
  const Scenario c{"newest days", Lines(History(kStored - 100, 500)), false, kStored};
  const std::string expected = CleanResult(c);
  const std::string before = Prepare(c);
  const long appended = static_cast<long>(expected.size() - before.size());
  std::mt19937 random(14);
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const long cut = std::uniform_int_distribution<long>(1, appended - 1)(random);
    Prepare(c);
    EXPECT_TRUE(plat::testing::RunKilledAtFileSize(static_cast<long>(before.size()) + cut,
                                                   [&] { Click(); }));
    const std::string when = "died after " + std::to_string(cut) + " appended bytes";
    EXPECT_TRUE(StartsWith(readFile("BHP.stk"), before)) << when;
    RestartAndClickAgain();
    ExpectOnlyTheStockFile(expected, when);
  }
}

// The same, killed at random moments (fixed seeds, so a failure repeats).
TEST_F(HistoryImportFaultsTest, AKillAtARandomMomentLosesAndDoublesNothing) {
  constexpr int kSeeds = 12;
  for (const Scenario& c : Scenarios(2000)) {
    SCOPED_TRACE(c.what);
    const std::string expected = CleanResult(c);
    Prepare(c);
    const auto start = std::chrono::steady_clock::now();
    Click();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    for (int seed = 1; seed <= kSeeds; ++seed) {
      std::mt19937 random(static_cast<unsigned>(seed));
      const long delay = std::uniform_int_distribution<long>(0, took + took / 4)(random);
      const std::string before = Prepare(c);
      plat::testing::RunKilledAfter(delay, [&] { Click(); });
      const std::string when = "seed " + std::to_string(seed) + ", killed after " +
                               std::to_string(delay) + " microseconds";
      EXPECT_TRUE(Kept(readFile("BHP.stk"), before, expected)) << when;
      RestartAndClickAgain();
      ExpectOnlyTheStockFile(expected, when);
    }
  }
}

// A batch of histories, imported as one run (flushed once, the histories
// retired at its end), is killed before each of its file operations in
// turn; the program starts again and the same batch is given once more.
// Each stock file must come out as an undisturbed import makes it.
TEST_F(HistoryImportFaultsTest, AKillAnywhereInABatchLosesAndDoublesNothing) {
  // A new stock file, a top-up of stored days, and days merged in date order.
  const std::vector<std::string> codes = {"AAA", "BBB", "CCC"};
  const auto historyOf = [&](const std::string& code, int first, int count) {
    std::string text = Lines(History(first, count));
    for (std::size_t at = text.find("BHP"); at != std::string::npos; at = text.find("BHP", at)) {
      text.replace(at, 3, code);
    }
    return text;
  };
  const auto prepare = [&] {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    s.ReverseOption = "Noreverse";
    writeFile("AAA.csv", historyOf("AAA", 0, 300));
    writeFile("BBB.csv", historyOf("BBB", 0, 100));
    writeFile("CCC.csv", historyOf("CCC", 150, 100));
    const auto importBatch = [&] {
      HistoryBatch batch;
      for (const char* code : {"BBB", "CCC"}) {
        s.CurrentFileName = plat::joinPath(folder, std::string(code) + ".csv");
        ImportHistoryFile(s, {}, &batch);
      }
      FinishHistoryBatch(batch);
    };
    importBatch();
    writeFile("BBB.csv", historyOf("BBB", 0, 300));
    writeFile("CCC.csv", historyOf("CCC", 0, 300));
  };
  // The command's run: every history given, then one flush, then each
  // stored history retired.
  const auto runBatch = [&] {
    RollBackAppendJournal(folder);
    HistoryBatch batch;
    for (const std::string& code : codes) {
      s.CurrentFileName = plat::joinPath(folder, code + ".csv");
      if (plat::fileExists(s.CurrentFileName)) ImportHistoryFile(s, {}, &batch);
    }
    const BatchOutcome outcome = FinishHistoryBatch(batch);
    if (outcome.flushFailure) std::rethrow_exception(outcome.flushFailure);
    for (const std::exception_ptr& error : outcome.kept) {
      if (error) std::rethrow_exception(error);
    }
  };
  prepare();
  runBatch();
  std::map<std::string, std::string> expected;
  for (const std::string& code : codes) expected[code] = readFile(code + ".stk");
  // Every day once: the merge put CCC's older days before its stored ones.
  for (const std::string& code : codes) {
    EXPECT_EQ(std::count(expected[code].begin(), expected[code].end(), '\n'), 300) << code;
  }
  prepare();
  const int operations = plat::testing::CountFileOperations(runBatch);
  EXPECT_GT(operations, 10);
  for (int killAt = 1; killAt <= operations; ++killAt) {
    prepare();
    EXPECT_TRUE(plat::testing::RunKilledAt(killAt, runBatch));
    const std::string when = "killed before operation " + std::to_string(killAt);
    runBatch();
    for (const std::string& code : codes) {
      const std::string stock = readFile(code + ".stk");
      EXPECT_TRUE(stock == expected[code])
          << when << ", " << code << ": " << FirstDifference(stock, expected[code]);
    }
    EXPECT_EQ(plat::listFiles("", "*"),
              (std::vector<std::string>{"AAA.stk", "BBB.stk", "CCC.stk"}))
        << when;
  }
}

// The flushes that fail go in parts, each part a test case of its own that
// takes every kFlushParts-th flush, so that the parts run side by side.
constexpr std::size_t kFlushParts = 2;

class BatchFlushFaultsTest : public HistoryImportFaultsTest,
                             public ::testing::WithParamInterface<std::size_t> {};

INSTANTIATE_TEST_SUITE_P(Part, BatchFlushFaultsTest, ::testing::Range<std::size_t>(0, kFlushParts));

// A batch large enough for flushes while it goes on: every history's days
// are stored once, and a history goes only when a flush that began after
// its import got through. Each flush in turn fails: the histories it was to
// cover stay, with their stock files whole, and the batch says so.
TEST_P(BatchFlushFaultsTest, ABatchFlushedWhileItGoesOnRetiresOnlyWhatReachedTheDisk) {
  const std::size_t count = 3 * kFlushRound + 7;
  const auto codeOf = [](std::size_t i) {
    std::string code = "A";
    for (std::size_t n = i; n > 0 || code.size() < 4; n /= 26) {
      code += static_cast<char>('A' + n % 26);
    }
    return code;
  };
  struct Run {
    BatchOutcome outcome;
    // For each flush, how many stock files stood when it began: it can
    // cover no more histories than that.
    std::vector<std::size_t> storedAtFlush;
  };
  const auto run = [&](std::size_t failingFlush) {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    for (std::size_t i = 0; i < count; ++i) {
      writeFile(codeOf(i) + ".csv", codeOf(i) + ",02 Jan 2004,12.34,12.1,12.2,1234567\r\n");
    }
    Run result;
    plat::setFileFaultHook([&](plat::FileOp op, const std::string&) {
      if (op != plat::FileOp::Flush) return;
      // Only one flush at a time: the helper's, else the batch's end.
      result.storedAtFlush.push_back(plat::listFiles("", "*.stk").size());
      if (result.storedAtFlush.size() == failingFlush) throw plat::InOutError(plat::kDiskFull);
    });
    HistoryBatch batch;
    for (std::size_t i = 0; i < count; ++i) {
      s.CurrentFileName = plat::joinPath(folder, codeOf(i) + ".csv");
      ImportHistoryFile(s, {}, &batch);
    }
    result.outcome = FinishHistoryBatch(batch);
    plat::setFileFaultHook({});
    return result;
  };

  const Run clean = run(0);
  EXPECT_FALSE(clean.outcome.flushFailure);
  ASSERT_FALSE(clean.storedAtFlush.empty());
  EXPECT_LT(clean.storedAtFlush.front(), count) << "no flush while the batch went on";
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_FALSE(clean.outcome.kept[i]) << codeOf(i);
    EXPECT_FALSE(plat::fileExists(codeOf(i) + ".csv")) << codeOf(i);
  }
  for (std::size_t failing = 1 + GetParam(); failing <= clean.storedAtFlush.size();
       failing += kFlushParts) {
    SCOPED_TRACE("flush " + std::to_string(failing) + " fails");
    const Run faulty = run(failing);
    // The helper's flushes fall as the threads run: this run may have made
    // fewer, all of them good.
    const bool met = faulty.storedAtFlush.size() >= failing;
    EXPECT_EQ(static_cast<bool>(faulty.outcome.flushFailure), met);
    // What went is what the flushes before the failed one could cover, a
    // run of the first histories imported.
    const std::size_t coverable = failing == 1 || !met ? 0 : faulty.storedAtFlush[failing - 2];
    std::size_t gone = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string code = codeOf(i);
      EXPECT_EQ(readFile(code + ".stk"), code + std::string(7 - code.size(), ' ') +
                                             "02Jan2004  12.340  12.100  12.200  1234567\r\n");
      if (plat::fileExists(code + ".csv")) continue;
      EXPECT_EQ(i, gone++) << code << " went, but one imported before it stayed";
    }
    EXPECT_LE(gone, met ? coverable : count);
    if (!met) {
      EXPECT_EQ(gone, count);
    }
  }
}

}  // namespace
