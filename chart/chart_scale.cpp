#include "chart/chart_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/bar_periods.h"
#include "data/stock_days.h"
#include "platform/runtime/numbers.h"

static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "the scale relies on IEEE single and double rounding");

namespace {

// Half a scale step of 10 cents, in dollars.
constexpr double kHalfStep = 0.05;

// round(v), halves to even, held where 10 times it still fits 32 bits: only
// a nonsense price in a hand-edited file can get there.
std::int32_t RoundToScaleUnits(float v) {
  constexpr double kLimit = std::numeric_limits<std::int32_t>::max() / 10;
  return static_cast<std::int32_t>(std::clamp(plat::roundHalfEven(v), -kLimit, kLimit));
}

struct ScaleRow {
  int minSpan;  // smallest span in cents that takes this row
  std::int16_t gridStep;
  std::int16_t gridSpacing;
  double pixelsPerUnit;
};

// Spans from 30 cents to 20 dollars keep the chart between 377 and 500
// pixels tall; GridSpacing is always GridStep * PixelsPerUnit.
constexpr ScaleRow kScaleTable[] = {
    {1501, 100, 25, 0.25}, {1351, 50, 15, 0.3}, {1201, 50, 18, 0.36}, {1101, 50, 19, 0.38},
    {1001, 50, 20, 0.4},   {901, 50, 22, 0.44}, {801, 50, 25, 0.5},   {701, 50, 30, 0.6},
    {601, 50, 35, 0.7},    {541, 50, 40, 0.8},  {481, 20, 18, 0.9},   {441, 20, 20, 1.0},
    {401, 20, 22, 1.1},    {361, 20, 25, 1.25}, {321, 20, 27, 1.35},  {281, 20, 30, 1.5},
    {241, 20, 35, 1.75},   {201, 20, 40, 2.0},  {161, 10, 25, 2.5},   {131, 10, 30, 3.0},
    {101, 10, 35, 3.5},    {71, 5, 25, 5.0},    {51, 5, 35, 7.0},     {41, 2, 20, 10.0},
    {31, 2, 25, 12.5},     {21, 1, 15, 15.0},
};
// Spans of 20 cents and less, down to 0 and negative ones.
constexpr ScaleRow kSmallestSpanRow = {std::numeric_limits<std::int16_t>::min(), 1, 25, 25.0};

const ScaleRow& ScaleRowFor(std::int16_t span) {
  for (const ScaleRow& row : kScaleTable) {
    if (span >= row.minSpan) return row;
  }
  return kSmallestSpanRow;
}

// trunc(d * 100) of the exact product: d * 100 rounded to double could land
// on a whole number that the exact product lies just short of.
std::int64_t TruncTimes100(double d) {
  const double product = d * 100.0;
  const double error = std::fma(d, 100.0, -product);  // exact remainder of the rounding
  constexpr double kLimit = 4e18;                      // well inside 64 bits
  double whole = std::trunc(std::clamp(product, -kLimit, kLimit));
  if (whole == product) {
    if (product > 0 && error < 0) whole -= 1;
    if (product < 0 && error > 0) whole += 1;
  }
  return static_cast<std::int64_t>(whole);
}

}  // namespace

void ScanPriceRange(State& state) {
  LoadStockDays(state);
  const StockDays& table = state.ChartDays;
  state.HighestHigh = kScanStartHigh;
  state.LowestLow = kScanStartLow;
  // Lines n with FirstLine <= n < LastLine take part, up to a faulty line,
  // where the scan stops as a reader of the file would.
  const std::int64_t readable = static_cast<std::int64_t>(table.firstFault);
  const std::int64_t first = std::max<std::int64_t>(state.FirstLine, 1);
  const std::int64_t last = std::min<std::int64_t>(state.LastLine - std::int64_t{1}, readable);
  for (std::int64_t n = first; n <= last; ++n) {
    const StockDay& day = table.days[static_cast<std::size_t>(n - 1)];
    if (IsTradingDayHead(day.headText())) {
      if (day.high > state.HighestHigh) state.HighestHigh = day.high;
      if (day.low < state.LowestLow) state.LowestLow = day.low;
    }
  }
  // The fields of the line read last: the faulty one, or the file's last.
  if (table.fault) {
    TakeStockDayWholeHead(state, table.days[table.firstFault]);
    RaiseStockDaysFault(table);
  }
  if (!table.days.empty()) TakeStockDayWholeHead(state, table.days.back());
  SetScannedRange(state, state.HighestHigh, state.LowestLow);
}

void SetScannedRange(State& state, float highestHigh, float lowestLow) {
  state.HighestHigh = highestHigh;
  state.LowestLow = lowestLow;
  RoundScaleTop(state, state.HighestHigh);
  RoundScaleBottom(state, state.LowestLow);
}

void RoundScaleTop(State& state, float high) {
  float v = static_cast<float>(static_cast<double>(high) + kHalfStep);
  v = static_cast<float>(static_cast<double>(v) * 10.0);
  state.ScaleTop = 10 * RoundToScaleUnits(v);
}

void RoundScaleBottom(State& state, float low) {
  float v = static_cast<float>(static_cast<double>(low) - kHalfStep);
  v = static_cast<float>(static_cast<double>(v) * 10.0);
  const std::int32_t r = RoundToScaleUnits(v);
  state.ChartBottom = static_cast<float>(r / 10.0);
  state.ScaleBottom = 10 * r;
}

void ChooseScale(State& state) {
  // Taken in 16 bits on purpose: only the span matters, not how high the
  // prices lie.
  state.PriceSpan = static_cast<std::int16_t>(static_cast<std::int64_t>(state.ScaleTop) -
                                              state.ScaleBottom);
  const ScaleRow& row = ScaleRowFor(state.PriceSpan);
  state.GridStep = row.gridStep;
  state.GridSpacing = row.gridSpacing;
  state.PixelsPerUnit = row.pixelsPerUnit;
  ChooseBarStep(state);
  state.CloseTickLength = 1;
}

void ChooseBarStep(State& state) {
  const int width = BarWidthFor(state.DaysShown, GridWidthOf(state));
  if (width > 0) state.BarStep = static_cast<std::int16_t>(width);
}

int GridWidthOf(const State& state) {
  return state.GridWidth > 0 ? state.GridWidth : kSeedGridWidth;
}

int PriceToRow(const State& state, double price) {
  const long double rise = static_cast<long double>(price) - state.ChartBottom;
  const double d = static_cast<double>(rise * state.PixelsPerUnit);
  const std::int64_t row = static_cast<std::int64_t>(state.BaseY) - TruncTimes100(d);
  return static_cast<int>(std::clamp<std::int64_t>(row, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
}

double RowToPrice(const State& state, int row) {
  if (state.PixelsPerUnit == 0) return state.ChartBottom;
  const long double rise = static_cast<long double>(state.BaseY) - row;
  return static_cast<double>(rise / 100 / state.PixelsPerUnit + state.ChartBottom);
}
