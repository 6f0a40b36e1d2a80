/*
 * Turns a charted range of stock lines into bars along the time axis. ChooseBarLayout picks a
 * period by counting how many weeks, then months, the range touches, and CombineDays builds the
 * bars for that layout. Counting and building share PeriodOf and the same rule for opening a bar,
 * so a layout chosen because its count fits the grid gives just that many bars; change one and the
 * other must follow. The width and label functions work from plain numbers and read no stock
 * lines.
 */
#include "chart/bar_periods.h"

#include <algorithm>
#include <limits>

#include "platform/runtime/numbers.h"

namespace {

// Numbers months consecutively across years: 20231231 gives 2023 * 12 + 12 = 24288 and 20240105
// gives 24289.
std::int64_t MonthOf(DayNumber day) { return day / 10000 * 12 + day / 100 % 100; }

// A period for a date that does not read: the day stays in the period
// before.
constexpr std::int64_t kNoPeriod = std::numeric_limits<std::int64_t>::min();

// The period that line n (from 1) of a range starting at `first` falls in.
std::int64_t PeriodOf(const StockDay& day, std::int64_t n, std::int64_t first,
                      const BarLayout& layout) {
  // Runs are cut by line number alone, so their dates are never read and skipped lines still use
  // up places in a run.
  if (layout.period == BarPeriod::Run) return (n - first) / layout.runLength;
  const DayNumber date = HeadDay(day);
  if (date == 0) return kNoPeriod;
  if (layout.period == BarPeriod::Week) return WeekOfDay(date);
  if (layout.period == BarPeriod::Month) return MonthOf(date);
  return n;
}

// The periods that the trading days of lines first to last touch.
std::int64_t CountPeriods(const StockDays& table, std::int64_t first, std::int64_t last,
                          const BarLayout& layout) {
  std::int64_t count = 0;
  std::int64_t current = 0;
  for (std::int64_t n = first; n <= last; ++n) {
    const StockDay& day = table.days[static_cast<std::size_t>(n - 1)];
    if (!IsTradingDayHead(day.headText())) continue;
    const std::int64_t period = PeriodOf(day, n, first, layout);
    // The first trading day counts even when undated; current then holds kNoPeriod, so the next
    // dated day opens a second period.
    if (count == 0 || (period != kNoPeriod && period != current)) {
      ++count;
      current = period;
    }
  }
  return count;
}

}  // namespace

int BarWidthFor(std::int64_t bars, int gridWidth) {
  if (bars <= 0) return 0;
  if (gridWidth == kStandardGridWidth) {
    struct Step {
      std::int64_t upTo;
      int width;
    };
    // Ascending limits: the first step that holds the bars wins.
    static constexpr Step kSteps[] = {{99, 7}, {119, 6}, {145, 5}, {180, 4}, {245, 3}, {368, 2}};
    for (const Step& step : kSteps) {
      if (bars <= step.upTo) return step.width;
    }
    return 1;
  }
  // On 1851 pixels the cap is 7 * 1851 / 731 = 17, so 100 bars get 17 rather than 18. With more
  // bars than pixels the quotient is 0 and the clamp lifts it to 1.
  const std::int64_t widest = std::max<std::int64_t>(7, 7 * std::int64_t{gridWidth} / kStandardGridWidth);
  return static_cast<int>(std::clamp<std::int64_t>(gridWidth / bars, 1, widest));
}

int FittingBarWidth(std::int64_t bars, int gridWidth) {
  // For 245 bars on 731 pixels the table's 3 reaches 244 * 3 + 1 = 733, so the width drops to 2.
  int width = BarWidthFor(bars, gridWidth);
  // A pen of width w covers (w - 1) / 2 pixels right of its line.
  while (width > 1 && (bars - 1) * width + (width - 1) / 2 >= gridWidth) --width;
  return std::max(width, 1);
}

BarLayout ChooseBarLayout(const StockDays& table, std::int64_t first, std::int64_t last,
                          std::int64_t daysShown, int gridWidth) {
  BarLayout layout;
  if (daysShown <= gridWidth || gridWidth <= 0 || last < first) return layout;
  for (BarPeriod period : {BarPeriod::Week, BarPeriod::Month}) {
    layout.period = period;
    if (CountPeriods(table, first, last, layout) <= gridWidth) return layout;
  }
  layout.period = BarPeriod::Run;
  const std::int64_t lines = last - first + 1;
  // Rounds up, so the runs never outnumber the pixels: 7830 lines on 300 pixels give 8129 / 300 =
  // 27 lines a bar.
  layout.runLength = (lines + gridWidth - 1) / gridWidth;
  return layout;
}

std::vector<CombinedBar> CombineDays(const StockDays& table, std::int64_t first,
                                     std::int64_t last, const BarLayout& layout) {
  std::vector<CombinedBar> bars;
  std::int64_t current = 0;
  for (std::int64_t n = first; n <= last; ++n) {
    const StockDay& day = table.days[static_cast<std::size_t>(n - 1)];
    if (!IsTradingDayHead(day.headText())) continue;
    const std::int64_t period = PeriodOf(day, n, first, layout);
    // Must match the test in CountPeriods. An undated day falls through and is merged into the
    // open bar, leaving current as it was.
    if (bars.empty() || (period != kNoPeriod && period != current)) {
      bars.push_back({n, n, day.high, day.low, day.close});
      current = period;
      continue;
    }
    CombinedBar& bar = bars.back();
    bar.lastLine = n;
    bar.high = std::max(bar.high, day.high);
    bar.low = std::min(bar.low, day.low);
    bar.close = day.close;
  }
  return bars;
}

std::string BarLayoutNote(const BarLayout& layout) {
  switch (layout.period) {
    case BarPeriod::Day:
      return "";
    case BarPeriod::Week:
      return "weekly";
    case BarPeriod::Month:
      return "monthly";
    case BarPeriod::Run:
      break;
  }
  return plat::intToStr(layout.runLength) + " days a bar";
}

DayNumber HeadDay(const StockDay& day) { return StockLineDay(day.headText()).value_or(0); }

AxisLabels ChooseAxisLabels(const BarLayout& layout, int barWidth, int gridWidth,
                            int monthLabelRoom) {
  // Bars a month: about 21 trading days, 4.35 weeks.
  double barsAMonth = 21;
  switch (layout.period) {
    case BarPeriod::Day:
      if (barWidth != 1 && gridWidth == kStandardGridWidth) return AxisLabels::EveryMonth;
      break;
    case BarPeriod::Week:
      barsAMonth = 4.35;
      break;
    case BarPeriod::Month:
      barsAMonth = 1;
      break;
    case BarPeriod::Run:
      barsAMonth = 21.0 / static_cast<double>(layout.runLength);
      break;
  }
  // Weekly bars 5 pixels wide give 21.75 pixels a month, enough for a room of 19; at 3 pixels they
  // give 13.05, so only years are labelled.
  return barsAMonth * std::max(barWidth, 1) >= monthLabelRoom ? AxisLabels::Months
                                                               : AxisLabels::Years;
}

bool LabelRoom::take(int x, int width) {
  // Labels must be offered from left to right; a refused one takes no room. After 15 pixels at x =
  // 30 the next may start at 48.
  if (x < freeFromX) return false;
  freeFromX = x + width + 3;
  return true;
}
