/*
 * Checks that date texts become day numbers, that these numbers compare in date order, and that
 * the date is found within a stock line. Accepted and refused spellings stand in one table that
 * runs through ParseStockDate.
 */
#include "data/stock_date.h"

#include <gtest/gtest.h>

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
