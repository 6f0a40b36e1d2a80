// Putting days into a stock file in their place among its stored days, for
// the history import and the daily top-up alike: the whole file is written
// anew (plat::SaveFile) with every stored line as it stands and each new day
// before the first stored day later than it, so that the days stay oldest
// first and the stock file is always either the old one or the merged one.
// For one state record from one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/stock_date.h"
#include "platform/runtime/save_file.h"
#include "state/state.h"

// A day to put into a stock file: its day number and its stock line without
// the line end.
struct DatedLine {
  DayNumber day = 0;
  std::string_view line;
};

// Writes to `out` the stock file `stockFile` (read through state.InFile,
// which is closed again) line by line as it stands, with each of `added`
// before the first stored line whose date reads as a later day; days of one
// date keep the order of `added`, and those later than every stored day come
// last. A stored line whose date does not read counts as no day: nothing is
// put before it for its sake. Raises plat::InOutError (the caller closes the
// shared files).
void WriteDaysInDateOrder(State& state, const std::string& stockFile, std::vector<DatedLine> added,
                          plat::SaveFile& out);
