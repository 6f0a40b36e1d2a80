#include "chart/bar_periods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_area.h"
#include "chart/chart_scale.h"
#include "chart/combined_bars.h"
#include "chart/chart_window.h"
#include "chart/main_window_stand_in.h"
#include "chart/practice_trading.h"
#include "data/stock_file.h"
#include "platform/gui/application.h"
#include "platform/testing/test_support.h"

namespace {

using plat::Color;

const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One trading day of a generated stock.
struct Day {
  int year, month, day;
  double high, low, close;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// `count` weekdays from the given date on (which must be a weekday, whose
// weekday is `weekday`, 0 for Monday), prices from `price(i)`, a spread of
// 1% either side of the close, all to 3 decimals.
template <typename Price>
std::vector<Day> Weekdays(int y, int m, int d, int weekday, int count, Price price) {
  std::vector<Day> days;
  while (static_cast<int>(days.size()) < count) {
    if (weekday < 5) {
      // As the stock file holds them: 3 decimals.
      const auto held = [](double p) { return std::round(p * 1000) / 1000; };
      const double close = held(price(static_cast<int>(days.size())));
      days.push_back({y, m, d, held(close * 1.01), held(close * 0.99), close});
    }
    weekday = (weekday + 1) % 7;
    if (++d > DaysIn(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  return days;
}

std::string StockText(const std::vector<Day>& days) {
  std::string text;
  for (const Day& day : days) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%04d", day.day, kMonthNames[day.month - 1], day.year);
    text += FormatStockLine(MakeStockLineHead("LNG", date), day.high, day.low, day.close, 1000) +
            "\r\n";
  }
  return text;
}

// The table of a stock file text, as the chart reads it.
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
      // A narrower grid than the seed's.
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

// --- the painting of long ranges

class LongRangeChartTest : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    main = std::make_unique<MainWindowStandIn>(s);
    chart = std::make_unique<TForm2>(s);
    s.StockListFileName = "Kelvanto.lst";
    s.TradeSizeFactor = 20;
  }
  void TearDown() override {
    chart.reset();
    main.reset();
    plat::setScreenSizeForTesting(800, 600);
    WorkingFolderTest::TearDown();
  }

  // Charts lines first to last - 1 as stock selection and the window would,
  // on a screen of the given size.
  void show(const std::vector<Day>& days, std::int32_t first, std::int32_t last, int screenWidth,
            int screenHeight) {
    plat::setScreenSizeForTesting(screenWidth, screenHeight);
    writeFile("LNG.stk", StockText(days));
    s.CurrentFileName = "LNG.stk";
    s.StockCode = "LNG  ";
    s.LineCount = static_cast<std::int32_t>(days.size());
    s.FirstLine = first;
    s.LastLine = last;
    s.DaysShown = last - first;
    ScanPriceRange(s);
    chart->FormActivate();
    chart->FormPaint();
  }

  ChartArea area() const {
    return ChartAreaFor(s, chart->windowWidth(), chart->windowHeight());
  }

  // The bars alone, painted again onto a blank chart.
  void paintBarsOnly() {
    ClearChart(chart->canvas(), chart->windowWidth(), chart->windowHeight());
    DrawBars(s, chart->canvas(), chart->windowWidth(), chart->windowHeight());
  }

  Color pixel(int x, int y) { return chart->canvas().pixel(x, y); }

  // The first and last row of ink in column x above the labels; {-1, -1}
  // for none.
  std::pair<int, int> columnInk(int x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < s.BaseY + 8; ++y) {
      if (pixel(x, y) == plat::kBlack) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    return {top, bottom};
  }

  // Runs of columns holding ink in the rows of the labels under the base
  // line: [start, end) each.
  std::vector<std::pair<int, int>> labelRuns() {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < chart->canvas().width(); ++x) {
      bool ink = false;
      for (int y = s.BaseY + 8; y < chart->canvas().height(); ++y) {
        ink = ink || pixel(x, y) != plat::kBlack;
      }
      if (!ink) continue;
      if (!runs.empty() && runs.back().second >= x - 1) {
        runs.back().second = x + 1;
      } else {
        runs.push_back({x, x + 1});
      }
    }
    return runs;
  }

  State s;
  std::unique_ptr<MainWindowStandIn> main;
  std::unique_ptr<TForm2> chart;
};

// 30 years of a stock wandering between about $5 and $19.
std::vector<Day> ThirtyYears() {
  return Weekdays(1994, 1, 3, 0, 7830, [](int i) {
    return 12.0 + 6.5 * std::sin(i / 400.0) + 0.4 * std::sin(i / 9.0);
  });
}

TEST_F(LongRangeChartTest, ThirtyYearsUnderAllLieWithinTheGridOnEveryScreen) {
  const std::vector<Day> days = ThirtyYears();
  struct Case {
    int width, height;
    const char* note;
    int periods;  // bars expected
  };
  const Case cases[] = {{800, 600, "(monthly)", 361}, {1920, 1080, "(weekly)", 1566}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    show(days, 1, 7831, c.width, c.height);
    EXPECT_NE(chart->caption().find("   Days=7830 " + std::string(c.note) + " "),
              std::string::npos)
        << chart->caption();
    // The title still reports the newest day.
    EXPECT_NE(chart->caption().find("    05Jan   H="), std::string::npos) << chart->caption();
    paintBarsOnly();
    const ChartArea a = area();
    const int gridWidth = a.gridRight - a.gridLeft;
    const int width = FittingBarWidth(c.periods, gridWidth);
    const int topRow = PriceToRow(s, s.ScaleTop / 100.0);

    // Every bar pixel within the grid: not above the scale's top, not
    // below the base line, not right of the grid's end.
    for (int y = 0; y < s.BaseY + 8; ++y) {
      for (int x = 0; x < chart->canvas().width(); ++x) {
        if (pixel(x, y) == plat::kBlack) continue;
        ASSERT_GE(y, topRow) << x;
        ASSERT_LE(y, s.BaseY) << x;
        ASSERT_LT(x, a.gridRight) << y;
      }
    }
    // The first day at the grid's left end, the last bar's line where the
    // bars end, nothing after it.
    EXPECT_EQ(s.ChartX, a.gridLeft + c.periods * width);
    EXPECT_NE(columnInk(a.gridLeft).first, -1);
    EXPECT_NE(columnInk(s.ChartX - width).first, -1);
    EXPECT_EQ(columnInk(s.ChartX - width + (width - 1) / 2 + 1).first, -1);

    // Each monthly bar spans its month's highest high and lowest low, on the
    // rows of a straight line through the prices.
    if (c.periods == 361) {
      std::map<int, std::pair<double, double>> months;
      for (const Day& d : days) {
        auto& m = months.emplace(d.year * 100 + d.month, std::make_pair(0.0, 1e9)).first->second;
        m.first = std::max(m.first, d.high);
        m.second = std::min(m.second, d.low);
      }
      const double rowsPerDollar = s.PixelsPerUnit * 100;
      int x = a.gridLeft;
      for (const auto& m : months) {
        SCOPED_TRACE(m.first);
        const auto ink = columnInk(x);
        const double top = s.BaseY - (static_cast<float>(m.second.first) - s.ChartBottom) * rowsPerDollar;
        const double low = s.BaseY - (static_cast<float>(m.second.second) - s.ChartBottom) * rowsPerDollar;
        EXPECT_NEAR(ink.first, top, 1.0);
        EXPECT_NEAR(ink.second, low, 1.5);
        x += width;
      }
    }

    // Year labels only, none over another: no run of ink under the base
    // line wider than one year's label.
    const std::vector<std::pair<int, int>> runs = labelRuns();
    EXPECT_GE(runs.size(), 20u);
    for (const auto& run : runs) {
      EXPECT_LE(run.second - run.first, chart->canvas().textWidth("2000") + 1) << run.first;
    }
  }
}

TEST_F(LongRangeChartTest, MonthLabelsOfNarrowOrWideDaysLeaveNoneOverAnother) {
  // From Friday 29 December 2023: December's one day, then January a bar
  // further on. A pixel a day on the 800 x 600 screen and 9 on a 1024 x 768
  // one, where January's label would cover December's; 17 on a 1920-pixel
  // one, where it just finds room after it.
  struct Case {
    int days, width, height, barStep;
    bool januaryLabelled;
  };
  for (const Case& c : {Case{500, 800, 600, 1, false}, Case{100, 1024, 768, 9, false},
                        Case{100, 1920, 1080, 17, true}}) {
    SCOPED_TRACE(c.width);
    const std::vector<Day> days =
        Weekdays(2023, 12, 29, 4, c.days, [](int i) { return 10.0 + i % 4; });
    show(days, 1, c.days + 1, c.width, c.height);
    ASSERT_EQ(s.BarStep, c.barStep);
    // x of each labelled month's first day: every month, but January 2024
    // where it has no room.
    std::vector<int> labelled;
    for (std::size_t i = 0; i < days.size(); ++i) {
      const bool newMonth = i == 0 || days[i].month != days[i - 1].month;
      const bool january2024 = days[i].year == 2024 && days[i].month == 1;
      if (newMonth && (c.januaryLabelled || !january2024)) {
        labelled.push_back(30 + c.barStep * static_cast<int>(i));
      }
    }
    // Each label on its own, where its month starts.
    const std::vector<std::pair<int, int>> runs = labelRuns();
    ASSERT_EQ(runs.size(), labelled.size());
    EXPECT_EQ(runs[0].first, labelled[0]);
    for (std::size_t k = 1; k < runs.size(); ++k) {
      SCOPED_TRACE(k);
      // A letter may start a pixel or two into its label.
      EXPECT_GE(runs[k].first, labelled[k]);
      EXPECT_LE(runs[k].first, labelled[k] + 2);
      EXPECT_LE(runs[k].second - runs[k].first, MonthLabelRoom(chart->canvas()) - 3);
    }
    // December's label stands alone: the pixels under the base line up to
    // the next label are those of "Dec" and "23" written by themselves.
    std::vector<Color> drawn, alone;
    const auto labelPixels = [&](std::vector<Color>& into) {
      for (int y = s.BaseY + 8; y < chart->canvas().height(); ++y) {
        for (int x = 20; x < labelled[1] - 1; ++x) into.push_back(pixel(x, y));
      }
    };
    labelPixels(drawn);
    ClearChart(chart->canvas(), chart->windowWidth(), chart->windowHeight());
    chart->canvas().textOut(30, s.BaseY + 8, "Dec");
    chart->canvas().textOut(32, s.BaseY + 18, "23");
    labelPixels(alone);
    EXPECT_TRUE(drawn == alone);
  }
}

TEST_F(LongRangeChartTest, CombinedBarsAlternateAndMarkTheStartsOfMonths) {
  // 800 weekdays from Wednesday 3 January 2018 at 1920 pixels: one bar a
  // day; at 800 pixels, weekly bars.
  const std::vector<Day> days = Weekdays(2018, 1, 3, 2, 800, [](int) { return 10.0; });
  show(days, 1, 801, 800, 600);
  // 3 days, 159 weeks, 2 days.
  ASSERT_EQ(s.BarNote, "weekly");
  const int width = FittingBarWidth(161, 731);
  ASSERT_EQ(width, 4);
  ASSERT_EQ(s.ChartX, 30 + 161 * width);
  const int middle = PriceToRow(s, 10.05);
  // Weeks: 3-5 Jan (a new month: lime), 8-12 (silver), 15-19 (past the
  // 14th: aqua), 22-26 (silver), 29 Jan-2 Feb (a new month: lime), 5-9 Feb
  // (silver), 12-16 Feb (aqua), 19-23 Feb (silver), 26 Feb-2 Mar (lime),
  // 5-9 Mar (silver), 12-16 Mar (aqua), 19-23 Mar (silver), 26-30 Mar (the
  // 13th bar, odd: gray).
  const Color expected[] = {plat::kLime,   plat::kSilver, plat::kAqua,   plat::kSilver, plat::kLime,
                            plat::kSilver, plat::kAqua,   plat::kSilver, plat::kLime,   plat::kSilver,
                            plat::kAqua,   plat::kSilver, plat::kGray};
  for (int k = 0; k < 13; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(pixel(30 + k * width, middle), expected[k]);
  }
  EXPECT_EQ(pixel(30, PriceToRow(s, 10.0)), plat::kRed);  // the close mark
}

TEST_F(LongRangeChartTest, AWiderScreenWidensTheBarsAndKeepsTheTitle) {
  const std::vector<Day> days = Weekdays(2024, 1, 1, 0, 400, [](int i) { return 10.0 + i % 5; });
  struct Case {
    std::int32_t first;
    int width, height;
    int barStep;
  };
  const Case cases[] = {
      {301, 800, 600, 6}, {301, 1920, 1080, 17}, {35, 1920, 1080, 5}, {35, 1024, 768, 2},
      {1, 800, 600, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " at " << c.width);
    show(days, c.first, 401, c.width, c.height);
    const ChartArea a = area();
    EXPECT_EQ(s.BarStep, c.barStep);
    EXPECT_EQ(s.ChartX, a.gridLeft + (401 - c.first) * c.barStep);
    EXPECT_LE(s.ChartX - c.barStep + (c.barStep - 1) / 2, a.gridRight - 1);
    EXPECT_NE(chart->caption().find("   Days=" + std::to_string(401 - c.first) + "    ev.Vol="),
              std::string::npos)
        << chart->caption();
  }
}

TEST_F(LongRangeChartTest, PracticeTradingScrollsARangeTooLongForAPixelADay) {
  const std::vector<Day> days = Weekdays(2020, 1, 1, 2, 1200, [](int i) { return 10.0 + i % 3; });
  main->CheckBTC.setChecked(true);
  show(days, 1, 1001, 800, 600);  // 1000 days, 731 pixels
  EXPECT_EQ(s.BarStep, 1);
  EXPECT_EQ(s.ChartX, 30 + 731);
  EXPECT_EQ(s.BarNote, "");
  EXPECT_NE(chart->caption().find("   Days=1000        "), std::string::npos) << chart->caption();
  // The newest day drawn is the range's last, on the grid's last column;
  // line 270, the first drawn, on its first.
  const int closeRow = PriceToRow(s, days[999].close);
  EXPECT_EQ(pixel(760, closeRow), plat::kRed);
  const Color first = pixel(30, PriceToRow(s, days[269].close) - 1);
  EXPECT_EQ(first, plat::kLime);  // a new month by the drawing's start

  // A click moves the range on by a day: the newest day shows at the end.
  PracticeClick(s, *chart, plat::ShiftState{}, 400, 300);
  EXPECT_EQ(s.DaysShown, 1001);
  EXPECT_EQ(s.ChartX, 30 + 731);
  EXPECT_EQ(pixel(760, PriceToRow(s, days[1000].close)), plat::kRed);
  EXPECT_NE(chart->caption().find("   Days=1001        "), std::string::npos) << chart->caption();
}

}  // namespace
