// The state record's two shared text files, InFile and OutFile, as every
// handler leaves them: closed, whatever happened on the way. Not for use on
// one state record from two threads at once.
#pragma once

#include "state/state.h"

// Closes InFile and OutFile without raising, after another error.
void CloseSharedFiles(State& s) noexcept;
