// The main window's workflow: Start, Detail, Graph and Exit, and what each
// of them fills, empties, enables, disables, shows and hides, with the texts
// of the status line.
#pragma once

#include "state/state.h"

// Start: reads the configuration again and fills the history and daily
// price lists.
void RunStart(State& s);
// Detail: the day range is typed into the From and To boxes next.
void RunDetail(State& s);
// Graph: fills the stock list and shows the notes editor.
void RunGraph(State& s);
// Enables the View entries of the lists and results whose file exists.
void EnableListViews(State& s);
// Exit: cleans the results file, rebuilds the Top 50 and watch lists and
// closes the main window, which ends the program. A step that fails skips
// the rest and leaves the program open: a failed clean-up with its error, a
// list that cannot be rebuilt keeping its old lines, with a message that
// names it.
void RunExit(State& s);
// The window system asks the main window to close (its close button,
// Alt+F4): an open text view is left first as Esc leaves it (saving its
// text), then as a press of the Exit button, which takes the focus (so the
// notes editor saves the notes) and then runs Exit.
void MainWindowCloseRequest(State& s);
// The View menu is opened.
void View1Click(State& s);

// Wires the buttons and menu entries of the workflow to the routines above.
void WireWorkflow(State& s);
