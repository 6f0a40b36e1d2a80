// Charts of every kind of price, drawn whole inside the grid on the 800 x 600
// screen and on a 1920 x 1080 one, and practice trades in dear shares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_area.h"
#include "chart/chart_scale.h"
#include "chart/chart_window.h"
#include "chart/chart_window_fixture.h"
#include "chart/main_window_stand_in.h"
#include "chart/practice_trading.h"
#include "chart/price_rows.h"
#include "data/stock_file.h"
#include "platform/gui/application.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

// A generated stock: `days` trading days (Monday to Friday) from Monday the
// 2nd of January 2023, the middle price moving from `from` to `to`, or
// swinging between them when `swings`; each day's high and low 1 % either
// side of it (held within from and to), the close on the middle.
struct Generated {
  const char* name;
  int days;
  double from, to;
  bool swings;
};

constexpr double kPi = 3.14159265358979323846;

double Middle(const Generated& g, int day) {
  const double t = g.days > 1 ? static_cast<double>(day) / (g.days - 1) : 0;
  const double share = g.swings ? 0.5 - 0.5 * std::cos(t * 12 * kPi) : t;
  return g.from + (g.to - g.from) * share;
}

std::string StockText(const Generated& g) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2023, month = 0, dayOfMonth = 2, weekday = 0;  // Monday
  const double lowest = std::min(g.from, g.to), highest = std::max(g.from, g.to);
  std::string text;
  for (int i = 0; i < g.days;) {
    if (weekday < 5) {
      char date[32];
      std::snprintf(date, sizeof date, "%02d%s%04d", dayOfMonth, kMonths[month], year);
      const double middle = Middle(g, i);
      const double high = std::min(highest, middle * 1.01);
      const double low = std::max(lowest, middle * 0.99);
      text += FormatStockLine(MakeStockLineHead("GEN", date), high, low, middle, 100000 + i) +
              "\r\n";
      ++i;
    }
    weekday = (weekday + 1) % 7;
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (++dayOfMonth > monthDays[month] + (month == 1 && leap ? 1 : 0)) {
      dayOfMonth = 1;
      if (++month == 12) {
        month = 0;
        ++year;
      }
    }
  }
  return text;
}

const Generated kStocks[] = {
    {"a drift from 114 to 326 dollars", 300, 114, 326, false},
    {"a stock of 1,350 to 1,550 dollars", 250, 1350, 1550, true},
    {"an index of 6,400 to 7,200 points", 250, 6400, 7200, true},
    {"an index of 33,000 to 36,000 points", 250, 33000, 36000, true},
    {"a span above 327.68 dollars", 200, 40, 420, false},
    {"a penny stock", 200, 0.01, 0.05, true},
    {"prices of five whole digits", 120, 99000, 99999.99, true},
};

struct Screen {
  int width, height;
};
const Screen kScreens[] = {{800, 600}, {1920, 1080}};

class ChartFitTest : public ChartWindowFixture {
 protected:
  void SetUp() override {
    ChartWindowFixture::SetUp();
    s.ResultsFileName = "Kelvanto.res";
    s.StopLossPercent = 2;
    s.WinPercent = 2;
  }

  // The whole file charted, as stock selection leaves it for the chart.
  void choose(const Generated& g) {
    writeFile("GEN.stk", StockText(g));
    s.CurrentFileName = "GEN.stk";
    s.StockCode = "GEN  ";
    s.LineCount = g.days;
    s.FirstLine = 1;
    s.LastLine = g.days + 1;
    s.DaysShown = g.days;
    ScanPriceRange(s);
  }
};

// Every pixel that the bars add to the grid lies inside it: not above the
// scale's top, not below the base line, not beyond the grid's ends (a bar's
// pen reaching half its width past its ends); the rows follow the prices in
// a straight line, the labels stand clear of the bars and inside the window.
TEST_F(ChartFitTest, EveryDayLiesInsideTheGrid) {
  for (const Screen& screen : kScreens) {
    for (const Generated& g : kStocks) {
      SCOPED_TRACE(std::string(g.name) + " at " + std::to_string(screen.width));
      plat::setScreenSizeForTesting(screen.width, screen.height);
      choose(g);
      // Five-digit prices are read whole.
      EXPECT_NEAR(s.LowestLow, std::min(g.from, g.to), std::max(0.001, g.to * 1e-6));
      EXPECT_NEAR(s.HighestHigh, std::max(g.from, g.to), std::max(0.001, g.to * 1e-6));
      chart->FormActivate();
      chart->FormPaint();
      const ChartArea area = ChartAreaOf(s);
      ASSERT_EQ(area.baseY, screen.height - 28 - 57);
      ASSERT_EQ(s.BaseY, area.baseY);
      const int scaleTopRow = PriceToRow(s, s.ScaleTop / 100.0);
      EXPECT_GE(scaleTopRow, area.topY);

      // The grid alone, to tell the bars' pixels.
      TForm2 grid(s);
      s.Form2 = chart.get();
      grid.FormActivate();
      ClearChart(grid.canvas(), chart->windowWidth(), chart->windowHeight());
      DrawGrid(s, grid.canvas(), chart->windowWidth());
      const plat::Canvas& full = chart->canvas();
      const int reach = s.BarStep / 2;
      int inked = 0, outside = 0;
      for (int y = 0; y <= area.baseY + reach; ++y) {
        for (int x = 0; x < full.width(); ++x) {
          if (full.pixel(x, y) == grid.canvas().pixel(x, y)) continue;
          ++inked;
          const bool inside = x >= area.gridLeft - reach && x < area.gridRight &&
                              y >= scaleTopRow - reach - 1 && y <= area.baseY + reach;
          if (!inside && outside++ < 5) ADD_FAILURE() << "bar pixel at " << x << ", " << y;
        }
      }
      EXPECT_GT(inked, g.days);
      EXPECT_EQ(outside, 0);

      // Rows in a straight line of the prices, from the base line up.
      for (const double share : {0.0, 0.25, 0.5, 1.0}) {
        const double price = s.ChartBottom + share * s.PriceSpan / 100.0;
        const double line = area.baseY - (price - s.ChartBottom) * 100 * s.PixelsPerUnit;
        EXPECT_NEAR(PriceToRow(s, price), line, 1.0) << price;
      }

      // The widest label stands clear of the first and last bars.
      const std::string label = GridLabel(s.ScaleTop);
      const int labelWidth = full.textWidth(label);
      if (label.size() > 6) {
        EXPECT_LE(area.leftLabelX + labelWidth, area.gridLeft - reach);
      }
      EXPECT_LE(area.rightLabelX + labelWidth, full.width());
      EXPECT_GE(area.rightLabelX, s.ChartX - s.BarStep + reach + 1);
    }
  }
}

// Every level of price from a cent to $99,999: the labels of the widest
// grid price stand clear of the bars on both sides and inside the window,
// at both screen sizes; narrow labels keep the grid where it was.
TEST_F(ChartFitTest, LabelsOfEveryLevelFitBesideTheGrid) {
  chart->FormActivate();
  const plat::Canvas& canvas = chart->canvas();
  const double levels[] = {0.01, 1.2, 99.5, 999.9, 1450, 9999.5, 35000, 99999.99};
  for (const Screen& screen : kScreens) {
    for (const double level : levels) {
      SCOPED_TRACE(std::to_string(level) + " at " + std::to_string(screen.width));
      const int width = screen.width;
      s.ScaleBottom = static_cast<std::int32_t>(std::floor(level * 10)) * 10 - 1000;
      if (s.ScaleBottom < 0) s.ScaleBottom = 0;
      s.ScaleTop = static_cast<std::int32_t>(std::ceil(level * 10)) * 10;
      const ChartArea area = ChartAreaFor(s, width, screen.height - 28);
      const std::string label = GridLabel(s.ScaleTop);
      const int labelWidth = canvas.textWidth(label);
      const int widestBar = 7;
      if (label.size() > 6) {
        EXPECT_LE(area.leftLabelX + labelWidth, area.gridLeft - widestBar / 2);
        EXPECT_GE(area.rightLabelX, area.gridRight + widestBar / 2);
      } else {
        EXPECT_EQ(area.gridLeft, 30);
        EXPECT_EQ(area.gridRight, width - 39);
        EXPECT_EQ(area.rightLabelX, width - 32);
      }
      EXPECT_LE(area.rightLabelX + labelWidth, width - kChartFrameWidth);
    }
  }
  // The stock file's writer keeps five whole digits.
  EXPECT_EQ(FormatStockLine(MakeStockLineHead("BIG", "02Jan2024"), 99999.99, 35000.5, 1450.37, 5),
            "BIG    02Jan2024 99999.990 35000.500 1450.370  5");
}

TEST_F(ChartFitTest, ALargerScreenUsesItsHeightForTheChart) {
  const Generated twenty = {"20 dollars", 100, 100, 120, false};
  plat::setScreenSizeForTesting(1920, 1080);
  choose(twenty);
  chart->FormActivate();
  const ChartArea area = ChartAreaOf(s);
  EXPECT_EQ(area.baseY, 995);
  // 100.00 to 120.00 dollars: the chart fills most of its 980 rows.
  const double height = s.PriceSpan * s.PixelsPerUnit;
  EXPECT_LE(height, area.baseY - area.topY);
  EXPECT_GE(height, 0.75 * (area.baseY - area.topY));
  chart->FormPaint();
  // The stop-loss and target levels of a trade end at the grid's end.
  EXPECT_EQ(area.gridRight, 1920 - 39);
}

// A dear share in practice trading: a Ctrl-click on a grid line buys at the
// price of that line, as many whole shares as 10,000 dollars pay for.
TEST_F(ChartFitTest, APracticeBuyOfADearShareTakesThePriceItsGridShows) {
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.width);
    plat::setScreenSizeForTesting(screen.width, screen.height);
    choose({"1,450 dollars", 40, 1400, 1500, true});
    s.LastLine = 21;
    s.DaysShown = 20;
    ScanPriceRange(s);
    OpenPracticeChart();
    // The row of a grid line's price: GridY as the grid walks up to it.
    const auto gridRow = [this](std::int64_t cents) {
      EXPECT_EQ((cents - s.ScaleBottom) % s.GridStep, 0);
      return s.BaseY - static_cast<int>((cents - s.ScaleBottom) / s.GridStep) * s.GridSpacing;
    };
    const int row = gridRow(145000);
    plat::ShiftState ctrl;
    ctrl.ctrl = true;
    chart->FormMouseDown(plat::MouseButton::Left, ctrl, 300, row);
    ASSERT_TRUE(s.Bought);
    EXPECT_NEAR(s.BuyPrice, 1450.0, 1e-6);
    EXPECT_EQ(s.Shares, 6);
    EXPECT_EQ(s.BuyPriceText, "1450.00");
    EXPECT_EQ(s.BuyValueText, "8700.00");
    EXPECT_NE(chart->caption().find("Buy # 6  at $1450.00  = $8700.00"), std::string::npos);
    // The buy level lies on the clicked row, and the stop-loss and target
    // lines run to the grid's end.
    EXPECT_EQ(chart->canvas().pixel(300, row), plat::kYellow);
    const int end = ChartAreaOf(s).gridRight - 1;
    const int stopRow = PriceToRow(s, s.StopLossPrice);
    EXPECT_EQ(chart->canvas().pixel(end - 1, stopRow), plat::kRed);
    EXPECT_NE(chart->canvas().pixel(end, stopRow), plat::kRed);
    const int targetRow = PriceToRow(s, s.BuyPrice * 1.02);
    EXPECT_EQ(chart->canvas().pixel(end - 1, targetRow), plat::kGreen);
    EXPECT_TRUE(messages().empty());
    // Sold 10 dollars higher up the chart.
    plat::ShiftState alt;
    alt.alt = true;
    chart->FormMouseDown(plat::MouseButton::Left, alt, 320, gridRow(146000));
    EXPECT_EQ(s.SellPriceText, "1460.00");
    EXPECT_EQ(s.GainLossText, "60.00");
    main->CheckBTC.setChecked(false);
    s.Bought = s.Sold = false;
    plat::deleteFile("Kelvanto.res");
  }
}

// At a price where 10,000 dollars do not pay one share the buy is refused
// with a message, and an open trade stays as it was.
TEST_F(ChartFitTest, ABuyThatTenThousandDollarsCantPayIsRefused) {
  choose({"an index of 33,000 to 36,000 points", 40, 33000, 36000, true});
  s.LastLine = 21;
  s.DaysShown = 20;
  ScanPriceRange(s);
  OpenPracticeChart();
  plat::ShiftState ctrlAlt;
  ctrlAlt.ctrl = true;
  ctrlAlt.alt = true;
  chart->FormMouseDown(plat::MouseButton::Left, ctrlAlt, 300, PriceToRow(s, 34000.0));
  EXPECT_FALSE(s.Bought);
  EXPECT_EQ(s.Shares, 0);
  EXPECT_EQ(messages(),
            std::vector<std::string>{"10000 dollars do not buy one share at this price!"});
  EXPECT_EQ(readFile("Kelvanto.res"), "");
  EXPECT_EQ(s.LastLine, 22);  // the click still showed the next day

  struct Case {
    double price;
    bool buys;
  };
  const Case cases[] = {{10000.0, true}, {10000.01, false}, {0.01, true}, {0.0, false},
                        {-1.0, false},   {9999.99, true}};
  for (const Case& c : cases) EXPECT_EQ(CanBuyAt(c.price), c.buys) << c.price;
}

}  // namespace
