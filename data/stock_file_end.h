// The repair of a stock file's end before days are appended to it: a run
// that was killed, or a hand edit, may have left the last line without its
// end, or text after an end-of-file mark. For one state record from one
// thread.
#pragma once

#include <string>

#include "state/state.h"

// Makes sure the stock file `name` ends with a line end before days are
// appended to it, so that no day is written onto a line that a killed run or
// a hand edit left without its end. A last line that reads as a whole stock
// line is ended with CR LF; one that does not is moved to name + ".bad"
// (added to what that file holds), with a message naming both files and
// showing the line. Uses state.InFile. Raises plat::InOutError when the file
// cannot be read or changed; the stock file is then as it was.
void RepairStockFileEnd(State& state, const std::string& name);

// Makes the existing stock file `name` fit to be appended to, before a run
// notes where it ends: what follows an end-of-file mark before its end is
// moved to name + ".bad" and the mark removed (plat::TextFile::append), and
// its last line is repaired (RepairStockFileEnd); each with its message.
// Raises plat::InOutError.
void TidyStockFileEnd(State& state, const std::string& name);
