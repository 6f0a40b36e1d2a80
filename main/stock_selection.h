// Choosing a stock file in the stock list and the range of days to chart:
// the "All", "200" and "100" boxes, or the From and To boxes after Detail.
#pragma once

#include "state/state.h"

// A press on the stock list: reads the highlighted stock file once to count
// its lines, report faulty lines and total the volume, sets the day range,
// scans its prices, moves the highlight one entry down and shows the chart.
// With no entry highlighted nothing happens.
void FLBox3MouseDown(State& s);

// The From and To boxes: Enter takes the From number, then the To number and
// charts the stock chosen last.
void Edit1Enter(State& s);
void Edit1KeyPress(State& s, char& key);
void Edit2Enter(State& s);
void Edit2KeyPress(State& s, char& key);
// Leaving the To box: its text must be a whole number.
void Edit2Exit(State& s);

// A range box changed: the highlight moves one entry up, so that the next
// press charts the same stock again.
void RangeBoxClick(State& s);

// Wires the stock list, the From and To boxes and the range boxes.
void WireStockSelection(State& s);
