#include "chart/price_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/runtime/numbers.h"

namespace {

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
constexpr PriceRow kSmallestSpanRow = {1, 25, 25.0};

// The last span the table itself serves; beyond it the chart would rise
// above the window.
constexpr std::int64_t kTableLastSpan = 2060;
// The widest span that one decade of the table keeps within its room: the
// table's rows from 2.01 to 20.00 dollars, scaled, serve each decade.
constexpr std::int64_t kDecadeTop = 2000;

constexpr int kFewestPixelsApart = 15;
constexpr int kMostPixelsApart = 40;
constexpr std::int64_t kFavouriteSpacing = 25;
// The widest grid step tried: a 32-bit step of 1, 2 or 5 times a power of ten.
constexpr std::int64_t kWidestStep = 2000000000;

PriceRow TableRow(std::int64_t span) {
  for (const ScaleRow& row : kScaleTable) {
    if (span >= row.minSpan) return {row.gridStep, row.gridSpacing, row.pixelsPerUnit};
  }
  return kSmallestSpanRow;
}

// The table's row for span / scale, a span of the decade above 2 dollars,
// with its step scaled and its spacing kept.
PriceRow ScaledTableRow(std::int64_t span) {
  std::int64_t scale = 1;
  while (span > kDecadeTop * scale) scale *= 10;
  for (const ScaleRow& row : kScaleTable) {
    // A row serves the spans above the top of the row below it.
    if (span > (row.minSpan - 1) * scale) {
      const std::int64_t step = row.gridStep * scale;
      return {static_cast<std::int32_t>(step), row.gridSpacing,
              static_cast<double>(row.gridSpacing) / static_cast<double>(step)};
    }
  }
  // Not reached: every span of the decade lies above 200 * scale.
  return kSmallestSpanRow;
}

// The tallest grid of at most `room` pixels: span * spacing / step is the
// chart's height.
PriceRow TallestRow(std::int64_t span, std::int64_t room) {
  std::int64_t bestStep = 0;
  std::int64_t bestSpacing = 0;
  std::int64_t widestStep = 1;
  for (std::int64_t decade = 1; decade <= kWidestStep; decade *= 10) {
    for (const std::int64_t factor : {1, 2, 5}) {
      const std::int64_t step = decade * factor;
      if (step > kWidestStep) break;
      widestStep = step;
      // The widest spacing that keeps span * spacing <= room * step.
      const std::int64_t spacing = std::min<std::int64_t>(kMostPixelsApart, room * step / span);
      if (spacing < kFewestPixelsApart) continue;
      // Taller when spacing / step is greater; of two as tall, the one
      // whose lines lie nearer the table's favourite 25 pixels apart.
      const std::int64_t taller = spacing * bestStep - bestSpacing * step;
      const bool nearer = std::abs(spacing - kFavouriteSpacing) <
                          std::abs(bestSpacing - kFavouriteSpacing);
      if (bestStep == 0 || taller > 0 || (taller == 0 && nearer)) {
        bestStep = step;
        bestSpacing = spacing;
      }
    }
  }
  if (bestStep == 0) {
    // No grid fits so little room: the flattest one.
    bestStep = widestStep;
    bestSpacing = kFewestPixelsApart;
  }
  return {static_cast<std::int32_t>(bestStep), static_cast<std::int16_t>(bestSpacing),
          static_cast<double>(bestSpacing) / static_cast<double>(bestStep)};
}

// How many digits the whole part of `value` has; 1 for a value below 1.
int WholeDigits(double value) {
  int digits = 1;
  for (double bound = 10; std::fabs(value) >= bound && digits < 40; bound *= 10) ++digits;
  return digits;
}

}  // namespace

PriceRow PriceRowFor(std::int64_t span, int room) {
  if (room == kTableChartRoom) {
    if (span <= kTableLastSpan) return TableRow(span);
    return ScaledTableRow(span);
  }
  if (span <= 0) return kSmallestSpanRow;
  return TallestRow(span, std::max(room, 1));
}

std::string GridLabel(std::int64_t cents) {
  const double price = static_cast<double>(cents) / 100;
  return plat::floatToStrF(price, plat::FloatFormat::Fixed, std::max(5, WholeDigits(price) + 2),
                           2);
}

std::string TitlePriceText(float price) {
  return plat::floatToStrF(price, plat::FloatFormat::Currency, std::max(4, WholeDigits(price)),
                           3);
}

std::string TradePriceText(double price, int precision) {
  return plat::floatToStrF(price, plat::FloatFormat::Fixed,
                           std::max(precision, WholeDigits(price) + 2), 2);
}
