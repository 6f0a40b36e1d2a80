// The chart's optional layers over the bars: the moving averages of the
// close, the volume strip under the prices, the grid of the log scale, and
// the line at the top that reads out the day under the pointer; and the
// list of the chart's keys.
//
// Every layer is off until chosen; with all of them off the chart is drawn
// exactly as without them. Plain routines over the state record and a
// canvas, for the chart window's painting on the GUI thread.
#pragma once

#include <string>

#include "chart/chart_area.h"
#include "platform/gui/canvas.h"
#include "state/state.h"

// The colours of the two averages and of the volumes: none that the chart
// uses for anything else.
inline constexpr plat::Color kShortAverageColour = 0xFF8C00;
inline constexpr plat::Color kLongAverageColour = 0x1E90FF;
inline constexpr plat::Color kVolumeColour = 0x008080;

// The pen colour of a grid line from how its label ends, on the plain
// grid and the log one: aqua for whole dollars, white for half dollars,
// silver for 10 cents, gray otherwise.
plat::Color GridLabelColour(const std::string& label);

// Takes the bars of the painting just made into state.Drawn's bars, with
// their volumes, when a layer needs them.
void KeepDrawnBars(State& state, const StockDays& table, DrawnBars drawn);

// Draws the grid of the log scale in place of the plain grid: a line at
// each multiple of GridStep from ScaleBottom to ScaleTop on the row of its
// price, in the plain grid's colours and with its labels, leaving out a
// line that would stand within 15 rows of the one below it.
void DrawLogGrid(State& state, plat::Canvas& canvas, const ChartArea& area);

// Draws the chosen layers over the bars of the last painting: the volume
// strip between the time axis and the price scale's base line, and the
// two averages as lines through each bar's x.
void DrawLayers(State& state, plat::Canvas& canvas);

// With the pointer in the chart (PointerX, PointerY not -1): over the top
// line of the chart (above the highest bar) up to x = lineEnd, the readout
// of the bar under the pointer with a thin line through it, in the short
// form when the long one does not fit from the grid's start to lineEnd or
// the grid's end; or `summary`, the title, when the pointer is away from
// the bars. A text still too long is cut. Nothing without the pointer.
void DrawReadout(const State& state, plat::Canvas& canvas, const std::string& summary,
                 int lineEnd);

// The text of the key list (F1 or ?).
std::string ChartKeysText();
