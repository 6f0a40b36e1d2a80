// Readers of the daily price files that name each stock only by its company
// name, so every record is looked up in the stock list (stock_list.h):
//
// - kind CT, the Top 50 price list: one line per stock, the name, then a
//   figure that is not used, the high, the low and the close:
//     BHP LIMITED   12.35 12.50 12.20 12.40
// - kind CP: only lines that begin with exactly one blank count; a name
//   standing alone on its line is joined with the figures on the next line:
//      BHP LIMITED
//        12.35 12.50 12.20 12.40
//
// Both work in two passes. The first brings every record into one form in
// the intermediate file "zy2.$$$": the name padded to 30 columns, then the
// figures. The second looks each name up and appends a pending line to
// "zp1.$$$" under the stock's code, with the close, high and low and the
// stock's ListVolume as the day's volume:
//   "BHP    0.0  0.0    12.400  0.0  0.0    12.500  12.200  100000"
// "zy2.$$$" is erased afterwards; the daily file keeps its name until the
// top-up has merged its days (then it becomes name.bak).
//
// The second pass sets LineCount to the number of records whose figures
// read but whose names are not in the stock list (each one reported).
//
// A reader returns false when it could not read the daily file (the file
// keeps its name and the top-up of it ends). When the second pass stops on
// an error (a stock list that cannot be read or lacks a ListVolume), nothing
// is half done: the pending lines of this file are withdrawn, "zy2.$$$" is
// erased and the daily file keeps its own name; the error is raised.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/state.h"

inline constexpr const char* kIntermediateFileName = "zy2.$$$";

// True when LineBuffer holds none of the digits 0 to 9 (so when it is empty).
bool HasNoDigit(const State& s);

// The pending line of a name-keyed record: `code` padded to 5, the filler
// "  0.0  0.0  ", the close, the filler, the high and the low (each with 3
// decimals in 7 columns after one blank), two blanks and `volume`.
std::string FormatNameKeyedPendingLine(std::string_view code, float close, float high, float low,
                                       std::int32_t volume);

// Reader of kind CT. First pass: lines are taken without their leading blanks
// and control characters; heading lines ("Securi", "* Chan", "A valu",
// "(c) 2000", "This s" in their first six characters) and lines without
// figures are left out. Second pass: the first stock list line of a name
// gives the code; a name not in the list shows "The stock " + name +
// " not found,\ror not found in the file " + StockListFileName and gives no
// line.
bool ReadTop50File(State& s);

// Reader of kind CP. First pass: lines shorter than 10 characters, or that do
// not begin with exactly one blank, are left out; a line without digits is a
// name, joined with the next line; every record is cleaned (CleanLine).
// Second pass: the last stock list line of a name gives the code; a name not
// in the list shows "The stock " + name + " not found in the file " +
// StockListFileName and its day goes under "NotF", with the ListVolume of the
// last stock found before it in this file (0 before any, which the merge
// skips).
bool ReadNameBlockFile(State& s);
