// The chart window's keys beyond Esc and Down: the layers' keys (M, V, L,
// W), the practice mode's keys (Right or space for the next day, B to buy
// and S to sell at the newest close) and the key list (F1 or ?); and the
// pointer, whose day the readout shows.
//
// Plain routines over the state record and the chart window, for its
// events on the GUI thread.
#pragma once

#include "platform/gui/form.h"
#include "platform/gui/types.h"
#include "state/state.h"

// Virtual key codes of the keys taken here.
inline constexpr int kVkSpace = 32, kVkF1 = 112;
inline constexpr int kVkB = 'B', kVkL = 'L', kVkM = 'M', kVkS = 'S', kVkV = 'V', kVkW = 'W';
inline constexpr char kCharKeys = '?';

// A key-down in the chart: turns a layer on or off (W cycles day, week and
// month bars), keeps the choice in the layers file and repaints; in the
// practice mode a key of the practice mode; F1 shows the key list. Returns
// whether the key was one of them (then it is taken: key becomes 0). Keys
// held with Ctrl or Alt are none of them. The practice keys do nothing
// outside the practice mode.
bool ChartKeyDown(State& state, plat::Form& chart, int& key, plat::ShiftState shift);

// A typed character in the chart: ? shows the key list.
void ChartKeyPress(State& state, char& key);

// The pointer moved to (x, y) in the client area, or left it (-1, -1):
// the readout follows it at the next painting, which is asked for when
// the pointer moved onto another bar or off the bars (and the stock file
// read whole: a faulty one is painted only as it was before).
void ChartPointerMoved(State& state, plat::Form& chart, int x, int y);
