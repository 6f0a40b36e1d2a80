// The chart's scale: how the prices and days of the charted range map onto
// the chart window. The range scan finds the highest high and lowest low of
// the days drawn, the scale top and bottom round them outward to whole 10
// cents, the scale table picks grid step, grid spacing and pixels per cent
// from the price span, and the bar width follows the number of days shown.
// The two conversions between a price and a pixel row serve the bars, the
// close marks, the trade lines and the practice-trading clicks.
//
// The steps that the pixel rows depend on are kept in single precision
// exactly where the prices are single precision, so that every bar lands on
// the same row whatever the compiler does with wider intermediates.
#pragma once

#include <cstdint>
#include <limits>

#include "state/state.h"

// Sets HighestHigh and LowestLow (starting from 0 and above any price) over
// the lines n of the stock file CurrentFileName with FirstLine <= n <
// LastLine, counted from 1, whose head compares greater than a single blank;
// then RoundScaleTop(HighestHigh) and RoundScaleBottom(LowestLow). A range in
// which no line takes part gives LowestLow 999, ScaleTop 0, ScaleBottom
// 99900 and ChartBottom 999. The lines come from the table of the chosen stock
// (LoadStockDays), which reads the file only when it changed. Leaves the
// fields of the file's last line as the whole-head reader would.
// A file that cannot be opened or a line that does not read as numbers raises
// plat::InOutError (for the line, its text followed by kChartNotDrawnNote;
// at the file's end a missing number reads as 0, see ReadStockDays): ScaleTop, ScaleBottom and ChartBottom keep their previous
// values, HighestHigh and LowestLow hold what the scan had reached, and
// InFile is closed again.
void ScanPriceRange(State& state);

// What the error of a faulty line adds to its text when it stops the scan:
// the chart is not shown then.
inline constexpr const char* kChartNotDrawnNote = "; the chart was not drawn.";

// Where a range scan starts: the lowest low above any price, so that every
// price takes part.
inline constexpr float kScanStartHigh = 0;
inline constexpr float kScanStartLow = std::numeric_limits<float>::infinity();
// The lowest low of a range in which no line takes part.
inline constexpr float kNoRangeLow = 999;

// The end of ScanPriceRange for a caller that has gathered the range's
// extremes while reading the file for its own purpose, by the same rules
// and from kScanStartHigh and kScanStartLow: sets HighestHigh and
// LowestLow (kNoRangeLow when the low is still kScanStartLow: no line took
// part), then RoundScaleTop and RoundScaleBottom.
void SetScannedRange(State& state, float highestHigh, float lowestLow);

// ScaleTop := 10 * round(float(float(high + 0.05) * 10)), halves to even:
// the highest high raised to the next whole 10 cents (1.21 gives 130).
void RoundScaleTop(State& state, float high);

// r := round(float(float(low - 0.05) * 10)), halves to even;
// ChartBottom := float(r / 10) in dollars, ScaleBottom := 10 * r in cents.
void RoundScaleBottom(State& state, float low);

// Sets PriceSpan (ScaleTop - ScaleBottom, held within 32 bits), GridStep,
// GridSpacing and PixelsPerUnit from the row for that span on the chart
// window's room (PriceRowFor: the scale table on an 800 x 600 screen),
// BarStep from DaysShown (ChooseBarStep) and CloseTickLength := 1.
void ChooseScale(State& state);

// BarStep from DaysShown for the grid's width (BarWidthFor): on the grid of
// an 800 x 600 screen 7 up to 99 days, 6 to 119, 5 to 145, 4 to 180, 3 to
// 245, 2 to 368, 1 beyond; left as it was for 0 days or fewer.
void ChooseBarStep(State& state);

// The grid's width that the bars are fitted to, from the chart's area for
// the window size and the scale that `state` holds (731 on an 800 x 600
// screen with labels of up to six characters).
int GridWidthOf(const State& state);

// The first price on the grid, in cents: the lowest multiple of GridStep
// at or above ScaleBottom (GridStep above 0).
std::int64_t FirstGridPrice(const State& state);

// Pixel row of a price: BaseY - trunc(d * 100), where
// d = double((price - ChartBottom) * PixelsPerUnit), worked out in the
// widest floating type and rounded once to double, d * 100 is taken
// exactly (not rounded) and trunc cuts toward zero. A higher price gives a
// smaller row. Rows beyond the int range are held at its ends.
// With the log scale on, the rows from the base line to the scale top (the
// same rows as above) rise with the logarithm of the price instead, from
// the scale bottom or a cent, whichever is more; cut toward the base line.
int PriceToRow(const State& state, double price);

// Price at a pixel row: (BaseY - row) / 100 / PixelsPerUnit + ChartBottom,
// worked out in the widest floating type and rounded once to double.
// Before any scale was chosen (PixelsPerUnit 0) every row reads ChartBottom.
// With the log scale on, the inverse of its rows.
double RowToPrice(const State& state, int row);
