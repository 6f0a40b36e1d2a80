#include "chart/chart_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chart/chart_keys.h"
#include "chart/chart_scale.h"
#include "chart/chart_window.h"
#include "chart/chart_window_fixture.h"
#include "chart/generated_days.h"
#include "chart/practice_trading.h"
#include "data/layer_choice.h"
#include "data/stock_file.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"

namespace {

using plat::Color;

// Weekdays from `y`-`m`-`d` (a weekday, `weekday` 0 for Monday), closes
// from `price`, each day's volume growing with its number.
template <typename Price>
std::string DaysText(int y, int m, int d, int weekday, int count, Price price) {
  std::string text;
  int n = 0;
  for (const generated_days::Day& day : generated_days::Weekdays(y, m, d, weekday, count, price)) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%04d", day.day,
                  generated_days::kMonthNames[day.month - 1], day.year);
    text += FormatStockLine(MakeStockLineHead("BHP", date), day.high, day.low, day.close,
                            1000 + 37 * (n++ % 20)) +
            "\r\n";
  }
  return text;
}

const auto kWave = [](int i) { return 2.0 + 0.5 * std::sin(i / 9.0); };

class ChartLayersTest : public ChartWindowFixture {
 protected:
  void choose(const std::string& text, int first, int last) {
    writeFile("BHP.stk", text);
    s.CurrentFileName = "BHP.stk";
    s.StockCode = "BHP  ";
    s.LineCount = static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
    s.FirstLine = first;
    s.LastLine = last;
    s.DaysShown = last - first;
    ScanPriceRange(s);
  }
  void paint() {
    chart->FormActivate();
    chart->FormPaint();
  }
  // Pixels of `colour` in rows y0 to y1 (excluded).
  int count(Color colour, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < chart->canvas().width(); ++x) n += chart->canvas().pixel(x, y) == colour;
    }
    return n;
  }
  std::vector<Color> rows(int y0, int y1) {
    std::vector<Color> pixels;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < chart->canvas().width(); ++x) pixels.push_back(chart->canvas().pixel(x, y));
    }
    return pixels;
  }
  void key(int code, bool ctrl = false) {
    plat::ShiftState shift;
    shift.ctrl = ctrl;
    int k = code;
    chart->FormKeyDown(k, shift);
  }
};

TEST_F(ChartLayersTest, EachLayerDrawsOnlyWhenOnAndTheVolumesOnlyInTheirStrip) {
  choose(DaysText(2023, 1, 2, 0, 200, kWave), 1, 201);
  struct Case {
    const char* what;
    bool averages, volume;
  };
  for (const Case c : {Case{"none", false, false}, Case{"averages", true, false},
                       Case{"volume", false, true}, Case{"both", true, true}}) {
    SCOPED_TRACE(c.what);
    s.Layers = ChartLayers{};
    s.Layers.averages = c.averages;
    s.Layers.volume = c.volume;
    paint();
    const int height = chart->canvas().height();
    EXPECT_EQ(count(kShortAverageColour, 0, height) > 0, c.averages);
    EXPECT_EQ(count(kLongAverageColour, 0, height) > 0, c.averages);
    // The volume strip: the bottom fifth of the room, under the price scale.
    EXPECT_EQ(s.BaseY, c.volume ? 415 : 515);
    EXPECT_EQ(AxisRow(s), 515);
    const int strip = count(kVolumeColour, s.BaseY, AxisRow(s) + 1);
    EXPECT_EQ(strip > 0, c.volume);
    EXPECT_EQ(count(kVolumeColour, 0, height), strip);
    // No bar reaches into the strip.
    EXPECT_EQ(count(plat::kRed, s.BaseY + 1, AxisRow(s)), 0);
  }
}

TEST_F(ChartLayersTest, TheLogScaleRowsFollowTheLogarithmAndReadBack) {
  // Prices from 1 to 16 dollars.
  choose(DaysText(2023, 1, 2, 0, 200, [](int i) { return 1.0 + 15.0 * i / 199; }), 1, 201);
  paint();
  const int plainTop = PriceToRow(s, s.ScaleTop / 100.0);
  const double plainMid = RowToPrice(s, (s.BaseY + plainTop) / 2);
  s.Layers.logScale = true;
  // The scale top keeps its row; equal ratios of price lie equal rows apart.
  EXPECT_NEAR(PriceToRow(s, s.ScaleTop / 100.0), plainTop, 1);
  const int r2 = PriceToRow(s, 2), r4 = PriceToRow(s, 4), r8 = PriceToRow(s, 8);
  EXPECT_NEAR(r2 - r4, r4 - r8, 1);
  EXPECT_GT(r2 - r4, 0);
  // The middle row reads the geometric middle, not the plain one.
  const double bottom = std::max<double>(s.ChartBottom, 0.01);
  const double logMid = RowToPrice(s, (s.BaseY + plainTop) / 2);
  EXPECT_NEAR(logMid, std::sqrt(bottom * s.ScaleTop / 100.0), 0.05 * logMid);
  EXPECT_LT(logMid, plainMid);
  // Each price reads back within one row's price.
  for (double p : {1.05, 2.5, 7.77, 15.9}) {
    const int row = PriceToRow(s, p);
    EXPECT_LE(RowToPrice(s, row + 1), p);
    EXPECT_GE(RowToPrice(s, row - 1), p);
    EXPECT_EQ(PriceToRow(s, RowToPrice(s, row)), row) << p;
  }
  // No price below a cent is told apart, and none reads as no number.
  EXPECT_EQ(PriceToRow(s, 0), PriceToRow(s, -3));
  EXPECT_EQ(PriceToRow(s, std::nan("")), s.BaseY);
  // The grid stands on the log rows: a label's line at the row of its price.
  paint();
  EXPECT_GT(count(plat::kAqua, PriceToRow(s, 2.0), PriceToRow(s, 2.0) + 1), 300);
  EXPECT_GT(count(plat::kAqua, PriceToRow(s, 8.0), PriceToRow(s, 8.0) + 1), 300);
}

TEST_F(ChartLayersTest, APracticeClickOnTheLogScaleBuysAtThePriceUnderThePointer) {
  s.StopLossPercent = 7.5f;
  s.WinPercent = 10.0f;
  s.ResultsFileName = "Kelvanto.res";
  choose(DaysText(2023, 1, 2, 0, 60, [](int i) { return 1.0 + 0.2 * i; }), 1, 40);
  s.Layers.logScale = true;
  OpenPracticeChart();
  const int row = 300;
  plat::ShiftState ctrl;
  ctrl.ctrl = true;
  chart->FormMouseDown(plat::MouseButton::Left, ctrl, 200, row);
  EXPECT_TRUE(s.Bought);
  EXPECT_DOUBLE_EQ(s.BuyPrice, RowToPrice(s, row));
  s.Layers.logScale = false;
  EXPECT_NE(s.BuyPrice, RowToPrice(s, row));
  s.Layers.logScale = true;
  // The buy level stands where the pointer was.
  EXPECT_EQ(chart->canvas().pixel(200, row), plat::kYellow);
}

TEST_F(ChartLayersTest, WeekAndMonthBarsSpanCalendarPeriodsAcrossMonthAndYearEnds) {
  // From Wednesday 27 December 2023: a range that starts mid-week.
  choose(DaysText(2023, 12, 27, 2, 50, kWave), 1, 51);
  s.Layers.bars = LayerBars::Week;
  paint();
  ASSERT_GE(s.Drawn.bars.size(), 3u);
  EXPECT_NE(chart->caption().find("   Days=50 (weekly)   "), std::string::npos) << chart->caption();
  // Wednesday to Friday, then Monday 1 to Friday 5 January across the year end.
  EXPECT_EQ(s.Drawn.bars[0].firstLine, 1);
  EXPECT_EQ(s.Drawn.bars[0].lastLine, 3);
  EXPECT_EQ(s.Drawn.bars[1].firstLine, 4);
  EXPECT_EQ(s.Drawn.bars[1].lastLine, 8);
  // Monday 29 January to Friday 2 February: one bar across the month end.
  const ChartBar& acrossMonth = s.Drawn.bars[5];
  EXPECT_EQ(acrossMonth.firstLine, 24);
  EXPECT_EQ(acrossMonth.lastLine, 28);
  float high = 0, low = 1e9f;
  for (int n = 24; n <= 28; ++n) {
    high = std::max(high, s.ChartDays.days[n - 1].high);
    low = std::min(low, s.ChartDays.days[n - 1].low);
  }
  EXPECT_EQ(acrossMonth.high, high);
  EXPECT_EQ(acrossMonth.low, low);
  EXPECT_EQ(acrossMonth.close, s.ChartDays.days[27].close);

  s.Layers.bars = LayerBars::Month;
  paint();
  EXPECT_NE(chart->caption().find("Days=50 (monthly)"), std::string::npos);
  ASSERT_EQ(s.Drawn.bars.size(), 4u);
  EXPECT_EQ(s.Drawn.bars[1].firstLine, 4);   // 1 January 2024
  EXPECT_EQ(s.Drawn.bars[1].lastLine, 26);   // 31 January: 23 weekdays
  EXPECT_EQ(s.Drawn.bars[3].lastLine, 50);

  // The practice mode stays on day bars.
  OpenPracticeChart();
  EXPECT_EQ(s.Drawn.bars.size(), 50u);
  EXPECT_EQ(chart->caption().find("(monthly)"), std::string::npos);
}

TEST_F(ChartLayersTest, TheReadoutFollowsThePointerOverTheRevealedDaysOnly) {
  choose(DaysText(2023, 1, 2, 0, 120, kWave), 1, 101);
  paint();
  const std::vector<Color> noReadout = rows(0, 15);
  const auto over = [&](int x, int y) {
    ChartPointerMoved(s, *chart, x, y);
    chart->FormPaint();
    return rows(0, 15);
  };
  const int x10 = s.Drawn.left + 10 * s.Drawn.step;
  const std::vector<Color> day10 = over(x10, 300);
  EXPECT_NE(day10, noReadout);
  // The day is marked by a dotted white line through it.
  int white = 0;
  for (int y = 16; y < 515; ++y) white += chart->canvas().pixel(x10, y) == plat::kWhite;
  EXPECT_GT(white, 100);
  const std::vector<Color> day11 = over(x10 + s.Drawn.step, 300);
  EXPECT_NE(day11, day10);
  // Away from the bars: the title's summary, the same wherever the pointer is.
  const std::vector<Color> right = over(s.Drawn.left + 100 * s.Drawn.step + 20, 300);
  EXPECT_NE(right, day10);
  EXPECT_NE(right, noReadout);
  EXPECT_EQ(over(x10, 530), right);
  // The pointer gone, the chart is as without the readout.
  EXPECT_EQ(over(-1, -1), noReadout);

  // In the practice mode the days not yet revealed read as the summary, and
  // the hint to leave keeps its pixels beside the readout.
  ChartPointerMoved(s, *chart, -1, -1);
  OpenPracticeChart();
  ASSERT_EQ(s.Drawn.bars.back().lastLine, 100);
  const auto hintPart = [&] {
    std::vector<Color> pixels;
    for (int y = 0; y < 15; ++y) {
      for (int x = 800 / 2 - 63 - 8; x < chart->canvas().width(); ++x) {
        pixels.push_back(chart->canvas().pixel(x, y));
      }
    }
    return pixels;
  };
  const std::vector<Color> hint = hintPart();
  over(x10, 300);
  EXPECT_EQ(hintPart(), hint);
  const std::vector<Color> unrevealed = over(s.Drawn.left + 100 * s.Drawn.step, 300);
  EXPECT_EQ(over(s.Drawn.left + 110 * s.Drawn.step, 300), unrevealed);
  EXPECT_NE(over(s.Drawn.left + 99 * s.Drawn.step, 300), unrevealed);
}

TEST_F(ChartLayersTest, KeysTurnTheLayersOnAndOffAndTheFileKeepsThem) {
  choose(DaysText(2023, 1, 2, 0, 120, kWave), 1, 101);
  paint();
  key(kVkM);
  key(kVkV);
  key(kVkL);
  key(kVkW);
  EXPECT_TRUE(s.Layers.averages);
  EXPECT_TRUE(s.Layers.volume);
  EXPECT_TRUE(s.Layers.logScale);
  EXPECT_EQ(s.Layers.bars, LayerBars::Week);
  // The volume strip took its room from the price scale at once.
  chart->FormPaint();
  EXPECT_EQ(s.BaseY, 415);
  key(kVkW);
  EXPECT_EQ(s.Layers.bars, LayerBars::Month);
  key(kVkW);
  EXPECT_EQ(s.Layers.bars, LayerBars::Day);
  key(kVkL);
  // With Ctrl the letters are no layer keys.
  key(kVkM, true);
  EXPECT_TRUE(s.Layers.averages);

  State later;
  LoadChartLayers(later);
  EXPECT_TRUE(later.Layers.averages);
  EXPECT_TRUE(later.Layers.volume);
  EXPECT_FALSE(later.Layers.logScale);
  EXPECT_EQ(later.Layers.bars, LayerBars::Day);
  EXPECT_TRUE(messages().empty());

  key(kVkF1);
  char question = kCharKeys;
  chart->onKeyPress(question);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0], ChartKeysText());
  EXPECT_EQ(messages()[1], ChartKeysText());
}

TEST_F(ChartLayersTest, ThePracticeModeTradesByKeysAloneAtTheNewestClose) {
  s.StopLossPercent = 7.5f;
  s.WinPercent = 10.0f;
  s.ResultsFileName = "Kelvanto.res";
  // Closes of 2.00, 2.50, 3.00, ...
  choose(DaysText(2023, 1, 2, 0, 10, [](int i) { return 2.0 + 0.5 * i; }), 1, 3);
  OpenPracticeChart();
  key(kVkB);  // buys at the close of line 2 and reveals line 3
  EXPECT_TRUE(s.Bought);
  EXPECT_DOUBLE_EQ(s.BuyPrice, 2.5);
  EXPECT_EQ(s.LastLine, 4);
  key(plat::kVkRight);
  key(kVkSpace);
  EXPECT_EQ(s.LastLine, 6);
  key(kVkS);  // sells at the close of line 5
  EXPECT_EQ(readFile("Kelvanto.res"), "BHP   10000.00   16000.00   6000.00\r\n");
  EXPECT_FALSE(s.Bought);
  EXPECT_TRUE(chart->visible());
  EXPECT_TRUE(messages().empty());
}

TEST_F(ChartLayersTest, AFailedSaveOfTheLayersLeavesTheFileBeforeWhole) {
  const std::string before =
      "averages=off\r\nperiods=10,30\r\nvolume=on\r\nlog=off\r\nbars=day\r\n";
  const std::string after =
      "averages=on\r\nperiods=10,30\r\nvolume=on\r\nlog=off\r\nbars=day\r\n";
  const int runs = plat::testing::ForEachFailingOperation(
      [&] {
        writeFile(kLayersFileName, before);
        s.Layers = ChartLayers{};
        LoadChartLayers(s);
      },
      [&] {
        s.Layers.averages = true;
        SaveChartLayers(s);
      },
      [&](const plat::testing::FaultRun& run) {
        const std::string now = readFile(kLayersFileName);
        if (run.met) {
          EXPECT_TRUE(run.raised) << run.describe();
          // The old choice or the new one, whole: never a file cut short.
          EXPECT_TRUE(now == before || now == after) << run.describe() << ": " << now;
        } else {
          EXPECT_EQ(now, after);
        }
      });
  EXPECT_GT(runs, 2);
}

TEST(LayersFile, ReadsBackWhatItWritesAndLeavesWhatDoesNotRead) {
  ChartLayers chosen;
  chosen.averages = true;
  chosen.averagePeriods[0] = 9;
  chosen.averagePeriods[1] = 200;
  chosen.logScale = true;
  chosen.bars = LayerBars::Month;
  ChartLayers read;
  ReadLayersText(LayersText(chosen), read);
  EXPECT_EQ(LayersText(read), LayersText(chosen));

  ChartLayers kept;
  ReadLayersText("averages=yes\r\nperiods=1,50\nvolume=on\r\nbars=year\nlog\n", kept);
  EXPECT_FALSE(kept.averages);
  EXPECT_EQ(kept.averagePeriods[0], 20);
  EXPECT_EQ(kept.averagePeriods[1], 50);
  EXPECT_TRUE(kept.volume);
  EXPECT_EQ(kept.bars, LayerBars::Day);
  EXPECT_FALSE(kept.logScale);
}

}  // namespace
