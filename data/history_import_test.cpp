#include "data/history_import.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "data/history_import_fixture.h"
#include "data/stock_file_check.h"
#include "platform/testing/test_support.h"

namespace {

// The status line once a history is in, as the user reads it.
constexpr const char* kDoneText = "D o n e !  Click on another file or press the Graph button.";

// --- file names

TEST(HistoryFileNames, StayInTheHistorysFolder) {
  struct Case {
    const char* history;
    const char* stock;
  } const cases[] = {
      {"/w/BHP.csv", "/w/BHP.stk"},
      {"BHP.csv", "BHP.stk"},
      {"/w/my.data/BHP.csv", "/w/my.data/BHP.stk"},
      {"/w/BHP.2004.csv", "/w/BHP.2004.stk"},
      {"/w.d/BHP", "/w.d/BHP.stk"},
      // The extension goes, whatever its length; the folder stays.
      {"/w/a.c", "/w/a.stk"},
      {"/w/ab.x", "/w/ab.stk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.history);
    EXPECT_EQ(HistoryStockFileName(c.history, ".stk"), c.stock);
  }
}

// --- the import

// One trading day as a history line and as the stock line it gives.
struct Day {
  const char* history;
  const char* stock;
};

const Day kJan02 = {"BHP,02 Jan 2004,12.34,12.10,12.20,1234567",
                    "BHP    02Jan2004  12.340  12.100  12.200  1234567"};
const Day kJan05 = {"BHP,05 Jan 2004,12.50,12.20,12.45,2000000",
                    "BHP    05Jan2004  12.500  12.200  12.450  2000000"};
const Day kJan06 = {"\"BHP\",\"06 Jan 2004\",\"12.60\",\"12.30\",\"12.55\",\"1500000\"",
                    "BHP    06Jan2004  12.600  12.300  12.550  1500000"};
const Day kJan07 = {"BHP,07 Jan 2004,12.70,12.40,12.65,900000",
                    "BHP    07Jan2004  12.700  12.400  12.650  900000"};
const Day kJan08 = {"BHP,08 Jan 2004,1234.5,12.40,0.5,7",
                    "BHP    08Jan2004 1234.500  12.400   0.500  7"};

// Lines joined with CR LF after each, as the program writes them.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> HistoryLines(const std::vector<Day>& days) {
  std::vector<std::string> lines;
  for (const Day& day : days) lines.push_back(day.history);
  return lines;
}

std::string StockText(const std::vector<Day>& days) {
  std::vector<std::string> lines;
  for (const Day& day : days) lines.push_back(day.stock);
  return Text(lines);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class HistoryImportTest : public HistoryImportFixture {
 protected:
  // Imports the history `name` of the working folder, as a click on it does.
  void import(const std::string& name) {
    s.CurrentFileName = plat::joinPath(folder, name);
    ImportHistoryFile(s, [this](const std::string& status) { statuses.push_back(status); });
  }

  // The same through the event dispatch; returns the error box's text, or
  // nothing when none was shown.
  std::string importShowingErrors(const std::string& name) {
    plat::dispatch([&] { import(name); });
    for (const plat::MessageRecord& record : sink.records) {
      if (record.kind == plat::MessageRecord::Kind::Error) return record.text;
    }
    return "";
  }

  // Files in the working folder besides `expected`.
  void expectOnlyFiles(std::vector<std::string> expected) {
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names = plat::listFiles("", "*");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
  }

  std::vector<std::string> statuses;
};

TEST_F(HistoryImportTest, MakesANewStockFileAndRemovesTheHistory) {
  writeFile("BHP.csv", Text({kJan02.history, kJan05.history, kJan06.history, kJan08.history}));

  import("BHP.csv");

  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02, kJan05, kJan06, kJan08}));
  expectOnlyFiles({"BHP.stk"});
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_EQ(statuses, std::vector<std::string>{kDoneText});
  EXPECT_EQ(s.LineCount, 4);
  EXPECT_EQ(s.CurrentFileName, folder + "/BHP.csv");
  EXPECT_EQ(s.StockFileName, folder + "/BHP.stk");
}

// Plain lines ("BHP,02 Jan 2004,12.34,...") are read in one pass of their
// own; quoted, the same line becomes a plain work line, read in a pass of
// its own too; with a tab before each figure, it goes the general way. All
// must store the same bytes, whatever the figures: each line of a varied
// history is imported all three ways.
TEST_F(HistoryImportTest, PlainAndQuotedLinesStoreTheSameDays) {
  std::vector<std::string> prices = {"1", "0.001", "0.0", "12", "12.3", "12.34", "12.345",
                                     "0012.5", "999.999", "1000", "8191.999", "8192",
                                     "8192.001", "9999.999", "12345", "98765432109876", "12.3456", "1.", ".5",
                                     "0.0005", "4096.0625", "7"};
  std::vector<std::string> volumes = {"1", "0", "0001500", "2147483647", "2147483648",
                                      "99999999999", "1234567"};
  std::vector<std::string> codes = {"B", "BHP", "BHP.A", "ABCDEF", "ABCDEFG", "a1"};
  std::vector<std::string> dates = {"02 Jan 2004", "31 Dec 1999", "2 Jan 2004", "29 Feb 2001"};
  // A varied mix, from a fixed seed: every price form in every column.
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::size_t n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<std::size_t>(seed >> 8) % n;
  };
  std::vector<std::vector<std::string>> lines;
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::string> fields = {codes[next(codes.size())], dates[next(dates.size())]};
    for (int k = 0; k < 3; ++k) {
      if (next(3) == 0) {
        fields.push_back(prices[next(prices.size())]);
      } else {
        fields.push_back(std::to_string(next(9000)) + "." + std::to_string(next(1000)));
      }
    }
    fields.push_back(volumes[next(volumes.size())]);
    lines.push_back(fields);
  }
  std::vector<std::string> plain;
  std::vector<std::string> quoted;
  std::vector<std::string> tabbed;
  for (const std::vector<std::string>& fields : lines) {
    std::string p;
    std::string q;
    std::string t;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      p += (k ? "," : "") + fields[k];
      q += (k ? ",\"" : "\"") + fields[k] + "\"";
      t += (k ? ",\"" : "\"") + std::string(k >= 2 ? "\t" : "") + fields[k] + "\"";
    }
    plain.push_back(p);
    quoted.push_back(q);
    tabbed.push_back(t);
  }
  writeFile("A.csv", Text(plain));
  import("A.csv");
  const std::vector<std::string> plainMessages = messages();
  const std::string a = readFile("A.stk");
  EXPECT_GT(a.size(), 50000u);
  for (const auto& [name, text] : {std::pair{"B", Text(quoted)}, std::pair{"C", Text(tabbed)}}) {
    SCOPED_TRACE(name);
    sink.clear();
    writeFile(std::string(name) + ".csv", text);
    import(std::string(name) + ".csv");
    const std::string b = readFile(std::string(name) + ".stk");
    EXPECT_EQ(plainMessages, messages());
    // The first differing line, to show.
    std::size_t at = 0;
    while (at < std::min(a.size(), b.size()) && a[at] == b[at]) ++at;
    const std::size_t from = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    EXPECT_EQ(a.substr(from, 60), b.substr(from, 60));
    EXPECT_EQ(a.size(), b.size());
  }
}

TEST_F(HistoryImportTest, SkipsEmptyAndIndentedLinesAndQuotedStHeaders) {
  writeFile("BHP.csv",
            Text({"\"Stock\",\"Date\",\"High\",\"Low\",\"Close\",\"Volume\"", "", kJan02.history,
                  " a note that begins with a blank", "\"St\"", kJan05.history}) +
                "\r\n");

  import("BHP.csv");

  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02, kJan05}));
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_EQ(s.LineCount, 2);
}

TEST_F(HistoryImportTest, ReportsUnquotedOrSmallStHeadersAsFaultyLines) {
  writeFile("BHP.csv", Text({"Stock,Date,High,Low,Close,Volume", kJan02.history, kJan05.history,
                             "\"stock\",\"date\",\"high\",\"low\",\"close\",\"volume\"",
                             kJan06.history}));

  import("BHP.csv");

  EXPECT_EQ(messages(), (std::vector<std::string>{"A faulty found in line: Stock  Date  Hig 0",
                                                  "A faulty found in line: stock  date  hig 2"}));
  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02, kJan05, kJan06}));
  EXPECT_EQ(s.LineCount, 5);
}

TEST_F(HistoryImportTest, DropsDaysWithAPriceOrVolumeOfZeroSilently) {
  writeFile("BHP.csv", Text({kJan02.history, "BHP,03 Jan 2004,0,12.10,12.20,100",
                             "BHP,04 Jan 2004,12.34,0.000,12.20,100",
                             "BHP,04 Jan 2004,12.34,12.10,-1,100",
                             "BHP,04 Jan 2004,12.34,12.10,12.20,0",
                             "BHP,04 Jan 2004,12.34,12.10,12.20,-5", kJan05.history}));

  import("BHP.csv");

  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02, kJan05}));
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// Where the dates read, a new stock file comes oldest first whatever the
// reverse setting says; where they don't, the setting tells the order.
TEST_F(HistoryImportTest, NewStockFilesComeOldestFirstWhateverTheReverseSetting) {
  const std::vector<std::string> undated = {"BHP,Jan072004,12.70,12.40,12.65,900000",
                                            "BHP,Jan062004,12.60,12.30,12.55,1500000"};
  const std::string undatedStored = Text({"BHP    Jan072004  12.700  12.400  12.650  900000",
                                          "BHP    Jan062004  12.600  12.300  12.550  1500000"});
  const std::string undatedTurned = Text({"BHP    Jan062004  12.600  12.300  12.550  1500000",
                                          "BHP    Jan072004  12.700  12.400  12.650  900000"});
  struct Case {
    const char* option;
    bool reversed;
  } const cases[] = {
      {"reverse", true}, {"Reverse", true}, {"REVERSE", true},
      {"Noreverse", false}, {"", false}, {"reverse ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    s.ReverseOption = c.option;
    for (const auto& history : {HistoryLines({kJan07, kJan06, kJan05}),
                                HistoryLines({kJan05, kJan06, kJan07})}) {
      sink.clear();
      writeFile("BHP.csv", Text(history));
      import("BHP.csv");
      EXPECT_EQ(readFile("BHP.stk"), StockText({kJan05, kJan06, kJan07}));
      EXPECT_EQ(messages(), std::vector<std::string>{});
      EXPECT_EQ(CheckStockFile("BHP.stk"), std::vector<std::string>{});
      expectOnlyFiles({"BHP.stk"});
      plat::deleteFile("BHP.stk");
    }
    writeFile("BHP.csv", Text(undated));
    import("BHP.csv");
    EXPECT_EQ(readFile("BHP.stk"), c.reversed ? undatedTurned : undatedStored);
    plat::deleteFile("BHP.stk");
  }
}

// Days out of order or given twice go into a new stock file once each,
// oldest first, the history's first line of a day winning, and a message
// says so; the stock file then passes the check.
TEST_F(HistoryImportTest, NewStockFilesHoldEachDayOnceInDateOrder) {
  const Day jan05Again = {"BHP,05 Jan 2004,99.00,98.00,98.50,1",
                          "BHP    05Jan2004  99.000  98.000  98.500  1"};
  struct Case {
    const char* what;
    std::vector<Day> history;
    const char* option;
    std::vector<Day> stored;
    const char* message;  // "" for none
  } const cases[] = {
      {"out of order", {kJan06, kJan02, kJan07, kJan05}, "Noreverse",
       {kJan02, kJan05, kJan06, kJan07},
       "BHP.csv held its days out of date order: BHP.stk holds each day once, oldest first."},
      {"a day twice, in order", {kJan02, kJan05, jan05Again, kJan06}, "Noreverse",
       {kJan02, kJan05, kJan06},
       "BHP.csv held 1 line of a day given before: BHP.stk holds each day once, oldest first, "
       "the first line of each day kept."},
      {"a day twice, newest first", {kJan06, jan05Again, kJan05, kJan02}, "Noreverse",
       {kJan02, jan05Again, kJan06},
       "BHP.csv held 1 line of a day given before: BHP.stk holds each day once, oldest first, "
       "the first line of each day kept."},
      {"a day twice, newest first, under the reverse setting",
       {kJan06, jan05Again, kJan05, kJan02}, "reverse", {kJan02, jan05Again, kJan06},
       "BHP.csv held 1 line of a day given before: BHP.stk holds each day once, oldest first, "
       "the first line of each day kept."},
      {"out of order and twice", {kJan07, kJan02, jan05Again, kJan07, kJan05}, "reverse",
       {kJan02, jan05Again, kJan07},
       "BHP.csv held its days out of date order and 2 lines of a day given before: BHP.stk holds "
       "each day once, oldest first, the first line of each day kept."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.clear();
    s.ReverseOption = c.option;
    writeFile("BHP.csv", Text(HistoryLines(c.history)));
    import("BHP.csv");
    EXPECT_EQ(readFile("BHP.stk"), StockText(c.stored));
    EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(CheckStockFile("BHP.stk"), std::vector<std::string>{});
    expectOnlyFiles({"BHP.stk"});
    plat::deleteFile("BHP.stk");
  }
}

TEST_F(HistoryImportTest, TopsUpAnExistingStockFileWithTheDaysItLacks) {
  struct Case {
    const char* what;
    std::vector<Day> history;
    std::vector<Day> appended;
  } const cases[] = {
      {"newest day in the middle", {kJan02, kJan05, kJan06, kJan07}, {kJan06, kJan07}},
      // The day between the two is stored once, as every other.
      {"newest day twice", {kJan05, kJan06, kJan05, kJan07}, {kJan06, kJan07}},
      {"newest day last", {kJan02, kJan05}, {}},
      // Without the newest day the stored days are not added again.
      {"newest day missing", {kJan02, kJan06, kJan07}, {kJan06, kJan07}},
      {"a day twice", {kJan05, kJan06, kJan06, kJan07}, {kJan06, kJan07}},
  };
  const std::string stored = StockText({kJan02, kJan05});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("BHP.stk", stored);
    writeFile("BHP.csv", Text(HistoryLines(c.history)));

    import("BHP.csv");

    EXPECT_EQ(readFile("BHP.stk"), stored + StockText(c.appended));
    expectOnlyFiles({"BHP.stk"});
    EXPECT_EQ(s.LineBuffer, "BHP    05Jan2004");
    EXPECT_EQ(s.LineCount, static_cast<int>(c.history.size()));
  }
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_EQ(statuses, std::vector<std::string>(std::size(cases), kDoneText));
}

// Where the lacking days do not all come after the newest stored one, the
// stock file is rewritten with every day once, oldest first; the stored
// lines keep their bytes (a top-up's prices and "Okt" included).
TEST_F(HistoryImportTest, MergesLackingDaysIntoTheStoredOnesInDateOrder) {
  const char* const topUp06 = "BHP    06Jan2004  99.000  98.000  98.500  42";
  struct Case {
    const char* what;
    std::string stored;
    std::vector<Day> history;
    std::string merged;
    int added;
  } const cases[] = {
      {"a stock file begun by a top-up", Text({topUp06}), {kJan02, kJan05, kJan06, kJan07},
       StockText({kJan02, kJan05}) + Text({topUp06}) + StockText({kJan07}), 3},
      {"the newest stored day is not in the history", StockText({kJan05}) + Text({topUp06}),
       {kJan02, kJan05, kJan07}, StockText({kJan02, kJan05}) + Text({topUp06}) + StockText({kJan07}),
       2},
      {"a gap that the history fills", StockText({kJan02, kJan07}), {kJan05, kJan06},
       StockText({kJan02, kJan05, kJan06, kJan07}), 2},
      // A newest-first history read without the reverse option.
      {"newest first", StockText({kJan02, kJan05}), {kJan07, kJan06, kJan05, kJan02},
       StockText({kJan02, kJan05, kJan06, kJan07}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    statuses.clear();
    writeFile("BHP.stk", c.stored);
    writeFile("BHP.csv", Text(HistoryLines(c.history)));

    import("BHP.csv");

    EXPECT_EQ(readFile("BHP.stk"), c.merged);
    expectOnlyFiles({"BHP.stk"});
    EXPECT_EQ(statuses, (std::vector<std::string>{kDoneText,
                                                  MergedDaysStatus(c.added, "BHP.stk")}));
    // A second import of the same history adds nothing.
    writeFile("BHP.csv", Text(HistoryLines(c.history)));
    import("BHP.csv");
    EXPECT_EQ(readFile("BHP.stk"), c.merged);
  }
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_EQ(MergedDaysStatus(3, "/x/BHP.stk"),
            "D o n e !  3 days added to BHP.stk in date order.  Click on another file or press "
            "the Graph button.");
}

// A linked stock file stays a link to its file: where the days would have to
// be merged, nothing is stored and the history stays.
TEST_F(HistoryImportTest, ALinkedStockFileIsNotReplacedByAMerge) {
  const std::string stored = StockText({kJan05});
  writeFile("target.dat", stored);
  ASSERT_EQ(::symlink("target.dat", "BHP.stk"), 0);
  writeFile("BHP.csv", Text(HistoryLines({kJan02, kJan05})));

  import("BHP.csv");

  EXPECT_EQ(messages(), std::vector<std::string>{
                            "BHP.stk is a link to another file, and days of the history would "
                            "have to go between its stored days: nothing was stored, and the "
                            "history stays."});
  EXPECT_EQ(readFile("target.dat"), stored);
  EXPECT_EQ(readFile("BHP.csv"), Text(HistoryLines({kJan02, kJan05})));
  expectOnlyFiles({"BHP.csv", "BHP.stk", "target.dat"});
  // Days after the stored ones are appended through the link as ever.
  writeFile("BHP.csv", Text(HistoryLines({kJan05, kJan06})));
  import("BHP.csv");
  EXPECT_EQ(readFile("target.dat"), StockText({kJan05, kJan06}));
}

// A date or a line that does not read leaves the decision to the newest
// stored head: a faulty line holds no day that the history could skip.
TEST_F(HistoryImportTest, UnreadableDatesKeepTheAppendAfterTheNewestHead) {
  struct Case {
    std::string unread;
    std::vector<Day> appended;
  } const cases[] = {
      // The newest head is not in the history: all of it goes on.
      {"BHP    5 Januar 12.5 12.2 12.4 9", {kJan02, kJan06}},
      // A faulty line is no stored day: what follows the newest whole one.
      {"BHP    06Jan2004:  12.600  12.300  12.550  1500000", {kJan06}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unread);
    const std::string stored = StockText({kJan02}) + Text({c.unread});
    writeFile("BHP.stk", stored);
    writeFile("BHP.csv", Text(HistoryLines({kJan02, kJan06})));

    import("BHP.csv");

    EXPECT_EQ(readFile("BHP.stk"), stored + StockText(c.appended));
  }
}

TEST_F(HistoryImportTest, AnEmptyStockFileTakesTheWholeHistory) {
  writeFile("BHP.stk", "");
  writeFile("BHP.csv", Text({kJan05.history, kJan06.history}));

  import("BHP.csv");

  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan05, kJan06}));
}

TEST_F(HistoryImportTest, AFaultyLineBeforeTheMatchDoesNotShiftIt) {
  writeFile("BHP.stk", StockText({kJan02, kJan05}));
  writeFile("BHP.csv", Text({"BHP,03 Jan 2004,abc,12.10,12.20,100", kJan05.history,
                             kJan06.history, kJan07.history}));

  import("BHP.csv");

  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02, kJan05, kJan06, kJan07}));
  EXPECT_EQ(messages(), std::vector<std::string>{"A faulty found in line: BHP    03Jan2004 0"});
}

// A history that gives no price line stays where it is, and nothing is
// written: a header alone, garbage alone, days of no trade alone. The
// message says why where that can be told.
TEST_F(HistoryImportTest, AHistoryWithoutAPriceLineStaysInPlace) {
  std::string garbage;
  for (int i = 0; i < 200; ++i) garbage += "#@!garbage " + std::to_string(i) + "\n";
  // UTF-16 as editors save it, with its mark and without.
  const auto utf16 = [](const std::string& text, bool mark) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (const char c : text) {
      out += c;
      out += '\0';
    }
    return out;
  };
  const std::string plain = Text({kJan02.history, kJan05.history});
  const std::string none = "No price line found in BHP.csv";
  const std::string inUtf16 =
      none + ": it is written in UTF-16, which the program doesn't read. Save it as plain text "
             "(ANSI or UTF-8) and click it again.";
  struct Case {
    const char* what;
    std::string history;
    std::string message;
  };
  const Case cases[] = {
      {"an empty file", "", none + ": the file is empty."},
      {"line ends alone", "\r\n  \r\n\x1a", none + ": the file is empty."},
      {"the import's own header alone",
       Text({"\"Stock\",\"Date\",\"High\",\"Low\",\"Close\",\"Volume\""}), none},
      {"garbage", garbage, none},
      {"days of no trade",
       Text({"BHP,03 Jan 2004,0,12.10,12.20,100", "BHP,04 Jan 2004,12.34,12.10,12.20,0"}), none},
      {"UTF-16 with its mark", utf16(plain, true), inUtf16},
      {"UTF-16 without a mark", utf16(plain, false), inUtf16},
      {"big-endian UTF-16", "\xFE\xFF" + utf16(plain, false).substr(1), inUtf16},
      {"a binary file", std::string("PK\x03\x04\x14\0\0\0\x08\0\x1f\x8b\r\n\x01\x02", 16),
       none + ": it is no text file."},
      {"a header whose columns are not known",
       Text({"Datum;Er\xC3\xB6" "ffnung;Hoch;Tief;Schluss;Volume", "03.06.2024;1;2;1;1,5;100"}),
       none + ": its first line names columns that the program doesn't know (Datum, "
              "Er\xC3\xB6" "ffnung, Hoch, Tief, Schluss); it reads Date, High, Low, Close, Volume "
              "and Symbol."},
  };
  const std::string stored = StockText({kJan02});
  for (const bool stockExists : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string& history = c.history;
      sink.clear();
      statuses.clear();
      plat::deleteFile("BHP.stk");
      if (stockExists) writeFile("BHP.stk", stored);
      writeFile("BHP.csv", history);

      import("BHP.csv");

      EXPECT_EQ(messages(), std::vector<std::string>{c.message});
      EXPECT_EQ(statuses, std::vector<std::string>{});
      EXPECT_EQ(readFile("BHP.csv"), history);
      if (stockExists) {
        EXPECT_EQ(readFile("BHP.stk"), stored);
        expectOnlyFiles({"BHP.csv", "BHP.stk"});
      } else {
        expectOnlyFiles({"BHP.csv"});
      }
    }
  }
}

TEST_F(HistoryImportTest, LineEndsAndAByteOrderMarkMakeNoDifference) {
  const std::vector<std::string> lines = {"\"Stock\",\"Date\",\"High\",\"Low\",\"Close\",\"Volume\"",
                                          kJan02.history, kJan05.history, kJan06.history};
  const std::string bom = "\xEF\xBB\xBF";
  const auto joined = [&lines](const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  };
  struct Case {
    const char* what;
    std::string history;
  } const cases[] = {
      {"CR LF", joined("\r\n")},
      {"LF", joined("\n")},
      {"CR", joined("\r")},
      {"LF, no end on the last line", joined("\n").substr(0, joined("\n").size() - 1)},
      {"mark and CR LF", bom + joined("\r\n")},
      {"mark and LF", bom + joined("\n")},
      // Two downloads joined, each with its mark and header.
      {"joined downloads", bom + lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + bom +
                               lines[0] + "\r\n" + lines[3] + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.clear();
    plat::deleteFile("BHP.stk");
    writeFile("BHP.csv", c.history);

    import("BHP.csv");

    EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02, kJan05, kJan06}));
    EXPECT_EQ(messages(), std::vector<std::string>{});
    expectOnlyFiles({"BHP.stk"});
  }
}

// Quoted, a byte order mark is no mark of the file: however many begin a
// line, none begins the stock file, where readers would take it for the
// file's own and read its first day differently.
TEST_F(HistoryImportTest, QuotedByteOrderMarksNeverBeginTheStockFile) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string& marks : {bom, bom + bom, "\"" + bom + "\"" + bom + "\"" + bom}) {
    SCOPED_TRACE(std::to_string(marks.size()));
    plat::deleteFile("BHP.stk");
    // The code field: the marks, then "BHP", in quotes.
    const std::string history = "\"" + marks + std::string(kJan02.history).substr(0, 3) + "\"" +
                                std::string(kJan02.history).substr(3) + "\r\n";
    writeFile("BHP.csv", history);
    import("BHP.csv");
    const std::string stock = readFile("BHP.stk");
    EXPECT_NE(stock.find("02Jan2004"), std::string::npos);
    EXPECT_FALSE(stock.starts_with(bom));
    writeFile("BHP.csv", history);
    import("BHP.csv");
    EXPECT_EQ(readFile("BHP.stk"), stock);
  }
}

TEST_F(HistoryImportTest, GarbageLinesAreReportedAndEveryGoodDayKept) {
  writeFile("BHP.csv", Text({kJan02.history, "garbage", kJan05.history,
                             "BHP,06 Jan 2004,12.60,12.30", kJan06.history, "x,y,z",
                             kJan07.history, "BHP,09 Jan 2004,abc,1,1,1", kJan08.history}));

  import("BHP.csv");

  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02, kJan05, kJan06, kJan07, kJan08}));
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "A faulty found in line: garbage 1",
                            "A faulty found in line: BHP    06Jan2004 2",
                            "A faulty found in line: x      y  z 3",
                            "A faulty found in line: BHP    09Jan2004 4"}));
  expectOnlyFiles({"BHP.stk"});
}

// A history of megabytes is read a block at a time: a line end split
// between two blocks (CR in one, LF in the next), a line cut by a block's
// end, a character 26 in a later block and the reverse setting all give the
// stock file that the lines give one by one.
TEST_F(HistoryImportTest, ALongHistoryReadInBlocksGivesEveryDayOnce) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  struct Case {
    const char* what;
    const char* option;
    bool markInTheMiddle;
    bool headed = false;
  } const cases[] = {
      {"oldest first", "Noreverse", false},
      {"newest first, under the reverse setting", "reverse", false},
      {"with a character 26 in the third block", "Noreverse", true},
      {"a headed download, read whole", "Noreverse", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.ReverseOption = c.option;
    std::vector<std::string> history, stored;
    std::string text;
    const char* const ends[] = {"\r\n", "\r", "\n"};
    for (int i = 0; text.size() < 3 * kBlock + 5000; ++i) {
      char date[16], line[128], stock[128];
      const int year = 1100 + i / 336, month = i / 28 % 12, day = 1 + i % 28;
      std::snprintf(date, sizeof date, "%02d %s %04d", day, kMonths[month], year);
      std::snprintf(line, sizeof line, "BHP,%s,%d.25,1.125,%d.5,%d", date, 2 + i % 7, 1 + i % 5,
                    100 + i);
      std::snprintf(stock, sizeof stock, "BHP    %02d%s%04d %7.3f   1.125 %7.3f  %d", day,
                    kMonths[month], year, 2 + i % 7 + 0.25, 1 + i % 5 + 0.5, 100 + i);
      std::string entry = line;
      // The lines that end just before a block's end are padded (what
      // follows the volume is ignored) so that their CR is the block's last
      // character and their LF the next block's first.
      const std::size_t boundary = (text.size() / kBlock + 1) * kBlock;
      const std::string end = ends[i % 3];
      if (boundary - text.size() < 200 && boundary - text.size() > entry.size() + 2) {
        entry += "," + std::string(boundary - text.size() - entry.size() - 2, 'x');
        entry += "\r\n";
      } else {
        entry += end;
      }
      text += entry;
      history.push_back(line);
      stored.push_back(stock);
    }
    ASSERT_EQ(text.substr(kBlock - 1, 2), "\r\n");
    std::size_t keep = stored.size();
    if (c.markInTheMiddle) {
      // The mark ends the text: what follows it is line ends alone.
      const std::size_t at = text.find('\n', 2 * kBlock + 10) + 1;
      keep = static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n') +
                                      std::count(text.begin(), text.begin() + at, '\r') -
                                      [&] {
                                        std::size_t pairs = 0;
                                        for (std::size_t k = 0; k + 1 < at; ++k) {
                                          pairs += text[k] == '\r' && text[k + 1] == '\n';
                                        }
                                        return pairs;
                                      }());
      text = text.substr(0, at) + "\x1a\r\n";
    }
    stored.resize(keep);
    if (std::string(c.option) == "reverse") {
      // Newest first in the file: the lines as a download gives them.
      std::string turned;
      for (std::size_t k = keep; k-- > 0;) turned += history[k] + "\r\n";
      text = turned;
    }
    if (c.headed) {
      // The same days under a header, with ISO dates, newest first.
      text = "Date,High,Low,Close,Volume\r\n";
      for (std::size_t k = keep; k-- > 0;) {
        const std::string& line = history[k];
        const std::size_t date = line.find(',') + 1, figures = line.find(',', date);
        const std::string day = line.substr(date, figures - date);  // "02 Jan 1100"
        const int month = static_cast<int>(
            std::find_if(std::begin(kMonths), std::end(kMonths),
                         [&](const char* m) { return day.substr(3, 3) == m; }) -
            std::begin(kMonths)) + 1;
        char iso[16];
        std::snprintf(iso, sizeof iso, "%s-%02d-%s", day.substr(7, 4).c_str(), month,
                      day.substr(0, 2).c_str());
        text += iso + line.substr(figures) + "\r\n";
      }
      ASSERT_GT(text.size(), 2 * kBlock);
    }
    writeFile("BHP.csv", text);
    sink.clear();
    import("BHP.csv");
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(readFile("BHP.stk"), Text(stored));
    plat::deleteFile("BHP.stk");
  }
}

TEST_F(HistoryImportTest, ManyGarbageLinesShowTenMessagesAndTheirCount) {
  std::vector<std::string> lines = {kJan02.history};
  for (int i = 0; i < 1000; ++i) lines.push_back("garbage");
  lines.push_back(kJan05.history);
  writeFile("BHP.csv", Text(lines));

  import("BHP.csv");

  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02, kJan05}));
  const std::vector<std::string> shown = messages();
  ASSERT_EQ(shown.size(), 11u);
  EXPECT_EQ(shown[9], "A faulty found in line: garbage 1");
  std::string count = "In all 1000 faulty lines were left out (990 of them not shown: garbage";
  for (int i = 1; i < 20; ++i) count += ", garbage";
  EXPECT_EQ(shown[10], count + " and 970 more).");
}

// A stock file that a killed run or a hand edit left damaged at its end is
// topped up with every day present once.
TEST_F(HistoryImportTest, TopsUpADamagedStockFileWithEveryDayOnce) {
  const std::string stored = StockText({kJan02, kJan05});
  // No byte leaves the stock file unseen: what is cut goes to BHP.stk.bad.
  const std::string torn =
      "The last line of BHP.stk was not a whole stock line and has been moved to BHP.stk.bad:\r";
  const auto marked = [](int line, int bytes, const std::string& after) {
    return "BHP.stk held an end-of-file mark in line " + std::to_string(line) +
           ", before its end; the mark was removed and the " + std::to_string(bytes) +
           " bytes after it were moved to BHP.stk.bad:\r" + after;
  };
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    std::string aside;  // what BHP.stk.bad holds afterwards
    std::vector<std::string> messages;
  } const cases[] = {
      {"torn in the numbers", stored + "BHP    06Jan2004  12.600  12.",
       StockText({kJan02, kJan05, kJan06, kJan07}), "BHP    06Jan2004  12.600  12.\r\n",
       {torn + "BHP    06Jan2004  12.600  12."}},
      {"torn in the head", stored + "BHP    06Ja", StockText({kJan02, kJan05, kJan06, kJan07}),
       "BHP    06Ja\r\n", {torn + "BHP    06Ja"}},
      {"a whole line without its end", StockText({kJan02}) + kJan05.stock,
       StockText({kJan02, kJan05, kJan06, kJan07}), "", {}},
      {"a whole line with LF", StockText({kJan02}) + kJan05.stock + "\n",
       StockText({kJan02}) + kJan05.stock + "\n" + StockText({kJan06, kJan07}), "", {}},
      {"character 26 at the end", stored + "\x1a", StockText({kJan02, kJan05, kJan06, kJan07}),
       "", {}},
      {"character 26 far up", StockText({kJan02}) + "\x1a" + kJan05.stock + "\r\n",
       StockText({kJan02, kJan05, kJan06, kJan07}), std::string(kJan05.stock) + "\r\n",
       {marked(2, static_cast<int>(std::string(kJan05.stock).size()) + 2, kJan05.stock)}},
      {"torn before character 26", stored + "BHP    06Jan\x1a" "junk\r\n",
       StockText({kJan02, kJan05, kJan06, kJan07}), "junk\r\nBHP    06Jan\r\n",
       {marked(3, 6, "junk"), torn + "BHP    06Jan"}},
      {"an empty last line", stored + "\r\n", stored + "\r\n" + StockText({kJan06, kJan07}), "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.clear();
    std::filesystem::remove("BHP.stk.bad");
    writeFile("BHP.stk", c.before);
    writeFile("BHP.csv", Text(HistoryLines({kJan02, kJan05, kJan06, kJan07})));

    import("BHP.csv");

    EXPECT_EQ(readFile("BHP.stk"), c.after);
    EXPECT_EQ(readFile("BHP.stk.bad"), c.aside);
    EXPECT_EQ(messages(), c.messages);
    if (c.aside.empty()) {
      expectOnlyFiles({"BHP.stk"});
    } else {
      expectOnlyFiles({"BHP.stk", "BHP.stk.bad"});
    }
  }
}

// Whatever the history is called, its days all arrive and it goes only then.
TEST_F(HistoryImportTest, OddHistoryNamesImportWhole) {
  struct Case {
    std::string history;
    std::string ext;
    std::string stock;
  } const cases[] = {
      {"x.x", ".x", "x.stk"},
      {"a.X", ".x", "a.stk"},
      {"zh1.$$$", ".$$$", "zh1.stk"},
      {std::string(246, 'L') + ".csv", ".csv", std::string(246, 'L') + ".stk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.history.substr(0, 20));
    for (const bool topUp : {false, true}) {
      sink.clear();
      s.HistoryExt = c.ext;
      if (topUp) writeFile(c.stock, StockText({kJan02}));
      writeFile(c.history, Text(HistoryLines({kJan02, kJan05, kJan06})));

      import(c.history);

      EXPECT_EQ(readFile(c.stock), StockText({kJan02, kJan05, kJan06}));
      EXPECT_EQ(messages(), std::vector<std::string>{});
      expectOnlyFiles({c.stock});
      plat::deleteFile(c.stock);
    }
  }
}

TEST_F(HistoryImportTest, AVanishedHistoryIsReportedAndNothingIsWritten) {
  writeFile("BHP.stk", StockText({kJan02}));

  import("BHP.csv");
  s.CurrentFileName.clear();
  ImportHistoryFile(s, [this](const std::string& status) { statuses.push_back(status); });

  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "The file " + folder + "/BHP.csv does not exist any more!",
                            "The file  does not exist any more!"}));
  EXPECT_EQ(statuses, std::vector<std::string>{});
  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02}));
  expectOnlyFiles({"BHP.stk"});
}

TEST_F(HistoryImportTest, AShortHistoryNameCannotLeadOutOfTheFolder) {
  s.HistoryExt = ".c";
  writeFile("a.c", Text({kJan02.history}));

  import("a.c");

  const std::filesystem::path here(folder);
  EXPECT_FALSE(std::filesystem::exists(here.string() + ".stk"));
  EXPECT_EQ(readFile("a.stk"), StockText({kJan02}));
}

// --- failures: nothing stored is lost

// Makes every `op` on a path that ends in `suffix` fail with a full disk.
void FailOn(plat::FileOp op, std::string suffix) {
  plat::setFileFaultHook([op, suffix](plat::FileOp seen, const std::string& path) {
    if (seen == op && EndsWith(path, suffix)) throw plat::InOutError(101);
  });
}

const std::string kDiskFull = plat::inOutErrorText(101);

// A failed import names the stock file and the cause, never a temporary
// file of its own, and leaves the history and the stock file as they were.
TEST_F(HistoryImportTest, ErrorsNameTheStockFileAndTheCause) {
  const std::string history = Text({kJan05.history, kJan06.history});
  const std::string stored = StockText({kJan02});
  struct Case {
    const char* what;
    bool stockExists;
    bool reverse;
    std::function<void()> fault;
    std::string shown;
  } const cases[] = {
      {"full disk writing a new stock file", false, false,
       [] { FailOn(plat::FileOp::Write, "zh2.$$$"); }, "Disk full: BHP.stk"},
      {"full disk appending", true, false, [] { FailOn(plat::FileOp::Write, "BHP.stk"); },
       "Disk full: BHP.stk"},
      // Reversed, the days come newest first and are merged in date order.
      {"full disk merging", true, true, [] { FailOn(plat::FileOp::Write, "zh2.$$$"); },
       "Disk full: BHP.stk"},
      {"a read-only stock file", true, false,
       [] {
         plat::setFileFaultHook([](plat::FileOp op, const std::string& path) {
           if (op == plat::FileOp::Append && EndsWith(path, "BHP.stk")) {
             throw plat::InOutError(plat::kAccessDenied);
           }
         });
       },
       "File access denied: BHP.stk"},
      {"a folder in the stock file's place", false, false,
       [] { std::filesystem::create_directory("BHP.stk"); }, "BHP.stk is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.clear();
    std::filesystem::remove_all("BHP.stk");
    writeFile("BHP.csv", history);
    if (c.stockExists) writeFile("BHP.stk", stored);
    s.ReverseOption = c.reverse ? "reverse" : "Noreverse";
    c.fault();

    EXPECT_EQ(importShowingErrors("BHP.csv"), c.shown);

    plat::setFileFaultHook({});
    EXPECT_EQ(readFile("BHP.csv"), history);
    if (c.stockExists) {
      EXPECT_EQ(readFile("BHP.stk"), stored);
    }
    expectOnlyFiles(c.stockExists ? std::vector<std::string>{"BHP.csv", "BHP.stk"}
                                  : std::vector<std::string>{"BHP.csv"});
  }
  std::filesystem::remove_all("BHP.stk");
}

TEST_F(HistoryImportTest, AFailedStockFileLeavesAHeadedHistoryInPlace) {
  const std::string history = Text({"Date,High,Low,Close,Volume", "2004-01-02,12.34,12.10,12.20,1234567"});
  for (plat::FileOp op : {plat::FileOp::Create, plat::FileOp::Write, plat::FileOp::Close}) {
    SCOPED_TRACE(static_cast<int>(op));
    sink.clear();
    writeFile("BHP.csv", history);
    FailOn(op, "zh2.$$$");

    EXPECT_TRUE(importShowingErrors("BHP.csv").starts_with(kDiskFull + ": "));

    EXPECT_EQ(readFile("BHP.csv"), history);
    expectOnlyFiles({"BHP.csv"});
  }
}

TEST_F(HistoryImportTest, AHistoryThatCannotBeDeletedIsReportedAfterTheImport) {
  const std::string history = Text({kJan02.history});
  writeFile("BHP.csv", history);
  FailOn(plat::FileOp::Delete, ".csv");

  EXPECT_EQ(importShowingErrors("BHP.csv"), "File access denied: BHP.csv");

  EXPECT_EQ(readFile("BHP.csv"), history);
  EXPECT_EQ(readFile("BHP.stk"), StockText({kJan02}));
  expectOnlyFiles({"BHP.csv", "BHP.stk"});
}

TEST_F(HistoryImportTest, ANewStockFileThatFailsLeavesNoneAndKeepsTheHistory) {
  const std::string history = Text({kJan02.history});
  for (plat::FileOp op : {plat::FileOp::Create, plat::FileOp::Write, plat::FileOp::Close,
                          plat::FileOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    sink.clear();
    writeFile("BHP.csv", history);
    FailOn(op, "zh2.$$$");

    EXPECT_NE(importShowingErrors("BHP.csv"), "");

    EXPECT_EQ(readFile("BHP.csv"), history);
    expectOnlyFiles({"BHP.csv"});
  }
}

TEST_F(HistoryImportTest, AFailedTopUpLeavesTheStockFileAsItWas) {
  const std::string stored = StockText({kJan02, kJan05});
  // The stock file is read before it is opened for appending; only what
  // follows the opening fails.
  bool appending = false;
  for (plat::FileOp op : {plat::FileOp::Append, plat::FileOp::Write, plat::FileOp::Close}) {
    SCOPED_TRACE(static_cast<int>(op));
    sink.clear();
    plat::setFileFaultHook({});
    writeFile("BHP.stk", stored);
    writeFile("BHP.csv", Text({kJan06.history}));
    appending = false;
    plat::setFileFaultHook([op, &appending](plat::FileOp seen, const std::string& path) {
      if (!EndsWith(path, ".stk")) return;
      if (seen == plat::FileOp::Append) appending = true;
      if (seen == op && appending) throw plat::InOutError(101);
    });

    EXPECT_TRUE(importShowingErrors("BHP.csv").starts_with(kDiskFull + ": "));

    EXPECT_EQ(readFile("BHP.stk"), stored);
    EXPECT_EQ(readFile("BHP.csv"), Text({kJan06.history}));
    expectOnlyFiles({"BHP.csv", "BHP.stk"});
  }
}

// Days after 05Jan2004, enough to fill the file buffer several times over.
std::string LongHistory(int days) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string> lines{kJan05.history};
  for (int i = 0; i < days; ++i) {
    const int day = i % 28 + 1;
    lines.push_back(std::string("BHP,") + (day < 10 ? "0" : "") + std::to_string(day) + " " +
                    kMonths[(i / 28) % 12] + " " + std::to_string(2005 + i / 336) +
                    ",12.50,12.20,12.45,2000000");
  }
  return Text(lines);
}

// The days go to the stock file in one write; the rest of a write that
// failed after part of it reached the disk goes too (see the full disk below).
TEST_F(HistoryImportTest, ATopUpThatFailsIsCutBack) {
  const std::string stored = StockText({kJan02, kJan05});
  writeFile("BHP.stk", stored);
  writeFile("BHP.csv", LongHistory(5000));
  int writes = 0;
  plat::setFileFaultHook([&writes](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::Write && EndsWith(path, ".stk") && ++writes == 1) {
      throw plat::InOutError(101);
    }
  });

  EXPECT_TRUE(importShowingErrors("BHP.csv").starts_with(kDiskFull + ": "));

  const std::string left = readFile("BHP.stk");
  EXPECT_EQ(left.size(), stored.size());
  EXPECT_TRUE(left == stored);
  EXPECT_EQ(s.LineCount, 5001);
  expectOnlyFiles({"BHP.csv", "BHP.stk"});
}

// The disk fills up in the middle of a line: the system writes part of it.
TEST_F(HistoryImportTest, AFullDiskInTheMiddleOfALineLeavesNoHalfLine) {
  const std::string stored = StockText({kJan02, kJan05});
  writeFile("BHP.stk", stored);
  const std::string history = Text({"BHP,06 Jan 2004,12.60,12.30,12.55,1500000",
                                    "BHP,07 Jan 2004,12.70,12.40,12.65,900000"});
  writeFile("BHP.csv", history);

  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = stored.size() + 20;
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string shown = importShowingErrors("BHP.csv");
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_TRUE(shown.ends_with(": BHP.stk")) << shown;
  EXPECT_EQ(readFile("BHP.stk"), stored);
  EXPECT_EQ(readFile("BHP.csv"), history);
  expectOnlyFiles({"BHP.csv", "BHP.stk"});
  EXPECT_FALSE(s.InFile.isOpen());
  EXPECT_FALSE(s.OutFile.isOpen());
}

}  // namespace
