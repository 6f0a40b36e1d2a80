// The daily top-up's days that come older than a stock file's newest day, as
// they do when daily files are clicked out of date order: each such day that
// the stock file lacks is put in its place among the stored days, so that a
// week of daily files gives the same stock files in whatever order they come.
// Also the one message that tells what the merge of a daily file did with
// the days it did not simply append. For one state record from one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/stock_date.h"
#include "state/state.h"

// The scratch name under which a stock file with a day put in its place is
// written before it replaces the stock file; the top-up's journal notes it.
inline constexpr const char* kPlacedDayScratchName = "zt4.$$$";

// A stock's day of a daily file, older than the newest day its stock file
// holds.
struct EarlierDay {
  std::string stockFile;  // the stock file, as the merge names it
  std::string code;       // the stock code, without blanks
  std::string line;       // the stock line, without its line end
};

// What the merge of one daily file did with its days beyond appending them,
// each kind of stock counted and the first few named.
struct MergedDays {
  struct Stocks {
    static constexpr std::size_t kNamed = 5;
    int count = 0;
    std::vector<std::string> named;
    void add(std::string_view name);
    // "AAA, BBB, CCC, DDD, EEE and 2 more".
    std::string list() const;
  };
  int added = 0;   // stocks that got the day appended
  Stocks held;     // stocks that held the day already
  Stocks placed;   // stocks that took the day in its place among later days
  Stocks linked;   // stock files that are links: the day could not go in its place
};

// Shows one message for the stocks of the daily file (or pending-lines file)
// `input` that did not simply get the day `date` appended, when there are
// any: those that took it in its place, those that held it already, those
// whose stock file is a link. When none got the day it says so, and that the
// daily file was still retired (`backedUp`) so it is not offered again.
void ShowMergedDays(const MergedDays& merged, std::string_view input, std::string_view date,
                    bool backedUp);

// Puts each of `days`, all of the day `day`, into its stock file before the
// first stored day later than it, unless the stock file holds that day
// already; the stock file is written whole under kPlacedDayScratchName
// (noted in the journal of the run under way before the first is begun),
// flushed, and then takes the stock file's place. A stock file that is a
// symbolic link is not replaced: it is counted in merged.linked. Raises
// plat::PlatformError naming the stock file when one can't be written; the
// stock files done so far keep their day, the one that failed is as it was.
void PlaceEarlierDays(State& s, const std::vector<EarlierDay>& days, DayNumber day,
                      MergedDays& merged);
