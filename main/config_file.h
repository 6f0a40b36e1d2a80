// The configuration file "Zazeza.cfg": 21 value lines in a fixed order,
// an empty line and lines of explanation for the user.
//
// Value lines 1-4 are read as their first four characters, lines 5-13, 18
// and 19 as whole lines, line 14 as an integer and lines 15-17, 20 and 21 as
// decimal numbers. Number lines skip blanks and line ends before the number,
// so an empty number line takes its number from the next line and shifts all
// later lines by one.
#pragma once

#include "state/state.h"

// The name of the configuration file in the working folder.
inline constexpr const char* kConfigFileName = "Zazeza.cfg";

// Reads value lines 1 to 21 into the configuration globals. A line that
// can't be read, or whose value would put files in the wrong place (an
// extension of the three file lists that is empty or holds a blank, a path
// or a mask character; a path character in the stock list's extension or
// in the Top 50 or watch list's name), stops the reading: the values before
// it stay stored, the rest keep what they held, and the "Error in file
// Zazeza.cfg" message is shown, naming the line and what it must hold.
// A file that can't be opened raises the platform's error to the caller.
void ReadConfig(State& s);

// The gate of every writer of stock files (the import, the top-up, each
// command): true when the stock files' extension in force is safe;
// otherwise shows (when `sayWhy`) the configuration's fault message for the
// line whose fault left it unread (at start-up a faulty line leaves the
// values after it empty) and returns false, and the caller writes nothing.
bool SettingsPlaceFilesSafely(const State& s, bool sayWhy = true);

// Writes the 38-line default file and sets the configuration globals to the
// defaults. A failure to create or write raises the platform's error to the
// caller; a partly written file is then removed, so that the next start
// writes the defaults again instead of reading a cut file.
void WriteDefaultConfig(State& s);

// Sets the configuration globals to the defaults without writing the file.
void SetDefaultConfig(State& s);
