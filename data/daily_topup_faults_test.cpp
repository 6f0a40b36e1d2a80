// The daily top-up of every kind under injected file faults and kills:
// whatever fails, and wherever the process dies, every stored day is kept,
// the daily file keeps its name until its days are merged or safely pending,
// and repeating the click gives the stock files of an undisturbed top-up.
//
// Not built yet: it waits for the top-up, whose readers and merge must first
// be journalled (append_journal.h); data/CMakeLists.txt then adds it to
// data_test.
#include <gtest/gtest.h>

#include <map>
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
  std::string name;   // the daily file
  std::string bytes;  // its content
};

// `count` stocks S0001, S0002, ... as a CW file, and as the stock list and
// CT file that name them.
std::string WatchFile(int count) {
  std::string text = "Stock  Last  ...\r\n";
  for (int i = 1; i <= count; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "S%04d", i);
    text += std::string(code) + "  1.10 1.20 " + std::to_string(10 + i % 50) +
            ".25 0.05 1.30 " + std::to_string(11 + i % 50) + ".50 " +
            std::to_string(9 + i % 50) + ".75 1,500,000\r\n";
  }
  return text;
}

const std::string kStockList =
    "BHP  BHP LIMITED                    100000\r\n"
    "NAB  NATIONAL AUST. BANK            200000\r\n"
    "NEW  NEWCOMER LTD                   300000\r\n";

std::vector<Scenario> Scenarios() {
  return {
      {"a watch file (CW)", "cw1.txt",
       "Stock   Last\r\nBHP     12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n"
       "NAB\r\n      30.10 30.20 30.00 0.10 30.05 30.50 29.90 2,000\r\n"
       "NEW  1.00 1.00 1.10 0.00 1.00 1.20 1.05 300\r\n"},
      {"a Top 50 file (CT)", "ct.txt",
       "Securities\r\nBHP LIMITED   12.35 12.50 12.20 12.40\r\n"
       "NATIONAL AUST. BANK   0.1 30.50 29.90 30.10\r\nNEWCOMER LTD  1 1.2 1.05 1.1\r\n"},
      {"a name-block file (CP)", "cp.txt",
       " BHP LIMITED\r\n   12.35 12.50 12.20 12.40\r\n NATIONAL AUST. BANK 0.1 30.50 29.90 30.10\r\n"},
      {"a comma-separated file (CD)", "cd.txt",
       "Name,Stock,Date\r\n"
       "BHP LIMITED                   BHP,20011005,12.40,12.45,12.30,0.05,12.35,12.50,12.20,1500000\r\n"
       "NATIONAL AUST. BANK           NAB,20011005,30.10,30.20,30.00,0.10,30.05,30.50,29.90,2000\r\n"},
  };
}

class DailyTopUpFaultsTest : public DailyTopUpTest {
 protected:
  void Prepare(const Scenario& c) {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    writeFile("BHP.stk", "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n");
    writeFile("NAB.stk", "NAB    04Okt2001  30.000  29.000  29.500  1000\r\n");
    writeFile("Kelvanto.lst", kStockList);
    writeDailyFile(c.name, c.bytes);
  }

  void Click(const Scenario& c) { topUp(c.name); }

  // The program starts again; the user clicks the daily file when it is
  // still listed, else any file of the list, which merges what is pending.
  void RestartAndClickAgain(const Scenario& c) {
    RollBackAppendJournal("");
    if (plat::fileExists(c.name)) {
      Click(c);
    } else if (plat::fileExists(kPendingLinesFileName)) {
      MergePendingLines(s);
    }
  }

  Files StockFiles() {
    Files files;
    for (const std::string& name : plat::listFiles("", "*.stk")) files[name] = readFile(name);
    return files;
  }

  // Only the files an undisturbed top-up leaves: no journal, no pending or
  // temporary file.
  void ExpectCleanResult(const Files& expected, const std::vector<std::string>& names,
                         const std::string& when) {
    EXPECT_EQ(StockFiles(), expected) << when;
    EXPECT_EQ(plat::listFiles("", "*"), names) << when;
  }
};

TEST_F(DailyTopUpFaultsTest, EveryFailingFileOperationKeepsTheDaysAndTheDailyFile) {
  for (const Scenario& c : Scenarios()) {
    SCOPED_TRACE(c.what);
    Prepare(c);
    Click(c);
    const Files expected = StockFiles();
    const std::vector<std::string> names = plat::listFiles("", "*");
    Files before;
    plat::testing::ForEachFailingOperation(
        [&] {
          Prepare(c);
          before = StockFiles();
        },
        [&] { Click(c); },
        [&](const FaultRun& run) {
          const std::string when = run.describe();
          for (const auto& [name, bytes] : before) {
            EXPECT_EQ(readFile(name).compare(0, bytes.size(), bytes), 0)
                << when << ": stored bytes of " << name << " changed";
          }
          for (const auto& [name, bytes] : StockFiles()) {
            EXPECT_TRUE(bytes.ends_with("\r\n")) << when << ": " << name << " torn";
          }
          const std::string backUp = plat::changeFileExtension(c.name, ".bak");
          EXPECT_TRUE(readFile(c.name) == c.bytes || readFile(backUp) == c.bytes)
              << when << ": the daily file was lost";
          RestartAndClickAgain(c);
          ExpectCleanResult(expected, names, when + ", then clicked again");
        });
  }
}

// A child process tops up thousands of stock files from one watch file and
// is killed at random file operations and random moments (fixed seeds);
// then the program starts again and the user clicks once more.
TEST_F(DailyTopUpFaultsTest, AKillAnywhereInAWholeMarketTopUpLosesAndDoublesNothing) {
  constexpr int kStocks = 2000;
  constexpr int kSeeds = 30;
  const Scenario c{"a whole market", "cw1.txt", WatchFile(kStocks)};
  Prepare(c);
  for (int i = 1; i <= kStocks; i += 2) {  // half the stocks have a stock file
    char name[16];
    std::snprintf(name, sizeof name, "S%04d.stk", i);
    writeFile(name, std::string(name).substr(0, 5) + "  04Okt2001   1.000   1.000   1.000  1\r\n");
  }
  const Files stored = StockFiles();
  auto prepareAll = [&] {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    for (const auto& [name, bytes] : stored) writeFile(name, bytes);
    writeFile("Kelvanto.lst", kStockList);
    writeDailyFile(c.name, c.bytes);
  };
  const int operations = plat::testing::CountFileOperations([&] { Click(c); });
  const Files expected = StockFiles();
  const std::vector<std::string> names = plat::listFiles("", "*");
  std::mt19937 random(14);
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const int killAt = std::uniform_int_distribution<int>(1, operations)(random);
    prepareAll();
    plat::testing::RunKilledAt(killAt, [&] { Click(c); });
    const std::string when = "killed before operation " + std::to_string(killAt);
    for (const auto& [name, bytes] : stored) {
      EXPECT_EQ(readFile(name).compare(0, bytes.size(), bytes), 0) << when << ": " << name;
    }
    RestartAndClickAgain(c);
    ExpectCleanResult(expected, names, when);
  }
  for (int seed = 1; seed <= kSeeds / 3; ++seed) {
    const long delay = std::uniform_int_distribution<long>(0, 200000)(random);
    prepareAll();
    plat::testing::RunKilledAfter(delay, [&] { Click(c); });
    RestartAndClickAgain(c);
    ExpectCleanResult(expected, names, "killed after " + std::to_string(delay) + " microseconds");
  }
}

}  // namespace
