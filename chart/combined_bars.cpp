/*
 * Combines a range of stock lines into bars, fits their width to the grid and paints them left to
 * right, with month or year labels below. Each pass of the drawing loop loads the bar's last day
 * into the state record, picks the pen colour, writes a label if a period starts there, then draws
 * the bar at ChartX and moves ChartX on. One TimeLabels lives through the painting, so each label
 * depends on those before it.
 */
#include "chart/combined_bars.h"

#include <algorithm>
#include <string>

#include "chart/chart_area.h"
#include "chart/chart_scale.h"
#include "platform/runtime/numbers.h"

namespace {

// How far the year stands in from its month's label, and the rows of both.
constexpr int kYearIndent = 2;
constexpr int kMonthRow = 8;
constexpr int kYearRow = 18;

// Dates are numbers such as 20240315, which gives 2024 here.
DayNumber YearOf(DayNumber day) { return day / 10000; }

}  // namespace

int MonthLabelRoom(const plat::Canvas& canvas) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                        "Aug", "Sep", "Oct", "Okt", "Nov", "Dec"};
  int widest = kYearIndent + canvas.textWidth("00");
  // October is measured in both spellings, so the room fits either.
  for (const char* month : kMonths) widest = std::max(widest, canvas.textWidth(month));
  return widest + 3;
}

AxisLabels AxisLabelsFor(const BarLayout& layout, int barWidth, int gridWidth,
                         const plat::Canvas& canvas) {
  if (layout.period == BarPeriod::Day && barWidth != 1 && gridWidth == kStandardGridWidth) {
    return AxisLabels::EveryMonth;
  }
  return ChooseAxisLabels(layout, barWidth, gridWidth, MonthLabelRoom(canvas));
}

void WriteMonthStart(TimeLabels& labels, plat::Canvas& canvas, const State& s,
                     const StockDay& day, int x) {
  if (labels.kind == AxisLabels::EveryMonth) {
    canvas.textOut(x, AxisRow(s) + kMonthRow, s.MonthText);
    canvas.textOut(x + kYearIndent, AxisRow(s) + kYearRow, s.YearText);
    return;
  }
  const DayNumber date = HeadDay(day);
  const DayNumber year = YearOf(date);
  const bool newYear = labels.lastYear != year || date == 0;
  // Stored even when the label then finds no room, so a year left out in January is not tried
  // again in February. An undated day stores 0, which makes the next dated one count as a new
  // year.
  labels.lastYear = year;
  switch (labels.kind) {
    case AxisLabels::EveryMonth:
      return;
    case AxisLabels::Months: {
      const int width = std::max(canvas.textWidth(s.MonthText.str()),
                                 kYearIndent + canvas.textWidth(s.YearText.str()));
      // Without room both rows are left out, never just one.
      if (!labels.room.take(x, width)) return;
      canvas.textOut(x, AxisRow(s) + kMonthRow, s.MonthText);
      canvas.textOut(x + kYearIndent, AxisRow(s) + kYearRow, s.YearText);
      return;
    }
    case AxisLabels::Years: {
      if (!newYear || date == 0) return;
      const std::string text = plat::intToStr(year);
      if (!labels.room.take(x, canvas.textWidth(text))) return;
      canvas.textOut(x, AxisRow(s) + kMonthRow, text);
      return;
    }
  }
}

void DrawBarAt(const State& s, plat::Canvas& canvas, int top, int bottom, double close) {
  canvas.moveTo(s.ChartX, top);
  canvas.lineTo(s.ChartX, bottom);
  const int closeRow = PriceToRow(s, close);
  // The pen stays red afterwards, so the caller has to set it again before the next bar.
  canvas.pen.color = plat::kRed;
  canvas.moveTo(s.ChartX, closeRow);
  canvas.lineTo(s.ChartX, closeRow + s.CloseTickLength);
}

CombinedDrawing DrawCombinedBars(State& s, plat::Canvas& canvas, const StockDays& table,
                                 std::int64_t first, std::int64_t last, const BarLayout& layout,
                                 int gridLeft, int gridWidth) {
  CombinedDrawing drawn;
  drawn.bars = CombineDays(table, first, last, layout);
  const std::vector<CombinedBar>& bars = drawn.bars;
  const int width = FittingBarWidth(static_cast<std::int64_t>(bars.size()), gridWidth);
  TimeLabels labels;
  labels.kind = AxisLabelsFor(layout, width, gridWidth, canvas);
  // A bar of a week starts a month; longer bars start a year.
  const bool byYear = layout.period != BarPeriod::Week;
  DayNumber lastPeriod = -1;
  bool midPeriodPending = false;
  s.ChartX = gridLeft;
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const CombinedBar& bar = bars[k];
    const StockDay& lastDay = table.days[static_cast<std::size_t>(bar.lastLine - 1)];
    // Has to come before WriteMonthStart, which prints the MonthText and YearText of the state
    // record.
    TakeStockDaySplitDate(s, lastDay);
    drawn.top = PriceToRow(s, bar.high);
    drawn.bottom = PriceToRow(s, bar.low);
    canvas.pen = plat::Pen{k % 2 == 0 ? plat::kGray : plat::kSilver, width, plat::PenStyle::Solid};

    const DayNumber date = HeadDay(lastDay);
    // For 20240315 a weekly bar gets period 202403 and 15 into it; a longer bar gets 2024 and 3.
    const DayNumber period = byYear ? date / 10000 : date / 100;
    const int intoPeriod = byYear ? date / 100 % 100 : date % 100;
    if (midPeriodPending && date != 0 && intoPeriod > (byYear ? 6 : 14)) {
      canvas.pen.color = plat::kAqua;
      midPeriodPending = false;
    }
    // Tested after the aqua case so that lime wins: if a month's first bar ends on the 20th, it is
    // lime and the bar after it can be aqua. Undated bars other than the first start no period.
    if (k == 0 || (date != 0 && period != lastPeriod)) {
      lastPeriod = period;
      canvas.pen.color = plat::kLime;
      midPeriodPending = true;
      WriteMonthStart(labels, canvas, s, lastDay, s.ChartX);
    }
    DrawBarAt(s, canvas, drawn.top, drawn.bottom, bar.close);
    s.ChartX += width;
    drawn.drawn = true;
    drawn.lastLine = bar.lastLine;
    drawn.width = width;
  }
  return drawn;
}
