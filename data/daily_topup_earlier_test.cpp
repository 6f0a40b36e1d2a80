// Daily files clicked out of date order: a day that a stock lacks and that is
// older than its newest goes in its place, so that the stock files come out
// the same whatever the order of the clicks.
#include "data/daily_topup_earlier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/daily_topup.h"
#include "data/daily_topup_fixture.h"
#include "platform/runtime/file_system.h"

namespace {

using Files = std::map<std::string, std::string>;

// A watch-file (CW) line of `code` with the day's close, high and low.
std::string WatchLine(const std::string& code, const std::string& close, const std::string& high,
                      const std::string& low) {
  // The arguments come as close, high, low, while the stock line made from them holds high, low,
  // close: "2.5", "2.6", "2.4" end up as 2.600 2.400 2.500. The volume 1,500 is stored without its
  // comma.
  return code + "  12.40 12.45 " + close + " 0.05 12.35 " + high + " " + low + " 1,500\r\n";
}

// Pads the code to five columns, so "BHP" gives "BHP    01Okt2001 ..." with the date from column
// 8. `rest` brings its own alignment blanks, since the tests compare whole files byte for byte. A
// code longer than five letters would be cut by the resize.
std::string StockLine(const std::string& code, const std::string& date, const std::string& rest) {
  std::string head = code;
  head.resize(5, ' ');
  return head + "  " + date + " " + rest + "\r\n";
}

class EarlierDayTest : public DailyTopUpTest {
 protected:
  // Keyed by the name as the folder spells it, so comparing two of these maps checks spelling,
  // content and the number of stock files at once, whatever order the folder lists them in.
  static Files StockFiles() {
    Files files;
    for (const std::string& name : plat::listFiles("", "*.stk")) files[name] = readFile(name);
    return files;
  }

  // Lets one test run many cases from an empty folder. The second pass takes whatever listFiles
  // did not return; a link is removed itself, not its target. Clearing the sink keeps the messages
  // of one case out of the next.
  void clearFolder() {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove(entry.path());
    }
    sink.clear();
  }
};

// These three days leave 2 and 4 October free, so a click on the file of 2 October falls between
// kMon and kWed, or before both kWed and kFri.
const std::string kMon = StockLine("BHP", "01Okt2001", " 11.000  10.000  10.500  1000");
const std::string kWed = StockLine("BHP", "03Okt2001", " 13.000  12.000  12.500  1000");
const std::string kFri = StockLine("BHP", "05Okt2001", " 15.000  14.000  14.500  1000");
// With no day to compare, this line can't count as later than the clicked one: the new day goes
// after it, before the first line that has a later date.
const std::string kNoDate = "BHP    somewhen  1.000   1.000   1.000  1\r\n";
// Tuesday's line as the top-up writes it from WatchLine("BHP", "2.5", "2.6", "2.4").
const std::string kTue = "BHP    02Okt2001   2.600   2.400   2.500  1500\r\n";

// Each case clicks the same file, dated 2 October, against another stored history. The newest
// stored day picks the path: with kWed last the day must be placed or found held, with kMon last
// it is simply appended and no message comes.
TEST_F(EarlierDayTest, ADayOlderThanTheNewestGoesInItsPlace) {
  struct Case {
    const char* what;
    std::string stored;    // BHP.stk before the click on Tuesday's file
    std::string expected;  // and after it
    std::vector<std::string> messages;
  } const cases[] = {
      {"between two stored days", kMon + kWed, kMon + kTue + kWed,
       {"1 stock took 02Okt2001 from cw1.txt in its place before its later days: BHP."}},
      {"before every stored day", kWed + kFri, kTue + kWed + kFri,
       {"1 stock took 02Okt2001 from cw1.txt in its place before its later days: BHP."}},
      {"after a line whose date does not read", kNoDate + kWed, kNoDate + kTue + kWed,
       {"1 stock took 02Okt2001 from cw1.txt in its place before its later days: BHP."}},
      {"held already among older and later days",
       kMon + kTue + kWed, kMon + kTue + kWed,
       {"Every stock in cw1.txt already held 02Okt2001; nothing was added (BHP). "
        "The file was kept as cw1.bak."}},
      {"held already under the histories' spelling of the date",
       StockLine("BHP", "2Oct2001", " 1.000   1.000   1.000  1") + kWed,
       StockLine("BHP", "2Oct2001", " 1.000   1.000   1.000  1") + kWed,
       {"Every stock in cw1.txt already held 02Okt2001; nothing was added (BHP). "
        "The file was kept as cw1.bak."}},
      {"appended after the newest as ever", kMon, kMon + kTue, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearFolder();
    writeFile("BHP.stk", c.stored);
    // The stored day comes from this modification date, as the watch line itself holds none.
    writeDailyFile("cw1.txt", WatchLine("BHP", "2.5", "2.6", "2.4"), localNoon(2001, 10, 2));
    topUp("cw1.txt");
    EXPECT_EQ(readFile("BHP.stk"), c.expected);
    EXPECT_EQ(messages(), c.messages);
    // Checks that no scratch file, pending lines or journal stay behind, and that the daily file
    // is retired even when every stock already held its day.
    EXPECT_EQ(plat::listFiles("", "*"), (std::vector<std::string>{"BHP.stk", "cw1.bak"}));
  }
}

// One message for the daily file: how many stocks took the day in its
// place, which held it, and which could not take it; the stock files keep
// their names' spelling, and a link is never replaced by a file of its own.
TEST_F(EarlierDayTest, OneMessageTellsWhatBecameOfTheDayInEachStock) {
  std::string daily;
  // Seven stocks, two more than MergedDays::Stocks::kNamed, so that the message has to end its
  // list with "and 2 more".
  for (const char* code : {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG"}) {
    // The daily file says GGG while the folder has ggg.stk: the day must reach that file and not
    // make a second one.
    const std::string name = code == std::string("GGG") ? "ggg.stk" : std::string(code) + ".stk";
    writeFile(name, StockLine(code, "03Okt2001", " 1.000   1.000   1.000  1"));
    daily += WatchLine(code, "2.5", "2.6", "2.4");
  }
  // The day already held is not the newest one here, so it is found only by reading through the
  // stored lines.
  writeFile("hld.stk", StockLine("HLD", "02Okt2001", " 1.000   1.000   1.000  1") +
                           StockLine("HLD", "03Okt2001", " 1.000   1.000   1.000  1"));
  // The link's target lacks 2 October and holds a later day, so the day would have to be placed.
  // That writes a new file over the name, which would put a plain file where the link was.
  writeFile("elsewhere", StockLine("LNK", "03Okt2001", " 1.000   1.000   1.000  1"));
  std::filesystem::create_symlink("elsewhere", "LNK.stk");
  daily += WatchLine("HLD", "2.5", "2.6", "2.4") + WatchLine("LNK", "2.5", "2.6", "2.4") +
           WatchLine("NEW", "2.5", "2.6", "2.4");
  writeDailyFile("cw1.txt", daily, localNoon(2001, 10, 2));
  topUp("cw1.txt");
  // NEW has no stock file, so its day is appended to a fresh one and the message leaves it out.
  EXPECT_EQ(messages(),
            std::vector<std::string>{
                "7 stocks took 02Okt2001 from cw1.txt in its place before their later days: "
                "AAA, BBB, CCC, DDD, EEE and 2 more.\r"
                "1 stock already held 02Okt2001, so cw1.txt added nothing to it: HLD.\r"
                "1 stock file is a link to another file, so 02Okt2001 from cw1.txt, older than "
                "its newest day, was not stored in it: LNK.stk."});
  EXPECT_EQ(readFile("ggg.stk"), "GGG    02Okt2001   2.600   2.400   2.500  1500\r\n" +
                                     StockLine("GGG", "03Okt2001", " 1.000   1.000   1.000  1"));
  EXPECT_EQ(readFile("NEW.stk"), "NEW    02Okt2001   2.600   2.400   2.500  1500\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink("LNK.stk"));
  EXPECT_EQ(readFile("elsewhere"), StockLine("LNK", "03Okt2001", " 1.000   1.000   1.000  1"));
  // Sorted because the expected list is in byte order, capitals first, which the folder's own
  // order need not follow.
  std::vector<std::string> names = plat::listFiles("", "*");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"AAA.stk", "BBB.stk", "CCC.stk", "DDD.stk",
                                             "EEE.stk", "FFF.stk", "LNK.stk", "NEW.stk",
                                             "cw1.bak", "elsewhere", "ggg.stk", "hld.stk"}));
}

// The week's daily files, of three kinds: watch files (CW), Top 50 files
// (CT) and comma-separated files (CD), one of them downloaded twice.
struct WeekFile {
  std::string name;
  std::string bytes;
  int day;  // of October 2001
};

// Top 50 files give names without codes, so this list is what turns "BHP LIMITED" into BHP. Its
// number also serves as the volume of those days, hence the 100000 in the expected lines of 2 and
// 5 October.
const std::string kWeekStockList =
    "BHP  BHP LIMITED                    100000\r\n"
    "NAB  NATIONAL AUST. BANK            200000\r\n"
    "NEW  NEWCOMER LTD                   300000\r\n";

// Prices rise with the day (BHP's highs run 1.6, 2.6, 3.6, 4.6, 5.6), so a day stored in the wrong
// place or under the wrong date shows. NAB and NEW are each missing from some files, so the stocks
// have different gaps to fill.
std::vector<WeekFile> Week() {
  return {
      {"cw1.txt", WatchLine("BHP", "1.5", "1.6", "1.4") + WatchLine("NAB", "11.5", "11.6", "11.4"),
       1},
      {"ct1.txt",
       "Securities\r\nBHP LIMITED   0.1 2.6 2.4 2.5\r\nNEWCOMER LTD  0.1 22.6 22.4 22.5\r\n", 2},
      {"cd1.txt",
       "Name,Stock,Date\r\n"
       "BHP LIMITED                   BHP,20011003,3.40,3.45,3.30,0.05,3.35,3.60,3.40,3000\r\n"
       "NATIONAL AUST. BANK           NAB,20011003,13.10,13.20,13.00,0.10,13.5,13.6,13.4,"
       "13000\r\n",
       3},
      {"cw2.txt", WatchLine("BHP", "4.5", "4.6", "4.4") + WatchLine("NEW", "24.5", "24.6", "24.4"),
       4},
      {"ct2.txt",
       "Securities\r\nBHP LIMITED   0.1 5.6 5.4 5.5\r\nNATIONAL AUST. BANK   0.1 15.6 15.4 "
       "15.5\r\nNEWCOMER LTD  0.1 25.6 25.4 25.5\r\n",
       5},
      {"cw3.txt", WatchLine("BHP", "4.5", "4.6", "4.4") + WatchLine("NEW", "24.5", "24.6", "24.4"),
       4},
  };
}

// Every order of the week's clicks gives the stock files that date order
// gives, byte for byte: each day once, oldest first.
TEST_F(EarlierDayTest, AWeekOfDailyFilesInAnyOrderGivesTheStockFilesOfDateOrder) {
  // Older than the whole week, so this line must stay first in every order.
  const std::string stored = StockLine("BHP", "28Sep2001", " 1.000   1.000   1.000  1");
  std::vector<WeekFile> week = Week();
  // Takes indexes into `week` and builds the folder anew, as the clicks before have renamed the
  // daily files and filled the stock files.
  auto clickAll = [&](const std::vector<int>& order) {
    clearFolder();
    writeFile("Kelvanto.lst", kWeekStockList);
    writeFile("BHP.stk", stored);
    for (const WeekFile& file : week) {
      writeDailyFile(file.name, file.bytes, localNoon(2001, 10, file.day));
    }
    for (const int i : order) topUp(week[static_cast<std::size_t>(i)].name);
    return StockFiles();
  };
  std::vector<int> order(week.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Two files share 4 October, so a stable sort is used to keep cw2 before cw3: the indexes become
  // 0 1 2 3 5 4.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return week[static_cast<std::size_t>(a)].day < week[static_cast<std::size_t>(b)].day;
  });
  const Files inDateOrder = clickAll(order);
  // Pins the reference to written-out lines first; otherwise all orders could agree on the same
  // wrong result.
  ASSERT_EQ(inDateOrder.at("BHP.stk"),
            stored + "BHP    01Okt2001   1.600   1.400   1.500  1500\r\n"
                     "BHP    02Okt2001   2.600   2.400   2.500  100000\r\n"
                     "BHP    03Okt2001   3.600   3.400   3.300  3000\r\n"
                     "BHP    04Okt2001   4.600   4.400   4.500  1500\r\n"
                     "BHP    05Okt2001   5.600   5.400   5.500  100000\r\n");
  ASSERT_EQ(inDateOrder.size(), 3u);

  // next_permutation stops after the last order in ascending sequence, so it must start from the
  // first, 0 1 2 3 4 5. Starting from the date order, which is the second, would leave one out.
  std::sort(order.begin(), order.end());
  int orders = 0;
  do {
    std::string clicks;
    for (const int i : order) clicks += week[static_cast<std::size_t>(i)].name + " ";
    SCOPED_TRACE(clicks);
    // An ASSERT, so the first order that differs ends the test, with the clicks named by the
    // trace, instead of up to 720 failures.
    ASSERT_EQ(clickAll(order), inDateOrder);
    // Each daily file must have taken its back-up name, also the second copy of 4 October that had
    // nothing to add.
    EXPECT_EQ(plat::listFiles("", "*.txt"), std::vector<std::string>{});
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  // Six files give 6! = 720 orders; a smaller count would mean that some were never tried.
  EXPECT_EQ(orders, 720);
}

}  // namespace
