// Support shared by the fuzz targets: a private working folder for each
// input, a message sink that only counts, the parts of an input, and the
// checks that every target makes on the files a routine leaves behind.
//
// The working folder lies alone inside a fence folder; anything that
// appears beside it was written outside the working folder. A broken check
// prints what it found and aborts, which libFuzzer reports as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Name -> bytes of every file in a folder.
using Files = std::map<std::string, std::string>;

// While it lives, the working folder is the current folder; libFuzzer
// itself names its corpus files relative to the folder it was started in.
class FolderVisit {
 public:
  FolderVisit();
  ~FolderVisit();
  FolderVisit(const FolderVisit&) = delete;
  FolderVisit& operator=(const FolderVisit&) = delete;

 private:
  std::string previous_;
};

// Makes (once) the fence and the working folder, empties the working folder,
// clears the fault seam and installs the counting message sink, and enters
// the folder until the result goes. Call first for each input.
[[nodiscard]] FolderVisit EnterFreshFolder();

// The working folder's path.
const std::string& WorkingFolder();

void WriteFile(const std::string& name, std::string_view bytes);
// Every file of the working folder.
Files ReadFolder();

// Aborts with `what` when `condition` does not hold.
void Check(bool condition, const std::string& what);

// Aborts when anything besides the working folder lies in the fence.
void CheckNothingWrittenOutside();

// Aborts when a file of `after` that is not byte for byte the same in
// `before` is neither empty nor ends with a line end (CR LF, LF or CR).
void CheckWrittenFilesEndLines(const Files& before, const Files& after);

// The input split at each "\n===\n" into at most `count` parts (the last
// part keeps any further markers); missing parts are empty.
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size, std::size_t count);

// A file name made from fuzzed text: only characters a name in a folder
// listing can hold (no separator, no NUL), at most 24 of them, never "." or
// "..", never beginning with "." (hidden files are not listed); "x" when
// nothing is left.
std::string ListedName(std::string_view text);

// Lines of a text as every reader of the program sees them: a UTF-8 byte
// order mark at the start is no part of it; the text ends at its first
// character 26; a line ends at CR LF, at CR alone or at LF alone. A file the
// program wrote itself is split with `skipMark` false: a line of its own that
// happens to begin with those bytes keeps them.
std::vector<std::string> TextLines(std::string_view bytes, bool skipMark = true);

// The text up to its first character 26 (byte order mark included): the
// bytes that hold what readers see of a file.
std::string_view VisiblePart(std::string_view bytes);

// Number of message boxes shown for the current input.
std::size_t MessagesShown();

// True when a character 26 stands before the end of the text: anything but
// line ends, blanks, tabs and further marks follows the first one. Such a
// file from elsewhere is damaged, and nothing may be stored from it.
bool HasEarlyEndMark(std::string_view bytes);

// Aborts unless no byte of the stored file `old` is lost in `now`: `now`
// begins with the whole lines readers saw in `old`, and what was cut from
// them (a torn last line, the bytes after an end-of-file mark before the
// end) stands in `aside`, the file's ".bad" file. With `mayMerge`, new days
// may also stand between the stored lines, which keep their order, and a
// torn last line that the repair ended may stand among them.
void CheckStoredBytesKept(const std::string& name, std::string_view old, std::string_view now,
                          std::string_view aside, bool mayMerge = false);

// Aborts when an input was retired (deleted, or given its back-up name)
// although none of its lines was stored and nothing was reported: no input
// is retired unless every line of it was stored or reported.
void CheckRetiredInputAccountedFor(bool retired, bool stored, const std::string& what);

}  // namespace fuzz
