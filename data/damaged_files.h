// Files from elsewhere (price histories, daily price files) that are
// damaged, so that importing them would store part of them and lose the
// rest: they are refused whole before anything is written, keep their names,
// and a message tells the user which file and what to mend.
#pragma once

#include <string>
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
// its kind, so it keeps its name and nothing is stored. A `cause`, where
// the caller can tell one, follows after ": " ("the file is empty.").
void ShowNoPriceLineFound(std::string_view path, std::string_view cause = {});

// What keeps the bytes `bytes` of a file from elsewhere from being read as
// lines of text, as the end of a sentence: "the file is empty." (nothing
// but blanks, line ends and end-of-file marks), "it is written in UTF-16,
// ..." (a UTF-16 byte order mark, or a zero byte beside every character
// of its start), "it is no text file." (a zero byte in its first 4 KiB);
// empty for a text. Reads only the start of a file of text.
std::string TextFileTrouble(std::string_view bytes);

// Whether TextFileTrouble says UTF-16: such a file gives no line that any
// reader can take.
bool IsUtf16Trouble(std::string_view trouble);

// After an append to one of the program's files opened `file`: when the cut
// at an early end-of-file mark moved bytes to the ".bad" file, shows "NAME
// held an end-of-file mark in line N, before its end; the mark was removed
// and the K bytes after it were moved to NAME.bad:" with, on a line of its
// own, the first text that was moved. Shows nothing otherwise.
void ShowMovedAside(const plat::TextFile& file);
