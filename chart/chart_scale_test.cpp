/*
 * Checks the chart's scale from rounding to pixel rows, with expected values worked out by hand.
 * The early tests set on a fresh State just the fields that one function reads, so a failure
 * points at rounding, the scale table or a row conversion alone. The order in use is a range scan,
 * which rounds the scale top and bottom, then ChooseScale, then the conversions between prices and
 * rows. The scan tests write small stock files into a working folder and keep one State for a
 * whole test, so a later scan starts from what the earlier one left.
 */
#include "chart/chart_scale.h"

#include <gtest/gtest.h>

#include <string>

#include "data/stock_file.h"
#include "platform/runtime/errors.h"
#include "platform/testing/test_support.h"

namespace {

// --- rounding the scale top and bottom

TEST(ChartScaleRounding, TopRisesToTheNextTenCentsInSinglePrecision) {
  struct Case {
    float high;
    std::int32_t scaleTop;
  };
  // A high of 1.21 becomes 1.26, then 12.6, which rounds to 13 and gives 130 cents; 12.34 becomes
  // 123.9, then 124, and gives 1240. The ties matter most: rounding halves up instead of to even
  // would put 10 cents of empty room above a high of 1.20.
  const Case cases[] = {
      {1.21f, 130},
      {1.20f, 120},  // 12.5 goes to the even 12
      {1.30f, 130},  // the single-precision sum lies just below 1.35
      {1.35f, 140},
      {1.25f, 130},
      {0.0f, 0},  // a range without a line
      {12.34f, 1240},
      // x.05 lies just below in single precision, so x.5 is a tie and a
      // whole-dollar high with an even tenth stays the top of the scale.
      {998.0f, 99800},
      {500.0f, 50000},
      {9.0f, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high);
    State state;
    RoundScaleTop(state, c.high);
    EXPECT_EQ(state.ScaleTop, c.scaleTop);
  }
}

TEST(ChartScaleRounding, BottomFallsToTheTenCentsBelow) {
  struct Case {
    float low;
    std::int32_t scaleBottom;
    float chartBottom;
  };
  // A low of 1.19 becomes 1.14, then 11.4, which rounds to 11: 110 cents and 1.1 dollars. The 999
  // of an empty range becomes 9989.5, a tie that goes to the even 9990, so the bottom stays at
  // 99900.
  const Case cases[] = {
      {1.19f, 110, 1.1f},
      {1.25f, 120, 1.2f},
      {1.30f, 120, 1.2f},  // 12.5 goes to the even 12
      {2.05f, 200, 2.0f},
      {1.20f, 120, 1.2f},
      {999.0f, 99900, 999.0f},  // a range without a line
      {0.01f, 0, 0.0f},
      {0.0f, 0, 0.0f},  // -0.5 goes to the even 0
      {-1.0f, -100, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    State state;
    RoundScaleBottom(state, c.low);
    EXPECT_EQ(state.ScaleBottom, c.scaleBottom);
    // Exact equality holds because ChartBottom is the single nearest to r / 10, the same value as
    // the literal: 12 / 10.0 cut to single precision is 1.2f.
    EXPECT_EQ(state.ChartBottom, c.chartBottom);
  }
}

// The rounded units are held at 214748364 either way, so ten times that is 2147483640, seven short
// of the 32-bit maximum. A remainder of 0 shows that the bottom is still a whole number of 10
// cents and did not wrap round.
TEST(ChartScaleRounding, NonsensePricesKeepTheScaleWithin32Bits) {
  State state;
  RoundScaleTop(state, 3.0e38f);
  EXPECT_GT(state.ScaleTop, 2000000000);
  RoundScaleBottom(state, -3.0e38f);
  EXPECT_LT(state.ScaleBottom, -2000000000);
  EXPECT_EQ(state.ScaleBottom % 10, 0);
}

// --- the scale table

TEST(ChartScaleTable, EverySpanTakesItsRow) {
  struct Case {
    std::int32_t top, bottom;
    std::int32_t span, gridStep;
    std::int16_t gridSpacing;
    double pixelsPerUnit;
  };
  // Many rows are tried at both ends, such as 31 and 40 cents at 12.5 pixels per cent, so that a
  // bound moved by one shows up. A span of zero or less takes the finest row. Past the table,
  // 32767 cents is read as 327.67, which falls in the row up to 360: its step of 20 becomes 2000
  // and its 1.35 pixels become 0.0135, while the spacing stays 27.
  const Case cases[] = {
      {100020, 100000, 20, 1, 25, 25.0},  // prices above 327.67 dollars
      {120, 120, 0, 1, 25, 25.0},
      {100, 120, -20, 1, 25, 25.0},
      {21, 0, 21, 1, 15, 15.0},         {30, 0, 30, 1, 15, 15.0},
      {31, 0, 31, 2, 25, 12.5},         {40, 0, 40, 2, 25, 12.5},
      {41, 0, 41, 2, 20, 10.0},         {50, 0, 50, 2, 20, 10.0},
      {51, 0, 51, 5, 35, 7.0},          {70, 0, 70, 5, 35, 7.0},
      {71, 0, 71, 5, 25, 5.0},          {100, 0, 100, 5, 25, 5.0},
      {101, 0, 101, 10, 35, 3.5},       {130, 0, 130, 10, 35, 3.5},
      {131, 0, 131, 10, 30, 3.0},       {160, 0, 160, 10, 30, 3.0},
      {161, 0, 161, 10, 25, 2.5},       {200, 0, 200, 10, 25, 2.5},
      {201, 0, 201, 20, 40, 2.0},       {240, 0, 240, 20, 40, 2.0},
      {241, 0, 241, 20, 35, 1.75},      {280, 0, 280, 20, 35, 1.75},
      {281, 0, 281, 20, 30, 1.5},       {320, 0, 320, 20, 30, 1.5},
      {321, 0, 321, 20, 27, 1.35},      {360, 0, 360, 20, 27, 1.35},
      {361, 0, 361, 20, 25, 1.25},      {400, 0, 400, 20, 25, 1.25},
      {401, 0, 401, 20, 22, 1.1},       {440, 0, 440, 20, 22, 1.1},
      {441, 0, 441, 20, 20, 1.0},       {480, 0, 480, 20, 20, 1.0},
      {481, 0, 481, 20, 18, 0.9},       {500, 0, 500, 20, 18, 0.9},
      {540, 0, 540, 20, 18, 0.9},       {541, 0, 541, 50, 40, 0.8},
      {550, 0, 550, 50, 40, 0.8},       {600, 0, 600, 50, 40, 0.8},
      {601, 0, 601, 50, 35, 0.7},       {700, 0, 700, 50, 35, 0.7},
      {701, 0, 701, 50, 30, 0.6},       {800, 0, 800, 50, 30, 0.6},
      {801, 0, 801, 50, 25, 0.5},       {900, 0, 900, 50, 25, 0.5},
      {901, 0, 901, 50, 22, 0.44},      {1000, 0, 1000, 50, 22, 0.44},
      {1001, 0, 1001, 50, 20, 0.4},     {1100, 0, 1100, 50, 20, 0.4},
      {1101, 0, 1101, 50, 19, 0.38},    {1200, 0, 1200, 50, 19, 0.38},
      {1201, 0, 1201, 50, 18, 0.36},    {1350, 0, 1350, 50, 18, 0.36},
      {1351, 0, 1351, 50, 15, 0.3},     {1500, 0, 1500, 50, 15, 0.3},
      {1501, 0, 1501, 100, 25, 0.25},   {2000, 0, 2000, 100, 25, 0.25},
      // Past the table the rows are its own a power of ten wider.
      {32767, 0, 32767, 2000, 27, 0.0135},
      // 327.68 dollars and more keep their span whole.
      {32768, 0, 32768, 2000, 27, 0.0135},
      {70000, 0, 70000, 5000, 35, 0.007},
      // A range without a line: top 0, bottom 99900.
      {0, 99900, -99900, 1, 25, 25.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("top " + std::to_string(c.top) + " bottom " + std::to_string(c.bottom));
    State state;
    state.ScaleTop = c.top;
    state.ScaleBottom = c.bottom;
    ChooseScale(state);
    EXPECT_EQ(state.PriceSpan, c.span);
    EXPECT_EQ(state.GridStep, c.gridStep);
    EXPECT_EQ(state.GridSpacing, c.gridSpacing);
    EXPECT_EQ(state.PixelsPerUnit, c.pixelsPerUnit);
    // The three values must agree or the grid lines drift from the prices: 20 cents at 1.35 pixels
    // are 27 rows. The tolerance is for factors such as 0.38 that have no exact binary form.
    EXPECT_NEAR(state.GridStep * state.PixelsPerUnit, state.GridSpacing, 1e-9);
    EXPECT_EQ(state.CloseTickLength, 1);
  }
}

TEST(ChartScaleTable, BarStepFollowsTheDaysShown) {
  struct Case {
    std::int32_t days;
    std::int16_t barStep;
  };
  const Case cases[] = {
      {1, 7},   {99, 7},  {100, 6}, {119, 6}, {120, 5}, {145, 5},    {146, 4},
      {180, 4}, {181, 3}, {245, 3}, {246, 2}, {366, 2}, {368, 2},    {369, 1},
      {5000, 1},
      {0, 3},  // no days: left as it was
      {-4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    State state;
    // A step left from an earlier chart. ChooseBarStep replaces it only when the width it gets is
    // above 0, so for 0 and -4 days this 3 must come through ChooseScale unchanged.
    state.BarStep = 3;
    state.DaysShown = c.days;
    ChooseScale(state);
    EXPECT_EQ(state.BarStep, c.barStep);
  }
}

// --- price and pixel row

TEST(ChartScaleRows, PriceToRowTruncatesTheExactProduct) {
  struct Case {
    float chartBottom;
    double pixelsPerUnit;
    double price;
    int row;
  };
  // With a bottom of 1.00 and one pixel per cent, 1.25 lies 25 rows up, at 490. A price of 0.7549
  // gives -24.51, cut to -24, so row 539; rounding down would give 540.
  const Case cases[] = {
      {1.2f, 2.5, 1.2f, 515},   // the base line
      {10.0f, 0.25, 30.0, 15},  // 2000 cents at a quarter pixel
      {1.0f, 1.0, 1.25, 490},
      // 1.21f - 1.2f is just under a cent: 2.4999... pixels cut to 2.
      {1.2f, 2.5, 1.21f, 513},
      // d is the double nearest 0.35, just below it: d * 100 rounded would
      // be 35, the exact product is not.
      {0.0f, 1.0, 0.35, 481},
      {0.0f, 1.0, 0.375, 478},
      // Below the base line the row is cut toward zero, not down.
      {1.0f, 1.0, 0.75, 540},
      {1.0f, 1.0, 0.7549, 539},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.price);
    State state;
    // With the log scale off, a row depends on these three fields and the price alone, so no
    // ChooseScale call is needed.
    state.BaseY = 515;
    state.ChartBottom = c.chartBottom;
    state.PixelsPerUnit = c.pixelsPerUnit;
    EXPECT_EQ(PriceToRow(state, c.price), c.row);
  }
}

TEST(ChartScaleRows, HigherPricesGiveSmallerRows) {
  State state;
  // ChooseScale does not set BaseY, so the base line is given here. ScaleBottom and ChartBottom
  // must name the same price, 120 cents and 1.2 dollars: the first decides the span, the second is
  // what PriceToRow measures from.
  state.BaseY = 515;
  state.ScaleTop = 250;
  state.ScaleBottom = 120;
  state.ChartBottom = 1.2f;
  ChooseScale(state);  // 3.5 pixels per cent
  int previous = PriceToRow(state, 1.2f);
  EXPECT_EQ(previous, 515);
  for (int cents = 121; cents <= 250; ++cents) {
    const int row = PriceToRow(state, static_cast<float>(cents / 100.0));
    SCOPED_TRACE(cents);
    // Strictly less is a fair demand at 3.5 pixels per cent: even after the cut to whole rows,
    // neighbouring cents stay about three rows apart.
    EXPECT_LT(row, previous);
    previous = row;
  }
  // The cut goes toward the base line, so the top price can end a row short of 455 but not above
  // it.
  EXPECT_GE(previous, 515 - 455);  // 130 cents at 3.5 pixels
}

TEST(ChartScaleRows, RowToPrice) {
  struct Case {
    float chartBottom;
    double pixelsPerUnit;
    int row;
    double price;
  };
  // Row 265 is 250 rows above the base line: 250 / 100 / 2.5 is 1 dollar over the bottom, so 2.0.
  // Row 565 lies 50 rows below it and reads 0.8. With 0 pixels per cent the bottom is returned
  // before the division.
  const Case cases[] = {
      {1.0f, 2.5, 515, 1.0},   {1.0f, 2.5, 265, 2.0},     {1.0f, 2.5, 565, 0.8},
      {1.0f, 2.5, 514, 1.004}, {10.0f, 0.25, 15, 30.0},   {2.5f, 25.0, 490, 2.51},
      {0.0f, 0.0, 100, 0.0},   // no scale chosen yet
      {1.5f, 0.0, 100, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    State state;
    state.BaseY = 515;
    state.ChartBottom = c.chartBottom;
    state.PixelsPerUnit = c.pixelsPerUnit;
    EXPECT_DOUBLE_EQ(RowToPrice(state, c.row), c.price);
  }
}

TEST(ChartScaleRows, RowToPriceUndoesPriceToRowOnEveryScale) {
  for (std::int32_t span : {10, 20, 30, 50, 100, 200, 300, 500, 600, 1000, 1500, 2000}) {
    State state;
    state.BaseY = 515;
    // 1.23 becomes 1.18, then 11.8, which rounds to 12: a bottom of 120 cents, whose 1.2 dollars
    // is not exact in single precision.
    RoundScaleBottom(state, 1.23f);
    state.ScaleTop = state.ScaleBottom + span;
    ChooseScale(state);
    for (int row = 515; row > 515 - span * state.PixelsPerUnit; --row) {
      SCOPED_TRACE("span " + std::to_string(span) + " row " + std::to_string(row));
      const int back = PriceToRow(state, RowToPrice(state, row));
      // The price read from a row is rounded to double and may fall just short of that row.
      // PriceToRow then cuts it toward the base line, one row lower on the screen, so row + 1 is
      // accepted and row - 1 is not.
      EXPECT_TRUE(back == row || back == row + 1) << back;
    }
  }
}

// --- the range scan

class ScanPriceRangeTest : public plat::testing::WorkingFolderTest {
 protected:
  struct Day {
    const char* date;
    float high, low;
  };

  // Writes one line for each day, ended by CR LF, with the low as the close too, since the scan
  // looks at highs and lows only. The tail is added as it stands, for lines that the formatter
  // would not produce.
  void writeStock(const std::string& name, std::initializer_list<Day> days,
                  const std::string& tail = "") {
    std::string bytes;
    for (const Day& d : days) {
      bytes += FormatStockLine(MakeStockLineHead("BHP", d.date), d.high, d.low, d.low, 1000);
      bytes += "\r\n";
    }
    writeFile(name, bytes + tail);
  }

  // Closes InFile before the base class's own TearDown runs, so that a check that failed midway
  // leaves no stock file open at that point.
  void TearDown() override {
    state.InFile.close();
    WorkingFolderTest::TearDown();
  }

  void expectScale(std::int32_t top, std::int32_t bottom, float chartBottom) {
    EXPECT_EQ(state.ScaleTop, top);
    EXPECT_EQ(state.ScaleBottom, bottom);
    EXPECT_EQ(state.ChartBottom, chartBottom);
  }

  State state;
};

TEST_F(ScanPriceRangeTest, TakesTheLinesOfTheRangeOnly) {
  writeStock("BHP.stk", {{"02Jan2004", 9.00f, 0.50f},
                         {"05Jan2004", 1.21f, 1.19f},
                         {"06Jan2004", 1.25f, 1.20f},
                         {"07Jan2004", 1.20f, 1.15f},
                         {"08Jan2004", 5.00f, 0.20f}});
  state.CurrentFileName = folder + "/BHP.stk";
  struct Case {
    std::int32_t first, last;
    float highest, lowest;
    std::int32_t top, bottom;
  };
  const Case cases[] = {
      {2, 5, 1.25f, 1.15f, 130, 110},  // FirstLine takes part, LastLine not
      {2, 3, 1.21f, 1.19f, 130, 110},
      {3, 4, 1.25f, 1.20f, 130, 120},
      {1, 6, 9.00f, 0.20f, 900, 20},
      {4, 100, 5.00f, 0.20f, 500, 20},
      {-3, 2, 9.00f, 0.50f, 900, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
    state.FirstLine = c.first;
    state.LastLine = c.last;
    ScanPriceRange(state);
    EXPECT_EQ(state.HighestHigh, c.highest);
    EXPECT_EQ(state.LowestLow, c.lowest);
    EXPECT_EQ(state.ScaleTop, c.top);
    EXPECT_EQ(state.ScaleBottom, c.bottom);
    EXPECT_FALSE(state.InFile.isOpen());
  }
}

TEST_F(ScanPriceRangeTest, ARangeWithoutLinesGivesTheStartingValues) {
  writeStock("BHP.stk", {{"02Jan2004", 1.21f, 1.19f}, {"05Jan2004", 1.25f, 1.20f}});
  state.CurrentFileName = "BHP.stk";
  // Three ways to have no line: first equal to last, which is left out; a range past the end of a
  // two-line file; and a last line before the first.
  for (auto [first, last] : {std::pair{2, 2}, {3, 10}, {2, 1}}) {
    SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(last));
    state.FirstLine = first;
    state.LastLine = last;
    ScanPriceRange(state);
    EXPECT_EQ(state.HighestHigh, 0.0f);
    EXPECT_EQ(state.LowestLow, 999.0f);
    expectScale(0, 99900, 999.0f);
  }
}

TEST_F(ScanPriceRangeTest, LinesWithoutAHeadTakeNoPart) {
  writeStock("BHP.stk", {{"02Jan2004", 1.21f, 1.19f}},
             // A head starting with a control character.
             "\tBHP   05Jan2004   7.000   0.100   0.100  1000\r\n");
  state.CurrentFileName = "BHP.stk";
  state.FirstLine = 1;
  state.LastLine = 3;
  ScanPriceRange(state);
  // The tab sorts below a blank, so the second line's head does not count as a trading day, and
  // its 7.00 and 0.10 must not widen the range, although LastLine 3 takes that line in.
  EXPECT_EQ(state.HighestHigh, 1.21f);
  EXPECT_EQ(state.LowestLow, 1.19f);
  expectScale(130, 110, 1.1f);
}

TEST_F(ScanPriceRangeTest, AHeadStartingWithABlankTakesPart) {
  writeFile("BHP.stk", " BHP   02Jan2004   2.000   1.000   1.500  10\r\n");
  state.CurrentFileName = "BHP.stk";
  state.FirstLine = 1;
  state.LastLine = 2;
  ScanPriceRange(state);
  // A blank followed by more text compares greater than a single blank, so the line counts. Both
  // prices are ties: 20.5 goes to 20 and 9.5 goes to 10.
  expectScale(200, 100, 1.0f);
}

TEST_F(ScanPriceRangeTest, EqualPricesGiveAChartOfNoHeight) {
  writeStock("BHP.stk", {{"02Jan2004", 1.20f, 1.20f}, {"05Jan2004", 1.20f, 1.20f}});
  state.CurrentFileName = "BHP.stk";
  state.FirstLine = 1;
  state.LastLine = 3;
  state.DaysShown = 2;
  ScanPriceRange(state);
  // The high gives 12.5 and the low 11.5, and both go to the even 12, so top and bottom meet at
  // 120 and the span is 0. The scale table must still give pixels per cent above 0.
  expectScale(120, 120, 1.2f);
  ChooseScale(state);
  EXPECT_EQ(state.PriceSpan, 0);
  EXPECT_EQ(state.PixelsPerUnit, 25.0);
  EXPECT_EQ(state.BarStep, 7);
}

TEST_F(ScanPriceRangeTest, ReadErrorsEndTheScanAndKeepTheScale) {
  writeStock("OK.stk", {{"02Jan2004", 1.21f, 1.19f}});
  // The faulty line lies outside the range: every line is read all the same.
  writeStock("BAD.stk", {{"02Jan2004", 1.21f, 1.19f}},
             "BHP    05Jan2004   1.000   x.000   1.000  10\r\n");
  struct Case {
    const char* file;
    int code;
  };
  const Case cases[] = {{"MISSING.stk", 2}, {"BAD.stk", 106}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case first scans a good file, so that the scale to be kept is known before the failing
    // scan.
    state.CurrentFileName = "OK.stk";
    state.FirstLine = 1;
    state.LastLine = 2;
    ScanPriceRange(state);
    expectScale(130, 110, 1.1f);
    state.CurrentFileName = c.file;
    try {
      ScanPriceRange(state);
      // Without this, a scan that returned normally would pass, as the code is checked only in the
      // handler.
      ADD_FAILURE() << "no error";
    } catch (const plat::InOutError& error) {
      EXPECT_EQ(error.code(), c.code);
    }
    // The scale is rounded only in the scan's last step, after the errors are raised, so a failed
    // scan leaves the top and bottom of the good one.
    expectScale(130, 110, 1.1f);
    EXPECT_FALSE(state.InFile.isOpen());
  }
}

}  // namespace
