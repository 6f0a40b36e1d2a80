#include "data/stock_line_plain.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "data/comma_fields.h"
#include "data/stock_file.h"
#include "data/stock_line_read.h"

namespace {

// What a run of lines left in a WorkDays: each day's head, whether it was
// faulty, and its stock line ("" for no trading day).
struct DayText {
  std::string head;
  bool faulty;
  std::string line;
  bool operator==(const DayText&) const = default;
};

std::vector<DayText> DaysOf(const WorkDays& work) {
  std::vector<DayText> days;
  for (const WorkDay& day : work.days) {
    days.push_back({std::string(work.head(day)), day.faulty,
                    day.trading ? std::string(work.line(day)) : std::string()});
  }
  return days;
}

// The general way: the work line `fields` read as the stock file's readers
// read it and written by the stock line writer.
std::vector<DayText> ReadTheGeneralWay(const std::string& fields) {
  StockLineFields read;
  if (!ParseStockLine(fields, read)) return {{fields.substr(0, 16), true, ""}};
  const bool trading = read.high > 0 && read.low > 0 && read.close > 0 && read.volume > 0;
  return {{std::string(read.head), false,
           trading ? FormatStockLine(read.head, read.high, read.low, read.close, read.volume) +
                         "\r\n"
                   : std::string()}};
}

TEST(PlainHistoryLine, AddsWhatTheGeneralReadingAdds) {
  const char* const lines[] = {
      "BHP,02 Jan 2004,12.34,12.1,12.2,1234567",
      "BHP,02 Jan 2004,12,12.1,12.256,1",
      "ABCDEF,31 Dec 1999,0.001,0.5,8191.999,2147483647",
      "A.B,01 Feb 2010,999.999,1000,1234.5,0000123",
      "b2,01 feb 2010,1,1,1,10",
      // Days that store no stock line: a price or the volume of 0.
      "BHP,02 Jan 2004,0,12.1,12.2,1234567",
      "BHP,02 Jan 2004,12.34,12.1,12.2,0",
      "BHP,02 Jan 2004,0.000,0.0,0,000",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    WorkDays work;
    ASSERT_TRUE(TakePlainHistoryLine(line, work));
    EXPECT_EQ(DaysOf(work), ReadTheGeneralWay(ReformatCommaLine(line, CommaThreshold::kHistory)));
  }
}

TEST(PlainHistoryLine, LeavesEveryOtherFormToTheGeneralReading) {
  const char* const lines[] = {
      // A price of 8192 or more, five whole digits, four decimals, a sign.
      "BHP,02 Jan 2004,8192,12.1,12.2,1234567",
      "BHP,02 Jan 2004,12345,12.1,12.2,1234567",
      "BHP,02 Jan 2004,12.3456,12.1,12.2,1234567",
      "BHP,02 Jan 2004,-12.34,12.1,12.2,1234567",
      "BHP,02 Jan 2004,.5,12.1,12.2,1234567",
      "BHP,02 Jan 2004,12.,12.1,12.2,1234567",
      // A volume beyond 32 bits, or anything after it.
      "BHP,02 Jan 2004,12.34,12.1,12.2,2147483648",
      "BHP,02 Jan 2004,12.34,12.1,12.2,1234567 ",
      "BHP,02 Jan 2004,12.34,12.1,12.2,1234567,",
      // Quotes, blanks, a code of seven characters, another date form.
      "\"BHP\",02 Jan 2004,12.34,12.1,12.2,1234567",
      "BHP, 02 Jan 2004,12.34,12.1,12.2,1234567",
      "ABCDEFG,02 Jan 2004,12.34,12.1,12.2,1234567",
      "BHP,2 Jan 2004,12.34,12.1,12.2,1234567",
      "BHP,02-Jan-2004,12.34,12.1,12.2,1234567",
      "BHP,02 Jan 2004,12.34,12.1,12.2",
      "",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    WorkDays work;
    EXPECT_FALSE(TakePlainHistoryLine(line, work));
    EXPECT_TRUE(work.days.empty());
    EXPECT_TRUE(work.lines.empty());
  }
}

// Takes `text` the way the import does: runs of plain lines in one pass,
// each line that the pass leaves checked to be no plain line and passed
// over. Returns the lines so left.
std::vector<std::string> TakeInRuns(std::string_view text, WorkDays& work) {
  std::vector<std::string> left;
  std::size_t at = 0;
  while (at < text.size()) {
    std::int32_t count = 0;
    at += TakePlainHistoryLines(text.substr(at), true, work, count);
    if (at == text.size()) break;
    const std::size_t end = text.find_first_of("\r\n", at);
    const std::string line(text.substr(at, end - at));
    WorkDays none;
    EXPECT_FALSE(TakePlainHistoryLine(line, none)) << line;
    left.push_back(line);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (at < text.size() && text[at - 1] == '\r' && text[at] == '\n') ++at;
  }
  return left;
}

TEST(PlainHistoryLines, ReadInOnePassAsEachLineAlone) {
  // Prices of every length of whole part and decimals, some past the
  // plain form (five whole digits, four decimals, 8192), volumes with
  // leading zeros and of ten digits, lines of every line end: in one pass
  // they give what each line alone gives, and every line passed over is
  // one that alone gives nothing.
  std::mt19937 random(7);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto digits = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + pick(10));
    return text;
  };
  const auto price = [&] {
    if (pick(40) == 0) return std::string("8192");
    std::string text = digits(1 + pick(5));
    if (pick(3) != 0) text += "." + digits(pick(5));
    return text;
  };
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) {
    std::string line = std::string(pick(2) == 0 ? "BHP" : "Q.2") + ",0" +
                       std::to_string(1 + pick(9)) + " Mar 20" + digits(2);
    for (int k = 0; k < 3; ++k) line += "," + price();
    line += "," + (pick(50) == 0 ? "2147483648" : pick(20) == 0 ? "0" : digits(1 + pick(10)));
    lines.push_back(line);
    text += line + ends[pick(3)];
  }
  WorkDays alone;
  std::vector<std::string> refused;
  for (const std::string& line : lines) {
    if (!TakePlainHistoryLine(line, alone)) refused.push_back(line);
  }
  WorkDays inRuns;
  EXPECT_EQ(TakeInRuns(text, inRuns), refused);
  EXPECT_EQ(DaysOf(inRuns), DaysOf(alone));
  EXPECT_EQ(inRuns.anyTrading, alone.anyTrading);
}

TEST(PlainHistoryLines, ReadEachLineWhateverTheLineBeforeIt) {
  // Codes that share their start with the line before's, months written in
  // any case, days that the month does not hold (29 February of a common
  // year, 31 April, day 0) beside days it does, and a code too long or a
  // year mistyped right after a line of the same code and month.
  const std::vector<std::string> dates = {
      "01 Feb 2003", "28 Feb 2003", "29 Feb 2003", "01 Feb 2004", "28 Feb 2004",
      "29 Feb 2004", "01 Apr 2004", "31 Apr 2004", "30 Apr 2004", "00 May 2004",
      "03 may 2004", "04 MAY 2004", "04 MAY 2O04", "15 Okt 2004", "16 Oct 2004"};
  const char* const codes[] = {"BHP", "BH", "BHP", "BHPX", "BHPXYZ", "BHPXYZW", "BHP"};
  std::string text;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < dates.size(); ++i) {
    for (const char* code : codes) {
      const std::string line = std::string(code) + "," + dates[i] + ",12.5,12.25,12.3,7654321";
      lines.push_back(line);
      text += line + "\r\n";
    }
  }
  WorkDays alone;
  std::vector<std::string> refused;
  for (const std::string& line : lines) {
    if (!TakePlainHistoryLine(line, alone)) refused.push_back(line);
  }
  ASSERT_EQ(refused.size(), dates.size() + std::size(codes) - 1);
  WorkDays inRuns;
  EXPECT_EQ(TakeInRuns(text, inRuns), refused);
  EXPECT_EQ(DaysOf(inRuns), DaysOf(alone));
  // Every day but the three that are none dated, each code's day after the
  // one before.
  EXPECT_EQ(inRuns.datedDays, (dates.size() - 4) * (std::size(codes) - 1));
  EXPECT_FALSE(inRuns.rising);
  EXPECT_EQ(inRuns.lastDay, 20041016);
  WorkDays oneCode;
  std::int32_t count = 0;
  std::string oneCodeText;
  for (const std::string& date : dates) {
    if (date != "04 MAY 2O04") oneCodeText += "BHP," + date + ",12.5,12.25,12.3,7654321\n";
  }
  EXPECT_EQ(TakePlainHistoryLines(oneCodeText, true, oneCode, count), oneCodeText.size());
  EXPECT_EQ(oneCode.datedDays, dates.size() - 4);
  EXPECT_TRUE(oneCode.rising);
  EXPECT_EQ(oneCode.lastDay, 20041016);
}

TEST(PlainHistoryLines, TakeOnlyTheLinesWhoseEndsTheyHold) {
  const std::string a = "BHP,02 Jan 2004,12.34,12.1,12.2,1234567";
  const std::string b = "BHP,05 Jan 2004,12.5,12.25,12.3,7654321";
  struct Case {
    std::string text;
    bool last;
    std::size_t used;
    std::int32_t count;
  };
  const Case cases[] = {
      // The end of the text ends the last line only when it is the last text.
      {a, true, a.size(), 1},
      {a, false, 0, 0},
      // A CR at the end may yet be followed by its LF.
      {a + "\r", false, 0, 0},
      {a + "\r", true, a.size() + 1, 1},
      {a + "\r\n" + b + "\n", false, a.size() + 2, 1},
      {a + "\r\n" + b + "\n", true, a.size() + b.size() + 3, 2},
      {a + "\r" + b + "\r\n ", false, a.size() + b.size() + 3, 2},
      // Lines of another form stop the run: blank, a byte order mark, a
      // blank at the start, a character 26.
      {a + "\r\n\r\n" + b, true, a.size() + 2, 1},
      {a + "\n\xEF\xBB\xBF" + b, true, a.size() + 1, 1},
      {a + "\n " + b, true, a.size() + 1, 1},
      {a + "\x1A\r\n", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.last ? " (last)" : ""));
    WorkDays work;
    std::int32_t count = 0;
    EXPECT_EQ(TakePlainHistoryLines(c.text, c.last, work, count), c.used);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(static_cast<std::int32_t>(work.days.size()), c.count);
  }
}

TEST(PlainWorkLine, AddsWhatTheGeneralReadingAdds) {
  // Work lines as the headed histories' reader hands them over: the plain
  // ones take their own pass, the others the readers' way.
  const char* const lines[] = {
      "BHP    02Jan2004  12.34  12.1  12.2  1234567",
      "BHP    02Jan2004  12.340  12.100  12.200  0001234567",
      "BHP    02Jan2004   8191.999  0.001  1  1",
      "BHP    02Jan2004  8192  12.1  12.2  1234567",
      "BHP    02Jan2004  12.34  12.1  12.2  1234567  ",
      "BHP    02Jan2004  -1  12.1  12.2  1234567",
      "BHP    02Jan2004  12.34  12.1  12.2  0",
      "BHP    02Jan2004  1e3  12.1  12.2  5",
      "BHP    02Jan2004\t12.34 12.1 12.2 5",
      "BHP    02Jan2004  12.34  12.1  x  5",
      "BHP    02Jan2004",
      "BHP",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    WorkDays work;
    TakeWorkLine(line, work);
    EXPECT_EQ(DaysOf(work), ReadTheGeneralWay(line));
  }
}

TEST(TradingDay, WritesWhatTheStockLineWriterWrites) {
  // Every rounding edge of three decimals: exact halves (0.0625 is one),
  // values that round up to the next whole, that round to zero, and
  // values at and past 8192, beside a sweep of ordinary prices.
  std::vector<float> prices = {0.0001F, 0.0004F, 0.0005F, 0.0006F, 0.0625F, 0.1875F, 1.0005F,
                               9.9995F, 99.9996F, 999.9999F, 1000,     8191.999F, 8191.9995F,
                               8192,    8192.5F,  12345.678F, 1e9F,  1e30F};
  for (int i = 1; i < 40000; ++i) prices.push_back(static_cast<float>(i) * 0.2093F);
  const std::string head = "XYZ    03Jun2024";
  WorkDays work;
  std::string expected;
  for (std::size_t i = 0; i < prices.size(); ++i) {
    const float other = prices[(i * 7919) % prices.size()];
    const auto volume = static_cast<std::int32_t>(i * 104729 % 2147483647 + 1);
    AddTradingDay(work, head, prices[i], other, prices[prices.size() - 1 - i], volume);
    expected += FormatStockLine(head, prices[i], other, prices[prices.size() - 1 - i], volume) +
                "\r\n";
  }
  EXPECT_EQ(work.lines, expected);
  ASSERT_EQ(work.days.size(), prices.size());
  for (const WorkDay& day : work.days) {
    ASSERT_TRUE(day.trading);
    EXPECT_EQ(work.head(day), head);
  }
}

}  // namespace
