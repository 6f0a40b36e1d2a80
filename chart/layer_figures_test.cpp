/*
 * Checks the chart layers' figures without a canvas: moving averages, volume bar heights and
 * totals, the choice of bar layout, the readout text and the bar under a pointer position.
 * Generated weekdays are turned into a StockDays table in memory, and the tests pass that table,
 * or bars written by hand, to the functions and compare with sums or texts worked out
 * independently. Bars name their lines from 1 while table.days counts from 0, so line n is days[n
 * - 1] throughout.
 */
#include "chart/layer_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/generated_days.h"
#include "data/stock_file.h"
#include "data/stock_line_read.h"

namespace {

// The table of a stock file text, each line as the chart's reader leaves it.
StockDays TableOf(const std::vector<generated_days::Day>& days) {
  StockDays table;
  for (const generated_days::Day& d : days) {
    char date[16];
    // Months count from 1 and the name table from 0. The result, such as 28Dec2023, takes nine
    // characters and the terminator.
    std::snprintf(date, sizeof date, "%02d%s%04d", d.day, generated_days::kMonthNames[d.month - 1],
                  d.year);
    StockDay day{};
    const std::string head = MakeStockLineHead("LNG", date);
    day.headLength = static_cast<std::uint8_t>(head.size());
    // copy writes no terminator, so headLength alone tells where the head ends; the tests below
    // set it to 0 to make a line blank.
    head.copy(day.head, head.size());
    day.high = static_cast<float>(d.high);
    day.low = static_cast<float>(d.low);
    day.close = static_cast<float>(d.close);
    // Line n gets volume 999 + n, so no two lines share a volume and a total shows which lines
    // went into it.
    day.volume = 1000 + static_cast<std::int32_t>(table.days.size());
    table.days.push_back(day);
  }
  table.firstFault = table.days.size();
  return table;
}

// One bar for each line from first to last, both included; last must not pass the end of the
// table. The volume stays 0, as the averages don't depend on it.
std::vector<ChartBar> DayBars(const StockDays& table, int first, int last) {
  std::vector<ChartBar> bars;
  for (int n = first; n <= last; ++n) {
    const StockDay& d = table.days[static_cast<std::size_t>(n - 1)];
    bars.push_back({n, n, d.high, d.low, d.close, 0});
  }
  return bars;
}

// The slow sine and the five-day steps make neighbouring closes differ, so a window shifted by a
// line gives another average.
const auto kWave = [](int i) { return 10 + 3 * std::sin(i / 7.0) + (i % 5) * 0.1; };

TEST(MovingAverages, MatchADirectSumOverTheFileForRangesStartingAnywhere) {
  const StockDays table = TableOf(generated_days::Weekdays(2023, 1, 2, 0, 120, kWave));
  struct Case {
    int period, first, last;
  };
  // Ranges that start before, inside and after the first complete period,
  // and a period longer than the file.
  for (const Case c : {Case{2, 1, 120}, Case{20, 1, 60}, Case{20, 10, 40}, Case{20, 20, 21},
                       Case{50, 30, 120}, Case{120, 1, 120}, Case{121, 1, 120},
                       Case{500, 60, 120}}) {
    SCOPED_TRACE(testing::Message() << c.period << " over " << c.first << "-" << c.last);
    const std::vector<ChartBar> bars = DayBars(table, c.first, c.last);
    const std::vector<double> got = MovingAverages(table, bars, c.period);
    // Stops the case on a wrong size, because the loop below indexes got by the bars' count.
    ASSERT_EQ(got.size(), bars.size());
    for (std::size_t k = 0; k < bars.size(); ++k) {
      const int line = bars[k].lastLine;
      if (line < c.period) {
        EXPECT_TRUE(std::isnan(got[k])) << "line " << line;
        continue;
      }
      double sum = 0;
      for (int n = line - c.period + 1; n <= line; ++n) sum += table.days[n - 1].close;
      EXPECT_NEAR(got[k], sum / c.period, 1e-9) << "line " << line;
    }
  }
}

TEST(MovingAverages, LeaveOutLinesThatAreNoTradingDaysAndTakeCombinedBarsAtTheirLastDay) {
  StockDays table = TableOf(generated_days::Weekdays(2023, 1, 2, 0, 30, kWave));
  // A blank line among the days counts for no day.
  table.days[9].headLength = 0;
  const std::vector<ChartBar> bars = {{1, 5, 0, 0, 0, 0}, {6, 15, 0, 0, 0, 0},
                                      {16, 30, 0, 0, 0, 0}};
  const std::vector<double> got = MovingAverages(table, bars, 10);
  EXPECT_TRUE(std::isnan(got[0]));
  // Up to line 15: lines 5 to 15 without line 10.
  double sum = 0;
  for (int n = 5; n <= 15; ++n) {
    if (n != 10) sum += table.days[n - 1].close;
  }
  EXPECT_NEAR(got[1], sum / 10, 1e-9);
  sum = 0;
  for (int n = 21; n <= 30; ++n) sum += table.days[n - 1].close;
  EXPECT_NEAR(got[2], sum / 10, 1e-9);
}

TEST(VolumeStrip, HeightsAreSharesOfTheHighestVolumeInTheRoom) {
  struct Case {
    std::vector<std::int64_t> volumes;
    int room;
    std::vector<int> heights;
  };
  for (const Case& c : {
           // In the second case 2 of 3 in 10 rows is 6.67, hence 7, and 1 of 3 is 3.33, hence 3.
           // In the third the small volume would round to 0 and is raised to 1. The last one's
           // volumes exceed 32 bits.
           Case{{100, 50, 25, 0}, 80, {80, 40, 20, 0}},
           Case{{3, 2, 1}, 10, {10, 7, 3}},        // rounded to the nearest row
           Case{{1000000, 1}, 96, {96, 1}},        // a volume above 0 shows
           Case{{0, 0}, 96, {0, 0}},               // nothing to scale to
           Case{{2147483647LL * 20, 2147483647LL * 10}, 96, {96, 48}},  // week totals
       }) {
    std::vector<ChartBar> bars;
    for (std::int64_t v : c.volumes) bars.push_back({1, 1, 0, 0, 0, v});
    EXPECT_EQ(VolumeHeights(bars, c.room), c.heights);
  }
}

TEST(VolumeStrip, BarVolumesAreTheTotalsOfTheirTradingDays) {
  StockDays table = TableOf(generated_days::Weekdays(2023, 1, 2, 0, 10, kWave));
  table.days[2].headLength = 0;  // a blank line: no day
  std::vector<ChartBar> bars = {{1, 4, 0, 0, 0, 0}, {5, 5, 0, 0, 0, 0}};
  AddBarVolumes(table, bars);
  EXPECT_EQ(bars[0].volume, 1000 + 1001 + 1003);
  EXPECT_EQ(bars[1].volume, 1004);
}

TEST(BarLayer, AsksForWeekOrMonthBarsUnlessTheRangeNeedsCoarserOnes) {
  const BarLayout day;
  BarLayout week;
  week.period = BarPeriod::Week;
  BarLayout month;
  month.period = BarPeriod::Month;
  BarLayout run;
  run.period = BarPeriod::Run;
  run.runLength = 40;
  EXPECT_EQ(LayerLayout(LayerBars::Day, day).period, BarPeriod::Day);
  EXPECT_EQ(LayerLayout(LayerBars::Day, month).period, BarPeriod::Month);
  EXPECT_EQ(LayerLayout(LayerBars::Week, day).period, BarPeriod::Week);
  EXPECT_EQ(LayerLayout(LayerBars::Week, month).period, BarPeriod::Month);
  EXPECT_EQ(LayerLayout(LayerBars::Month, week).period, BarPeriod::Month);
  // The run length must survive too, so the needed layout has to come back whole and not just its
  // period.
  EXPECT_EQ(LayerLayout(LayerBars::Month, run).runLength, 40);
}

TEST(Readout, NamesTheDayAndItsChangeFromTheDayBefore) {
  // 28 December 2023 is a Thursday, so the five weekdays run over a weekend and the new year to 3
  // January, closing at 2.0 to 2.4.
  const StockDays table = TableOf(generated_days::Weekdays(2023, 12, 28, 3, 5, [](int i) {
    return 2.0 + i * 0.1;
  }));
  // The file's first day has no day before it.
  const ChartBar first{1, 1, 2.02f, 1.98f, 2.0f, 1000};
  EXPECT_EQ(ReadoutText(table, first, false),
            "28Dec2023   H=$2.020   L=$1.980   Cl=$2.000   Vol=1000");
  // The last day, the year before it in the file.
  const ChartBar last{5, 5, 2.424f, 2.376f, 2.4f, 1004};
  EXPECT_EQ(ReadoutText(table, last, false),
            "03Jan2024   H=$2.424   L=$2.376   Cl=$2.400   Vol=1004   Chg=+0.100 (+4.35%)");
  EXPECT_EQ(ReadoutText(table, last, true), "03Jan2024 H$2.424 L$2.376 C$2.400 V1004 +0.100 +4.3%");
  // A week bar: its first and last dates, the change from the close before it.
  const ChartBar week{2, 4, 2.3f, 2.0f, 2.3f, 3006};
  EXPECT_EQ(ReadoutText(table, week, false),
            "29Dec2023-02Jan2024   H=$2.300   L=$2.000   Cl=$2.300   Vol=3006   Chg=+0.300 "
            "(+15.00%)");
  // A bar beyond the file reads as nothing.
  EXPECT_EQ(ReadoutText(table, ChartBar{6, 6, 0, 0, 0, 0}, false), "");
}

TEST(Readout, FindsTheBarUnderThePointer) {
  DrawnBars drawn;
  drawn.left = 30;
  drawn.step = 4;
  drawn.bars.resize(3);
  struct Case {
    int x, bar;
  };
  // The centres are 30, 34 and 38, and each bar reaches from 2 left of its centre to 1 right of
  // it, so bar 0 covers 28 to 31. At 27 the offset from the first bar's left edge is -1, which
  // integer division by 4 would cut to 0, so the left side needs its own check.
  for (const Case c : {Case{27, -1}, Case{28, 0}, Case{31, 0}, Case{32, 1}, Case{39, 2},
                       Case{40, -1}, Case{41, -1}}) {
    EXPECT_EQ(BarAtX(drawn, c.x), c.bar) << c.x;
  }
  EXPECT_EQ(BarAtX(DrawnBars{}, 30), -1);
}

}  // namespace
