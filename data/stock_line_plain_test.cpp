#include "data/stock_line_plain.h"

#include <gtest/gtest.h>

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
