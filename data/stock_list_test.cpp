/*
 * Checks the stock list index and the two list rebuilds on real files that each test writes. The
 * look-up test answers every query twice, once by a plain line-by-line reader kept here as the
 * yardstick and once through the index, and requires the same match or the same kind of error. The
 * rebuild tests write a stock list and back-ups, run the rebuild on the fixture's state and
 * compare the resulting list byte for byte. The stock list must be written before an index is read
 * or a rebuild that needs it is run.
 */
#include "data/stock_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "data/daily_line.h"
#include "data/daily_topup_fixture.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

// Puts the code in columns 1-5, the name in 6-35 and the volume from column 37, so a name field
// cut from such a line is always 30 wide, trailing blanks included.
std::string ListLine(const std::string& code, const std::string& name, const std::string& volume) {
  return PadRight(code, 5) + PadRight(name, 30) + " " + volume + "\r\n";
}

// What reading the stock list from its first line for one name gives, line
// by line as the look-up was first written: the name field compared
// exactly, ListVolume read on every line up to the answer.
StockMatch LookUpByReadingTheList(const std::string& fileName, const std::string& name,
                                  MatchPolicy policy) {
  plat::TextFile list;
  list.assign(fileName);
  list.reset();
  StockMatch match;
  while (!list.eof()) {
    const std::string line = list.readLine();
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    const std::string code = line.substr(0, 5);
    // A line of fewer than 5 characters would make substr(5) throw std::out_of_range, so a short
    // line gets an empty name; the min below guards the cut at column 35 in the same way.
    const std::string field = line.size() > 5 ? line.substr(5, 30) : "";
    const std::vector<std::string_view> volume =
        FigureTokens(std::string_view(line).substr(std::min<std::size_t>(line.size(), 35)), 1);
    std::int32_t listVolume = 0;
    // The volume is checked before the name is compared, so a faulty line raises even when it
    // holds another name. With kFirst, faults after the match go unnoticed because the loop has
    // ended.
    if (volume.empty() || !plat::parseInteger(volume[0], listVolume)) {
      throw plat::InOutError(plat::kInvalidNumericInput);
    }
    if (field == name) {
      // With kLast the loop runs on and each later match overwrites this one.
      match = StockMatch{true, code, listVolume};
      if (policy == MatchPolicy::kFirst) break;
    }
  }
  return match;
}

using StockListTest = DailyTopUpTest;

// The number in a name repeats every 30 lines, and every seventh line is in small letters. "NAME 5
// LTD" stands at C005, C065 and C095, while C035 has "name 5 ltd"; so kFirst must give volume 1005
// and kLast 1095.
TEST_F(StockListTest, TheIndexAnswersExactlyAsReadingTheListWould) {
  // 120 stocks over 30 names, so each name stands on several lines; some in
  // small letters; then the same list with a line lacking its ListVolume in
  // the middle, and with one whose ListVolume is no number.
  std::string list;
  std::set<std::string> queries;
  for (int i = 0; i < 120; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "C%03d", i);
    char name[32];
    std::snprintf(name, sizeof name, i % 7 == 0 ? "name %d ltd" : "NAME %d LTD", i % 30);
    list += ListLine(code, name, std::to_string(1000 + i));
    // Only this 30-wide form can match. The bare name and the 31-wide one below must find nothing,
    // which shows that no side trims or pads a key.
    queries.insert(PadRight(name, 30));
    queries.insert(name);
    queries.insert(PadRight(name, 31));
  }
  queries.insert(PadRight("NOT IN THE LIST", 30));
  queries.insert("");

  const std::string middle = "C999 " + PadRight("NAME 5 LTD", 30);
  // Every line is 42 bytes, so half of the 5040 bytes is a line boundary and the faulty line goes
  // in whole between C059 and C060. kFirst still finds "NAME 5 LTD" before it, but "name 3 ltd"
  // first stands at C063 and must raise, as must every kLast look-up.
  const std::string lists[] = {
      list,
      list.substr(0, list.size() / 2) + middle + "\r\n" + list.substr(list.size() / 2),
      list.substr(0, list.size() / 2) + middle + " 12x\r\n" + list.substr(list.size() / 2),
      // Blank lines hold no stock.
      "\r\n" + list + "   \r\n",
  };
  for (const std::string& content : lists) {
    writeFile("Kelvanto.lst", content);
    const StockListIndex index = ReadStockListIndex("Kelvanto.lst");
    for (const MatchPolicy policy : {MatchPolicy::kFirst, MatchPolicy::kLast}) {
      for (const std::string& name : queries) {
        SCOPED_TRACE("[" + name + "] " + (policy == MatchPolicy::kFirst ? "first" : "last") +
                     " match, list of " + std::to_string(content.size()) + " bytes");
        bool rereadFailed = false;
        StockMatch reread;
        try {
          reread = LookUpByReadingTheList("Kelvanto.lst", name, policy);
        } catch (const plat::InOutError&) {
          rereadFailed = true;
        }
        // The plain reading decides whether an error is due; after one there is no match to
        // compare.
        if (rereadFailed) {
          EXPECT_THROW(LookUpStockByName(index, name, policy), plat::InOutError);
          continue;
        }
        const StockMatch indexed = LookUpStockByName(index, name, policy);
        EXPECT_EQ(indexed.found, reread.found);
        EXPECT_EQ(indexed.code, reread.code);
        EXPECT_EQ(indexed.listVolume, reread.listVolume);
      }
    }
  }
}

TEST_F(StockListTest, AMissingStockListRaises) {
  EXPECT_THROW(ReadStockListIndex("Kelvanto.lst"), plat::InOutError);
}

// --- rebuilds

TEST_F(StockListTest, TheTop50ListTakesEveryStockOfEachBackUpName) {
  writeFile("Kelvanto.lst", ListLine("BHP", "BHP LIMITED", "100000") +
                                ListLine("NAB", "NATIONAL AUST BANK", "5") +
                                ListLine("BHPX", "BHP LIMITED", "7"));
  writeFile("ct.bak",
            "Securities  high low close\r\n"
            "  BHP LIMITED   12.40 12.50 12.20 12.30\r\n"
            "UNLISTED LTD    1.00 1.10 0.90 1.00\r\n"
            "NATIONAL AUST BANK 25.00 25.10 24.90 25.05\r\n");
  RebuildTop50List(s);
  // The order follows the back-up first and the stock list second: BHPX comes right after BHP,
  // although NAB stands between them in the stock list. The heading has no figures and UNLISTED
  // LTD no stock, so neither gives a line.
  const std::string expected = "BHP   BHP LIMITED                    ct.bak\r\n"
                               "BHPX  BHP LIMITED                    ct.bak\r\n"
                               "NAB   NATIONAL AUST BANK             ct.bak\r\n";
  EXPECT_EQ(readFile("ct.lst"), expected);
  EXPECT_TRUE(plat::fileExists("ct.bak"));

  // Exiting again without a new top-up gives the same list.
  RebuildTop50List(s);
  EXPECT_EQ(readFile("ct.lst"), expected);
}

TEST_F(StockListTest, TheWatchListTakesTheCodesStandingAloneOnTheirLines) {
  writeFile("Kelvanto.lst", ListLine("BHP", "BHP LIMITED", "100000") +
                                ListLine("NAB", "NATIONAL AUST BANK", "5"));
  // "BHP123" is short enough to count as a code but equals none, and "bhp" fails on letter case.
  // The lines with figures are longer than 6 characters.
  writeFile("cw1.bak",
            "BHP\r\n"
            "      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n"
            "BHP123\r\n"
            "bhp\r\n"
            "   NAB\r\n"
            "NAB   25.00 25.10 25.05 0.05 25.00 25.20 24.90 2,000\r\n"
            "BHP  \r\n");
  // BHP appears twice because the back-up names it twice; repeats are not merged.
  const std::string expected = "BHP   BHP LIMITED                    cw1.bak\r\n"
                               "NAB   NATIONAL AUST BANK             cw1.bak\r\n"
                               "BHP   BHP LIMITED                    cw1.bak\r\n";
  RebuildWatchList(s, "cw1.lst");
  EXPECT_EQ(readFile("cw1.lst"), expected);
  RebuildWatchList(s, "cw1.lst");
  EXPECT_EQ(readFile("cw1.lst"), expected);
}

TEST_F(StockListTest, AStockListedOnManyLinesGivesThemInTheOrderOfTheList) {
  // Enough lines of one name and of one code, among others, that their order
  // in the list is not kept by chance.
  std::string list;
  std::string top50, watch;
  for (int i = 0; i < 60; ++i) {
    char other[16];
    std::snprintf(other, sizeof other, "OTHER %02d", 59 - i);
    list += ListLine(std::string(1, static_cast<char>('Z' - i % 26)), other, "1");
    char code[8];
    // Codes run down from S59 to S00, so a result sorted by code would come out reversed.
    std::snprintf(code, sizeof code, "S%02d", 59 - i);
    list += ListLine(code, "ONE NAME LTD", "1");
    top50 += FormatListFileLine(code, "ONE NAME LTD", "ct.bak") + "\r\n";
    char name[16];
    // 37 and 60 share no factor, so the 60 names are all different and come in mixed order: 00,
    // 37, 14, 51 and so on.
    std::snprintf(name, sizeof name, "NAME %02d", (i * 37) % 60);
    list += ListLine("DUP", name, "1");
    watch += FormatListFileLine("DUP", name, "cw1.bak") + "\r\n";
  }
  writeFile("Kelvanto.lst", list);
  writeFile("ct.bak", "ONE NAME LTD   12.40 12.50 12.20 12.30\r\n");
  writeFile("cw1.bak", "DUP\r\n");
  RebuildTop50List(s);
  RebuildWatchList(s, "cw1.lst");
  EXPECT_EQ(readFile("ct.lst"), top50);
  EXPECT_EQ(readFile("cw1.lst"), watch);
}

// No stock list is written here, so the test also requires that a missing one raises nothing when
// there is no back-up to rebuild from.
TEST_F(StockListTest, WithoutBackUpsTheTop50ListIsEmptiedAndTheWatchListKept) {
  writeFile("ct.lst", "BHP   BHP LIMITED                    ct.bak\r\n");
  writeFile("cw1.lst", "BHP   BHP LIMITED                    cw1.bak\r\n");
  RebuildTop50List(s);
  RebuildWatchList(s, "cw1.lst");
  EXPECT_TRUE(plat::fileExists("ct.lst"));
  EXPECT_EQ(readFile("ct.lst"), "");
  EXPECT_EQ(readFile("cw1.lst"), "BHP   BHP LIMITED                    cw1.bak\r\n");
}

TEST_F(StockListTest, ARebuildThatFailsKeepsTheOldList) {
  writeFile("ct.lst", "old top 50\r\n");
  writeFile("cw1.lst", "old watch\r\n");
  // Both back-ups hold a usable line, so each rebuild has to turn to the stock list and fails
  // there.
  writeFile("ct.bak", "BHP LIMITED   12.40 12.50 12.20 12.30\r\n");
  writeFile("cw1.bak", "BHP\r\n");
  // No stock list.
  EXPECT_THROW(RebuildTop50List(s), plat::InOutError);
  EXPECT_THROW(RebuildWatchList(s, "cw1.lst"), plat::InOutError);
  EXPECT_EQ(readFile("ct.lst"), "old top 50\r\n");
  EXPECT_EQ(readFile("cw1.lst"), "old watch\r\n");
}

TEST_F(StockListTest, TheRebuildsReadTheStockListOfTheCurrentExtension) {
  // Only "Kelvanto.lis" exists, so a rebuild that still looked for the ".lst" name would raise.
  s.ListExt = ".lis";
  writeFile("Kelvanto.lis", ListLine("BHP", "BHP LIMITED", "1"));
  writeFile("ct.bak", "BHP LIMITED   12.40 12.50 12.20 12.30\r\n");
  RebuildTop50List(s);
  EXPECT_EQ(readFile("ct.lst"), "BHP   BHP LIMITED                    ct.bak\r\n");
}

}  // namespace
