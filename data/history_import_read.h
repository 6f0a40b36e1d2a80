// The reading of a history into the import's days (stock_line_plain.h): the
// file's start, which tells its layout and whether it is text at all; the
// refusal of a file that can't be read as a history; the days; and what to
// tell the user when none of its lines gave a day.
//
// A history of the import's own layout is read in blocks of a megabyte, so
// that the import holds the days' stock lines and little more, however long
// the history; a headed history (history_layouts.h) and a short one are read
// whole.
//
// For one state record and one WorkDays from one thread; several threads
// may each read a history of their own.
#pragma once

#include <string>
#include <string_view>

#include "data/stock_line_plain.h"
#include "state/state.h"

// Whether `option` (configuration line 11) says that histories come newest
// day first: "reverse" in any letter case.
bool IsReverseOption(std::string_view option);

// Reads the start of the history `path` into `bytes`: all of it (returns
// true) when it is short or headed, else its first block (false). Raises
// plat::InOutError naming the history when it can't be read.
bool ReadHistoryStart(const std::string& path, std::string& bytes);

// True, with a message naming the history and the cause, when the history
// whose start ReadHistoryStart left in `bytes` (all of it when `whole`) is
// to be refused before anything is written: a file in UTF-16, whose lines
// no reader takes (one message, not one per line); a character 26 with
// text after it (RefuseTextWithEarlyEndMark).
bool RefuseHistory(const std::string& path, std::string_view bytes, bool whole);

// Reads the days of the history CurrentFileName into `work` and sets
// LineCount (its data lines), its days turned round under the reverse
// option; `bytes` as ReadHistoryStart left it, and used as the read buffer
// after. Empty lines, lines beginning with a blank and quoted headers
// beginning "St" are no data; every other line is re-formatted into a work
// line. A history whose header names its columns goes through its own
// reader, which hands over its days as work lines. Raises plat::InOutError
// naming the history, and HistoryRefused.
void ReadHistoryDays(State& s, std::string& bytes, bool whole, WorkDays& work);

// Shows "No price line found in NAME" for the history `path`, which gave no
// trading day, and why, where that can be told: an empty file, one that is
// no text, a header whose columns the import doesn't know (named). `bytes`
// as ReadHistoryStart left it; the file is read whole again when it was not.
void ShowNoTradingDay(const std::string& path, std::string& bytes, bool whole);
