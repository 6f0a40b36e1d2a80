// The text viewer and the stock notes editor in the middle of the main
// window, and the clean-up of the trading results file.
//
// The viewer shows a text file chosen from the View menu and saves it back
// when the user presses Esc. The notes editor saves the user's stock notes
// whenever it loses the focus. Saving never destroys the old file when the
// write fails: the text goes to a new file that then replaces the old one.
#pragma once

#include <string>

#include "state/state.h"

// Shows `fileName` in the viewer at the given place with `title` above it,
// and gives the viewer the focus. A file that can't be read raises the
// platform's error after the window has been put back to a state from which
// Start works; the viewer then has no file to save.
void ShowTextFile(State& s, const std::string& fileName, const std::string& title, int top,
                  int left, int height, int width);

// The viewer got the focus.
void Memo2Enter(State& s);
// A character typed in the viewer: Esc saves the text to the file it came
// from and closes the viewer.
void Memo2KeyPress(State& s, char& key);
// The notes editor got or lost the focus; losing it saves the notes.
void Memo1Enter(State& s);
void Memo1Exit(State& s);

// Drops the summary lines (those that begin with five blanks) from the
// results file and keeps every other line unchanged and in order. The
// cleaned lines are written to the ".tem" file first, which then replaces
// the results file, so an interruption loses nothing. A ".tem" file left by
// an earlier interrupted clean-up is merged back, without doubling lines.
void CleanResultsFile(State& s);

// Wires the View entries and the two memos.
void WireTextViews(State& s);
