// The reading of the charted stock file into the chart's table of days
// (state/stock_days.h), every line as the stock line readers leave it, read
// once when a stock is chosen. The count, the range
// scan, every painting of the chart and every practice-trading click work
// from it; the file is read again only when it changed since (a top-up or an
// edit in between), which its stamp tells.
//
// A line that a reader reports as faulty is held too, with what the reader
// left of it, and the error it raised: whoever goes through the days meets
// the fault at the same line, with the same message, as a reader of the file
// would.
#pragma once

#include <cstddef>

#include "state/stock_days.h"

// The bytes the table takes in memory, its own record included.
std::size_t StockDaysBytes(const StockDays& table);

struct State;

// Makes state.ChartDays hold the stock file state.CurrentFileName: read
// through state.InFile, line by line as ReadStockLineWholeHead reads it,
// unless the table already holds that file with the same stamp. Faulty lines
// are held, not raised. A file that can't be opened or read raises
// plat::InOutError as the reader would, leaving the table empty; the fields
// of the line read last are then undefined, as after a failed read.
void LoadStockDays(State& state);

// Forgets the table, so that the next LoadStockDays reads the file.
void ForgetStockDays(State& state);

// The fields that the stock line readers would leave after reading `day`:
// the whole head into LineHead; the split date into DayText, MonthText and
// YearText; each with HighPrice, LowPrice, ClosePrice and Volume.
void TakeStockDayWholeHead(State& state, const StockDay& day);
void TakeStockDaySplitDate(State& state, const StockDay& day);

// Raises the error that reading the table's first faulty line raised.
[[noreturn]] void RaiseStockDaysFault(const StockDays& table);
