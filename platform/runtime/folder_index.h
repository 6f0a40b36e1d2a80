// Names in any letter case: the names of the folder looked in last, kept
// for the look-ups in any letter case and kept true through the program's
// own changes of the folder. file_system.h includes this header, so its
// users have these functions too.
//
// Threads: every function here may be called from several threads at once;
// the index is kept under one lock.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The name under which `name` exists on disk (exact first, then regardless of
// letter case); `name` unchanged when neither exists.
std::string resolveName(std::string_view name);

// For the layer's own file operations: the file at `path` has just been made
// (`present`) or removed, by this program, so that the names resolveName
// knows of the folder stay true without reading the folder again. (A
// folder that changes in any other way is read again at the next look-up.)
void noteNameChange(std::string_view path, bool present);
// noteNameChange for a file renamed from `from` to `to`.
void noteRename(std::string_view from, std::string_view to);

// Whether two names are the same regardless of letter case (ASCII letters),
// as the file system matches them.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// `name` with its ASCII capitals made small: the key under which names equal
// regardless of letter case are one.
std::string lowerCased(std::string_view name);

}  // namespace plat
