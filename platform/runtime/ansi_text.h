// The program's texts and files are 8-bit, in the Windows code page 1252;
// these convert them to and from Unicode for the screen and the terminal.
//
// Threads: pure functions of their arguments; may be called from several
// threads at once.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The Unicode code point of a byte of code page 1252. The five bytes the
// code page leaves unassigned keep their own code points, as Windows maps
// them, so that every byte survives a round trip.
char16_t ansiToUnicode(unsigned char byte);

// The byte of code page 1252 for a code point, or -1 when it has none.
int unicodeToAnsi(char16_t code);

// `text` in UTF-8, for printing on a terminal.
std::string ansiToUtf8(std::string_view text);

}  // namespace plat
