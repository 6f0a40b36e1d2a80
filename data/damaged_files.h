// Files from elsewhere (price histories, daily price files) that are
// damaged, so that importing them would store part of them and lose the
// rest: they are refused whole before anything is written, keep their names,
// and a message tells the user which file and what to mend.
#pragma once

#include <string_view>

#include "platform/runtime/text_file.h"

// True, with the message "The file NAME holds an end-of-file mark in line N,
// before its end; nothing was stored. Remove the mark and click the file
// again.", when the file `path` holds a character 26 with more than line
// ends, blanks and further marks after it: every reader stops at the mark.
// False for a file without such a mark, and for one that cannot be read
// (its reader then tells why in its own words).
bool RefuseFileWithEarlyEndMark(std::string_view path);

// The same for the file `path` whose bytes `bytes` were read already.
bool RefuseTextWithEarlyEndMark(std::string_view path, std::string_view bytes);

// Shows "No price line found in NAME": the file `path` gave no record of
// its kind, so it keeps its name and nothing is stored.
void ShowNoPriceLineFound(std::string_view path);

// After an append to one of the program's files opened `file`: when the cut
// at an early end-of-file mark moved bytes to the ".bad" file, shows "NAME
// held an end-of-file mark in line N, before its end; the mark was removed
// and the K bytes after it were moved to NAME.bad:" with, on a line of its
// own, the first text that was moved. Shows nothing otherwise.
void ShowMovedAside(const plat::TextFile& file);
