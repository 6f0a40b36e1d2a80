/*
 * Tests the reading of headed histories in two layers. The first calls the header, date,
 * slash-order and number functions directly with tables of input and expected result. The second
 * writes a whole history into the fixture's folder, runs the import on it, and compares the stock
 * file, the messages and the files left. Where it can, the expected stock file is not written out
 * but made by importing the same days in the import's own layout, and two tests near the end
 * compare plain lines with their quoted form instead. The cases of a test share the folder, the
 * state `s` and the message sink, so what one case leaves behind must be removed or cleared before
 * the next, unless the test means to build on it.
 */
#include "data/history_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/history_import.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"
#include "data/history_import_fixture.h"
#include "platform/testing/test_support.h"

namespace {

// --- the pieces

TEST(HistoryHeader, FindsTheColumnsAndTheSeparator) {
  // Stands for a column the header does not name. "Date,Open,Close" gives date 0 and close 2,
  // since Open is passed over but still counts as a place, and n for high, low and volume, which
  // are then listed in `missing`.
  constexpr std::size_t n = HistoryColumns::npos;
  struct Case {
    const char* line;
    bool headed;
    char separator;
    std::size_t date, high, low, close, volume, code;
    const char* missing;
  } const cases[] = {
      {"Date,Open,High,Low,Close,Adj Close,Volume", true, ',', 0, 2, 3, 4, 6, n, ""},
      {"date;open;high;low;close;volume", true, ';', 0, 2, 3, 4, 5, n, ""},
      {"Date\tHigh\tLow\tClose\tVolume", true, '\t', 0, 1, 2, 3, 4, n, ""},
      // Quotes and blanks around and inside names are no part of them.
      {"\" Symbol \", \"DATE\" ,\"High\",\"Low\",\"Last\",\"Vol\"", true, ',', 1, 2, 3, 4, 5, 0, ""},
      {"Ticker,Datetime,Price,High,Low,Volume", true, ',', 1, 3, 4, 2, 5, 0, ""},
      // Close wins over its equals, wherever they stand.
      {"Day,Last,Close,High,Low,Volume,Code", true, ',', 0, 3, 4, 2, 5, 6, ""},
      {"Time,Price,Last,High,Low,Volume", true, ',', 0, 3, 4, 2, 5, n, ""},
      // The separator that gives the most fields; commas inside the
      // semicolon file's names do not count.
      {"Date;High;Low;Close;Volume;Note, with comma", true, ';', 0, 1, 2, 3, 4, n, ""},
      // A header short of a column the stock line needs.
      {"Date,Open,Close", true, ',', 0, n, n, 2, n, n, "High, Low, Volume"},
      {"Date,High,Low,Close", true, ',', 0, 1, 2, 3, n, n, "Volume"},
      // The import's own layout: its header and its data lines.
      {"Stock,Date,High,Low,Close,Volume", false, ',', 1, 2, 3, 4, 5, n, ""},
      {"stock,date,high,low,close,volume", false, ',', 1, 2, 3, 4, 5, n, ""},
      {"\"Stock code\",\"Date\",\"High\",\"Low\",\"Close\",\"Volume\"", false, ',', n, n, n, n, n,
       n, ""},
      {"BHP,02 Jan 2004,12.34,12.10,12.20,1234567", false, ',', n, n, n, n, n, n, ""},
      {"DAY,02 Jan 2004,12.34,12.10,12.20,1234567", false, ',', 0, n, n, n, n, n, ""},
      {"", false, ',', n, n, n, n, n, n, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const HeaderReading r = ReadHistoryHeader(c.line);
    EXPECT_EQ(r.headed, c.headed);
    EXPECT_EQ(r.missing, c.missing);
    // For a line that is no header only `headed` and `missing` are compared. The places given in
    // such rows, like 1 to 5 for "Stock,Date,High,Low,Close,Volume", are not checked, and callers
    // have no use for the columns then.
    if (!c.headed) continue;
    EXPECT_EQ(r.columns.separator, c.separator);
    EXPECT_EQ(r.columns.date, c.date);
    EXPECT_EQ(r.columns.high, c.high);
    EXPECT_EQ(r.columns.low, c.low);
    EXPECT_EQ(r.columns.close, c.close);
    EXPECT_EQ(r.columns.volume, c.volume);
    EXPECT_EQ(r.columns.code, c.code);
  }
}

// Forms other than slash dates are read with kUnknown, because nothing about them depends on the
// order of the file. The refused ones lie close to good ones: 29.02.2023 misses the leap day that
// 29.02.2024 has, 20241301 has eight digits but a month 13, and 1717372800 is all digits but too
// long for yyyymmdd.
TEST(HistoryDate, ReadsEachFormToTheSameDay) {
  constexpr SlashOrder kUnknown = SlashOrder::kUnknown;
  constexpr SlashOrder kDayFirst = SlashOrder::kDayFirst;
  constexpr SlashOrder kMonthFirst = SlashOrder::kMonthFirst;
  struct Case {
    const char* field;
    SlashOrder slashes;
    DayNumber day;  // 0: no date
  } const cases[] = {
      {"2024-06-03", kUnknown, 20240603},
      {"\"2024-06-03\"", kUnknown, 20240603},
      {" 2024-06-03 ", kUnknown, 20240603},
      {"2024-06-03 00:00:00", kUnknown, 20240603},
      {"2024-06-03 09:30:00-04:00", kUnknown, 20240603},
      {"2024-06-03T09:30:00Z", kUnknown, 20240603},
      {"20240603", kUnknown, 20240603},
      {"03.06.2024", kUnknown, 20240603},
      {"3.6.2024", kUnknown, 20240603},
      {"03/06/2024", kDayFirst, 20240603},
      {"06/03/2024", kMonthFirst, 20240603},
      {"6/3/2024", kMonthFirst, 20240603},
      {"03-Jun-2024", kUnknown, 20240603},
      {"3-jun-2024", kUnknown, 20240603},
      {"03 Jun 2024", kUnknown, 20240603},
      {"03Jun2024", kUnknown, 20240603},
      {"01-Okt-2024", kUnknown, 20241001},
      {"29.02.2024", kUnknown, 20240229},
      // Slash dates only once the file has told which figure is the day.
      {"03/06/2024", kUnknown, 0},
      {"03/06/2024", SlashOrder::kContradictory, 0},
      // No real day, no four-digit year, no date at all.
      {"2024-02-30", kUnknown, 0},
      {"29.02.2023", kUnknown, 0},
      {"20241301", kUnknown, 0},
      {"03.06.24", kUnknown, 0},
      {"03-Jun-24", kUnknown, 0},
      {"2024-06", kUnknown, 0},
      {"2024-06-03-01", kUnknown, 0},
      {"Date", kUnknown, 0},
      {"null", kUnknown, 0},
      {"", kUnknown, 0},
      {"1717372800", kUnknown, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::optional<DayNumber> day = ParseHistoryDate(c.field, c.slashes);
    // An empty result becomes 0, the table's sign for "no date". That can't hide a real day, as
    // day numbers have the form yyyymmdd: 3 June 2024 is 20240603.
    EXPECT_EQ(day.value_or(0), c.day);
  }
}

// The order is learnt over a whole file, so each case is a list of dates. A file may stay
// undecided, and dates with dots or hyphens must leave the order as it was even when their figures
// exceed 12.
TEST(HistoryDate, SlashDatesTellTheirOrderByAFigureAbove12) {
  struct Case {
    std::vector<const char*> dates;
    SlashOrder order;
  } const cases[] = {
      {{"03/06/2024", "04/06/2024"}, SlashOrder::kUnknown},
      {{"03/06/2024", "13/06/2024", "14/06/2024"}, SlashOrder::kDayFirst},
      {{"06/03/2024", "06/13/2024"}, SlashOrder::kMonthFirst},
      {{"13/06/2024", "06/13/2024"}, SlashOrder::kContradictory},
      // Other forms tell nothing.
      {{"2024-06-13", "13.06.2024"}, SlashOrder::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dates.front());
    SlashOrder order = SlashOrder::kUnknown;
    // Each call gets the order the one before returned, so knowledge gathers and an undecided date
    // does not undo it: 03/06 leaves kUnknown, 13/06 makes it kDayFirst, 14/06 keeps that. With
    // 13/06 and then 06/13 the order ends as kContradictory.
    for (const char* date : c.dates) order = LearnSlashOrder(order, date);
    EXPECT_EQ(order, c.order);
  }
}

// The same field can be a figure or none depending on `decimalComma`. "1.234,56" with it drops the
// dot and turns the comma, giving 1234.56, while "12.5" with it is refused, since its dot would be
// a thousands separator with a single digit behind it. "12,34" is 12.34 with it and refused
// without it, where dropping the comma would make 1234.
TEST(HistoryNumber, ReadsDecimalCommasAndThousandsWithoutMisreading) {
  struct Case {
    const char* field;
    bool decimalComma;
    const char* text;  // empty: no figure
  } const cases[] = {
      {"12.34", false, "12.34"},
      {" \"12.34\" ", false, "12.34"},
      {"1,234,567", false, "1234567"},
      {"1,234.50", false, "1234.50"},
      {"-1,234.5", false, "-1234.5"},
      {"12,34", true, "12.34"},
      {"1.234,56", true, "1234.56"},
      {"1.234.567", true, "1234567"},
      // A separator anywhere but between groups of three is no figure.
      {"12,34", false, ""},
      {"1234,567", false, ""},
      {",234", false, ""},
      {"1,23,456", false, ""},
      {"12.5", true, ""},
      {"1,234,56", false, ""},
      {"1.5,5", false, ""},
      // What is not a number is left for the reader to refuse.
      {"null", false, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The text is compared, not the value, so trailing zeros must survive: "1,234.50" has to give
    // "1234.50".
    EXPECT_EQ(CleanHistoryNumber(c.field, c.decimalComma), c.text);
  }
}

// --- the import of headed histories

class HeadedHistoryTest : public HistoryImportFixture {
 protected:
  // Imports the history `name` as a click on it does; returns the error
  // box's text, or nothing when none was shown.
  std::string import(const std::string& name) {
    // The import takes its file from the state, so the full path must be set before it runs.
    s.CurrentFileName = plat::joinPath(folder, name);
    plat::dispatch([&] { ImportHistoryFile(s, {}); });
    // Returns the first error in the sink and does not clear the sink first, so an error left from
    // an earlier import would be returned again. Other messages, such as "No price line found",
    // are not errors: they give an empty result here and are checked through messages().
    for (const plat::MessageRecord& record : sink.records) {
      if (record.kind == plat::MessageRecord::Kind::Error) return record.text;
    }
    return "";
  }

  // The stock file that the import's own layout gives for `lines`.
  std::string ownLayoutStock(const std::vector<std::string>& lines) {
    // The stock file is named after the history, REF, but its lines carry the code of the lines'
    // first field. That is why the result can be compared with a stock file of any name whose code
    // is the same.
    writeFile("REF.csv", Text(lines));
    // EXPECT, not ASSERT, as googletest's ASSERT macros return without a value and so can't stand
    // in a function that returns a string.
    EXPECT_EQ(import("REF.csv"), "");
    const std::string stock = readFile("REF.stk");
    // Leaves neither the reference file nor its messages behind, so that later checks of the
    // folder and the sink see the tested history alone.
    plat::deleteFile("REF.stk");
    sink.clear();
    return stock;
  }

  // Each line ends in CR LF, the last one too.
  static std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  }

  // Sorted, so that comparisons do not hang on the order in which the folder is listed. Expected
  // lists must be in the same byte order.
  std::vector<std::string> files() const {
    std::vector<std::string> names = plat::listFiles("", "*");
    std::sort(names.begin(), names.end());
    return names;
  }

};

// Three days as the import's own layout gives them, for the code XYZ.
const std::string kJun03 = "XYZ,03 Jun 2024,12.34,12.10,12.20,1234567";
const std::string kJun13 = "XYZ,13 Jun 2024,1234.5,12.40,0.5,7";
// In figures this day reads as 1 October or 10 January. In the month-first case it comes as
// "10/01/2024" on the first line, ahead of the "06/13/2024" that settles the order, so the whole
// file must be looked through before any slash date is turned into a day.
const std::string kOct01 = "XYZ,01 Oct 2024,12.60,12.30,12.55,1500000";

// Each case writes the same days in another layout and must end in the same bytes as the import's
// own layout. The semicolon case opens with a column "Datum" that is not known, so its "x" fields
// must be passed over and the date taken from the second column.
TEST_F(HeadedHistoryTest, EachLayoutGivesTheStockFileOfTheImportsOwn) {
  struct Case {
    const char* what;
    const char* name;
    std::string history;
    std::vector<std::string> days;  // in the import's own layout
    // In the case with a message, 3 June comes again as 12.340, 12.1, 12.2 and counts as a repeat,
    // not a contradiction, so figures are compared by value and not as written. On 5 June the
    // unquoted "12,34" pushes the later fields one place on: Volume then reads 11.90, and the day
    // must not be stored.
    std::vector<std::string> messages;
  } const cases[] = {
      {"ISO, oldest first, open and adjusted close", "XYZ.csv",
       "Date,Open,High,Low,Close,Adj Close,Volume\r\n"
       "2024-06-03,12.15,12.34,12.10,12.20,11.90,1234567\r\n"
       "2024-06-13,13,1234.5,12.40,0.5,0.48,7\r\n"
       "2024-10-01,12.4,12.60,12.30,12.55,12.50,1500000\r\n",
       {kJun03, kJun13, kOct01}, {}},
      {"ISO, newest first, times of day, LF ends and a byte order mark", "XYZ.csv",
       "\xEF\xBB\xBF" "Date,Open,High,Low,Close,Adj Close,Volume\n"
       "2024-10-01T00:00:00Z,12.4,12.60,12.30,12.55,12.50,1500000\n"
       "2024-06-13 00:00:00-04:00,13,1234.5,12.40,0.5,0.48,7\n"
       "2024-06-03 09:30,12.15,12.34,12.10,12.20,11.90,1234567\n",
       {kJun03, kJun13, kOct01}, {}},
      {"yyyymmdd, columns in another order, small letters", "xyz.csv",
       "volume,close,low,high,date\r\n"
       "1234567,12.20,12.10,12.34,20240603\r\n"
       "7,0.5,12.40,1234.5,20240613\r\n"
       "1500000,12.55,12.30,12.60,20241001\r\n",
       {kJun03, kJun13, kOct01}, {}},
      {"semicolons, dd.mm.yyyy, decimal commas and grouped thousands", "XYZ.csv",
       "Datum;Date;Open;High;Low;Close;Volume\r\n"
       "x;03.06.2024;12,15;12,34;12,10;12,20;1.234.567\r\n"
       "x;13.06.2024;13;1.234,5;12,40;0,5;7\r\n"
       "x;01.10.2024;12,4;12,60;12,30;12,55;1.500.000\r\n",
       {kJun03, kJun13, kOct01}, {}},
      {"semicolons with decimal points", "XYZ.csv",
       "Date;High;Low;Close;Volume\r\n"
       "03.06.2024;12.34;12.10;12.20;1234567\r\n"
       "01.10.2024;12.60;12.30;12.55;1500000\r\n",
       {kJun03, kOct01}, {}},
      {"tabs, dd/mm/yyyy told by the 13th", "XYZ.csv",
       "Date\tHigh\tLow\tClose\tVolume\r\n"
       "03/06/2024\t12.34\t12.10\t12.20\t1,234,567\r\n"
       "13/06/2024\t1234.5\t12.40\t0.5\t7\r\n"
       "01/10/2024\t12.60\t12.30\t12.55\t1500000\r\n",
       {kJun03, kJun13, kOct01}, {}},
      {"mm/dd/yyyy, Last and Vol, newest first", "XYZ.csv",
       "Date,Last,Vol,Open,High,Low\r\n"
       "10/01/2024,12.55,1500000,12.4,12.60,12.30\r\n"
       "06/13/2024,0.5,7,13,1234.5,12.40\r\n"
       "06/03/2024,12.20,1234567,12.15,12.34,12.10\r\n",
       {kJun03, kJun13, kOct01}, {}},
      {"dd-Mon-yyyy, the code from its column", "prices.csv",
       "Symbol,Date,High,Low,Close,Volume\r\n"
       "xyz,03-Jun-2024,12.34,12.10,12.20,1234567\r\n"
       "xyz,13-Jun-2024,1234.5,12.40,0.5,7\r\n",
       {kJun03, kJun13}, {}},
      {"dd Mon yyyy, every field quoted, Ticker and Datetime", "dl.csv",
       "\"Ticker\",\"Datetime\",\"Price\",\"High\",\"Low\",\"Volume\"\r\n"
       "\"XYZ\",\"03 Jun 2024\",\"12.20\",\"12.34\",\"12.10\",\"1,234,567\"\r\n"
       "\"XYZ\",\"01 Oct 2024\",\"12.55\",\"12.60\",\"12.30\",\"1500000\"\r\n",
       {kJun03, kOct01}, {}},
      {"a figure missing or zero: no trade, no message", "XYZ.csv",
       "Date,High,Low,Close,Volume\r\n"
       "2024-06-03,12.34,12.10,12.20,1234567\r\n"
       "2024-06-04,12.34,,12.20,1234567\r\n"
       "2024-06-05,12.34,12.10,12.20,0\r\n"
       "2024-06-06,0.000,12.10,12.20,100\r\n"
       "2024-10-01,12.60,12.30,12.55,1500000\r\n",
       {kJun03, kOct01}, {}},
      {"null days, a repeated header, garbage and a day given twice: one message", "XYZ.csv",
       "Date,Open,High,Low,Close,Adj Close,Volume\r\n"
       "2024-06-03,12.15,12.34,12.10,12.20,11.90,1234567\r\n"
       "2024-06-04,null,null,null,null,null,null\r\n"
       "\r\n"
       "Date,Open,High,Low,Close,Adj Close,Volume\r\n"
       ",,,,,,\r\n"
       "   \r\n"
       "2024-06-03,12.1,12.340,12.1,12.2,11.8,1234567\r\n"
       "2024-06-05,12.15,12.34,12,34,12.20,11.90,1234567\r\n"
       "2024-10-01,12.4,12.60,12.30,12.55,12.50,1500000.0\r\n"
       "\x1A",
       {kJun03, kOct01},
       {"Left out 6 lines of XYZ.csv that hold no day or repeat one."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before the case's own import, because it clears the sink and would take that
    // import's messages with it.
    const std::string expected = ownLayoutStock(c.days);
    // The stock file takes its name from the history and not from the code: prices.csv with the
    // code XYZ in its column gives prices.stk.
    const std::string stock = plat::changeFileExtension(c.name, ".stk");
    writeFile(c.name, c.history);

    EXPECT_EQ(import(c.name), "");

    EXPECT_EQ(readFile(stock), expected);
    EXPECT_EQ(messages(), c.messages);
    // The history itself must be gone once its days are stored, leaving the stock file alone.
    EXPECT_EQ(files(), std::vector<std::string>{stock});
    // Many cases share the name XYZ.csv. A stock file left here would be topped up by the next
    // case instead of being made anew.
    plat::deleteFile(stock);
    sink.clear();
  }
}

TEST_F(HeadedHistoryTest, TheCodeComesFromTheColumnOrTheNameCutToFiveLetters) {
  struct Case {
    const char* name;
    const char* header;
    // Carries its own comma, since it is put straight before the date. It is empty where the
    // header has no Code column, and "," alone makes an empty code field.
    const char* code;  // first field of the line
    // The code is filled up with blanks to seven characters before the date: BHP with four, LONGN
    // with two. Only the last extension is dropped from a name, so BHP.AX.csv gives BHP.AX, cut to
    // BHP.A.
    const char* head;
  } const cases[] = {
      {"bhp.csv", "Date,High,Low,Close,Volume", "", "BHP    03Jun2024"},
      {"Longname.csv", "Date,High,Low,Close,Volume", "", "LONGN  03Jun2024"},
      {"BHP.AX.csv", "Date,High,Low,Close,Volume", "", "BHP.A  03Jun2024"},
      // No code holds blanks, and a mark at its start would hide the first
      // day of a new stock file from its readers.
      {"my co.csv", "Date,High,Low,Close,Volume", "", "MYCO   03Jun2024"},
      {"\xEF\xBB\xBF" "xyz.csv", "Date,High,Low,Close,Volume", "", "XYZ    03Jun2024"},
      {"x.csv", "Code,Date,High,Low,Close,Volume", "\"\xEF\xBB\xBF" "abc\",", "ABC    03Jun2024"},
      {"x.csv", "Code,Date,High,Low,Close,Volume", "cba,", "CBA    03Jun2024"},
      {"x.csv", "Code,Date,High,Low,Close,Volume", "\"SAMPLE\",", "SAMPL  03Jun2024"},
      // An empty code field leaves the name to give it.
      {"x.csv", "Code,Date,High,Low,Close,Volume", ",", "X      03Jun2024"},
      // A name's letters beyond ASCII, in UTF-8 as the disk holds them or
      // in code page 1252, are upper-cased and cut as characters, and
      // stored in the stock file's code page 1252.
      {"M\xC3\xBCller.csv", "Date,High,Low,Close,Volume", "", "M\xDCLLE  03Jun2024"},
      {"\xC3\xA9t\xC3\xA9.csv", "Date,High,Low,Close,Volume", "", "\xC9T\xC9    03Jun2024"},
      {"\xC5\x93uvre.csv", "Date,High,Low,Close,Volume", "", "\x8CUVRE  03Jun2024"},
      {"m\xFCller.csv", "Date,High,Low,Close,Volume", "", "M\xDCLLE  03Jun2024"},
      {"Stra\xC3\x9F" "e.csv", "Date,High,Low,Close,Volume", "", "STRA\xDF  03Jun2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.code);
    // With the code "cba," the line becomes "cba,2024-06-03,2,1,1.5,100".
    writeFile(c.name, std::string(c.header) + "\r\n" + c.code + "2024-06-03,2,1,1.5,100\r\n");

    EXPECT_EQ(import(c.name), "");

    const std::string stock = plat::changeFileExtension(c.name, ".stk");
    // Written out in full rather than taken from ownLayoutStock, so this also pins the stock
    // line's form: prices with three decimals in eight places, then two blanks and the volume.
    EXPECT_EQ(readFile(stock), std::string(c.head) + "   2.000   1.000   1.500  100\r\n");
    plat::deleteFile(stock);
  }
}

// A history that can't be imported at all stays as it was, and nothing is
// written; one message names it and the cause.
TEST_F(HeadedHistoryTest, AHistoryThatCannotBeReadWhollyIsRefusedAndKept) {
  struct Case {
    const char* name;
    const char* history;
    const char* message;
  } const cases[] = {
      {"XYZ.csv",
       "Date,High,Low,Close,Volume\r\n03/06/2024,2,1,1.5,100\r\n04/06/2024,2,1,1.5,100\r\n",
       "Day and month can't be told apart in the dates of XYZ.csv; nothing was imported."},
      {"XYZ.csv",
       "Date,High,Low,Close,Volume\r\n13/06/2024,2,1,1.5,100\r\n06/14/2024,2,1,1.5,100\r\n",
       "Day and month can't be told apart in the dates of XYZ.csv; nothing was imported."},
      {"XYZ.csv", "Date,Open,High,Low,Close\r\n2024-06-03,2,2,1,1.5\r\n",
       "The header of XYZ.csv names no column for Volume; nothing was imported."},
      {"XYZ.csv",
       "Symbol,Date,High,Low,Close,Volume\r\nBHP,2024-06-03,2,1,1.5,100\r\n"
       "CBA,2024-06-03,2,1,1.5,100\r\n",
       "XYZ.csv holds the prices of more than one stock (BHP and CBA); nothing was imported."},
      // An intraday file: which bar is the day's is not for the import to guess.
      {"XYZ.csv",
       "Date,Time,High,Low,Close,Volume\r\n2024-06-03,09:30,2,1,1.5,100\r\n"
       "2024-06-03,09:31,2.1,1.2,1.6,300\r\n",
       "XYZ.csv gives the day 03Jun2024 twice with different figures; nothing was imported."},
      {"XYZ.csv", "Symbol,Date,High,Low,Close,Volume\r\n../..,2024-06-03,2,1,1.5,100\r\n",
       "The code \"../..\" of XYZ.csv can't name a stock; nothing was imported."},
      {"a..b.csv", "Date,High,Low,Close,Volume\r\n2024-06-03,2,1,1.5,100\r\n",
       "The code \"A..B\" of a..b.csv can't name a stock; nothing was imported."},
      // Letters that code page 1252 lacks among the code's five.
      {"\xD0\x93\xD0\xB0\xD0\xB7.csv", "Date,High,Low,Close,Volume\r\n2024-06-03,2,1,1.5,100\r\n",
       "The name of \xD0\x93\xD0\xB0\xD0\xB7.csv gives a code with letters that a stock file "
       "can't hold (only those of code page 1252); nothing was imported. Rename the file after "
       "its stock code."},
  };
  // Each refusal is tried with and without a stock file, as it may neither create one nor change
  // one that is there.
  for (const bool stockExists : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.history) + (stockExists ? " onto a stock file" : ""));
      const std::string stock = plat::changeFileExtension(c.name, ".stk");
      // The stored day comes just before the 3 June that many of the histories hold, so a day
      // handed over before the refusal would show as an added line.
      const std::string stored = "XYZ    02Jun2024   2.000   1.000   1.500  100\r\n";
      if (stockExists) writeFile(stock, stored);
      writeFile(c.name, c.history);

      EXPECT_EQ(import(c.name), c.message);

      EXPECT_EQ(readFile(c.name), c.history);
      std::vector<std::string> left{c.name};
      if (stockExists) left.push_back(stock);
      std::sort(left.begin(), left.end());
      EXPECT_EQ(files(), left);
      if (stockExists) {
        EXPECT_EQ(readFile(stock), stored);
      }
      // import() returns only the first error, so a second message would go unseen without this
      // count.
      EXPECT_EQ(sink.records.size(), 1u);
      // A refused history stays on disk, unlike an imported one, so the test has to remove it
      // itself.
      plat::deleteFile(c.name);
      plat::deleteFile(stock);
      sink.clear();
    }
  }
}

TEST_F(HeadedHistoryTest, DaysComeOldestFirstWhateverTheReverseOption) {
  // Made before the loop sets the option: under "reverse" the import turns round the days of its
  // own layout too, and these lines are already oldest first.
  const std::string expected = ownLayoutStock({kJun03, kJun13, kOct01});
  const std::string oldestFirst =
      "Date,High,Low,Close,Volume\r\n2024-06-03,12.34,12.10,12.20,1234567\r\n"
      "2024-06-13,1234.5,12.40,0.5,7\r\n2024-10-01,12.60,12.30,12.55,1500000\r\n";
  const std::string newestFirst =
      "Date,High,Low,Close,Volume\r\n2024-10-01,12.60,12.30,12.55,1500000\r\n"
      "2024-06-13,1234.5,12.40,0.5,7\r\n2024-06-03,12.34,12.10,12.20,1234567\r\n";
  // Neither rising nor falling, so turning the days round can't put them right; they have to be
  // sorted.
  const std::string shuffled =
      "Date,High,Low,Close,Volume\r\n2024-06-13,1234.5,12.40,0.5,7\r\n"
      "2024-10-01,12.60,12.30,12.55,1500000\r\n2024-06-03,12.34,12.10,12.20,1234567\r\n";
  for (const char* option : {"Noreverse", "reverse"}) {
    for (const std::string& history : {oldestFirst, newestFirst, shuffled}) {
      SCOPED_TRACE(std::string(option) + "\n" + history);
      // Under "reverse" the days are handed over newest first and the import turns them back, so
      // both options must end in the same file. Dropping either of the two turns would show here.
      s.ReverseOption = option;
      writeFile("XYZ.csv", history);

      EXPECT_EQ(import("XYZ.csv"), "");

      EXPECT_EQ(readFile("XYZ.stk"), expected);
      plat::deleteFile("XYZ.stk");
    }
  }
  // The sink is not cleared in the loops, so this covers all six imports.
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// A newer download of the same stock, newest day first, tops the stock file
// up with the days after its newest; once more, it adds nothing.
TEST_F(HeadedHistoryTest, ANewestFirstDownloadTopsUpTheStockFileOnce) {
  const std::string stored = ownLayoutStock({kJun03});
  // The day before the stored one, which the stock file lacks, goes before it.
  const std::string expected = "XYZ    31May2024  12.340  12.100  12.200  1234567\r\n" +
                               ownLayoutStock({kJun03, kJun13, kOct01});
  const std::string history =
      "Date,Open,High,Low,Close,Adj Close,Volume\r\n"
      "2024-10-01,12.4,12.60,12.30,12.55,12.50,1500000\r\n"
      "2024-06-13,13,1234.5,12.40,0.5,0.48,7\r\n"
      "2024-06-03,12.15,12.34,12.10,12.20,11.90,1234567\r\n"
      "2024-05-31,12.15,12.34,12.10,12.20,11.90,1234567\r\n";
  writeFile("XYZ.stk", stored);
  // The stock file is kept between the rounds. The second import meets days that are all stored
  // already and must leave the file as it is, with none doubled. The history has to be written
  // again, because a successful import removes it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    writeFile("XYZ.csv", history);

    EXPECT_EQ(import("XYZ.csv"), "");

    EXPECT_EQ(readFile("XYZ.stk"), expected);
    EXPECT_EQ(files(), std::vector<std::string>{"XYZ.stk"});
  }
  // Covers both rounds: days that the stock file already holds are passed over without a message.
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// A header alone, or days with no trade alone, store nothing and keep the
// history, as any history without a price line.
TEST_F(HeadedHistoryTest, AHeaderWithoutDaysKeepsTheHistory) {
  // The second history has a day with volume 0, which is left out silently, so it ends like the
  // header alone.
  for (const std::string history :
       {"Date,High,Low,Close,Volume\r\n", "Date,High,Low,Close,Volume\r\n2024-06-03,2,1,1.5,0\r\n"}) {
    SCOPED_TRACE(history);
    writeFile("XYZ.csv", history);

    EXPECT_EQ(import("XYZ.csv"), "");

    EXPECT_EQ(messages(), std::vector<std::string>{"No price line found in XYZ.csv"});
    // No stock file may appear, not even an empty one.
    EXPECT_EQ(files(), std::vector<std::string>{"XYZ.csv"});
    EXPECT_EQ(readFile("XYZ.csv"), history);
    sink.clear();
  }
}

// No expected figures are given: the two readings are held against each other over thousands of
// days with made-up figures, including zeros and figures with more decimals than a stock line
// shows.
TEST_F(HeadedHistoryTest, PlainLinesGiveWhatTheirQuotedFormGives) {
  // Quoted fields go the general way: the plain lines of the same days,
  // read the quick way, must make the same stock file and messages.
  std::uint32_t seed = 12345;
  // A linear congruential generator on 32 bits, where the overflow is meant to wrap. The fixed
  // seed makes a failure repeatable. The shift drops the lowest bits, which repeat after short
  // cycles. The first call sets the seed to 3554416254, shifted 13884438, so next(10) gives 8.
  // `below` must not be 0.
  const auto next = [&](std::uint32_t below) {
    seed = seed * 1103515245U + 12345U;
    return (seed >> 8) % below;
  };
  const auto price = [&] {
    // About one price in five is drawn evenly from 0 to 99999. The rest are quotients that lean
    // towards small numbers and often come out as 0, which with no decimals, or zeros alone, makes
    // a day without trade.
    std::string whole = std::to_string(next(10) < 2 ? next(100000) : next(10000) / (1 + next(100)));
    // Up to five decimals, while the stock line holds three, so both readings must also round
    // alike.
    const std::uint32_t decimals = next(6);
    if (decimals == 0) return whole;
    std::string part;
    for (std::uint32_t i = 0; i < decimals; ++i) part += static_cast<char>('0' + next(10));
    return whole + "." + part;
  };
  const auto volume = [&] {
    // About one volume in ten begins with an extra zero. With one to eleven digits behind it, a
    // volume can be zero or go beyond 32 bits.
    std::string digits = next(10) == 0 ? "0" : "";
    for (std::uint32_t i = 0, n = 1 + next(11); i < n; ++i) {
      digits += static_cast<char>('0' + next(10));
    }
    return digits;
  };
  std::string plain = "Date,Open,High,Low,Close,Adj Close,Volume\r\n";
  // Copied while it holds just the header, which therefore stands unquoted in both texts; only the
  // day lines differ.
  std::string quoted = plain;
  for (int year = 1990; year < 2024; ++year) {
    for (int month = 1; month <= 12; ++month) {
      // Steps of one to three days, ending at the 28th so that every date exists in every month.
      // The dates rise and none comes twice, so no day can be refused as a contradiction.
      for (int day = 1; day <= 28; day += 1 + static_cast<int>(next(3))) {
        char date[40];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
        // In the order of the header. The prices are drawn independently, so a high may lie below
        // its low; what counts is that both readings treat it alike.
        const std::vector<std::string> fields = {date,  price(), price(), price(),
                                                 price(), price(), volume()};
        std::string line, quotedLine;
        for (const std::string& field : fields) {
          // An empty `line` marks the first field. This works because that field is the date,
          // which is not empty.
          line += (line.empty() ? "" : ",") + field;
          quotedLine += (quotedLine.empty() ? "\"" : ",\"") + field + "\"";
        }
        plain += line + "\r\n";
        quoted += quotedLine + "\r\n";
      }
    }
  }
  writeFile("XYZ.csv", quoted);
  EXPECT_EQ(import("XYZ.csv"), "");
  const std::string expected = readFile("XYZ.stk");
  const std::vector<std::string> expectedMessages = messages();
  // The plain import must start from the same empty state; otherwise it would only top up the file
  // it is compared with.
  plat::deleteFile("XYZ.stk");
  sink.clear();
  writeFile("XYZ.csv", plain);

  EXPECT_EQ(import("XYZ.csv"), "");

  EXPECT_EQ(readFile("XYZ.stk"), expected);
  EXPECT_EQ(messages(), expectedMessages);
  // Two readings that both stored next to nothing would agree as well. At roughly 50 bytes a line
  // this asks for about two thousand stored days.
  EXPECT_GT(expected.size(), std::size_t{100000});
}

// The quick reading finds each line's end as it reads the line: whatever
// the line ends, the fields after the needed ones, the marks and the short
// lines between the days, the plain lines must make what their quoted
// form, read the general way, makes.
TEST_F(HeadedHistoryTest, PlainLinesEndWhereTheirQuotedFormsEnd) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> lines;
    std::string lineEnd;
    // Added as it stands to both forms, so the unended last day of the first case is unquoted in
    // each.
    std::string after;  // after the last line's end
  };
  // The cases vary what follows the last needed field: the line end itself, behind the volume or
  // behind the date, or further fields that must be skipped, one of them empty. In the last case
  // `{}` makes an empty line and "2024-06-04,12.6" a day that breaks off after its high; neither
  // may take fields from the line below.
  const std::vector<Case> cases = {
      {"carriage returns alone, the last line unended",
       {"Date", "High", "Low", "Close", "Volume"},
       {{"2024-06-03", "12.5", "12.1", "12.2", "1000"}, {"2024-06-04", "12.6", "12.2", "12.3", "900"}},
       "\r",
       "2024-06-05,12.7,12.3,12.4,800"},
      {"line feeds and an end mark",
       {"Date", "Open", "High", "Low", "Close", "Adj Close", "Volume"},
       {{"2024-06-03", "1", "12.5", "12.1", "12.2", "12.2", "1000"},
        {"2024-06-04", "1", "12.6", "12.2", "12.3", "12.3", "900"}},
       "\n",
       "\x1a"},
      {"the date the last needed field",
       {"Volume", "Close", "Low", "High", "Date"},
       {{"1000", "12.2", "12.1", "12.5", "2024-06-03"}, {"900", "12.3", "12.2", "12.6", "2024-06-04"}},
       "\r\n",
       ""},
      {"fields after the needed ones",
       {"Date", "High", "Low", "Close", "Volume", "Open", "Note"},
       {{"2024-06-03", "12.5", "12.1", "12.2", "1000", "12.0", "ex dividend"},
        {"2024-06-04", "12.6", "12.2", "12.3", "900", "12.1", ""}},
       "\r\n",
       ""},
      {"short, empty and marked lines between the days",
       {"Date", "High", "Low", "Close", "Volume"},
       {{"2024-06-03", "12.5", "12.1", "12.2", "1000"},
        {"2024-06-04", "12.6"},
        {},
        {bom + "2024-06-05", "12.7", "12.3", "12.4", "800"},
        {"2024-06-06", "12.8", "12.4", "12.5", "700"}},
       "\r\n",
       "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds the history once plain and once with every day field in quotes, from the same fields
    // and line ends. The header stays plain in both.
    const auto text = [&](bool quotes) {
      std::string out;
      for (const std::string& field : c.header) out += (out.empty() ? "" : ",") + field;
      out += c.lineEnd;
      for (const std::vector<std::string>& fields : c.lines) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
          if (i > 0) line += ",";
          // A mark begins the line, before any quote.
          const bool marked = fields[i].starts_with(bom);
          const std::string field = marked ? fields[i].substr(bom.size()) : fields[i];
          line += (marked ? bom : "") + (quotes ? "\"" + field + "\"" : field);
        }
        out += line + c.lineEnd;
      }
      return out + c.after;
    };
    // The quoted form goes first and gives the expected file and messages. Stock file and sink are
    // then cleared so that the plain form starts from the same state.
    writeFile("XYZ.csv", text(true));
    EXPECT_EQ(import("XYZ.csv"), "");
    const std::string expected = readFile("XYZ.stk");
    const std::vector<std::string> expectedMessages = messages();
    plat::deleteFile("XYZ.stk");
    sink.clear();
    writeFile("XYZ.csv", text(false));

    EXPECT_EQ(import("XYZ.csv"), "");

    EXPECT_EQ(readFile("XYZ.stk"), expected);
    EXPECT_EQ(messages(), expectedMessages);
    // Guards against both forms agreeing on a file without days: "2024" stands in the date of
    // every line stored here.
    EXPECT_NE(expected.find("2024"), std::string::npos);
    plat::deleteFile("XYZ.stk");
    sink.clear();
  }
}

}  // namespace
