#include "chart/price_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "chart/chart_area.h"
#include "chart/chart_scale.h"
#include "platform/testing/test_support.h"

namespace {

// Whether `step` is 1, 2 or 5 times a power of ten.
bool OneTwoFive(std::int64_t step) {
  if (step <= 0) return false;
  while (step % 10 == 0) step /= 10;
  return step == 1 || step == 2 || step == 5;
}

struct Window {
  int width, height;  // outer size of the chart window
  double lowest, highest;  // the chart's height for spans of a dollar and more
};

// 800 x 600 and 1920 x 1080 screens, the chart window 28 rows shorter.
const Window kWindows[] = {{800, 572, 375, 500}, {1920, 1052, 0.75 * 980, 980}};

// The spans of a table of cases: every few cents up to 21 dollars, then
// steps growing to 100,000 dollars.
std::vector<std::int64_t> Spans() {
  std::vector<std::int64_t> spans;
  for (std::int64_t span = 0; span <= 2100; span += 10) spans.push_back(span);
  for (std::int64_t span = 2100; span <= 10000000; span = span * 21 / 20 / 10 * 10 + 10) {
    spans.push_back(span);
  }
  for (std::int64_t span : {20600, 20610, 32760, 32770, 65540, 200000, 2000000, 10000000}) {
    spans.push_back(span);
  }
  return spans;
}

TEST(PriceRows, EverySpanAtEveryLevelFitsItsWindow) {
  const double levels[] = {0.01, 0.05, 1, 35, 114, 999, 1350, 6400, 33000, 99999};
  for (const Window& window : kWindows) {
    for (const double level : levels) {
      for (const std::int64_t span : Spans()) {
        const std::int64_t bottom = std::llround(level * 10) * 10;
        if (bottom + span > 10000000) continue;  // prices up to 99,999.99 only
        SCOPED_TRACE(std::to_string(window.width) + " level " + std::to_string(level) +
                     " span " + std::to_string(span));
        State s;
        s.ChartWindowWidth = window.width;
        s.ChartWindowHeight = window.height;
        s.ScaleBottom = static_cast<std::int32_t>(bottom);
        s.ScaleTop = static_cast<std::int32_t>(bottom + span);
        ChooseScale(s);
        const ChartArea area = ChartAreaOf(s);
        EXPECT_EQ(s.PriceSpan, span);
        EXPECT_TRUE(OneTwoFive(s.GridStep)) << s.GridStep;
        // The lines lie a whole number of pixels apart, the same at every
        // step.
        EXPECT_NEAR(s.GridStep * s.PixelsPerUnit, s.GridSpacing, 1e-9);
        EXPECT_GE(s.GridSpacing, 15);
        EXPECT_LE(s.GridSpacing, 40);
        const double height = static_cast<double>(span) * s.PixelsPerUnit;
        if (window.width == 800 && span <= 2060) continue;  // the table, tested on its own
        EXPECT_LE(height, area.baseY - area.topY + 1e-9);
        if (span >= 100) {
          EXPECT_GE(height, window.lowest);
        }
      }
    }
  }
}

TEST(PriceRows, WiderSpansChartAsTheTableDoesAPowerOfTenSmaller) {
  struct Case {
    std::int64_t span;
    std::int32_t gridStep;
    std::int16_t gridSpacing;
  };
  const Case cases[] = {
      {300000, 20000, 30},  // 3,000 points charts as 3 dollars (a 35,000 point index)
      {300, 20, 30},
      {2070, 200, 40},      // just past the table: as 2.07 dollars
      {20000, 1000, 25},    // as 20.00 dollars, 500 pixels
      {20010, 2000, 40},    // the next decade starts again from 2.01 dollars
      {21200, 2000, 40},    // 212.00 dollars: a stock from 114 to 326
      {32770, 2000, 27},    // past 327.68 dollars, no wrap in 16 bits
      {10000000, 500000, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    const PriceRow row = PriceRowFor(c.span, kTableChartRoom);
    EXPECT_EQ(row.gridStep, c.gridStep);
    EXPECT_EQ(row.gridSpacing, c.gridSpacing);
    EXPECT_EQ(row.pixelsPerUnit, static_cast<double>(c.gridSpacing) / c.gridStep);
  }
  // Up to 20.60 dollars the table decides on its own, also past 20 dollars.
  EXPECT_EQ(PriceRowFor(2060, kTableChartRoom).pixelsPerUnit, 0.25);
  EXPECT_EQ(PriceRowFor(2060, kTableChartRoom).gridStep, 100);
}

TEST(PriceRows, ALargerWindowTakesTheTallestGridItsRoomHolds) {
  struct Case {
    std::int64_t span;
    int room;
    std::int32_t gridStep;
    std::int16_t gridSpacing;
  };
  const Case cases[] = {
      {2000, 980, 50, 24},      // 20 dollars: 960 of 980 pixels
      {300, 980, 10, 32},       // 3 dollars: 960
      {300000, 980, 10000, 32}, // 3,000 points as 3 dollars
      {10, 980, 1, 40},         // 10 cents: as tall as 40 pixels a cent allow
      {0, 980, 1, 25},          // no span
      {-500, 980, 1, 25},
      {2000, 400, 100, 20},     // a smaller window: 400 pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.span) + " in " + std::to_string(c.room));
    const PriceRow row = PriceRowFor(c.span, c.room);
    EXPECT_EQ(row.gridStep, c.gridStep);
    EXPECT_EQ(row.gridSpacing, c.gridSpacing);
  }
}

TEST(PriceRows, LabelsAndTitlesShowEveryWholeDigit) {
  struct Case {
    std::int64_t cents;
    const char* label;
  };
  const Case labels[] = {
      {120, "1.20"}, {99999, "999.99"}, {-4000, "-40.00"}, {145002, "1450.02"},
      {9999900, "99999.00"}, {3300000, "33000.00"},
  };
  for (const Case& c : labels) EXPECT_EQ(GridLabel(c.cents), c.label);

  struct Title {
    float price;
    const char* text;
  };
  const Title titles[] = {
      {2.345f, "$2.345"}, {1.999f, "$1.999"}, {123.456f, "$123.500"},
      {1450.37f, "$1,450.000"}, {35123.4f, "$35,123.000"}, {99999.0f, "$99,999.000"},
  };
  for (const Title& c : titles) EXPECT_EQ(TitlePriceText(c.price), c.text);

  EXPECT_EQ(TradePriceText(2.3125, 5), "2.31");
  EXPECT_EQ(TradePriceText(1450.37, 5), "1450.37");
  EXPECT_EQ(TradePriceText(9123.456, 7), "9123.46");
}

}  // namespace
