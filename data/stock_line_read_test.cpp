#include "data/stock_line_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/stock_date.h"
#include "data/stock_days.h"
#include "data/stock_file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/text_lines.h"
#include "platform/testing/test_support.h"

namespace {

class StockFileTest : public plat::testing::WorkingFolderTest {
 protected:
  void openForReading(const std::string& bytes) {
    writeFile("T.stk", bytes);
    state.InFile.assign("T.stk");
    state.InFile.reset();
  }
  void TearDown() override {
    state.InFile.close();
    state.OutFile.close();
    WorkingFolderTest::TearDown();
  }

  State state;
};

// --- reading: one table of files, each read to its end with the whole-head
// reader, listing what every read leaves behind.

struct ReadResult {
  const char* head;
  float high, low, close;
  std::int32_t volume;
  bool faulty;  // the read raised invalid numeric input
};

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<ReadResult> reads;
};

TEST_F(StockFileTest, ReadsEveryLineAsTheFileRulesSay) {
  const ReadCase cases[] = {
      {"two plain lines",
       "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n"
       "BHP    05Jan2004 1234.500   0.500  12.000  5\r\n",
       {{"BHP    02Jan2004", 12.34f, 12.1f, 12.2f, 1234567, false},
        {"BHP    05Jan2004", 1234.5f, 0.5f, 12.0f, 5, false}}},
      {"last line without line end",
       "BHP    02Jan2004   1.000   2.000   3.000  4",
       {{"BHP    02Jan2004", 1, 2, 3, 4, false}}},
      {"whatever follows the volume is skipped",
       "BHP    02Jan2004   1.000   2.000   3.000  4 extra 9\r\n"
       "BHP    05Jan2004   5.000   6.000   7.000  8\r\n",
       {{"BHP    02Jan2004", 1, 2, 3, 4, false}, {"BHP    05Jan2004", 5, 6, 7, 8, false}}},
      {"a line shorter than the head is faulty; the next line is read on its own",
       "BHP\r\n"
       "BHP    05Jan2004   5.000   6.000   7.000  8\r\n",
       {{"BHP", 0, 0, 0, 0, true}, {"BHP    05Jan2004", 5, 6, 7, 8, false}}},
      {"a missing volume makes its line faulty and takes nothing from the next",
       "A      02Jan2004   1.000   0.900   0.950\r\n"
       "12345  05Jan2004   2.000   1.900   1.950  500\r\n"
       "C      06Jan2004   3.000   2.900   2.950  600\r\n",
       {{"A      02Jan2004", 1.0f, 0.9f, 0.95f, 0, true},
        {"12345  05Jan2004", 2.0f, 1.9f, 1.95f, 500, false},
        {"C      06Jan2004", 3.0f, 2.9f, 2.95f, 600, false}}},
      {"a missing price clears the fields after it",
       "A      02Jan2004   1.000\n"
       "B      05Jan2004   2.000   1.900   1.950  500\n",
       {{"A      02Jan2004", 1.0f, 0, 0, 0, true},
        {"B      05Jan2004", 2.0f, 1.9f, 1.95f, 500, false}}},
      {"an empty line in the middle is faulty on its own",
       "A      02Jan2004   1.000   0.900   0.950  100\r\n"
       "\r\n"
       "C      06Jan2004   3.000   2.900   2.950  600\r\n",
       {{"A      02Jan2004", 1.0f, 0.9f, 0.95f, 100, false},
        {"", 0, 0, 0, 0, true},
        {"C      06Jan2004", 3.0f, 2.9f, 2.95f, 600, false}}},
      {"an empty last line is one more, faulty read",
       "A      02Jan2004   1.000   0.900   0.950  100\r\n"
       "\r\n",
       {{"A      02Jan2004", 1.0f, 0.9f, 0.95f, 100, false}, {"", 0, 0, 0, 0, true}}},
      {"a last line missing its volume is faulty",
       "A      02Jan2004   1.000   0.900   0.950  100\r\n"
       "A      05Jan2004   2.000   1.900   1.950",
       {{"A      02Jan2004", 1.0f, 0.9f, 0.95f, 100, false},
        {"A      05Jan2004", 2.0f, 1.9f, 1.95f, 0, true}}},
      {"LF line ends and a byte order mark",
       "\xEF\xBB\xBF" "A      02Jan2004   1.000   0.900   0.950  100\n"
       "B      05Jan2004   2.000   1.900   1.950  500\n",
       {{"A      02Jan2004", 1.0f, 0.9f, 0.95f, 100, false},
        {"B      05Jan2004", 2.0f, 1.9f, 1.95f, 500, false}}},
      {"a bad price clears it and the fields after it, and skips its line",
       "A      02Jan2004   1.000   0.9x0   0.950  100\r\n"
       "B      05Jan2004   2.000   1.900   1.950  500\r\n",
       {{"A      02Jan2004", 1.0f, 0, 0, 0, true}, {"B      05Jan2004", 2.0f, 1.9f, 1.95f, 500, false}}},
      {"a volume beyond 32 bits is faulty",
       "A      02Jan2004   1.000   0.900   0.950  3000000000\r\n"
       "B      05Jan2004   2.000   1.900   1.950  500\r\n",
       {{"A      02Jan2004", 1.0f, 0.9f, 0.95f, 0, true},
        {"B      05Jan2004", 2.0f, 1.9f, 1.95f, 500, false}}},
      {"a price beyond single precision is faulty",
       "A      02Jan2004   1e39   0.900   0.950  100\r\n",
       {{"A      02Jan2004", 0, 0, 0, 0, true}}},
      {"a decimal volume is faulty",
       "A      02Jan2004   1.000   0.900   0.950  100.5\r\n",
       {{"A      02Jan2004", 1.0f, 0.9f, 0.95f, 0, true}}},
      {"signs, exponents, tabs and a bare CR",
       "A      02Jan2004\t+1.5E1 -2 3e-1 +7\r"
       "B      05Jan2004   2.000   1.900   1.950  500\r\n",
       {{"A      02Jan2004", 15.0f, -2.0f, 0.3f, 7, false},
        {"B      05Jan2004", 2.0f, 1.9f, 1.95f, 500, false}}},
      {"prices beyond 15 digits, long tokens and a token cut at the reader's limit",
       "A      02Jan2004   1234567890.1234567 0.5 " + std::string(70, '0') + "1 7\r\n"
       "B      05Jan2004   2.000   1.900   1.950  500\r\n",
       // The 71-character token gives its first 64 zeros as the close and
       // the rest as the volume.
       {{"A      02Jan2004", 1234567890.1234567f, 0.5f, 0, 1, false},
        {"B      05Jan2004", 2.0f, 1.9f, 1.95f, 500, false}}},
      {"a number glued to a word is faulty",
       "A      02Jan2004   1.000x  0.900   0.950  100\r\n",
       {{"A      02Jan2004", 0, 0, 0, 0, true}}},
      {"character 26 ends the file",
       "A      02Jan2004   1.000   0.900   0.950  100\r\n\x1a"
       "B      05Jan2004   2.000   1.900   1.950  500\r\n",
       {{"A      02Jan2004", 1.0f, 0.9f, 0.95f, 100, false}}},
  };
  // Each file is read as it is, and again behind filler lines that end a few
  // bytes before the reader's 64 KiB block ends, so that its first line
  // runs on into the next block: a line the read buffer holds whole and a
  // line read across two blocks read alike.
  constexpr std::size_t kBlock = 64 * 1024;
  const std::string filler = "F      02Jan2004   1.000   1.000   1.000  1\r\n";
  for (const ReadCase& c : cases) {
    for (const std::size_t beforeBlockEnd : {std::size_t{0}, std::size_t{1}, std::size_t{17},
                                             std::size_t{30}, std::size_t{44}}) {
      if (beforeBlockEnd > 0 && c.bytes.starts_with("\xEF\xBB\xBF")) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(beforeBlockEnd) +
                   " bytes before the block end");
      std::string bytes;
      std::size_t fillerLines = 0;
      if (beforeBlockEnd > 0) {
        const std::size_t start = kBlock - beforeBlockEnd;
        while (bytes.size() + 2 * filler.size() < start) {
          bytes += filler;
          ++fillerLines;
        }
        // The last filler line is padded with blanks after its volume.
        bytes += filler.substr(0, filler.size() - 2);
        bytes.append(start - bytes.size() - 2, ' ');
        bytes += "\r\n";
        ++fillerLines;
      }
      openForReading(bytes + c.bytes);
      for (std::size_t i = 0; i < fillerLines; ++i) ReadStockLineWholeHead(state);
      std::size_t n = 0;
      while (!state.InFile.eof()) {
        ASSERT_LT(n, c.reads.size()) << "more reads than expected";
        const ReadResult& want = c.reads[n];
        SCOPED_TRACE("read " + std::to_string(n + 1));
        bool faulty = false;
        try {
          ReadStockLineWholeHead(state);
        } catch (const plat::InOutError& error) {
          EXPECT_EQ(error.code(), 106);
          faulty = true;
        }
        EXPECT_EQ(faulty, want.faulty);
        EXPECT_EQ(state.LineHead.str(), want.head);
        EXPECT_EQ(state.HighPrice, want.high);
        EXPECT_EQ(state.LowPrice, want.low);
        EXPECT_EQ(state.ClosePrice, want.close);
        EXPECT_EQ(state.Volume, want.volume);
        ++n;
      }
      EXPECT_EQ(n, c.reads.size());
      state.InFile.close();
    }
  }
}

TEST_F(StockFileTest, CodeAndDateView) {
  openForReading(
      "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n"
      "ABCDEFG\r\n"
      "NAB    05Jan2004   1.000   1.000   1.000  9\r\n");
  EXPECT_EQ(ReadStockLineCodeAndDate(state), "  02Jan2004");
  EXPECT_EQ(state.StockCode.str(), "BHP  ");
  EXPECT_EQ(state.HighPrice, 12.34f);
  EXPECT_EQ(state.Volume, 1234567);
  // A short line: the fields stop at its end and it has no numbers.
  EXPECT_THROW(ReadStockLineCodeAndDate(state), plat::InOutError);
  EXPECT_EQ(state.StockCode.str(), "ABCDE");
  EXPECT_EQ(state.HighPrice, 0.0f);
  EXPECT_EQ(state.Volume, 0);
  // The next line is read on its own.
  EXPECT_EQ(ReadStockLineCodeAndDate(state), "  05Jan2004");
  EXPECT_EQ(state.StockCode.str(), "NAB  ");
  EXPECT_EQ(state.Volume, 9);
  EXPECT_TRUE(state.InFile.eof());
}

TEST_F(StockFileTest, SplitDateView) {
  struct Case {
    const char* line;
    const char* code;
    const char* day;
    const char* month;
    const char* year;
    float close;
  };
  const Case cases[] = {
      {"BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n", "BHP  ", "02", "Jan", "04", 12.2f},
      {"NAB    31Okt2003   1.000   1.000   1.000  1\r\n", "NAB  ", "31", "Okt", "03", 1.0f},
      {"NAB    31Oct1999   1.000   1.000   1.000  1\r\n", "NAB  ", "31", "Oct", "99", 1.0f},
      {"XYZAB  15Dec2010 1234.500   1.000   1.000  1\r\n", "XYZAB", "15", "Dec", "10", 1.0f},
  };
  std::string bytes;
  for (const Case& c : cases) bytes += c.line;
  openForReading(bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ReadStockLineSplitDate(state), c.code);
    EXPECT_EQ(state.DayText.str(), c.day);
    EXPECT_EQ(state.MonthText.str(), c.month);
    EXPECT_EQ(state.YearText.str(), c.year);
    EXPECT_EQ(state.ClosePrice, c.close);
  }
  EXPECT_TRUE(state.InFile.eof());
}

TEST_F(StockFileTest, SplitDateViewOfAShortLine) {
  openForReading("BHP    02Ja\r\nNAB    05Jan2004   1.000   1.000   1.000  9\r\n");
  EXPECT_THROW(ReadStockLineSplitDate(state), plat::InOutError);
  EXPECT_EQ(state.DayText.str(), "02");
  EXPECT_EQ(state.MonthText.str(), "Ja");
  EXPECT_EQ(state.YearText.str(), "");
  EXPECT_EQ(state.Volume, 0);
  EXPECT_EQ(ReadStockLineSplitDate(state), "NAB  ");
  EXPECT_EQ(state.DayText.str(), "05");
  EXPECT_EQ(state.Volume, 9);
  EXPECT_TRUE(state.InFile.eof());
}

}  // namespace

// --- the fixed-width reading against the general one

namespace {

// Bit for bit: the chart and the scale compare prices exactly.
bool SameFields(const StockLineFields& a, const StockLineFields& b) {
  return a.head == b.head && std::memcmp(&a.high, &b.high, sizeof a.high) == 0 &&
         std::memcmp(&a.low, &b.low, sizeof a.low) == 0 &&
         std::memcmp(&a.close, &b.close, sizeof a.close) == 0 && a.volume == b.volume;
}

}  // namespace

constexpr const char* kSecondLine = "NXT    05Jan2004   5.000   6.000   7.000  8";

struct EdgeCase {
  const char* line;
  bool fixed;  // the fixed-width reading takes it
};

const EdgeCase kEdgeCases[] = {
      {"BHP    02Jan2004  12.340  12.100  12.200  1234567", true},
      {"BHP    02Jan2004   0.000   0.000   0.000  0", true},
      {"BHP    02Jan2004 999.999 999.999 999.999  2147483647", true},
      {"BHP    02Jan2004   0.001   0.005   0.009  1", true},
      {"ABCDE  31Dec1999 100.000  99.990   9.999  0000000001", true},
      // The head is taken as it stands, whatever it holds.
      {"       02Jan2004   1.000   1.000   1.000  10", true},
      {"\x01x!?ABCDEFGHIJKL   1.000   1.000   1.000  10", true},
      // Forms only the general reading takes.
      {"BHP    02Jan2004 1234.500  12.100  12.200  5", false},
      {"BHP    02Jan2004  -1.500   1.000   1.000  5", false},
      {"BHP    02Jan2004  +1.500   1.000   1.000  5", false},
      {"BHP    02Jan2004   1.5     1.000   1.000  5", false},
      {"BHP    02Jan2004  1.5e1    1.000   1.000  5", false},
      {"BHP    02Jan2004   1.000\t  1.000   1.000  5", false},
      {"BHP    02Jan2004   1.000   1.000   1.000  5 ", false},
      {"BHP    02Jan2004   1.000   1.000   1.000  5 more", false},
      {"BHP    02Jan2004   1.000   1.000   1.000   5", false},
      {"BHP    02Jan2004   1.000   1.000   1.000  +5", false},
      {"BHP    02Jan2004  01.000 001.000   1.000  5", true},
      {"BHP    02Jan2004   1.000   1.000   1.000  12345678901", false},
      {"BHP   02Jan2004   1.000   1.000   1.000  5", false},
      // Forms neither takes: the field-by-field reader reports them.
      {"BHP    02Jan2004   1.000   1.000   1.000  2147483648", false},
      {"BHP    02Jan2004   1.000   1.000   1.000  ", false},
      {"BHP    02Jan2004   1.000   1.000   1.000", false},
      {"BHP    02Jan2004   1.0x0   1.000   1.000  5", false},
      {"BHP    02Jan2004   1 000   1.000   1.000  5", false},
      {"BHP    02Jan2004   1.000   1.000   1.000  5x", false},
      {"BHP    02Jan2004       .   1.000   1.000  5", false},
      {"BHP    02Jan2004    .500   1.000   1.000  5", false},
      {"BHP    02Jan2004  1 2.000   1.000   1.000  5", false},
      {"BHP    02Jan2004   1.000 1 2.000   1.000  5", false},
      {"BHP    02Jan2004   1.000   1.000  1 2.000  5", false},
      {"BHP    02Jan2004   1.000   1.000   1.000x 5", false},
      {"BHP    02Jan2004   1.000   1.000   1.000 x5", false},
      {"BHP    02Jan2004", false},
      {"", false},
};

// The fast reading of `line` on its own, and at the start of a text that
// holds its line end and another line after it: both agree with the general
// reading wherever they take the line. False where either does not take it.
bool FixedReadingsAgree(const std::string& line, const StockLineFields& general) {
  StockLineFields alone, inText;
  const std::string text = line + "\r\n" + kSecondLine + "\r\n";
  const bool takesAlone = ParseFixedWidthStockLine(line, alone);
  const std::size_t used = TakeFixedWidthStockLine(text, inText);
  EXPECT_EQ(used != 0, takesAlone) << line;
  if (used != 0) {
    EXPECT_EQ(used, line.size() + 2) << line;
    EXPECT_TRUE(SameFields(inText, general)) << line;
  }
  if (takesAlone) {
    EXPECT_TRUE(SameFields(alone, general)) << line;
  }
  return takesAlone && used != 0;
}

TEST(FixedWidthStockLine, AgreesWithTheGeneralReadingOnEdgeForms) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.line);
    StockLineFields general;
    const bool generalTakes = ParseStockLine(c.line, general);
    const bool fixedTakes = FixedReadingsAgree(c.line, general);
    EXPECT_EQ(fixedTakes, c.fixed);
    if (fixedTakes) {
      EXPECT_TRUE(generalTakes);
    }
  }
}

// The line reader and the chart's table find each line's end on their own
// where a line has the writer's layout: each edge form, and volumes of every
// length, read from a file give what the general reading of the line gives,
// or a fault where it gives none, and the next line is read whole.
TEST_F(StockFileTest, FileReadersAgreeWithTheGeneralReadingLineByLine) {
  std::vector<std::string> lines;
  for (const EdgeCase& c : kEdgeCases) lines.push_back(c.line);
  for (const std::string volume :
       {"7", "12", "123", "1234", "12345", "123456", "1234567", "12345678", "123456789",
        "1234567890", "2147483647", "2147483648", "0000012", "00000000012", "9x", "00"}) {
    lines.push_back("BHP    02Jan2004   1.000   2.000   3.000  " + volume);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n" + kSecondLine + "\r\n";
  writeFile("T.stk", text);

  State& s = state;
  s.CurrentFileName = "T.stk";
  LoadStockDays(s);
  ASSERT_EQ(s.ChartDays.days.size(), 2 * lines.size());
  s.InFile.assign("T.stk");
  s.InFile.reset();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    StockLineFields general;
    const bool reads = ParseStockLine(lines[i], general);
    bool faulty = false;
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError&) {
      faulty = true;
    }
    EXPECT_EQ(faulty, !reads);
    const StockDay& day = s.ChartDays.days[2 * i];
    EXPECT_EQ(day.faulty, !reads);
    if (reads) {
      StockLineFields read{std::string_view(s.LineHead.str()), s.HighPrice, s.LowPrice,
                           s.ClosePrice, s.Volume};
      EXPECT_TRUE(SameFields(read, general));
      StockLineFields table{day.headText(), day.high, day.low, day.close, day.volume};
      EXPECT_TRUE(SameFields(table, general));
    }
    ReadStockLineWholeHead(s);
    EXPECT_EQ(s.LineHead.str(), std::string(kSecondLine).substr(0, 16));
    EXPECT_EQ(s.ChartDays.days[2 * i + 1].headText(), std::string(kSecondLine).substr(0, 16));
  }

}

// Every price from 0.000 to 999.999 in the writer's layout, in the three
// columns and with volumes of every length: each line the fixed-width
// reading takes gives what the general one gives.
TEST(FixedWidthStockLine, AgreesWithTheGeneralReadingOnEveryThreeDecimalPrice) {
  const std::int64_t volumes[] = {0, 7, 42, 999, 123456, 99999999, 1000000000, 2147483647};
  int taken = 0;
  for (int thousandths = 0; thousandths < 1000000; ++thousandths) {
    const double price = thousandths / 1000.0;
    const double other = (999999 - thousandths) / 1000.0;
    const std::int64_t volume = volumes[thousandths % std::size(volumes)];
    const std::string line = FormatStockLine(MakeStockLineHead("BHP", "02Jan2004"), price, other,
                                             (thousandths * std::int64_t{7919} % 1000000) / 1000.0, volume);
    StockLineFields general;
    ASSERT_TRUE(ParseStockLine(line, general)) << line;
    if (!FixedReadingsAgree(line, general)) {
      ADD_FAILURE() << "not taken at its columns: " << line;
      continue;
    }
    ++taken;
  }
  EXPECT_EQ(taken, 1000000);
}

namespace {

std::string CheckedLine(const std::string& date) {
  return "BHP    " + date + "  12.500  12.200  12.300  1500000\r\n";
}

}  // namespace

// The check's quick reading takes every month as the writer spells it and
// the last day of each, with the day the general reading gives.
TEST(OrderedFixedWidthDays, TakesEveryWrittenMonthWithTheGeneralReadingsDay) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                        "Aug", "Sep", "Okt", "Nov", "Dec"};
  static const int kLastDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string text;
  std::optional<DayNumber> expected;
  for (int month = 0; month < 12; ++month) {
    for (const std::string& day : {std::string("01"), std::to_string(kLastDays[month])}) {
      const std::string line = CheckedLine(day + kMonths[month] + "2024");
      expected = StockLineDayIfWhole(line.substr(0, line.size() - 2));
      ASSERT_TRUE(expected) << line;
      text += line;
    }
  }
  // October as the histories spell it, a year on.
  text += CheckedLine("01Oct2025");
  DayNumber last = 0;
  EXPECT_EQ(TakeOrderedFixedWidthDays(text, last), text.size());
  EXPECT_EQ(last, *ParseStockDate("01Oct2025"));
  EXPECT_LT(*expected, last);
}

// It stops before any line that it can't judge alone, leaving the line to
// the general reading: each case follows two sound lines.
TEST(OrderedFixedWidthDays, StopsBeforeALineItCantJudge) {
  const std::string before = CheckedLine("03Jun2024") + CheckedLine("04Jun2024");
  const std::vector<std::pair<const char*, std::string>> stops = {
      {"the same day again", CheckedLine("04Jun2024")},
      {"an earlier day", CheckedLine("01Jun2024")},
      {"a day the month does not have", CheckedLine("31Jun2024")},
      {"the 29th of February of a common year", CheckedLine("29Feb2023")},
      {"a month in lower case", CheckedLine("05jun2024")},
      {"a one-digit day", "BHP    5Jun2024  12.500  12.200  12.300  1500000\r\n"},
      {"a byte order mark", "\xEF\xBB\xBF    05Jun2024  12.500  12.200  12.300  1500000\r\n"},
      {"a line of another layout", "BHP    05Jun2024 12.5 12.2 12.3 1500000\r\n"},
      {"a line without its end", "BHP    05Jun2024  12.500  12.200  12.300  1500000"},
  };
  for (const auto& [name, line] : stops) {
    const std::string text = before + line;
    DayNumber last = 0;
    EXPECT_EQ(TakeOrderedFixedWidthDays(text, last), before.size()) << name;
    EXPECT_EQ(last, *ParseStockDate("04Jun2024")) << name;
  }
}

namespace {

// A line of `text` as the check's general reading takes it: from `start`
// to its line end (CR LF, LF or CR), the next line at `next`, and the day it
// reads as; no day for a line that a character 26 or the text's end cuts off.
struct GeneralLine {
  std::size_t start = 0;
  std::size_t size = 0;
  std::size_t next = 0;
  std::optional<DayNumber> day;
};

std::vector<GeneralLine> GeneralLines(std::string_view text) {
  std::vector<GeneralLine> lines;
  for (std::size_t at = 0; at < text.size();) {
    GeneralLine line;
    line.start = at;
    line.size = plat::findLineStop(text.data() + at, text.size() - at);
    const std::size_t stop = at + line.size;
    const bool ended = stop < text.size() && text[stop] != '\x1a';
    if (ended) line.day = StockLineDayIfWhole(text.substr(at, line.size));
    line.next = stop < text.size() ? stop + plat::lineEndLength(text, stop) : stop;
    lines.push_back(line);
    at = line.next;
  }
  return lines;
}

struct SeenJump {
  std::size_t line;
  float before;
  bool operator==(const SeenJump&) const = default;
};

// The check's quick reading of `text` takes a run of whole lines from its
// start, each one the general reading gives a later day for than the line
// before, with the closes that moved by more than `share` as the general
// reading gives the closes; returns the characters it took.
std::size_t ExpectTakenAsTheGeneralReadingTakes(const std::string& text, double share) {
  DayNumber last = 0;
  CloseWatch watch;
  watch.share = share;
  const std::size_t taken = TakeOrderedFixedWidthDays(text, last, &watch);
  DayNumber unwatchedLast = 0;
  EXPECT_EQ(TakeOrderedFixedWidthDays(text, unwatchedLast), taken);
  EXPECT_EQ(unwatchedLast, last);

  DayNumber expectedLast = 0;
  float before = 0;
  std::vector<SeenJump> expectedJumps;
  bool atALineStart = taken == 0;
  for (const GeneralLine& line : GeneralLines(text)) {
    if (line.start >= taken) break;
    if (!line.day || *line.day <= expectedLast) {
      ADD_FAILURE() << "took a line the general reading refuses or finds out of order: "
                    << text.substr(line.start, line.size);
      return taken;
    }
    expectedLast = *line.day;
    StockLineFields fields;
    EXPECT_TRUE(ParseStockLine(text.substr(line.start, line.size), fields));
    const double was = before, now = fields.close;
    if (was > 0 && now > 0 && std::fabs(now - was) > share * was) {
      expectedJumps.push_back({line.start, before});
    }
    before = fields.close;
    atALineStart = line.next == taken;
  }
  EXPECT_TRUE(atALineStart) << "stopped inside a line, at " << taken;
  EXPECT_EQ(last, expectedLast);
  std::vector<SeenJump> jumps;
  for (const CloseJump& jump : watch.jumps) {
    jumps.push_back({static_cast<std::size_t>(jump.line - text.data()), jump.before});
  }
  EXPECT_EQ(jumps, expectedJumps);
  if (taken > 0) {
    EXPECT_EQ(watch.last, before);
  }
  return taken;
}

std::string WrittenLine(DayNumber day, double close, std::int64_t volume) {
  return FormatStockLine(MakeStockLineHead("BHP", FormatDayNumber(day)),
                         std::min(close * 1.01, 999.999), close * 0.99, close, volume);
}

}  // namespace

// Each character of a line in the writer's layout changed to one of a few
// others, the line standing at different places among sound lines with
// more after it: the quick reading takes only what the general reading
// takes, in order, and every line where nothing was changed.
TEST(OrderedFixedWidthDays, TakesOnlyWhatTheGeneralReadingTakesWhateverALineHolds) {
  const char replacements[] = {' ', '0', '9', '.', 'x',  '\t',   '\r', '\n',
                               '\x1a', '-', 'e', ':', '/', '\xEF', '\0'};
  const std::string sound = CheckedLine("05Jun2024");
  const std::string after = CheckedLine("06Jun2024") + CheckedLine("07Jun2024");
  int changed = 0;
  for (int leading = 1; leading <= 4; ++leading) {
    std::string before;
    for (int i = 0; i < leading; ++i) {
      before += CheckedLine("0" + std::to_string(i + 1) + "Jun2024");
    }
    EXPECT_EQ(ExpectTakenAsTheGeneralReadingTakes(before + sound + after, 0.4),
              before.size() + sound.size() + after.size());
    for (std::size_t column = 0; column < sound.size(); ++column) {
      for (const char c : replacements) {
        std::string line = sound;
        if (line[column] == c) continue;
        line[column] = c;
        SCOPED_TRACE(std::to_string(leading) + " lines before, column " + std::to_string(column) +
                     " as code " + std::to_string(static_cast<unsigned char>(c)));
        ExpectTakenAsTheGeneralReadingTakes(before + line + after, 0.4);
        ++changed;
      }
    }
  }
  EXPECT_GT(changed, 2000);
}

// Lines of every form the writer writes (prices of one to three whole
// digits, volumes of one to ten digits, CR LF or LF) are all taken, with the
// closes that jumped by more than the share, whatever the share; a volume
// beyond 32 bits, a CR alone or a wider price is left to the general
// reading.
TEST(OrderedFixedWidthDays, TakesEveryFormOfTheWritersLinesWithTheirJumps) {
  const double closes[] = {12.3, 12.4, 0.001, 0.002, 0.5,  999.999, 400,    1.0,
                           1.4,  1.41, 0.84,  9.999, 10.0, 99.5,    100.25, 60.0};
  const std::int64_t volumes[] = {0, 7, 42, 999, 12345, 1234567, 12345678, 123456789, 2147483647};
  for (const char* end : {"\r\n", "\n"}) {
    std::string text;
    DayNumber day = 20240101;
    for (int i = 0; i < 390; ++i, ++day) {
      if (day % 100 > 28) day = day / 100 * 100 + 101;
      if (day / 100 % 100 > 12) day = (day / 10000 + 1) * 10000 + 101;
      const std::string line = WrittenLine(day, closes[i % std::size(closes)],
                                           volumes[i / 3 % std::size(volumes)]);
      text += line + end;
    }
    // The last line, where its line end is an LF alone, is left to the
    // general reading, which sees that nothing follows it.
    const std::size_t lastSize = text.size() - text.rfind('\n', text.size() - 2) - 1;
    const std::size_t whole = end[0] == '\n' ? text.size() - lastSize : text.size();
    for (const double share : {0.4, 0.05, 0.001, 0.0, 3.0, 5000.0}) {
      SCOPED_TRACE(share);
      EXPECT_EQ(ExpectTakenAsTheGeneralReadingTakes(text, share), whole);
    }
    // Lines of other forms, with lines of the writer's after them.
    const std::string sound = WrittenLine(20300101, 12.3, 1500);
    const std::string later =
        WrittenLine(20300102, 12.3, 1500) + end + WrittenLine(20300103, 12.3, 1500) + end;
    for (const std::string& odd :
         {WrittenLine(20300101, 12.3, 2147483648LL) + end, sound + "\r", sound + "\r\r\n",
          WrittenLine(20300101, 1000.5, 1500) + end, sound + " " + end, sound + "\x1a" + end}) {
      SCOPED_TRACE(odd);
      EXPECT_GE(ExpectTakenAsTheGeneralReadingTakes(text + odd + later, 0.4), text.size());
    }
  }
}
