// Copying one file of the package into the destination folder.
#pragma once

#include <string>

// Copies `source` to `dest` through one buffer of 2048 bytes, so no file is
// held in memory whole. The copy is written beside `dest` first and replaces
// it only once complete, so a failed copy leaves an older `dest` as it was
// (and a package installed into its own folder keeps its files). The copy
// keeps the modification time of `source`.
// - `source` cannot be opened: shows "The File <source> not founf." and
//   returns false; nothing is written.
// - the copy cannot be created, read, written, dated or put in place, or the disk
//   stores fewer bytes than were read: raises InOutError (a full disk as
//   101), after removing the unfinished copy.
// Returns true when `dest` holds the copy.
bool CopyFileBlocks(const std::string& source, const std::string& dest);
