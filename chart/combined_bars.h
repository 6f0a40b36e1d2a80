// The chart's time axis where it is crowded: the bars of a range too long
// for a bar a day, each spanning a week's, a month's or a run's days, and
// the month and year labels under the base line, thinned where they would
// overlap. The labels of day bars 2 pixels wide or more stand at every month
// start, as they always have.
//
// Plain routines over the state record and a canvas, for the chart window's
// painting on the GUI thread.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/bar_periods.h"
#include "platform/gui/canvas.h"
#include "state/state.h"

// The labels under the bars drawn so far in one painting.
struct TimeLabels {
  AxisLabels kind = AxisLabels::EveryMonth;
  LabelRoom room;
  DayNumber lastYear = -1;  // the year of the bar before, -1 before the first
};

// The room that one month's label needs: the widest month with its year
// written 2 pixels in under it, and the gap after it.
int MonthLabelRoom(const plat::Canvas& canvas);

// ChooseAxisLabels with the room of a month's label on `canvas`, measured
// only where the labels may be thinned (day bars other than 1 pixel wide on
// the 731-pixel grid keep every month's label, with nothing to measure).
AxisLabels AxisLabelsFor(const BarLayout& layout, int barWidth, int gridWidth,
                         const plat::Canvas& canvas);

// Draws one bar at ChartX, in the pen set, from row `top` to row `bottom`,
// then its close mark in red on the row of `close`, CloseTickLength long,
// as wide as the bar.
void DrawBarAt(const State& state, plat::Canvas& canvas, int top, int bottom, double close);

// Under a bar at x (the canvas's font; rows BaseY + 8 and + 18) whose day
// `day` starts a month, as MonthText and YearText hold it: every month
// writes MonthText and YearText; Months writes them when they leave room
// after the label before; Years writes the day's four-digit year, when the
// year is new and the label leaves room.
void WriteMonthStart(TimeLabels& labels, plat::Canvas& canvas, const State& state,
                     const StockDay& day, int x);

// What DrawCombinedBars drew last.
struct CombinedDrawing {
  bool drawn = false;
  std::int64_t lastLine = 0;  // the newest line drawn, from 1
  int top = 0;                // rows of the last bar's top and bottom
  int bottom = 0;
  int width = 1;                  // each bar's width, bar k on gridLeft + k * width
  std::vector<CombinedBar> bars;  // the bars drawn, oldest first
};

// Draws the lines first to last of `table` (from 1, both included, none
// faulty) combined as `layout` says, from x = gridLeft on, bars
// FittingBarWidth wide for the gridWidth pixels: gray for odd bars and
// silver for even ones, counted from the range's first bar as 1; lime where
// a new month starts (a new year, for bars of a month or a run), aqua for
// the first bar after it whose last day lies past the 14th of its month
// (past June); each with a red close mark at its last close,
// CloseTickLength long. The labels follow ChooseAxisLabels. Leaves ChartX
// after the last bar, and the fields of the line read last (DayText,
// MonthText, YearText, prices) those of its last line.
CombinedDrawing DrawCombinedBars(State& state, plat::Canvas& canvas, const StockDays& table,
                                 std::int64_t first, std::int64_t last, const BarLayout& layout,
                                 int gridLeft, int gridWidth);
