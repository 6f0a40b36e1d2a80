// Readers of the daily price files that carry the stock code on every
// record, so their records become pending lines without a look-up:
//
// - kinds CW and CS: blank-separated lines beginning with the code, or a
//   code alone on its line followed by a line of figures:
//     BHP
//           12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000
// - kind CD: a 30-column name field, then comma-separated fields: the code,
//   fields without a decimal point (a date), seven numbers and the volume.
//
// Each reader reads the daily file CurrentFileName and appends its pending
// lines to "zp1.$$$" (see daily_topup.h); the daily file keeps its name
// until the top-up has merged its days (then it becomes name.bak). A reader returns false when it could not read the daily file
// (the file keeps its name and the top-up of it ends); the pending lines it
// had added are then withdrawn. File errors that end the top-up are raised as
// plat::InOutError, after the same withdrawal.
#pragma once

#include <string>

#include "state/state.h"

// The CD file's lines without their name columns, before they are
// re-formatted into the work file.
inline constexpr const char* kFilteredCopyName = "Fx";

// Reader of kinds CW and CS. Skips lines shorter than 3 characters or empty
// once trimmed, and header and footer lines by their first five characters
// ("Stock", "Share", " List", "* Cha", "A val", "(c) 200", "This "). A code
// alone on its line (3 to 5 characters once trimmed) is joined with the next
// line. Each record is cleaned (CleanLine); one of more than 40 characters
// becomes a pending line, a shorter one shows "Fault in the file \r" + the
// file + "\r" + the cleaned record. A file that cannot be opened shows
// "The file " + the file + " not found!".
bool ReadWatchFile(State& s);

// Reader of kind CD, in three steps: StripNameColumn, ReformatCommaLines,
// and the conversion of the work file's lines into pending lines (the code,
// then the line from the blanks before its first decimal number). The
// download keeps its own name throughout; the work file name.x stays until
// the next CD top-up; "Fx" is gone afterwards, also when a step fails.
bool ReadCommaFile(State& s);

// Writes the daily file's lines from column 31 on to the new file "Fx",
// leaving out header lines that begin "Name,S". A daily file that cannot be
// read, or an "Fx" that cannot be written, raises, with "Fx" removed.
void StripNameColumn(State& s);

// Re-formats the filtered lines in `filteredName` into the work file
// WorkFileName (CurrentFileName with the extension ".x"), setting LineCount:
// lines shorter than 34 characters, lines that begin with a double quote and
// lines whose code (the text before the first comma, padded to 5) is
// HeaderWord or "Name " are left out; the rest go through ReformatFields
// with the daily files' threshold. One whose work line holds no decimal
// number, and so gives no pending line, shows "Fault in the file \r" + the
// file + "\r" + the filtered line (its first 80 characters and its length
// when longer); at most ten such messages, then their count. The filtered
// copy is erased afterwards.
// Returns false, with "The file " + CurrentFileName + " not found!", when the
// filtered copy cannot be opened.
bool ReformatCommaLines(State& s, const std::string& filteredName);
