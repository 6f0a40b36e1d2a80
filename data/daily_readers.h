// What the readers of daily price files share: the pending-lines file they
// add to, the opening of a daily file with its message, and the marks of
// where a file ended, so that a failed reader takes back exactly what it
// added. The top-up (daily_topup.h) runs the readers. Each routine works on
// the state record or the files it is given; none may be called for one
// state record from two threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/state.h"

inline constexpr const char* kPendingLinesFileName = "zp1.$$$";

// The message of a daily file that its reader cannot open or read:
// "The file " + CurrentFileName + " not found!".
std::string DailyFileNotFoundMessage(const State& s);

// Opens InFile for reading `name` (a daily file or one made from it). When it
// cannot be opened, shows DailyFileNotFoundMessage and returns false.
bool OpenDailyFile(State& s, const std::string& name);

// Where a file ended before a reader or the merge began to add to it, so a
// failure can take back exactly what was added.
struct FileEnd {
  std::string path;
  bool existed = false;
  std::uintmax_t size = 0;
};

// Notes where `name` ends now (or that it does not exist).
FileEnd MarkFileEnd(std::string_view name);

// Cuts the file back to its marked end, or removes it when it did not exist
// then. Raises nothing: it runs while another error is on its way.
void RestoreFileEnd(const FileEnd& end) noexcept;

// Opens `file` (assigned to `name`, a file that only the program makes) for
// writing at its end, creating the file when it does not exist; a symbolic
// link in its place is removed, never followed.
void OpenForAppending(plat::TextFile& file, std::string_view name);
