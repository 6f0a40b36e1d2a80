#include "chart/combined_bars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_area.h"
#include "chart/chart_scale.h"
#include "chart/chart_window.h"
#include "chart/chart_window_fixture.h"
#include "chart/generated_days.h"
#include "chart/practice_trading.h"
#include "platform/gui/application.h"
#include "platform/testing/test_support.h"

namespace {

using generated_days::Day;
using generated_days::StockText;
using generated_days::Weekdays;
using plat::Color;

// --- the painting of long ranges

class LongRangeChartTest : public ChartWindowFixture {
 protected:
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
