// The main menu's "Split or consolidate…" and its window (split_form.h):
// a share split or consolidation made from the window, the stock file
// adjusted as --split adjusts it and then charted.
#pragma once

#include "state/state.h"

// The menu entry: opens the window for the stock highlighted in the stock
// list; with none highlighted (before Graph, or in an empty list) says how
// to choose one.
void Split1Click(State& s);

// OK: reads the day and the ratio (a wrong one is shown and the window
// stays), asks whether to adjust the file, adjusts it (asking again before a
// split noted as made before is made a second time), closes the window and
// charts the adjusted file as a press on its entry in the stock list does.
void SplitOKClick(State& s);

// Wires the menu entry and the window's buttons and keys (Enter is OK, Esc
// is Cancel).
void WireSplitWindow(State& s);
