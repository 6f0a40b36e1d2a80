#include "chart/chart_window.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "chart/chart_area.h"
#include "chart/chart_keys.h"
#include "chart/chart_layers.h"
#include "chart/layer_figures.h"
#include "chart/chart_scale.h"
#include "chart/combined_bars.h"
#include "chart/main_window_link.h"
#include "chart/practice_trading.h"
#include "chart/price_rows.h"
#include "data/stock_days.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

// How far from its row a grid line and its labels can reach: the line lies
// one row below GridY, the labels from 11 rows above it down by the chart
// font's height.
constexpr int kGridLabelReach = 64;
constexpr const char* kGraphStatus = "Press the Graph button.";
constexpr const char* kPracticeHint = "P r e s s   E s c   t o   e x i t";

// Closes a text file when a reader leaves by an error, so that no handler
// leaves a file open for the next.
class CloseOnError {
 public:
  explicit CloseOnError(plat::TextFile& file) : file_(file) {}
  ~CloseOnError() {
    if (std::uncaught_exceptions() > count_) {
      try {
        file_.close();
      } catch (...) {
        // The error already on its way is the one to report.
      }
    }
  }
  CloseOnError(const CloseOnError&) = delete;
  CloseOnError& operator=(const CloseOnError&) = delete;

 private:
  plat::TextFile& file_;
  int count_ = std::uncaught_exceptions();
};

// The nearest whole number, halves to even, held within the 64-bit range
// (a value without a number counts as 0).
std::int64_t RoundToInt64(long double value) {
  if (std::isnan(value)) return 0;
  const long double rounded = std::nearbyint(value);
  constexpr long double kMax = 9223372036854775807.0L;
  if (rounded >= kMax) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -kMax) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

// The fields of one day drawn, kept so that the title can report it.
struct DrawnDay {
  plat::ShortString<2> day;
  plat::ShortString<3> month;
  plat::ShortString<2> year;
  float high = 0;
  float low = 0;
  float close = 0;
  std::int32_t volume = 0;
  int top = 0;
  int bottom = 0;
};

// The price texts of the last day drawn. Only that day's texts outlive the
// painting, so they are written once, not for every day drawn.
void SetPriceTexts(State& s, const DrawnDay& day) {
  s.CloseText = TitlePriceText(day.close);
  s.HighText = TitlePriceText(day.high);
  s.LowText = TitlePriceText(day.low);
}

// In practice trading the hint to leave is written over the top of the
// chart. Its background is opaque, so writing it once after the last day
// drawn leaves the same pixels as writing it after every day.
int PracticeHintX(int windowWidth) { return windowWidth / 2 - 63; }
// Room kept between the readout and the hint.
constexpr int kHintGap = 8;

void DrawPracticeHint(const State& s, plat::Canvas& canvas, int windowWidth) {
  if (PracticeModeOn(s)) canvas.textOut(PracticeHintX(windowWidth), 3, kPracticeHint);
}

// Keeps the fields of the line read last as the day drawn.
void KeepDrawnDay(const State& s, DrawnDay& day) {
  day.day = s.DayText.str();
  day.month = s.MonthText.str();
  day.year = s.YearText.str();
  day.high = s.HighPrice;
  day.low = s.LowPrice;
  day.close = s.ClosePrice;
  day.volume = s.Volume;
}

void DrawDay(State& s, plat::Canvas& canvas, std::int32_t lineNumber, const StockDay& line,
             std::string& lastMonth, bool& midMonthPending, TimeLabels& labels, DrawnDay& day) {
  day.top = PriceToRow(s, s.HighPrice);
  day.bottom = PriceToRow(s, s.LowPrice);

  canvas.pen = plat::Pen{lineNumber % 2 != 0 ? plat::kGray : plat::kSilver, s.BarStep,
                         plat::PenStyle::Solid};
  if (midMonthPending && plat::strToInt(s.DayText.str()) > 14) {
    canvas.pen.color = plat::kAqua;
    midMonthPending = false;
  }
  if (s.MonthText.str() != lastMonth) {
    lastMonth = s.MonthText.str();
    canvas.pen.color = plat::kLime;
    midMonthPending = true;
    WriteMonthStart(labels, canvas, s, line, s.ChartX);
  }
  DrawBarAt(s, canvas, day.top, day.bottom, s.ClosePrice);
  s.ChartX += s.BarStep;
  KeepDrawnDay(s, day);
}

// Code, company name and the days shown: the start of both titles.
std::string TitleHead(const State& s) {
  std::string head =
      s.StockCode + " " + s.StockTitle.str() + "   Days=" + plat::intToStr(s.DaysShown);
  if (!s.BarNote.empty()) head += " (" + s.BarNote + ")";
  return head;
}

}  // namespace

// --- the window

TForm2::TForm2(State& state) : plat::Form("Form2"), S(state) {
  S.Form2 = this;
  setBorderStyle(plat::BorderStyle::Single);
  setBorderIcons(false);
  setFrameExtent(kChartFrameWidth, kChartFrameHeight);
  setColor(plat::kBlack);
  setFont(kChartFont);
  canvas().brush = plat::Brush{plat::kBlack, false};

  onActivate = [this] { FormActivate(); };
  onPaint = [this] { FormPaint(); };
  onKeyDown = [this](int& key, plat::ShiftState shift) { FormKeyDown(key, shift); };
  onMouseDown = [this](plat::MouseButton button, plat::ShiftState shift, int x, int y) {
    FormMouseDown(button, shift, x, y);
  };
  onKeyPress = [this](char& key) { ChartKeyPress(S, key); };
  onMouseMove = [this](int x, int y) { ChartPointerMoved(S, *this, x, y); };
  // Closed by the window system, the chart is left as by the Esc key: a
  // hidden chart with the main window hidden too would leave no window.
  onCloseRequest = [this] {
    int key = plat::kVkEscape;
    FormKeyDown(key, plat::ShiftState{});
  };
}

int ChartWindowWidth() { return plat::screenWidth(); }
int ChartWindowHeight() { return plat::screenHeight() - 28; }

void TForm2::FormActivate() {
  setBounds(0, 0, ChartWindowWidth(), ChartWindowHeight());
  ActivateChart(S, windowWidth(), windowHeight());
  // The scale and the company name just chosen show at once, also when the
  // window was already painted (after a message box over it).
  invalidate();
}

void TForm2::FormPaint() {
  plat::Canvas& c = canvas();
  PaintChart(S, c, windowWidth(), windowHeight());
  if (S.Bought || S.Sold) {
    if (S.Bought) DrawBuyMarks(S, c, *this);
    if (S.Sold) DrawSellMarks(S, c, *this);
  } else if (PracticeModeOn(S)) {
    setCaption(PracticeTitle(S));
  } else {
    setCaption(ChartTitle(S, S.MainLink != nullptr && S.MainLink->checkBAll().checked()));
  }
  DrawChartReadout(S, c, caption(), windowWidth());
}

void TForm2::FormKeyDown(int& key, plat::ShiftState shift) {
  if (ChartKeyDown(S, *this, key, shift)) return;
  if (key != plat::kVkEscape && key != plat::kVkDown) return;
  MainWindowLink& main = *S.MainLink;
  main.checkBTC().setChecked(false);
  S.TradeClosed = true;
  // Like the way back by click, so the next chart shows no stale trade.
  S.Bought = false;
  S.Sold = false;
  main.butRefine().setEnabled(false);
  main.butGraph().setEnabled(true);
  main.label3().setCaption(kGraphStatus);
  hide();
  main.form1().show();
}

void TForm2::FormMouseDown(plat::MouseButton, plat::ShiftState shift, int x, int y) {
  MainWindowLink& main = *S.MainLink;
  if (main.checkBTC().checked()) {
    PracticeClick(S, *this, shift, x, y);
    EndOfChartClick(S);
    return;
  }
  main.checkB70().setChecked(false);
  S.Bought = false;
  S.Sold = false;
  main.checkB140().setChecked(false);
  main.checkBAll().setChecked(false);
  main.butGraph().setEnabled(true);
  main.label3().setCaption(kGraphStatus);
  hide();
  main.form1().show();
  EndOfChartClick(S);
}

// --- painting steps

void ActivateChart(State& s, int windowWidth, int windowHeight) {
  s.StockTitle = " ";
  s.ChartWindowWidth = windowWidth;
  s.ChartWindowHeight = windowHeight;
  ChooseScale(s);
  LookUpStockTitle(s);
  s.TradeClosed = true;
  // The readout waits for the pointer to move over the chart shown now.
  s.PointerX = -1;
  s.PointerY = -1;
}

void PaintChart(State& s, plat::Canvas& canvas, int windowWidth, int windowHeight) {
  canvas.brush = plat::Brush{plat::kBlack, false};
  canvas.font = kChartFont;
  ClearChart(canvas, windowWidth, windowHeight);
  DrawGrid(s, canvas, windowWidth);
  DrawBars(s, canvas, windowWidth, windowHeight);
  DrawLayers(s, canvas);
  NarrowBarStep(s);
}

void DrawChartReadout(const State& s, plat::Canvas& canvas, const std::string& title,
                      int windowWidth) {
  // The practice mode's hint keeps its place; the readout stands left of it.
  const int lineEnd = PracticeModeOn(s) ? PracticeHintX(windowWidth) - kHintGap : windowWidth;
  DrawReadout(s, canvas, title, lineEnd);
}


void ClearChart(plat::Canvas& canvas, int windowWidth, int windowHeight) {
  canvas.pen = plat::Pen{plat::kBlack, 2, plat::PenStyle::Solid};
  canvas.brush = plat::Brush{plat::kBlack, false};
  canvas.fillRect(0, 0, windowWidth - 7, windowHeight - 28);
}

void DrawGrid(State& s, plat::Canvas& canvas, int windowWidth) {
  const ChartArea area = ChartAreaFor(s, windowWidth, s.ChartWindowHeight);
  s.BaseY = static_cast<std::int16_t>(area.baseY);
  s.GridY = s.BaseY;
  if (s.Layers.logScale) {
    DrawLogGrid(s, canvas, area);
    return;
  }
  canvas.pen = plat::Pen{plat::kSilver, 1, plat::PenStyle::Dot};
  if (s.GridStep <= 0) return;

  const std::int64_t step = s.GridStep;
  std::int64_t p = FirstGridPrice(s);
  if (p <= s.ScaleTop) {
    const std::int64_t k = p - s.ScaleBottom;
    const float f = static_cast<float>(static_cast<double>(k) * s.PixelsPerUnit * 10);
    s.GridY = static_cast<std::int16_t>(s.GridY - static_cast<std::int64_t>(f) / 10);
  }
  // A line is drawn where its price lies: from the base line up, as long
  // as its row, counted in full, is near enough to the chart for the line
  // or its labels to show. GridY keeps its 16 bits and steps on over the
  // lines further up, which are not drawn: a wide range (a share priced in
  // thousands, a damaged file) would otherwise bring them round onto the
  // chart at the rows of other prices, millions of them for a range of
  // millions of dollars.
  const int lowestShown = -kGridLabelReach;
  const int highestShown = canvas.height() + kGridLabelReach;
  std::int64_t row = s.GridY;
  const std::int64_t spacing = s.GridSpacing;
  // The pen as the line of `cents` at GridY leaves it, its second label
  // written, for the last line when it is not drawn.
  const auto leavePen = [&](std::int64_t cents) {
    const std::string label = GridLabel(cents);
    canvas.pen.color = GridLabelColour(label);
    const int offset = s.GridY > 8 ? 11 : 3;
    canvas.moveTo(area.rightLabelX + canvas.textWidth(label), s.GridY - offset);
  };
  for (; p <= s.ScaleTop; p += step) {
    if ((row < lowestShown && spacing >= 0) || (row > highestShown && spacing <= 0)) {
      // No line from here on comes near the chart: GridY steps over them all.
      const std::int64_t beyond = (s.ScaleTop - p) / step;
      s.GridY = static_cast<std::int16_t>(s.GridY - (beyond * spacing) % 65536);
      leavePen(p + beyond * step);
      s.GridY = static_cast<std::int16_t>(s.GridY - s.GridSpacing);
      return;
    }
    if (row >= lowestShown && row <= highestShown) {
      const std::string label = GridLabel(p);
      canvas.pen.color = GridLabelColour(label);
      canvas.moveTo(area.gridLeft, s.GridY + 1);
      canvas.lineTo(area.gridRight, s.GridY + 1);
      const int offset = s.GridY > 8 ? 11 : 3;
      canvas.textOut(area.leftLabelX, s.GridY - offset, label);
      canvas.textOut(area.rightLabelX, s.GridY - offset, label);
    } else if (s.ScaleTop - p < step) {
      leavePen(p);
    }
    s.GridY = static_cast<std::int16_t>(s.GridY - s.GridSpacing);
    row -= spacing;
  }
}

void DrawBars(State& s, plat::Canvas& canvas, int windowWidth, int windowHeight) {
  // The days come from the table of the chosen stock, which reads the file
  // again only when it changed since.
  LoadStockDays(s);
  const StockDays& table = s.ChartDays;
  const ChartArea area = ChartAreaFor(s, windowWidth, windowHeight);
  const int gridWidth = area.gridRight - area.gridLeft;
  bool drawn = false;
  DrawnDay last;
  s.ChartX = area.gridLeft;
  std::string lastMonth = "xxx";
  bool midMonthPending = false;
  // Lines n with FirstLine <= n < LastLine are drawn, up to a faulty line,
  // which ends the painting as it ends a reading of the file.
  const std::int64_t readable = static_cast<std::int64_t>(table.firstFault);
  std::int64_t first = std::max<std::int64_t>(s.FirstLine, 1);
  const std::int64_t stop = std::min<std::int64_t>(s.LastLine - std::int64_t{1}, readable);
  // Practice trading must show the newest day at every click: a range too
  // long for a pixel a day shows its newest days that fit, moving on a day
  // a click. Otherwise such a range is combined into longer bars.
  BarLayout layout;
  if (PracticeModeOn(s)) {
    if (s.DaysShown > gridWidth) {
      first = std::max<std::int64_t>(first, stop + 1 - gridWidth / std::max<int>(s.BarStep, 1));
    }
  } else {
    layout = LayerLayout(s.Layers.bars, ChooseBarLayout(table, first, stop, s.DaysShown, gridWidth));
  }
  DrawnBars bars;
  bars.left = area.gridLeft;
  bars.step = std::max<int>(s.BarStep, 1);
  s.BarNote = BarLayoutNote(layout);
  // Combined bars choose their own labels; the day bars' are measured only
  // for them.
  TimeLabels labels;
  if (layout.period == BarPeriod::Day) {
    labels.kind = AxisLabelsFor(layout, s.BarStep, gridWidth, canvas);
  }
  try {
    if (layout.period != BarPeriod::Day) {
      CombinedDrawing combined =
          DrawCombinedBars(s, canvas, table, first, stop, layout, area.gridLeft, gridWidth);
      bars.step = combined.width;
      for (const CombinedBar& bar : combined.bars) {
        bars.bars.push_back({static_cast<std::int32_t>(bar.firstLine),
                             static_cast<std::int32_t>(bar.lastLine), bar.high, bar.low,
                             bar.close, 0});
      }
      if (combined.drawn) {
        // The title reports the newest day itself.
        TakeStockDaySplitDate(s, table.days[static_cast<std::size_t>(combined.lastLine - 1)]);
        KeepDrawnDay(s, last);
        last.top = combined.top;
        last.bottom = combined.bottom;
        drawn = true;
      }
    } else {
      for (std::int64_t n = first; n <= stop; ++n) {
        const StockDay& line = table.days[static_cast<std::size_t>(n - 1)];
        // A line that is no trading day's (an empty last line) has no bar,
        // as it has no part in the scale or in a combined bar.
        if (!IsTradingDayHead(line.headText())) continue;
        TakeStockDaySplitDate(s, line);
        DrawDay(s, canvas, static_cast<std::int32_t>(n), line, lastMonth, midMonthPending, labels,
                last);
        bars.bars.push_back({static_cast<std::int32_t>(n), static_cast<std::int32_t>(n),
                             line.high, line.low, line.close, 0});
        drawn = true;
      }
    }
    if (table.fault) {
      TakeStockDaySplitDate(s, table.days[table.firstFault]);
      RaiseStockDaysFault(table);
    }
  } catch (...) {
    KeepDrawnBars(s, table, std::move(bars));
    if (drawn) {
      SetPriceTexts(s, last);
      DrawPracticeHint(s, canvas, windowWidth);
    }
    throw;
  }
  KeepDrawnBars(s, table, std::move(bars));
  if (drawn) {
    SetPriceTexts(s, last);
    DrawPracticeHint(s, canvas, windowWidth);
  }

  // The range scan leaves the fields of the file's last line behind, so it
  // runs before the last day drawn is put back.
  if (drawn && (last.top < 35 || last.bottom > s.BaseY - 45)) {
    ScanPriceRange(s);
    ChooseScale(s);
  }

  if (!drawn) {
    s.DayText = "";
    s.MonthText = "";
    s.YearText = "";
    s.HighPrice = s.LowPrice = s.ClosePrice = 0;
    s.Volume = 0;
    s.HighText.clear();
    s.LowText.clear();
    s.CloseText.clear();
    return;
  }
  s.DayText = last.day.str();
  s.MonthText = last.month.str();
  s.YearText = last.year.str();
  s.HighPrice = last.high;
  s.LowPrice = last.low;
  s.ClosePrice = last.close;
  s.Volume = last.volume;
}

void NarrowBarStep(State& s) {
  if (s.DaysShown <= 0) return;
  const int width = BarWidthFor(s.DaysShown, GridWidthOf(s));
  if (width < s.BarStep) s.BarStep = static_cast<std::int16_t>(width);
}

namespace {

// Looks the chosen code up in the whole lines at the start of `text` (from
// bufferedText), a name taken from every line of that code; returns how
// many characters they took.
std::size_t MatchListedLines(State& s, std::string_view text) {
  constexpr std::size_t kCodeWidth = 5;
  constexpr std::size_t kNameWidth = 30;
  const std::string_view code = s.StockCode.str();
  return plat::takeWholeLines(text, [&](std::string_view line) {
    // The code and name fields as the reader reads them, cut short where
    // the line ends.
    if (line.substr(0, kCodeWidth) == code) {
      s.StockTitle = line.substr(std::min(line.size(), kCodeWidth), kNameWidth);
    }
    return true;
  });
}

}  // namespace

void LookUpStockTitle(State& s) {
  if (!plat::fileExists(s.StockListFileName.str())) return;
  plat::TextFile& list = s.OutFile;
  list.assign(s.StockListFileName.str());
  list.reset();
  {
    CloseOnError guard(list);
    for (;;) {
      // Lines by the buffer-full, then one line as the reader reads it.
      list.skipBuffered(MatchListedLines(s, list.bufferedText()));
      if (list.eof()) break;
      // The fields are looked at where they stand in the read buffer.
      const bool match = list.readField(5) == s.StockCode.str();
      const std::string_view name = list.readField(30);
      if (match) s.StockTitle = name;
      list.readln();
    }
  }
  list.close();
}

// --- title pieces

std::int64_t TradeSize(const State& s) {
  if (s.AverageVolume == 0 || s.TradeSizeFactor == 0) return 0;
  return RoundToInt64(static_cast<long double>(s.AverageVolume) / s.TradeSizeFactor *
                      s.ClosePrice);
}

std::int64_t VolumePercent(const State& s) {
  if (s.AverageVolume == 0) return 0;
  const float v =
      static_cast<float>(static_cast<long double>(s.Volume) / s.AverageVolume * 100);
  return RoundToInt64(v);
}

std::string TradeSizeBand(std::int64_t tradeSize) {
  struct Band {
    std::int64_t from;
    const char* text;
  };
  static constexpr Band kBands[] = {
      {100000, "100.000+"}, {90000, "90.000"}, {80000, "80.000"}, {70000, "70.000"},
      {60000, "60.000"},    {50000, "50.000"}, {40000, "40.000"}, {30000, "30.000"},
      {20000, "20.000"},    {10000, "10.000"}, {5000, "5.000"},   {3000, "3.000"},
      {2000, "2.000"},      {1000, "1.000"},
  };
  for (const Band& band : kBands) {
    if (tradeSize >= band.from) return band.text;
  }
  return "1.000-";
}

std::string ChartTitle(const State& s, bool allBoxTicked) {
  std::string title = TitleHead(s);
  title += !allBoxTicked && s.MoreThanYear ? "+" : " ";
  title += "   ev.Vol=" + plat::intToStr(s.AverageVolume);
  title += "  " + plat::intToStr(VolumePercent(s)) + "%    Tr.size$" + TradeSizeBand(TradeSize(s));
  title += "    " + s.DayText.str() + s.MonthText.str();
  title += "   H=" + s.HighText + "   L=" + s.LowText + "   Cl=" + s.CloseText;
  return title;
}

std::string PracticeTitle(const State& s) {
  std::string title = TitleHead(s);
  title += "        " + s.DayText.str() + s.MonthText.str();
  title += "    H=" + s.HighText + "    L=" + s.LowText + "    Cl=" + s.CloseText;
  return title;
}
