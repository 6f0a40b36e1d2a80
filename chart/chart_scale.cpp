#include "chart/chart_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart/bar_periods.h"
#include "chart/chart_area.h"
#include "chart/price_rows.h"
#include "data/stock_days.h"
#include "platform/runtime/errors.h"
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
    // Every caller shows the chart only after a scan that went through.
    try {
      RaiseStockDaysFault(table);
    } catch (const plat::InOutError& error) {
      throw error.withNote(kChartNotDrawnNote);
    }
  }
  if (!table.days.empty()) TakeStockDayWholeHead(state, table.days.back());
  SetScannedRange(state, state.HighestHigh, state.LowestLow);
}

void SetScannedRange(State& state, float highestHigh, float lowestLow) {
  state.HighestHigh = highestHigh;
  state.LowestLow = lowestLow == kScanStartLow ? kNoRangeLow : lowestLow;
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
  const std::int64_t span = static_cast<std::int64_t>(state.ScaleTop) - state.ScaleBottom;
  state.PriceSpan = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      span, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  const ChartArea area = ChartAreaOf(state);
  const PriceRow row = PriceRowFor(state.PriceSpan, area.baseY - area.topY);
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
  const ChartArea area = ChartAreaOf(state);
  return area.gridRight - area.gridLeft;
}

namespace {

// The lowest price the log scale tells apart: every price below it, and a
// scale bottom of 0, lie on the base line.
constexpr double kLogFloor = 0.01;

// The log scale over the plain scale's rows: from the base line (the scale
// bottom, or kLogFloor) to the scale top, on the same rows as the plain
// scale puts them, rows rising with the logarithm of the price.
struct LogRows {
  bool usable = false;
  double lnBottom = 0;
  double lnRange = 0;  // ln(top) - ln(bottom)
  double height = 0;   // rows from the base line to the scale top
};

// A painting converts thousands of prices on one scale: the scale's two
// logarithms are worked out once for each scale, not for every price.
struct LogScaleKey {
  float chartBottom = 0;
  std::int32_t scaleTop = 0;
  double pixelsPerUnit = 0;
  bool operator==(const LogScaleKey&) const = default;
};

LogRows WorkOutLogRows(const LogScaleKey& key) {
  LogRows rows;
  const double bottom = std::max<double>(key.chartBottom, kLogFloor);
  const double top = static_cast<double>(key.scaleTop) / 100;
  if (!(top > bottom)) return rows;
  rows.lnBottom = std::log(bottom);
  rows.lnRange = std::log(top) - rows.lnBottom;
  rows.height = (top - key.chartBottom) * 100 * key.pixelsPerUnit;
  rows.usable = rows.lnRange > 0 && rows.height > 0 && std::isfinite(rows.height);
  return rows;
}

LogRows LogRowsOf(const State& state) {
  if (!state.Layers.logScale || state.PixelsPerUnit <= 0) return LogRows{};
  // One scale remembered for each thread that paints.
  thread_local LogScaleKey lastKey;
  thread_local LogRows lastRows;
  thread_local bool known = false;
  const LogScaleKey key{state.ChartBottom, state.ScaleTop, state.PixelsPerUnit};
  if (!known || !(key == lastKey)) {
    lastRows = WorkOutLogRows(key);
    lastKey = key;
    known = true;
  }
  return lastRows;
}

int HeldRow(std::int64_t row) {
  return static_cast<int>(std::clamp<std::int64_t>(row, std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
}

}  // namespace

std::int64_t FirstGridPrice(const State& state) {
  const std::int64_t step = state.GridStep;
  const std::int64_t rest = state.ScaleBottom % step;
  std::int64_t p = state.ScaleBottom;
  if (rest > 0) p += step - rest;
  if (rest < 0) p -= rest;
  return p;
}

int PriceToRow(const State& state, double price) {
  const LogRows log = LogRowsOf(state);
  if (log.usable) {
    const double p = std::max(price, kLogFloor);
    const double rise = (std::log(p) - log.lnBottom) / log.lnRange * log.height;
    if (std::isnan(rise)) return state.BaseY;
    // A row's own price (RowToPrice) lies on that row, whatever the last
    // bits of the logarithms.
    const double held = std::clamp(rise + 1e-9, -1e15, 1e15);
    return HeldRow(static_cast<std::int64_t>(state.BaseY) - static_cast<std::int64_t>(held));
  }
  const long double rise = static_cast<long double>(price) - state.ChartBottom;
  const double d = static_cast<double>(rise * state.PixelsPerUnit);
  const std::int64_t row = static_cast<std::int64_t>(state.BaseY) - TruncTimes100(d);
  return HeldRow(row);
}

double RowToPrice(const State& state, int row) {
  if (state.PixelsPerUnit == 0) return state.ChartBottom;
  const long double rise = static_cast<long double>(state.BaseY) - row;
  const LogRows log = LogRowsOf(state);
  if (log.usable) {
    return std::exp(log.lnBottom + static_cast<double>(rise) / log.height * log.lnRange);
  }
  return static_cast<double>(rise / 100 / state.PixelsPerUnit + state.ChartBottom);
}
