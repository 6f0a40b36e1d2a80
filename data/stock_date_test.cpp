#include "data/stock_date.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StockDate, ReadsDatesAsTheWritersWriteThem) {
  struct Case {
    const char* text;
    DayNumber day;  // 0: not a date
  } const cases[] = {
      {"03Jun2024", 20240603}, {"05Okt2001", 20011005}, {"05Oct2001", 20011005},
      {"31Dec1999", 19991231}, {"2Jan2004", 20040102},  {"29Feb2024", 20240229},
      {"03JUN2024", 20240603}, {"03jun2024", 20240603},
      // Not days: the Part's behaviour stands wherever a date can't be read.
      {"29Feb2023", 0}, {"31Apr2024", 0}, {"00Jan2024", 0}, {"32Jan2024", 0},
      {"03Jux2024", 0}, {"03Jun24", 0},   {"03Jun20245", 0}, {"", 0},
      {"Date", 0},      {"123Jun2024", 0}, {"03Jun0999", 0},  {"03 Jun 2024", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto day = ParseStockDate(c.text);
    if (c.day == 0) {
      EXPECT_FALSE(day.has_value());
    } else {
      // Fatal, because the next line reads the value and an empty optional has none.
      ASSERT_TRUE(day.has_value());
      EXPECT_EQ(*day, c.day);
    }
  }
}

TEST(StockDate, OrdersDaysAcrossMonthsAndYears) {
  EXPECT_LT(*ParseStockDate("31Dec2023"), *ParseStockDate("01Jan2024"));
  EXPECT_LT(*ParseStockDate("30Sep2024"), *ParseStockDate("01Okt2024"));
  // Both spellings give month 10, so the day decides: 20241001 against 20241002.
  EXPECT_LT(*ParseStockDate("01Oct2024"), *ParseStockDate("02Okt2024"));
}

TEST(StockDate, FindsTheDateOfAStockLine) {
  EXPECT_EQ(StockLineDay("BHP    02Jan2004  12.340  12.100  12.200  1234567"), 20040102);
  EXPECT_EQ(StockLineDay("ABCDE  05Okt2001   1.000   1.000   1.000  10\r\n"), 20011005);
  // A one-digit day from an import keeps the date readable.
  EXPECT_EQ(StockLineDay("BHP    2Jan2004   12.340  12.100  12.200  1"), 20040102);
  // This line is long enough to pass the length check; it fails because its date does not start
  // with a digit.
  EXPECT_FALSE(StockLineDay("BHP    xxJan2004  1 1 1 1").has_value());
  EXPECT_FALSE(StockLineDay("BHP").has_value());
  EXPECT_EQ(FormatDayNumber(20011005), "05Okt2001");
  EXPECT_EQ(FormatDayNumber(20240603), "03Jun2024");
}

}  // namespace

// Days share a week number exactly when they lie in one week from Monday to
// Sunday, across a month's, a year's and a century's turn, and weeks keep
// their order.
TEST(StockDate, WeeksRunFromMondayToSunday) {
  struct Case {
    DayNumber a, b;
    bool sameWeek;
  };
  const Case cases[] = {
      {20240603, 20240609, true},   // Monday 3 June 2024 to Sunday 9 June
      {20240609, 20240610, false},  // Sunday, then the next Monday
      {20231231, 20240101, false},  // Sunday 31 December 2023, Monday 1 January
      {20241230, 20250105, true},   // a week across a year's turn
      {19991231, 20000102, true},   // Friday to Sunday across the century
      {10000105, 10000106, false},  // in the year 1000, a Sunday and a Monday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    EXPECT_EQ(WeekOfDay(c.a) == WeekOfDay(c.b), c.sameWeek);
    EXPECT_LE(WeekOfDay(c.a), WeekOfDay(c.b));
  }
}
