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
// Each reader reads the daily file CurrentFileName, appends its pending
// lines to "zp1.$$$" (see daily_topup.h) and leaves the daily file behind as
// name.bak. A reader returns false when it could not read the daily file
// (the file keeps its name and the top-up of it ends); the pending lines it
// had added are then withdrawn. File errors that end the top-up are raised as
// plat::InOutError, after the same withdrawal.
#pragma once

#include <string>

#include "state/state.h"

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
// downloaded file survives as name.bak; the work file name.x stays until the
// next CD top-up; "Fx" and the filtered copy are gone afterwards. When a
// step fails after the download took its back-up name, it gets its own name
// back, so that one click after the cause is mended does the whole file.
bool ReadCommaFile(State& s);

// Writes the daily file's lines from column 31 on to the new file "Fx",
// leaving out header lines that begin "Name,S"; then gives the daily file
// its back-up name and "Fx" the daily file's name. Returns the name under
// which the filtered lines now lie (the daily file's, or "Fx" when that
// rename failed); empty when the daily file could not take its back-up name,
// in which case it is left untouched and "Fx" is removed. Each failed rename
// shows "Error renaming file!". A daily file that cannot be read raises.
std::string StripNameColumn(State& s);

// Re-formats the filtered lines in `filteredName` into the work file
// WorkFileName (CurrentFileName with the extension ".x"), setting LineCount:
// lines shorter than 34 characters, lines that begin with a double quote and
// lines whose code (the text before the first comma, padded to 5) is
// HeaderWord or "Name " are left out; the rest go through ReformatFields
// with the daily files' threshold. The filtered copy is erased afterwards.
// Returns false, with "The file " + CurrentFileName + " not found!", when the
// filtered copy cannot be opened.
bool ReformatCommaLines(State& s, const std::string& filteredName);
