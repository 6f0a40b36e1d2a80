// The daily price top-up: a click on a downloaded daily price file adds the
// day it holds to the stock file of every stock it lists.
//
// The file's kind comes from the first two letters of its name (CW, CS, CT,
// CP, CD after the daily prefix "C"); the reader of that kind turns its
// records into pending lines, appended to the pending-lines file "zp1.$$$"
// in the working folder. The merge then appends one stock line per pending
// line, dated with the daily file's own modification date (a day older than
// a stock's newest goes in its place among the stored days instead,
// daily_topup_earlier.h), and erases "zp1.$$$"; last, the daily file takes
// its back-up name (name.bak).
//
// A pending line: the stock code in columns 1 to 5, then seven numbers and
// the volume, separated by blanks; numbers 3, 6 and 7 are the close, high and
// low, the others are not used:
//   "BHP    0.0  0.0    12.300  0.0  0.0    12.500  12.200  1500000"
//
// Nothing stored is lost or doubled by a failure or a kill: the append
// journal (append_journal.h) notes, before the reader runs, that "zp1.$$$"
// and the temporary files are new, and before the merge, where each stock
// file it will add to ends. Until the daily file has its back-up name, any
// failure undoes the top-up (at once, or at the next start or click): the
// stock files are cut back, the pending lines and temporary files go, and the
// daily file keeps its name, so one more click stores each day once. Lines
// left in "zp1.$$$" from before are merged first, in a journalled run of
// their own that keeps them until every stock file holds its day. Every file
// written lies in the working folder, whatever the daily file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/daily_date.h"
#include "data/daily_readers.h"
#include "state/state.h"

enum class DailyFileKind { None, CW, CS, CT, CP, CD };

// The kind of the daily file `fileName` (a name without folder): its first
// two characters, upper-cased, against `prefix` upper-cased and a letter.
// None for a shorter name or another pair ("readme.txt", "c.txt").
DailyFileKind DailyFileKindOf(std::string_view fileName, std::string_view prefix);

// Gives the daily file `dailyFile` its back-up name (name.bak), replacing
// an older back-up in one step. When that fails, shows "Error renaming file!"
// and returns false (the top-up then undoes its days, so the file, still in
// the list, can be clicked again).
bool BackUpDailyFile(std::string_view dailyFile);

// Appends the pending lines of "zp1.$$$" to the stock files (code without
// blanks, then StockExt, created when missing), dated DailyDate, and erases
// "zp1.$$$" (or empties it when it can't be deleted). A stock whose newest
// stored day is DailyDate keeps its line; one whose newest is later takes
// the day in its place unless it holds it already (PlaceEarlierDays); one
// message tells of both (ShowMergedDays). A line whose fields do
// not read, or whose code cannot name a stock file, shows "A fault found in
// line: " + its code and is skipped; a line with a close, high, low or volume
// of 0 is skipped silently. When "zp1.$$$" cannot be read or a stock file
// cannot be written, shows the failed file and the cause ("Disk full:
// AAA.stk", "AAA.stk is a folder"; a failure of a temporary file names the
// daily file CurrentFileName; "The file zp1.$$$ not found!" when that file
// is missing) and cuts every stock file it appended to back to where it
// ended, leaving "zp1.$$$" whole for the next click.
// The run is journalled: a kill before "zp1.$$$" is gone is undone the same
// way at the next start or click. Raises plat::InOutError when the journal
// can't be written (nothing is merged then) or a later step fails (the
// merge is undone).
void MergePendingLines(State& s);

// The top-up of the daily file CurrentFileName (a full path in the working
// folder), as a click on it in the list runs it: rolls back a run cut short
// earlier, stamps the date, merges lines left in "zp1.$$$" before (also for
// a file of no kind; when they cannot be merged the click ends there), then
// runs the reader of the file's kind and the merge of its lines, and gives
// the file its back-up name. When the reader cannot read the file, or a
// later step fails, the top-up of this file is undone and the file keeps its
// name.
// A daily file with an end-of-file mark before its end, an empty one and one
// from which its reader took no record of its kind ("No price line found
// in " + its name), and one dated after tomorrow by plat::clock() (a day
// allowed for time zones; "The file " + its name + " is dated " + its date
// + ", after today: ..."), store nothing and keep their names. Errors raised
// name the daily file where they would name a temporary file.
void TopUpDailyFile(State& s);
