// The figures that the chart's optional layers draw: the moving averages of
// the close, the volume strip's bar heights, the bars that the week and
// month layer asks for, and the readout of the day (or bar) under the
// pointer. They work on the chart's table of days and on the bars of a
// painting, apart from any canvas, so that each can be checked alone.
//
// Plain functions of their arguments; may be called from several threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/bar_periods.h"
#include "data/layer_choice.h"
#include "state/state.h"

// The simple moving average of the close over `period` trading days
// (IsTradingDayHead; lines before the range count) ending at each bar's
// last line: one value a bar, or NaN where the file holds fewer than
// `period` trading days up to that line.
std::vector<double> MovingAverages(const StockDays& table, const std::vector<ChartBar>& bars,
                                   int period);

// Sets each bar's volume: the total over its trading days.
void AddBarVolumes(const StockDays& table, std::vector<ChartBar>& bars);

// Each bar's height in the volume strip of `room` rows: its volume as a
// share of the highest volume among `bars`, rounded to the nearest row; a
// volume above 0 shows at least one row. All 0 when no bar has a volume.
std::vector<int> VolumeHeights(const std::vector<ChartBar>& bars, int room);

// The layout that the bar layer asks for over the layout the range needs:
// week or month bars where chosen, unless the range needs coarser bars
// still. Day bars leave `needed` as it is.
BarLayout LayerLayout(LayerBars chosen, const BarLayout& needed);

// The readout of `bar`: its date (a combined bar's first and last dates),
// high, low, last close, volume, and the change of its close from the
// close of the trading day before it, when the file holds one. The long
// form names each figure; the short one fits a narrow window.
std::string ReadoutText(const StockDays& table, const ChartBar& bar, bool shortForm);

// The index of the bar drawn at x (each bar as wide as the step, centred
// on its x), or -1 when no bar stands there.
int BarAtX(const DrawnBars& drawn, int x);
