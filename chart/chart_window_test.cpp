#include "chart/chart_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart_area.h"
#include "chart/chart_scale.h"
#include "chart/chart_window_fixture.h"
#include "chart/main_window_stand_in.h"
#include "data/stock_file.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/numbers.h"
#include "platform/testing/test_support.h"

namespace {

using plat::Color;

struct Day {
  const char* date9;
  double high, low, close;
  std::int64_t volume;
};

std::string stockText(const std::vector<Day>& days, const char* code = "BHP") {
  std::string text;
  for (const Day& d : days) {
    text += FormatStockLine(MakeStockLineHead(code, d.date9), d.high, d.low, d.close, d.volume) +
            "\r\n";
  }
  return text;
}

// `count` trading days from the 1st of January 2004 on, skipping no dates,
// prices wandering between 1.00 and 2.00.
std::vector<Day> manyDays(int count) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static std::vector<std::string> dates;
  dates.clear();
  for (int i = 0; i < count; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%04d", 1 + i % 28, kMonths[(i / 28) % 12],
                  2004 + i / 336);
    dates.push_back(date);
  }
  std::vector<Day> days;
  for (int i = 0; i < count; ++i) {
    const double low = 1.2 + 0.3 * ((i * 7) % 10) / 10.0;
    days.push_back({dates[i].c_str(), low + 0.4, low, low + 0.2, 1000 + i});
  }
  return days;
}

class ChartWindowTest : public ChartWindowFixture {
 protected:
  // What stock selection leaves behind for the chart: the range, the line
  // count, the code read from the file and the scanned scale.
  void choose(const std::string& text, std::int32_t first, std::int32_t last) {
    writeFile("BHP.stk", text);
    s.CurrentFileName = "BHP.stk";
    s.StockCode = "BHP  ";
    s.FirstLine = first;
    s.LastLine = last;
    s.DaysShown = last - first;
    ScanPriceRange(s);
  }

  // Shows the chart as the window system would: activation, then painting.
  void showChart() {
    chart->FormActivate();
    chart->FormPaint();
  }

  Color pixel(int x, int y) { return chart->canvas().pixel(x, y); }

  // A scale set by hand, in place of the one the activation chooses.
  void setScale(std::int32_t bottom, std::int32_t top, std::int16_t gridStep,
                std::int16_t gridSpacing, float pixelsPerUnit) {
    s.ScaleBottom = bottom;
    s.ScaleTop = top;
    s.GridStep = gridStep;
    s.GridSpacing = gridSpacing;
    s.PixelsPerUnit = pixelsPerUnit;
  }

  // The colours found on a row between x0 and x1 (end excluded), black left out.
  std::vector<Color> coloursOnRow(int y, int x0, int x1) {
    std::vector<Color> found;
    for (int x = x0; x < x1; ++x) {
      Color c = pixel(x, y);
      if (c == plat::kBlack) continue;
      bool known = false;
      for (Color f : found) known = known || f == c;
      if (!known) found.push_back(c);
    }
    return found;
  }

  // The first and last rows within [y0, y1) holding anything but black
  // between x0 and x1; {-1, -1} when there are none.
  std::pair<int, int> inkRows(int x0, int x1, int y0, int y1) {
    int top = -1, bottom = -1;
    for (int y = y0; y < y1; ++y) {
      if (coloursOnRow(y, x0, x1).empty()) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    return {top, bottom};
  }
};

// --- the window

TEST_F(ChartWindowTest, ActivationFillsTheScreenAboveTheTaskBar) {
  s.ScaleBottom = 120;
  s.ScaleTop = 250;
  s.DaysShown = 150;
  s.TradeClosed = false;
  chart->FormActivate();
  EXPECT_EQ(chart->left(), 0);
  EXPECT_EQ(chart->top(), 0);
  EXPECT_EQ(chart->windowWidth(), 800);
  EXPECT_EQ(chart->windowHeight(), 572);
  EXPECT_EQ(chart->clientWidth(), 794);
  EXPECT_EQ(chart->clientHeight(), 547);
  EXPECT_EQ(s.GridStep, 10);  // the scale was chosen
  EXPECT_EQ(s.BarStep, 4);
  EXPECT_TRUE(s.TradeClosed);
  EXPECT_EQ(s.StockTitle.str(), " ");  // no stock list
  EXPECT_EQ(chart->name(), "Form2");
  EXPECT_FALSE(chart->visible());
}

TEST_F(ChartWindowTest, ClearingBlanksTheChartAreaOnly) {
  chart->FormActivate();
  plat::Canvas& c = chart->canvas();
  c.brush = plat::Brush{plat::kWhite, false};
  c.fillRect(0, 0, chart->clientWidth(), chart->clientHeight());
  ClearChart(c, chart->windowWidth(), chart->windowHeight());
  EXPECT_EQ(pixel(0, 0), plat::kBlack);
  EXPECT_EQ(pixel(792, 543), plat::kBlack);
  EXPECT_EQ(pixel(793, 100), plat::kWhite);
  EXPECT_EQ(pixel(100, 544), plat::kWhite);
}

// --- the grid

TEST_F(ChartWindowTest, GridLinesForTenCentSteps) {
  s.ScaleBottom = 120;
  s.ScaleTop = 250;
  chart->FormActivate();
  ASSERT_EQ(s.GridStep, 10);
  ASSERT_EQ(s.GridSpacing, 35);
  ClearChart(chart->canvas(), 800, 572);
  DrawGrid(s, chart->canvas(), 800);
  EXPECT_EQ(s.BaseY, 515);

  int lines = 0;
  for (int y = 0; y < 547; ++y) {
    std::vector<Color> colours = coloursOnRow(y, 40, 740);
    if (colours.empty()) continue;
    SCOPED_TRACE(y);
    ++lines;
    ASSERT_EQ(colours.size(), 1u);
    const int cents = 120 + 10 * (516 - y) / 35;
    ASSERT_EQ((516 - y) % 35, 0);
    Color expected = cents == 150 || cents == 250 ? plat::kWhite
                     : cents == 200               ? plat::kAqua
                                                  : plat::kSilver;
    EXPECT_EQ(colours[0], expected) << cents;
    // Dotted, from x = 30 to just short of 761.
    EXPECT_FALSE(coloursOnRow(y, 30, 33).empty());
    EXPECT_TRUE(coloursOnRow(y, 25, 30).empty());
    EXPECT_FALSE(coloursOnRow(y, 757, 761).empty());
    EXPECT_TRUE(coloursOnRow(y, 761, 766).empty());
    EXPECT_FALSE(coloursOnRow(y, 40, 52).empty());
    bool gap = false;
    for (int x = 40; x < 52; ++x) gap = gap || pixel(x, y) == plat::kBlack;
    EXPECT_TRUE(gap);
  }
  EXPECT_EQ(lines, 14);
  EXPECT_FALSE(coloursOnRow(516, 40, 740).empty());
  EXPECT_FALSE(coloursOnRow(61, 40, 740).empty());
  EXPECT_EQ(s.GridY, 515 - 14 * 35);
}

// The grid as the plain walk draws it: every price from ScaleBottom to
// ScaleTop, a line and two labels for each multiple of GridStep, each at
// the row of its price counted in full (the image clips what lies off it),
// while GridY steps in 16 bits; the pen ends where the last line's labels
// leave it at its GridY. The reference for the grid's drawing of wide ranges,
// at the grid's ends and label positions of the chart's area.
void DrawEveryGridLine(State& s, plat::Canvas& canvas, int windowWidth) {
  const ChartArea area = ChartAreaFor(s, windowWidth, 572);
  s.BaseY = 515;
  s.GridY = s.BaseY;
  canvas.pen = plat::Pen{plat::kSilver, 1, plat::PenStyle::Dot};
  bool first = true;
  std::int64_t k = 0;
  std::int64_t row = 0;
  for (std::int64_t p = s.ScaleBottom; p <= s.ScaleTop; ++p, ++k) {
    if (p % s.GridStep != 0) continue;
    if (first) {
      const float f = static_cast<float>(static_cast<double>(k) * s.PixelsPerUnit * 10);
      s.GridY = static_cast<std::int16_t>(s.GridY - static_cast<std::int64_t>(f) / 10);
      row = s.GridY;
      first = false;
    }
    const std::string label =
        plat::floatToStrF(static_cast<double>(p) / 100, plat::FloatFormat::Fixed, 5, 2);
    const std::string end = label.substr(label.size() - 2);
    canvas.pen.color = end == "00" ? plat::kAqua
                       : end == "50" ? plat::kWhite
                       : end[1] == '0' ? plat::kSilver
                                       : plat::kGray;
    const int y = static_cast<int>(row);
    canvas.moveTo(area.gridLeft, y + 1);
    canvas.lineTo(area.gridRight, y + 1);
    const int offset = y > 8 ? 11 : 3;
    canvas.textOut(area.leftLabelX, y - offset, label);
    canvas.textOut(area.rightLabelX, y - offset, label);
    const int gridOffset = s.GridY > 8 ? 11 : 3;
    canvas.moveTo(area.rightLabelX + canvas.textWidth(label), s.GridY - gridOffset);
    s.GridY = static_cast<std::int16_t>(s.GridY - s.GridSpacing);
    row -= s.GridSpacing;
  }
}

// Grids of many lines, whose GridY comes round to the chart again in 16
// bits, and grids starting above the chart, are drawn pixel for pixel as the
// plain walk draws them, each line at its price's own row, and leave GridY
// and the pen as it leaves them.
TEST_F(ChartWindowTest, AGridOfAWideRangeIsDrawnAsEveryLineWould) {
  struct Case {
    std::int32_t bottom, top;
    std::int16_t step, spacing;
    float pixelsPerUnit;
  };
  const Case cases[] = {
      {120, 250, 10, 35, 3.5f},          // all 14 lines on the chart
      {0, 50000, 10, 35, 3.5f},          // 5,001 lines, round about three times
      {5, 600000, 100, 25, 0.25f},       // the first line above the base, 6,000 lines
      {-40000, 0, 50, 22, 0.44f},        // below zero
      {0, 40000, 2, 20, 10.0f},          // round about six times
      {0, 380, 10, 14, 1.4f},            // a line at row -3, its labels partly on the chart
      {400000, 400000, 10, 35, 3.5f},    // one line
      {3000, 2000, 10, 35, 3.5f},        // none
      {20000, 20100, 100, 25, 0.25f},    // the first line far above the chart
  };
  TForm2 reference(s);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bottom) + " to " + std::to_string(c.top));
    for (TForm2* form : {chart.get(), &reference}) {
      form->FormActivate();
      setScale(c.bottom, c.top, c.step, c.spacing, c.pixelsPerUnit);
      ClearChart(form->canvas(), 800, 572);
    }
    DrawEveryGridLine(s, reference.canvas(), 800);
    const std::int16_t gridY = s.GridY;
    DrawGrid(s, chart->canvas(), 800);
    EXPECT_EQ(s.GridY, gridY);
    const plat::Canvas& fast = chart->canvas();
    const plat::Canvas& plain = reference.canvas();
    EXPECT_EQ(fast.pen.color, plain.pen.color);
    EXPECT_EQ(fast.penX(), plain.penX());
    EXPECT_EQ(fast.penY(), plain.penY());
    int differing = 0;
    for (int y = 0; y < fast.height(); ++y) {
      for (int x = 0; x < fast.width(); ++x) differing += fast.pixel(x, y) != plain.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
  }
}

// A share priced in millions: its grid of two million lines is drawn in a
// moment (only the lines near the chart; GridY comes round onto the chart
// again and again, but the prices of those rounds lie far above it), GridY
// ending one spacing above the last line, in 16 bits.
TEST_F(ChartWindowTest, AGridOfMillionsOfLinesIsDoneAtOnce) {
  chart->FormActivate();
  setScale(0, 200000000, 100, 25, 0.25f);
  ClearChart(chart->canvas(), 800, 572);
  DrawGrid(s, chart->canvas(), 800);
  const std::int64_t lines = 200000000 / 100 + 1;
  EXPECT_EQ(s.GridY, static_cast<std::int16_t>(515 - (lines * 25) % 65536));
  // The lines of 0.00 to 5.00, each at its own row, and nothing between.
  int drawn = 0;
  for (int y = 0; y < 547; ++y) {
    if (coloursOnRow(y, 40, 740).empty()) continue;
    EXPECT_EQ((516 - y) % 25, 0) << y;
    ++drawn;
  }
  EXPECT_EQ(drawn, 21);
}

TEST_F(ChartWindowTest, FirstGridLineLiesAboveTheBaseByItsDistanceInCents) {
  s.ScaleBottom = 130;
  s.ScaleTop = 580;
  chart->FormActivate();
  ASSERT_EQ(s.GridStep, 20);
  ASSERT_EQ(s.PixelsPerUnit, 1.0);
  ClearChart(chart->canvas(), 800, 572);
  DrawGrid(s, chart->canvas(), 800);
  EXPECT_EQ(inkRows(40, 740, 480, 547), std::make_pair(486, 506));
  EXPECT_EQ(coloursOnRow(506, 40, 740), std::vector<Color>{plat::kSilver});  // 1.40
  EXPECT_EQ(coloursOnRow(446, 40, 740), std::vector<Color>{plat::kAqua});    // 2.00
  EXPECT_EQ(coloursOnRow(456, 40, 740), std::vector<Color>{});
}

TEST_F(ChartWindowTest, GridColoursFollowTheLabelsEnd) {
  // Five-cent steps: 1.05 is gray, and the colours follow the regional
  // decimal separator's labels just the same.
  plat::RegionalSettings comma;
  comma.decimalSeparator = ',';
  comma.thousandSeparator = '.';
  plat::setRegionalSettings(comma);
  s.ScaleBottom = 100;
  s.ScaleTop = 190;
  chart->FormActivate();
  ASSERT_EQ(s.GridStep, 5);
  ASSERT_EQ(s.GridSpacing, 25);
  ClearChart(chart->canvas(), 800, 572);
  DrawGrid(s, chart->canvas(), 800);
  EXPECT_EQ(coloursOnRow(516, 40, 740), std::vector<Color>{plat::kAqua});    // 1,00
  EXPECT_EQ(coloursOnRow(491, 40, 740), std::vector<Color>{plat::kGray});    // 1,05
  EXPECT_EQ(coloursOnRow(466, 40, 740), std::vector<Color>{plat::kSilver});  // 1,10
  EXPECT_EQ(coloursOnRow(266, 40, 740), std::vector<Color>{plat::kWhite});   // 1,50
}

TEST_F(ChartWindowTest, LabelsSitElevenPixelsAboveTheLineOrThreeNearTheTop) {
  chart->FormActivate();
  setScale(100, 270, 10, 30, 3.0f);
  ClearChart(chart->canvas(), 800, 572);
  DrawGrid(s, chart->canvas(), 800);
  // The lines lie at GridY 515, 485, ..., 35 and 5.
  for (int x0 : {4, 768}) {
    SCOPED_TRACE(x0);
    // GridY 35: the label above it, written from row 24 on.
    auto ordinary = inkRows(x0, x0 + 24, 21, 36);
    EXPECT_GE(ordinary.first, 24);
    EXPECT_LE(ordinary.second, 34);
    EXPECT_EQ(inkRows(x0, x0 + 24, 35, 54), std::make_pair(-1, -1));
    // GridY 5: written from row 2 on, reaching below the grid line.
    auto top = inkRows(x0, x0 + 24, 0, 21);
    EXPECT_GE(top.first, 2);
    EXPECT_GE(top.second, 7);
  }
}

TEST_F(ChartWindowTest, NoGridWithoutAScale) {
  chart->FormActivate();
  s.GridStep = 0;
  ClearChart(chart->canvas(), 800, 572);
  DrawGrid(s, chart->canvas(), 800);
  EXPECT_EQ(inkRows(0, 794, 0, 547), std::make_pair(-1, -1));
  EXPECT_EQ(s.BaseY, 515);
}

// --- the bars

TEST_F(ChartWindowTest, BarsAlternateByLineNumberInTheFile) {
  const std::vector<Day> days = {
      {"01Mar2004", 1.80, 1.20, 1.30, 100}, {"02Mar2004", 1.80, 1.20, 1.30, 100},
      {"03Mar2004", 1.80, 1.20, 1.30, 100}, {"04Mar2004", 1.80, 1.20, 1.30, 100},
      {"05Mar2004", 1.80, 1.20, 1.30, 100}, {"08Mar2004", 1.80, 1.20, 1.30, 100},
      {"09Mar2004", 1.80, 1.20, 1.30, 100}, {"10Mar2004", 1.80, 1.20, 1.30, 100},
  };
  for (int first : {3, 4}) {
    SCOPED_TRACE(first);
    choose(stockText(days), first, 9);
    chart->FormActivate();
    ASSERT_EQ(s.BarStep, 7);
    chart->FormPaint();
    // The base line is in place from the first painting on; the last day
    // lies on it and rescales to the same scale.
    const int top = PriceToRow(s, 1.80f);
    const int bottom = PriceToRow(s, 1.20f);
    const int close = PriceToRow(s, 1.30f);
    const int middle = (top + close) / 2 + 5;  // off the grid lines
    ASSERT_EQ(bottom, 515);
    ASSERT_NE((516 - middle) % s.GridSpacing, 0);
    for (int n = first; n < 9; ++n) {
      SCOPED_TRACE(n);
      const int x = 30 + 7 * (n - first);
      Color expected = n == first ? plat::kLime : n % 2 != 0 ? plat::kGray : plat::kSilver;
      EXPECT_EQ(pixel(x, middle), expected);
      EXPECT_EQ(pixel(x - 3, middle), expected);  // 7 pixels wide
      EXPECT_EQ(pixel(x + 3, middle), expected);
      EXPECT_EQ(pixel(x, top + 4), expected);
      EXPECT_EQ(pixel(x, bottom - 4), expected);
      EXPECT_EQ(pixel(x, close), plat::kRed);
    }
    EXPECT_EQ(s.ChartX, 30 + 7 * (9 - first));
    EXPECT_EQ(pixel(30 + 7 * (9 - first) + 4, middle), plat::kBlack);
  }
}

TEST_F(ChartWindowTest, MonthStartsAreLimeAndTheFirstDayAfterTheFourteenthAqua) {
  const std::vector<Day> days = {
      {"19Jan2004", 1.80, 1.20, 1.30, 100},  // before the range
      {"20Jan2004", 1.80, 1.20, 1.30, 100}, {"21Jan2004", 1.80, 1.20, 1.30, 100},
      {"22Jan2004", 1.80, 1.20, 1.30, 100}, {"02Feb2004", 1.80, 1.20, 1.30, 100},
      {"03Feb2004", 1.80, 1.20, 1.30, 100}, {"16Feb2004", 1.80, 1.20, 1.30, 100},
      {"17Feb2004", 1.80, 1.20, 1.30, 100}, {"20Mar2004", 1.80, 1.20, 1.30, 100},
      {"22Mar2004", 1.80, 1.20, 1.30, 100},
  };
  choose(stockText(days), 2, 11);
  showChart();
  const int middle = (PriceToRow(s, 1.80f) + PriceToRow(s, 1.30f)) / 2;
  const Color expected[] = {plat::kLime,   plat::kAqua,   plat::kSilver,  // 20, 21, 22 Jan
                            plat::kLime,   plat::kSilver, plat::kAqua,    // 02, 03, 16 Feb
                            plat::kSilver, plat::kLime,   plat::kAqua};   // 17 Feb, 20, 22 Mar
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pixel(30 + 7 * i, middle), expected[i]);
  }
  // Month and year under the base line at each month start only.
  for (int i : {0, 3, 7}) {
    SCOPED_TRACE(i);
    auto month = inkRows(30 + 7 * i, 30 + 7 * i + 4, 520, 533);
    EXPECT_GE(month.first, 523);
    auto year = inkRows(30 + 7 * i + 2, 30 + 7 * i + 6, 533, 547);
    EXPECT_GE(year.first, 533);
  }
  const int febEnd = 51 + chart->canvas().textWidth("Feb");
  ASSERT_LT(febEnd, 79);
  EXPECT_EQ(inkRows(febEnd, 79, 520, 547), std::make_pair(-1, -1));
}

TEST_F(ChartWindowTest, AFaultyDayTextEndsThePaintingWhileTheMidMonthBarIsDue) {
  std::string text = stockText({{"20Jan2004", 1.80, 1.20, 1.30, 100}}) +
                     "BHP    xxJan2004   1.800   1.200   1.300  100\r\n";
  choose(text, 1, 3);
  chart->setCaption("before");
  chart->FormActivate();
  plat::dispatch([&] { chart->FormPaint(); });
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(chart->caption(), "before");
  EXPECT_FALSE(s.InFile.isOpen());
}

TEST_F(ChartWindowTest, AStockFileThatCantBeReadLeavesTheTitle) {
  struct Case {
    const char* what;
    std::string text;  // empty: no file
  };
  const Case cases[] = {
      {"missing", ""},
      {"faulty", stockText({{"20Jan2004", 1.80, 1.20, 1.30, 100}}) +
                     "BHP    21Jan2004   1.800   abc     1.300  100\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.clear();
    choose(stockText({{"20Jan2004", 1.80, 1.20, 1.30, 100}}), 1, 3);
    if (c.text.empty()) {
      std::remove("BHP.stk");
    } else {
      writeFile("BHP.stk", c.text);
    }
    chart->setCaption("before");
    chart->FormActivate();
    plat::dispatch([&] { chart->FormPaint(); });
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(chart->caption(), "before");
    EXPECT_FALSE(s.InFile.isOpen());
  }
}

TEST_F(ChartWindowTest, BarWidthNarrowsAfterAPaintingOfManyDays) {
  choose(stockText(manyDays(150)), 1, 151);
  chart->FormActivate();
  s.BarStep = 7;
  chart->FormPaint();
  EXPECT_EQ(s.BarStep, 4);
  EXPECT_EQ(s.ChartX, 30 + 7 * 150);  // this painting still drew 7 pixels a day
}

TEST_F(ChartWindowTest, NarrowingStepsDownAndNeverWidens) {
  struct Case {
    std::int16_t barStep;
    std::int32_t days;
    std::int16_t narrowed;
  };
  const Case cases[] = {
      {7, 99, 7}, {7, 100, 6}, {7, 120, 5}, {7, 146, 4}, {7, 181, 3}, {7, 246, 2},
      {7, 369, 1}, {7, 368, 2}, {5, 150, 4}, {2, 368, 2}, {2, 369, 1}, {3, 100, 3},
      {1, 10, 1},  {0, 500, 0}, {7, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.barStep << " " << c.days);
    s.BarStep = c.barStep;
    s.DaysShown = c.days;
    NarrowBarStep(s);
    EXPECT_EQ(s.BarStep, c.narrowed);
  }
}

TEST_F(ChartWindowTest, ALastDayNearTheTopRescalesForTheNextPainting) {
  choose(stockText({{"05Jan2004", 1.95, 1.90, 1.92, 100}, {"06Jan2004", 2.00, 1.90, 1.95, 100}}),
         1, 3);
  // A scale left from elsewhere, far below these prices.
  s.ScaleBottom = 100;
  s.ScaleTop = 150;
  s.ChartBottom = 1.0f;
  showChart();
  EXPECT_EQ(s.ScaleTop, 200);
  EXPECT_EQ(s.ScaleBottom, 180);
  EXPECT_EQ(s.PixelsPerUnit, 25.0);
}

TEST_F(ChartWindowTest, TitleOfARangeWhoseLastBarRescales) {
  // The rescan reads the file to its end; the title still reports 06Jan,
  // the last day drawn, in every piece.
  choose(stockText({{"05Jan2004", 1.95, 1.90, 1.92, 100},
                    {"06Jan2004", 2.00, 1.90, 1.95, 300},
                    {"07Jan2004", 3.00, 2.90, 2.95, 900}}),
         1, 3);
  s.ScaleBottom = 100;
  s.ScaleTop = 150;
  s.ChartBottom = 1.0f;
  s.AverageVolume = 200;
  s.TradeSizeFactor = 0.01f;  // 200 / 0.01 * 1.95 = 39,000
  for (bool practice : {false, true}) {
    SCOPED_TRACE(practice);
    main->CheckBTC.setChecked(practice);
    s.ScaleTop = 150;
    s.ScaleBottom = 100;
    s.ChartBottom = 1.0f;
    showChart();
    EXPECT_EQ(s.ScaleTop, 200);  // it did rescale
    const std::string expected =
        practice ? "BHP       Days=2        06Jan    H=$2.000    L=$1.900    Cl=$1.950"
                 : "BHP       Days=2    ev.Vol=200  150%    Tr.size$30.000    06Jan   H=$2.000"
                   "   L=$1.900   Cl=$1.950";
    EXPECT_EQ(chart->caption(), expected);
    EXPECT_EQ(s.Volume, 300);
    EXPECT_EQ(s.ClosePrice, 1.95f);
  }
}

TEST_F(ChartWindowTest, NoDayDrawnRunsNoRescaleAndTheTitleReportsNoDay) {
  choose(stockText({{"05Jan2004", 1.95, 1.90, 1.92, 100}, {"06Jan2004", 2.00, 1.90, 1.95, 100}}),
         2, 2);
  s.HighestHigh = 7;
  s.AverageVolume = 100;
  chart->FormActivate();
  chart->FormPaint();
  EXPECT_EQ(s.HighestHigh, 7);
  EXPECT_EQ(s.ChartX, 30);
  EXPECT_EQ(chart->caption(),
            "BHP       Days=0    ev.Vol=100  0%    Tr.size$1.000-       H=   L=   Cl=");
}

// --- the title

TEST_F(ChartWindowTest, TitleReportsTheLastDayDrawn) {
  writeFile("Kelvanto.lst",
            "BHP  BHP Billiton Limited ordinary shares  12\r\n"
            "BHPX Another company                       3\r\n");
  // The range ends before the file does: date, volume and prices all come
  // from 07Jan, the last day drawn.
  choose(stockText({{"05Jan2004", 1.90, 1.80, 1.85, 100000},
                    {"06Jan2004", 1.95, 1.85, 1.90, 100000},
                    {"07Jan2004", 2.345, 1.999, 2.1, 150000},
                    {"08Jan2004", 2.50, 2.40, 2.45, 1}}),
         1, 4);
  s.AverageVolume = 100000;
  s.TradeSizeFactor = 20;  // 100,000 / 20 * 2.1 = 10,500
  s.MoreThanYear = false;
  showChart();
  EXPECT_EQ(s.StockTitle.str(), "BHP Billiton Limited");
  EXPECT_EQ(chart->caption(),
            "BHP   BHP Billiton Limited   Days=3    ev.Vol=100000  150%    Tr.size$10.000"
            "    07Jan   H=$2.345   L=$1.999   Cl=$2.100");
  EXPECT_EQ(s.DayText.str(), "07");
  EXPECT_EQ(s.ClosePrice, 2.1f);
  EXPECT_EQ(s.Volume, 150000);
}

// An empty last line (an editor's) is a line of the range but no day: it has
// no bar, leaves the scale and the title to the days before it, and the same
// days are drawn as without it.
TEST_F(ChartWindowTest, AnEmptyLastLineHasNoBarAndLeavesTheTitleToTheDayBefore) {
  const std::string days = stockText({{"05Jan2004", 1.90, 1.80, 1.85, 100},
                                      {"06Jan2004", 1.95, 1.85, 1.90, 100},
                                      {"07Jan2004", 2.345, 1.999, 2.1, 150}});
  choose(days, 1, 4);
  s.AverageVolume = 100;
  showChart();
  const auto picture = [&] {
    std::vector<Color> pixels;
    for (int y = 0; y < chart->canvas().height(); ++y) {
      for (int x = 0; x < chart->canvas().width(); ++x) pixels.push_back(pixel(x, y));
    }
    return pixels;
  };
  const std::vector<Color> without = picture();
  const std::string title = chart->caption();

  choose(days + "\r\n", 1, 5);
  s.DaysShown = 3;  // the title's count of days left aside, the picture compared
  s.AverageVolume = 100;
  showChart();
  EXPECT_EQ(s.LowestLow, 1.8f);
  EXPECT_EQ(chart->caption(), title);
  EXPECT_TRUE(picture() == without);
}

TEST_F(ChartWindowTest, TitlePricesFollowTheRegionalSettings) {
  plat::RegionalSettings settings;
  settings.decimalSeparator = ',';
  settings.thousandSeparator = '.';
  settings.currencyString = "EUR";
  settings.currencyFormat = 3;
  plat::setRegionalSettings(settings);
  choose(stockText({{"05Jan2004", 12.345, 9.8765, 10.0, 100}}), 1, 2);
  s.AverageVolume = 100;
  showChart();
  const std::string title = chart->caption();
  EXPECT_NE(title.find("   H=12,350 EUR   L=9,877 EUR   Cl=10,000 EUR"), std::string::npos)
      << title;
}

TEST_F(ChartWindowTest, PlusMarksMoreThanAYearWithoutAll) {
  struct Case {
    bool all;
    bool moreThanYear;
    const char* days;
  };
  const Case cases[] = {
      {false, true, "Days=1+   ev.Vol="},
      {true, true, "Days=1    ev.Vol="},
      {false, false, "Days=1    ev.Vol="},
      {true, false, "Days=1    ev.Vol="},
  };
  choose(stockText({{"05Jan2004", 1.95, 1.90, 1.92, 100}}), 1, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.all << c.moreThanYear);
    main->CheckBAll.setChecked(c.all);
    s.MoreThanYear = c.moreThanYear;
    showChart();
    EXPECT_NE(chart->caption().find(c.days), std::string::npos) << chart->caption();
  }
}

TEST_F(ChartWindowTest, TradeSizeBands) {
  struct Case {
    std::int64_t size;
    const char* band;
  };
  const Case cases[] = {
      {150000, "100.000+"}, {100000, "100.000+"}, {99999, "90.000"}, {90000, "90.000"},
      {89999, "80.000"},    {80000, "80.000"},    {70000, "70.000"}, {60000, "60.000"},
      {50000, "50.000"},    {40000, "40.000"},    {30000, "30.000"}, {20000, "20.000"},
      {19999, "10.000"},    {10000, "10.000"},    {9999, "5.000"},   {7500, "5.000"},
      {5000, "5.000"},      {4999, "3.000"},      {3000, "3.000"},   {2000, "2.000"},
      {1000, "1.000"},      {999, "1.000-"},      {0, "1.000-"},     {-1, "1.000-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(TradeSizeBand(c.size), c.band);
  }
}

TEST_F(ChartWindowTest, TradeSizeAndVolumePercentage) {
  struct Case {
    std::int32_t average;
    float factor;
    float close;
    std::int32_t volume;
    std::int64_t tradeSize;
    std::int64_t percent;
  };
  const Case cases[] = {
      {300000, 20, 10.0f, 300000, 150000, 100},
      {5, 2, 1.0f, 1, 2, 20},          // 2.5 goes to the even 2
      {7, 2, 1.0f, 7, 4, 100},         // 3.5 goes to 4
      {200, 1, 1.0f, 1, 200, 0},       // 0.5 goes to 0
      {200, 1, 1.0f, 3, 200, 2},       // 1.5 goes to 2
      {0, 20, 1.0f, 500, 0, 0},        // no average volume
      {1000, 0, 1.0f, 500, 0, 50},     // no trade-size factor
      {1, 1, 1.0f, 2147483647, 1, 214748364800},  // the quotient in single precision
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.average << " " << c.factor << " " << c.volume);
    s.AverageVolume = c.average;
    s.TradeSizeFactor = c.factor;
    s.ClosePrice = c.close;
    s.Volume = c.volume;
    EXPECT_EQ(TradeSize(s), c.tradeSize);
    EXPECT_EQ(VolumePercent(s), c.percent);
  }
}

TEST_F(ChartWindowTest, ZeroAverageVolumeStillTitlesTheChart) {
  choose(stockText({{"05Jan2004", 1.95, 1.90, 1.92, 100}}), 1, 2);
  s.AverageVolume = 0;
  showChart();
  EXPECT_NE(chart->caption().find("ev.Vol=0  0%    Tr.size$1.000-    05Jan"), std::string::npos)
      << chart->caption();
}

TEST_F(ChartWindowTest, PracticeTitleAndHintWithTheTCBoxTicked) {
  writeFile("Kelvanto.lst", "BHP  BHP Billiton\r\n");
  choose(stockText({{"05Jan2004", 1.90, 1.80, 1.85, 100}, {"06Jan2004", 1.95, 1.85, 1.90, 300}}),
         1, 3);
  s.AverageVolume = 200;
  main->CheckBTC.setChecked(true);
  showChart();
  EXPECT_EQ(chart->caption(),
            "BHP   BHP Billiton   Days=2        06Jan    H=$1.950    L=$1.850    Cl=$1.900");
  auto hint = inkRows(337, 500, 0, 15);
  EXPECT_GE(hint.first, 3);
  EXPECT_NE(hint.second, -1);

  main->CheckBTC.setChecked(false);
  chart->FormPaint();
  EXPECT_EQ(chart->caption().rfind("BHP   BHP Billiton   Days=2    ev.Vol=200  150%", 0), 0u)
      << chart->caption();
  EXPECT_EQ(inkRows(337, 500, 0, 15), std::make_pair(-1, -1));
}

// A stock list of 1,500 lines of 44 characters whose line 1,490 (the one
// that holds the 65,536th character) names BHP.
std::string LongList() {
  std::string list;
  for (int i = 0; i < 1500; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%-5s%-30s%7d\r\n",
                  i == 1489 ? "BHP" : ("S" + std::to_string(i)).c_str(),
                  i == 1489 ? "Boundary Name" : "Some Name", i);
    list += line;
  }
  return list;
}

TEST_F(ChartWindowTest, CompanyNameFromTheLastMatchingListLine) {
  struct Case {
    const char* what;
    std::string list;  // empty: no list file
    const char* title;
  };
  const Case cases[] = {
      {"no list", "", " "},
      {"no match", "BHPX Other                         1\r\nBH   Short code\r\n", " "},
      {"last match wins",
       "BHP  First Name                    1\r\nBHP  Second Name                   2\r\n",
       "Second Name         "},
      {"short line", "BHP  Tiny\r\n", "Tiny"},
      {"name cut at 20", "BHP  ABCDEFGHIJKLMNOPQRSTUVWXYZ    1\r\n", "ABCDEFGHIJKLMNOPQRST"},
      {"lines ending in LF", "BHP  Unix Name                     1\nNAB  Other\n",
       "Unix Name           "},
      {"nothing after an end mark", "BHP  Before                        1\r\n\x1a"
                                    "BHP  After                         1\r\n",
       "Before              "},
      {"a match across the reader's blocks", LongList(), "Boundary Name       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("Kelvanto.lst");
    if (!c.list.empty()) writeFile("Kelvanto.lst", c.list);
    s.StockCode = "BHP  ";
    chart->FormActivate();
    EXPECT_EQ(s.StockTitle.str(), c.title);
    EXPECT_FALSE(s.OutFile.isOpen());
  }
}

// --- leaving the chart

TEST_F(ChartWindowTest, EscAndDownLeaveDisablingDetailAndUntickingTC) {
  for (int key : {27, 40}) {
    SCOPED_TRACE(key);
    chart->show();
    main->hide();
    main->CheckBTC.setChecked(true);
    main->CheckBAll.setChecked(true);
    main->CheckB70.setChecked(true);
    main->ButRefine.setEnabled(true);
    main->ButGraph.setEnabled(false);
    s.TradeClosed = false;
    s.Bought = true;
    int k = key;
    chart->FormKeyDown(k, plat::ShiftState{});
    EXPECT_FALSE(main->CheckBTC.checked());
    EXPECT_TRUE(s.TradeClosed);
    EXPECT_FALSE(main->ButRefine.enabled());
    EXPECT_TRUE(main->ButGraph.enabled());
    EXPECT_EQ(main->Label3.caption(), "Press the Graph button.");
    EXPECT_FALSE(chart->visible());
    EXPECT_TRUE(main->visible());
    // The range boxes stay as they were.
    EXPECT_TRUE(main->CheckBAll.checked());
    EXPECT_TRUE(main->CheckB70.checked());
  }
}

TEST_F(ChartWindowTest, OtherKeysDoNothing) {
  // Right and space step the practice mode, so they do nothing only outside it.
  for (int key : {13, 32, 37, 38, 39, 65, 0}) {
    SCOPED_TRACE(key);
    const bool practiceKey = key == 32 || key == 39;
    chart->show();
    main->hide();
    main->CheckBTC.setChecked(!practiceKey);
    main->ButRefine.setEnabled(true);
    main->Label3.setCaption("status");
    s.TradeClosed = false;
    int k = key;
    chart->FormKeyDown(k, plat::ShiftState{});
    EXPECT_TRUE(chart->visible());
    EXPECT_FALSE(main->visible());
    EXPECT_EQ(main->CheckBTC.checked(), !practiceKey);
    EXPECT_TRUE(main->ButRefine.enabled());
    EXPECT_FALSE(s.TradeClosed);
    EXPECT_EQ(main->Label3.caption(), "status");
  }
}

TEST_F(ChartWindowTest, AClickLeavesKeepingDetailAndClearingTheRangeBoxes) {
  for (plat::MouseButton button :
       {plat::MouseButton::Left, plat::MouseButton::Right, plat::MouseButton::Middle}) {
    chart->show();
    main->hide();
    main->CheckBAll.setChecked(true);
    main->CheckB70.setChecked(true);
    main->CheckB140.setChecked(true);
    main->ButRefine.setEnabled(true);
    main->ButGraph.setEnabled(false);
    s.Bought = true;
    s.Sold = true;
    chart->FormMouseDown(button, plat::ShiftState{}, 100, 100);
    EXPECT_FALSE(main->CheckBAll.checked());
    EXPECT_FALSE(main->CheckB70.checked());
    EXPECT_FALSE(main->CheckB140.checked());
    EXPECT_FALSE(s.Bought);
    EXPECT_FALSE(s.Sold);
    EXPECT_TRUE(main->ButRefine.enabled());
    EXPECT_TRUE(main->ButGraph.enabled());
    EXPECT_EQ(main->Label3.caption(), "Press the Graph button.");
    EXPECT_FALSE(chart->visible());
    EXPECT_TRUE(main->visible());
  }
}

TEST_F(ChartWindowTest, AClickWithTheTCBoxTickedDoesNotLeave) {
  choose(stockText({{"05Jan2004", 1.95, 1.90, 1.92, 100}, {"06Jan2004", 2.00, 1.90, 1.95, 100}}),
         1, 2);
  s.LineCount = 2;
  chart->show();
  main->hide();
  main->CheckBTC.setChecked(true);
  main->CheckBAll.setChecked(true);
  chart->FormMouseDown(plat::MouseButton::Left, plat::ShiftState{}, 100, 100);
  EXPECT_TRUE(chart->visible());
  EXPECT_FALSE(main->visible());
  EXPECT_TRUE(main->CheckBAll.checked());
  // It shows the next day instead.
  EXPECT_EQ(s.LastLine, 3);
}

}  // namespace
