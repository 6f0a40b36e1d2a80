// Damaged files from elsewhere are refused whole: a history or daily file
// with an end-of-file mark before its end stores nothing, keeps its name and
// its bytes, and names the line of the mark; once the mark is gone, one
// more click stores every day once. A mark at the very end still only ends
// the file.
#include "data/damaged_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/daily_topup.h"
#include "data/daily_topup_fixture.h"
#include "data/history_import.h"
#include "platform/runtime/file_system.h"

namespace {

const std::string kMark = "\x1a";

const std::string kStockList =
    "BHP  BHP LIMITED                    100000\r\n"
    "NAB  NATIONAL AUST. BANK            200000\r\n";

const std::string kStoredBhp = "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string RefusedMessage(const std::string& name, int line) {
  return "The file " + name + " holds an end-of-file mark in line " + std::to_string(line) +
         ", before its end; nothing was stored. Remove the mark and click the file again.";
}

// A history of `days` trading days of BHP, one line each, from 1 March 2004.
std::vector<std::string> HistoryLines(int days) {
  std::vector<std::string> lines;
  for (int day = 1; day <= days; ++day) {
    const int month = 3 + (day - 1) / 28;
    static const char* const kMonths[] = {"Mar", "Apr"};
    char line[80];
    std::snprintf(line, sizeof line, "BHP,%02d %s 2004,12.50,12.20,12.45,%d", (day - 1) % 28 + 1,
                  kMonths[month - 3], 1000 + day);
    lines.push_back(line);
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines, std::size_t markBefore = SIZE_MAX) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == markBefore) text += kMark;
    text += lines[i] + "\r\n";
  }
  return text;
}

class DamagedFilesTest : public DailyTopUpTest {
 protected:
  void SetUp() override {
    DailyTopUpTest::SetUp();
    s.HistoryExt = ".csv";
    s.ReverseOption = "Noreverse";
    writeFile("Kelvanto.lst", kStockList);
  }

  void import(const std::string& name) {
    s.CurrentFileName = path(name);
    ImportHistoryFile(s, {});
  }

  // The files of the working folder.
  static std::vector<std::string> files() { return plat::listFiles("", "*"); }
};

TEST_F(DamagedFilesTest, AHistoryWithAMarkBeforeItsEndStoresNothingAndStays) {
  const std::vector<std::string> lines = HistoryLines(50);
  struct Case {
    const char* what;
    std::string history;
    bool stockExists;
    bool refused;
  } const cases[] = {
      {"a mark after line 25, new stock file", Join(lines, 25), false, true},
      {"a mark after line 25, existing stock file", Join(lines, 25), true, true},
      {"a mark before a blank and a figure", Join(lines) + kMark + " 1\r\n", false, true},
      {"a mark at the very end", Join(lines) + kMark, false, false},
      {"a mark, then line ends, blanks and marks", Join(lines) + kMark + "\r\n \t" + kMark + "\n",
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : files()) plat::deleteFile(name);
    sink.clear();
    writeFile("BHP.csv", c.history);
    if (c.stockExists) writeFile("BHP.stk", kStoredBhp);

    import("BHP.csv");

    if (c.refused) {
      const int markLine = c.history.find(kMark) == Join(lines).size() ? 51 : 26;
      EXPECT_EQ(messages(), std::vector<std::string>{RefusedMessage("BHP.csv", markLine)});
      EXPECT_EQ(readFile("BHP.csv"), c.history);
      EXPECT_EQ(readFile("BHP.stk"), c.stockExists ? kStoredBhp : "");
      EXPECT_EQ(files(), (c.stockExists ? std::vector<std::string>{"BHP.csv", "BHP.stk"}
                                        : std::vector<std::string>{"BHP.csv"}));
      // With the mark gone, one more click stores all 50 days.
      writeFile("BHP.csv", Join(lines));
      sink.clear();
      import("BHP.csv");
    }
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(Count(readFile("BHP.stk"), "\r\n"), 50u + (c.stockExists ? 1 : 0));
    EXPECT_EQ(files(), std::vector<std::string>{"BHP.stk"});
  }
}

TEST_F(DamagedFilesTest, ADailyFileWithAMarkBeforeItsEndStoresNothingAndStays) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // the mark goes before the third
  } const cases[] = {
      {"cw.txt",
       {"Stock   Last", "BHP     12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000",
        "NAB     30.10 30.20 30.00 0.10 30.05 30.50 29.90 2,000"}},
      {"cs.txt",
       {"Stock   Last", "BHP     12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000",
        "NAB", "      30.10 30.20 30.00 0.10 30.05 30.50 29.90 2,000"}},
      {"ct.txt",
       {"Securities", "BHP LIMITED   12.35 12.50 12.20 12.40",
        "NATIONAL AUST. BANK   0.1 30.50 29.90 30.10"}},
      {"cp.txt",
       {" BHP LIMITED", "   12.35 12.50 12.20 12.40", " NATIONAL AUST. BANK",
        "   0.1 30.50 29.90 30.10"}},
      {"cd.txt",
       {"Name,Stock,Date",
        "BHP LIMITED                   BHP,20011005,12.40,12.45,12.30,0.05,12.35,12.50,12.20,"
        "1500000",
        "NATIONAL AUST. BANK           NAB,20011005,30.10,30.20,30.00,0.10,30.05,30.50,29.90,"
        "2000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : files()) plat::deleteFile(name);
    writeFile("Kelvanto.lst", kStockList);
    writeFile("BHP.stk", kStoredBhp);
    sink.clear();
    const std::string damaged = Join(c.lines, 2);
    writeDailyFile(c.name, damaged);

    topUp(c.name);

    EXPECT_EQ(messages(), std::vector<std::string>{RefusedMessage(c.name, 3)});
    EXPECT_EQ(readFile(c.name), damaged);
    EXPECT_EQ(readFile("BHP.stk"), kStoredBhp);
    EXPECT_EQ(files(), (std::vector<std::string>{"BHP.stk", c.name, "Kelvanto.lst"}));

    // The mark removed (and one more at the very end, which only ends the
    // file): one more click stores each stock's day once.
    writeDailyFile(c.name, Join(c.lines) + kMark);
    sink.clear();
    topUp(c.name);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(Count(readFile("BHP.stk"), "05Okt2001"), 1u);
    EXPECT_EQ(Count(readFile("NAB.stk"), "05Okt2001"), 1u);
    EXPECT_FALSE(plat::fileExists(c.name));
  }
}

}  // namespace

namespace {

// An append to one of the program's files that cut it at an early mark
// tells the user which file, which line, how much was moved and where, and
// the first text moved; a file cut at a final mark, or not at all, tells
// nothing.
TEST_F(DamagedFilesTest, AnAppendThatMovedBytesAsideSaysWhatAndWhere) {
  const std::string far(200 * 1024, 'x');
  struct Case {
    const char* what;
    std::string before;
    std::string message;  // empty: none
  };
  const Case cases[] = {
      {"no marker", "a\r\n", ""},
      {"marker, then blanks, line ends and marks", "a\r\n\x1a \r\n\t\x1a\n", ""},
      {"marker far up", "a\r\n\x1a" + far + "\x1a\r\n",
       "out.txt held an end-of-file mark in line 2, before its end; the mark was removed and "
       "the 204803 bytes after it were moved to out.txt.bad:\r" + std::string(80, 'x')},
      {"marker after a long text", far + "\r\n\x1a" "junk",
       "out.txt held an end-of-file mark in line 2, before its end; the mark was removed and "
       "the 4 bytes after it were moved to out.txt.bad:\rjunk"},
      {"marker first", "\x1a" "a\r\n",
       "out.txt held an end-of-file mark in line 1, before its end; the mark was removed and "
       "the 3 bytes after it were moved to out.txt.bad:\ra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::deleteFile("out.txt.bad");
    sink.clear();
    writeFile("out.txt", c.before);
    plat::TextFile file;
    file.assign("OUT.TXT");
    file.append();
    ShowMovedAside(file);
    file.close();
    EXPECT_EQ(messages(), c.message.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.message});
  }
}

}  // namespace
