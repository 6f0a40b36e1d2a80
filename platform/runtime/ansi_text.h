// The program's texts and files are 8-bit, in the Windows code page 1252;
// these convert them to and from Unicode for the screen and the terminal.
//
// Threads: pure functions of their arguments; may be called from several
// threads at once.
#pragma once

#include <cstddef>
#include <optional>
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

// Names often come in UTF-8 (file names on this system, lists saved by an
// editor that writes UTF-8), while the program's own texts are code page
// 1252. A text is taken for UTF-8 where it holds at least one character
// beyond ASCII and every byte stands where UTF-8 puts it, but for one
// character cut short at its end (a name cut to the width of its field):
// then this is the length of its whole characters. 0 for any other text,
// which is code page 1252. A text of code page 1252 is UTF-8 by this rule
// only where every letter beyond ASCII is a pair such as "Ã©", which no
// name holds.
std::size_t utf8TextLength(std::string_view text);

// `text` in UTF-8, to be shown: as it stands where it is UTF-8
// (utf8TextLength, a character cut short at its end left out), else
// converted from code page 1252. Only for showing: the text's bytes, in the
// program and its files, stay as they are.
std::string shownAsUtf8(std::string_view text);

// The capital of a letter of code page 1252 ("ü" gives "Ü", "ÿ" gives "Ÿ",
// "š" gives "Š"); any other byte, "ß" and "µ" among them, as it is.
char ansiUpper(char byte);

// The first `maxChars` characters of a name as the disk holds it, in code
// page 1252: read as UTF-8 where the whole name is UTF-8, else byte for
// byte; so a character is never cut. Empty when one of those characters has
// no byte in code page 1252 (a Cyrillic or Chinese letter).
std::optional<std::string> nameInAnsi(std::string_view name, std::size_t maxChars);

}  // namespace plat
