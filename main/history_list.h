// The history file list on the left of the main window: a click on a price
// history imports it into its stock file and re-reads the list, so the
// imported file leaves it.
#pragma once

#include "state/state.h"

// A click on an entry of the history list (or the highlight moved by the
// keys): imports the highlighted file by its full path, shows the status
// once the work file is ready and re-reads the list. With no entry
// highlighted the import reports a missing file. The import holds the
// working folder's lock; when another Kelvanto keeps it for 10 seconds
// nothing is imported and a message says so.
void FLBox2Click(State& s);

// Wires the history list's click.
void WireHistoryList(State& s);
