#include "chart/bar_periods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "chart/chart_window.h"
#include "chart/generated_days.h"
#include "data/stock_days.h"
#include "platform/testing/test_support.h"

namespace {

using generated_days::Day;
using generated_days::StockText;
using generated_days::Weekdays;

class TableTest : public plat::testing::WorkingFolderTest {
 protected:
  const StockDays& load(const std::string& text) {
    writeFile("LNG.stk", text);
    s.CurrentFileName = "LNG.stk";
    ForgetStockDays(s);
    LoadStockDays(s);
    return s.ChartDays;
  }
  State s;
};

// --- the widths of bars

TEST(BarWidth, TheSeedGridKeepsItsTableAndOtherGridsFitTheirBars) {
  struct Case {
    std::int64_t bars;
    int gridWidth;
    int width;
  };
  const Case cases[] = {
      // The table of the 800 x 600 screen.
      {1, 731, 7}, {99, 731, 7}, {100, 731, 6}, {119, 731, 6}, {120, 731, 5}, {145, 731, 5},
      {146, 731, 4}, {180, 731, 4}, {181, 731, 3}, {245, 731, 3}, {246, 731, 2}, {368, 731, 2},
      {369, 731, 1}, {731, 731, 1}, {5000, 731, 1}, {0, 731, 0}, {-3, 731, 0},
      // A 1920-pixel screen: a year spans the grid, 100 days almost.
      {100, 1851, 17}, {250, 1851, 7}, {366, 1851, 5}, {1851, 1851, 1}, {1, 1851, 17},
      {0, 1851, 0},
      // A narrower grid than an 800 x 600 screen's.
      {100, 700, 7}, {368, 700, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bars << " bars on " << c.gridWidth);
    EXPECT_EQ(BarWidthFor(c.bars, c.gridWidth), c.width);
  }
}

TEST(BarWidth, AYearSpansMostOfAnyWiderGrid) {
  for (int grid : {985, 1851, 2500}) {
    for (int days = 250; days <= 366; ++days) {
      SCOPED_TRACE(testing::Message() << days << " days on " << grid);
      const int width = BarWidthFor(days, grid);
      EXPECT_LE(days * width, grid);
      EXPECT_GE(days * width, grid * 2 / 3);
    }
  }
}

TEST(BarWidth, FittingBarsNeverReachPastTheGrid) {
  for (int grid : {600, 731, 1851}) {
    for (std::int64_t bars = 1; bars <= grid; ++bars) {
      const int width = FittingBarWidth(bars, grid);
      // The last bar's line lies at (bars - 1) * width and covers
      // (width - 1) / 2 pixels right of it.
      ASSERT_LT((bars - 1) * width + (width - 1) / 2, grid) << bars << " on " << grid;
      ASSERT_LE(width, BarWidthFor(bars, grid));
      ASSERT_GE(width, 1);
    }
  }
  EXPECT_EQ(FittingBarWidth(245, 731), 2);  // the table's 3 would cross the end
  EXPECT_EQ(FittingBarWidth(360, 731), 2);
}

// --- combining days

TEST_F(TableTest, WeeksRunMondayToSundayWithShortWeeksAtTheRangesEnds) {
  // Wednesday 6 March 2024 on, 12 weekdays: 6-8 Mar, 11-15 Mar, 18-21 Mar.
  const std::vector<Day> days =
      Weekdays(2024, 3, 6, 2, 12, [](int i) { return 10.0 + i; });
  const StockDays& table = load(StockText(days));
  const BarLayout weekly{BarPeriod::Week, 1};
  const std::vector<CombinedBar> bars = CombineDays(table, 1, 12, weekly);
  ASSERT_EQ(bars.size(), 3u);
  struct Expected {
    std::int64_t first, last;
    int highDay, lowDay;  // indexes of the days whose high and low the bar takes
  };
  const Expected expected[] = {{1, 3, 2, 0}, {4, 8, 7, 3}, {9, 12, 11, 8}};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(bars[k].firstLine, expected[k].first);
    EXPECT_EQ(bars[k].lastLine, expected[k].last);
    EXPECT_FLOAT_EQ(bars[k].high, static_cast<float>(days[expected[k].highDay].high));
    EXPECT_FLOAT_EQ(bars[k].low, static_cast<float>(days[expected[k].lowDay].low));
    EXPECT_FLOAT_EQ(bars[k].close, static_cast<float>(days[expected[k].last - 1].close));
  }
  // A range from Thursday 14 to Tuesday 19 March: two short weeks.
  const std::vector<CombinedBar> middle = CombineDays(table, 7, 10, weekly);
  ASSERT_EQ(middle.size(), 2u);
  EXPECT_EQ(middle[0].firstLine, 7);
  EXPECT_EQ(middle[0].lastLine, 8);
  EXPECT_EQ(middle[1].firstLine, 9);
  EXPECT_EQ(middle[1].lastLine, 10);
}

TEST_F(TableTest, MonthsAndRunsTakeTheHighestHighLowestLowAndLastClose) {
  // A dip in the middle of each month: the low lies inside the bar, not at
  // its ends. From Friday 29 December 2023, over the turn of the year.
  const std::vector<Day> days = Weekdays(2023, 12, 29, 4, 60, [](int i) {
    return 20.0 - 5.0 * std::sin(i * 0.3);
  });
  const StockDays& table = load(StockText(days));
  const std::vector<CombinedBar> months = CombineDays(table, 1, 60, {BarPeriod::Month, 1});
  // Dec 2023 (1 day), Jan (23), Feb (21), Mar (15 up to 21 March).
  std::map<int, std::vector<int>> byMonth;
  for (int i = 0; i < 60; ++i) byMonth[days[i].year * 100 + days[i].month].push_back(i);
  ASSERT_EQ(months.size(), byMonth.size());
  std::size_t k = 0;
  for (const auto& entry : byMonth) {
    SCOPED_TRACE(entry.first);
    const std::vector<int>& in = entry.second;
    double high = 0, low = 1e9;
    for (int i : in) {
      high = std::max(high, days[i].high);
      low = std::min(low, days[i].low);
    }
    EXPECT_EQ(months[k].firstLine, in.front() + 1);
    EXPECT_EQ(months[k].lastLine, in.back() + 1);
    EXPECT_FLOAT_EQ(months[k].high, static_cast<float>(high));
    EXPECT_FLOAT_EQ(months[k].low, static_cast<float>(low));
    EXPECT_FLOAT_EQ(months[k].close, static_cast<float>(days[in.back()].close));
    ++k;
  }
  // Runs of 7 lines from the range's first line on; the last one short.
  const std::vector<CombinedBar> runs = CombineDays(table, 5, 60, {BarPeriod::Run, 7});
  ASSERT_EQ(runs.size(), 8u);
  EXPECT_EQ(runs.front().firstLine, 5);
  EXPECT_EQ(runs.front().lastLine, 11);
  EXPECT_EQ(runs.back().firstLine, 54);
  EXPECT_EQ(runs.back().lastLine, 60);
  EXPECT_EQ(BarLayoutNote({BarPeriod::Run, 7}), "7 days a bar");
  EXPECT_EQ(BarLayoutNote({BarPeriod::Week, 1}), "weekly");
  EXPECT_EQ(BarLayoutNote({BarPeriod::Month, 1}), "monthly");
  EXPECT_EQ(BarLayoutNote({BarPeriod::Day, 1}), "");
}

TEST_F(TableTest, ADayWhoseDateDoesNotReadJoinsTheBarBefore) {
  const std::string text = StockText(Weekdays(2024, 3, 7, 3, 2, [](int) { return 5.0; })) +
                           "LNG    xxMar2024   9.000   1.000   3.000  1000\r\n" +
                           StockText(Weekdays(2024, 3, 11, 0, 1, [](int) { return 6.0; }));
  const StockDays& table = load(text);
  const std::vector<CombinedBar> bars = CombineDays(table, 1, 4, {BarPeriod::Week, 1});
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].lastLine, 3);  // Thursday, Friday and the undated day
  EXPECT_FLOAT_EQ(bars[0].high, 9.0f);
  EXPECT_FLOAT_EQ(bars[0].low, 1.0f);
  EXPECT_FLOAT_EQ(bars[0].close, 3.0f);
  EXPECT_EQ(bars[1].firstLine, 4);
}

TEST_F(TableTest, TheLayoutCombinesOnlyWhatDoesNotFitAPixelADay) {
  // 30 years of weekdays from Monday 3 January 1994: 7830 days, 1566
  // weeks, 361 months (to 5 January 2024).
  const std::vector<Day> days = Weekdays(1994, 1, 3, 0, 7830, [](int i) { return 10.0 + i % 7; });
  ASSERT_EQ(days.back().year * 10000 + days.back().month * 100 + days.back().day, 20240105);
  const StockDays& table = load(StockText(days));
  struct Case {
    std::int64_t first, last;
    int grid;
    BarPeriod period;
    std::int64_t runLength;
  };
  const Case cases[] = {
      {7830 - 730, 7830, 731, BarPeriod::Day, 1},    // 731 days fit at a pixel each
      {7830 - 731, 7830, 731, BarPeriod::Week, 1},   // 732 days: 147 weeks
      {1, 7830, 1851, BarPeriod::Week, 1},           // 1566 weeks fit 1851 pixels
      {1, 7830, 731, BarPeriod::Month, 1},           // 361 months fit 731
      {1, 7830, 300, BarPeriod::Run, 27},            // 361 months do not fit 300
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << "-" << c.last << " on " << c.grid);
    const BarLayout layout = ChooseBarLayout(table, c.first, c.last, c.last - c.first + 1, c.grid);
    EXPECT_EQ(layout.period, c.period);
    if (c.period == BarPeriod::Run) {
      EXPECT_EQ(layout.runLength, c.runLength);
      EXPECT_LE(CombineDays(table, c.first, c.last, layout).size(), 300u);
    }
  }
  EXPECT_EQ(CombineDays(table, 1, 7830, {BarPeriod::Week, 1}).size(), 1566u);
  EXPECT_EQ(CombineDays(table, 1, 7830, {BarPeriod::Month, 1}).size(), 361u);
}

TEST(LabelRoomTest, LabelsKeepAGapAndWhereMonthsCrowdOnlyYearsAreWritten) {
  LabelRoom room;
  EXPECT_TRUE(room.take(30, 15));   // 30..44, and 3 pixels of gap
  EXPECT_FALSE(room.take(47, 15));
  EXPECT_TRUE(room.take(48, 15));
  // Day bars wider than a pixel on the 800 x 600 screen's grid keep a label
  // at every month start; on other grids they leave room too.
  EXPECT_EQ(ChooseAxisLabels({BarPeriod::Day, 1}, 2, 731, 19), AxisLabels::EveryMonth);
  EXPECT_EQ(ChooseAxisLabels({BarPeriod::Day, 1}, 17, 1851, 19), AxisLabels::Months);
  EXPECT_EQ(ChooseAxisLabels({BarPeriod::Day, 1}, 1, 731, 19), AxisLabels::Months);
  EXPECT_EQ(ChooseAxisLabels({BarPeriod::Day, 1}, 1, 731, 22), AxisLabels::Years);
  EXPECT_EQ(ChooseAxisLabels({BarPeriod::Week, 1}, 5, 731, 19), AxisLabels::Months);
  EXPECT_EQ(ChooseAxisLabels({BarPeriod::Week, 1}, 3, 731, 19), AxisLabels::Years);
  EXPECT_EQ(ChooseAxisLabels({BarPeriod::Month, 1}, 2, 1851, 19), AxisLabels::Years);
}

TEST(BarNoteTitle, TheNoteFollowsTheDaysInTheChartTitleOnly) {
  State s;
  s.StockCode = "LNG  ";
  s.StockTitle = "Longhaul";
  s.DaysShown = 1000;
  s.MoreThanYear = true;
  EXPECT_NE(ChartTitle(s, false).find("   Days=1000+   ev.Vol="), std::string::npos);
  s.BarNote = "weekly";
  EXPECT_NE(ChartTitle(s, false).find("   Days=1000 (weekly)+   ev.Vol="), std::string::npos);
  EXPECT_NE(ChartTitle(s, true).find("   Days=1000 (weekly)    ev.Vol="), std::string::npos);
}

}  // namespace
