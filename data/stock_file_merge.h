// Putting days into a stock file in their place among its stored days, for
// the history import and the daily top-up alike: the whole file is written
// anew (plat::SaveFile) with every stored line as it stands and each new day
// before the first stored day later than it, so that the days stay oldest
// first and the stock file is always either the old one or the merged one.
// For one state record from one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/stock_date.h"
#include "platform/runtime/save_file.h"
#include "state/state.h"

// A day to put into a stock file: its day number and its stock line without
// the line end. Sixteen bytes, since an import of a long history holds one
// for each of millions of days.
struct DatedLine {
  DatedLine(DayNumber day, std::string_view line)
      : day(day), size(static_cast<std::uint32_t>(line.size())), text(line.data()) {}
  std::string_view line() const { return {text, size}; }

  DayNumber day;
  std::uint32_t size;
  const char* text;
};

// Writes to `out` the stock file `stockFile` (read through state.InFile,
// which is closed again) line by line as it stands, with each of `added`
// before the first stored line whose date reads as a later day, and those
// later than every stored day last. `added` holds each day at most once; it
// is sorted in place, so that no second copy of it is made. A stored line whose date does not read counts as no day: nothing is
// put before it for its sake. Raises plat::InOutError (the caller closes the
// shared files).
void WriteDaysInDateOrder(State& state, const std::string& stockFile, std::vector<DatedLine> added,
                          plat::SaveFile& out);
