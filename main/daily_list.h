// The daily price file list in the middle of the main window: a click on a
// downloaded daily price file adds its day to the stock files and re-reads
// the list, so the processed file (now name.bak) leaves it.
#pragma once

#include "state/state.h"

// A click on an entry of the daily list (or the highlight moved by the
// keys): tops up the stock files from the highlighted file by its full path,
// then re-reads the list. Nothing is shown on success. The top-up holds the
// working folder's lock; when another Kelvanto keeps it for 10 seconds
// nothing is topped up and a message says so.
void FLBox1Click(State& s);

// Wires the daily list's click.
void WireDailyList(State& s);
