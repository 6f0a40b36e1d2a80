// The commands that take files in as a click on them in a list of the
// window does: --import (the history list) and --topup (the daily list).
// Each runs in the working folder, entered and locked, with the settings
// loaded into `s`, and tells what it did through `sink`. Called from the
// command's one thread alone.
#pragma once

#include <iosfwd>

#include "main/command.h"

struct State;

// Imports each FILE of `line` that the history list shows, as one batch
// (batch_import.h); says for each other FILE why it is left alone (a
// missing one in one line, so that the same command finishes a batch cut
// short). Each FILE's lines are printed in the command line's order,
// whichever was done first. With no FILE taken, a run cut short is still
// settled, as the import of any would settle it.
void RunImport(State& s, const CommandLine& line, PrintingSink& sink);

// Tops the stock files up from each FILE of `line` (without FILE: every
// daily price file the daily list shows), oldest day first; a FILE left
// alone is treated as RunImport treats it. Without FILE and without a daily
// price file there is nothing to do: nothing is said.
void RunTopUp(State& s, const CommandLine& line, PrintingSink& sink);
