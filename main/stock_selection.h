// Choosing a stock file in the stock list and the range of days to chart:
// the "All", "200" and "100" boxes, or the From and To boxes after Detail.
#pragma once

#include <cstdint>
#include <string>

#include "state/state.h"

// The press's steps that work on the state alone, so that a chart painted
// without the main window (the --chart command) takes its stock and range
// by the same rules. From the GUI thread only, as every handler.
//
// The stock file `fileName` becomes the chosen one, read into the chart's
// table (raises as LoadStockDays does).
void ReadPressedStock(State& s, const std::string& fileName);
// The table's faulty lines are said (and raise once said), the line count
// and the fields of the last day taken and the whole file's range set;
// false, once "is empty!" was said, for a file of fewer than two lines.
bool CountPressedStock(State& s);
// The ticks of the range boxes at a press.
struct RangeBoxes {
  bool all = false;
  bool last200 = false;
  bool last100 = false;
};
// The days that the boxes choose, their price range scanned (raises at a
// faulty line), the days shown and the average volume.
void RangePressedStock(State& s, const RangeBoxes& boxes);
// The From number: held to at least 1 and, past the file's end, to the
// line before its last; true when it was so changed.
bool TakeFromNumber(State& s, std::int32_t from);
// The To number: past the file's end it is the last line; true when cut.
bool TakeToNumber(State& s, std::int64_t to);
// The days shown of the From and To numbers taken, their price range scanned.
void ScanTakenRange(State& s);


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
