// Whole-file scans of text files: a torn last line, an early character 26,
// all the bytes or all the lines at once, and bytes kept aside before a
// file is cut. Every function opens and closes its file itself and may be
// called from several threads at once (on different files, or on one that
// nothing writes meanwhile). Every open and write passes the fault seam of
// file_system.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The last line of a file whose text (up to its first character 26) does not
// end with a line end: a run killed in the middle of a write, or a hand edit.
struct UnendedLine {
  std::uint64_t start = 0;  // where the line begins in the file
  std::uint64_t end = 0;    // where it ends: the first character 26, or the file's end
  std::string text;         // its first characters, at most kShownChars
  static constexpr std::size_t kShownChars = 80;
};

// The unended last line of the file `name`, or nothing when the file's text
// ends with a line end or is empty (a byte order mark alone counts as
// empty). Raises InOutError naming the file.
std::optional<UnendedLine> findUnendedLastLine(std::string_view name);

// Where a file holds a character 26 before its end. A reader stops at the
// first one, so anything after it other than line ends, blanks, tabs and
// further characters 26 would be lost to it: the file is damaged. A mark
// followed by nothing else is only the old way of ending a text.
struct EarlyEndMark {
  std::uint64_t offset = 0;  // where the mark stands in the file
  std::uint64_t line = 0;    // the line that holds it, counted from 1
};

// The first character 26 of the file `name` when something other than line
// ends, blanks, tabs and further characters 26 follows it; nothing when the
// file holds no such mark. Raises InOutError naming the file when it cannot
// be read.
std::optional<EarlyEndMark> findEarlyEndMark(std::string_view name);

// The same for the bytes of a file held in memory (readFileBytes).
std::optional<EarlyEndMark> findEarlyEndMarkIn(std::string_view bytes);

// The whole of the file `name`, byte for byte (a byte order mark and
// characters 26 included), in one read: for a reader that goes through a
// file in memory. Raises InOutError naming the file.
std::string readFileBytes(std::string_view name);
// The same into `bytes`, whose storage serves again.
void readFileBytes(std::string_view name, std::string& bytes);

// Appends the bytes from `from` to `to` of the file `name` to the file
// `asideName` (made when missing, never through a symbolic link, and never
// emptied), ended with CR LF when they do not end with a line end, and writes
// them out to the disk: so that bytes cut from a file are kept where the user
// can find them. Raises InOutError naming the file that failed; `name` itself
// is left unchanged in any case.
void keepBytesAside(std::string_view name, std::uint64_t from, std::uint64_t to,
                    std::string_view asideName);

// The name under which the bytes cut from `name` are kept: "AAA.stk.bad".
std::string asideNameOf(std::string_view name);

// All lines of a text file, read by the rules above. Raises InOutError.
std::vector<std::string> readAllLines(std::string_view name);

}  // namespace plat
