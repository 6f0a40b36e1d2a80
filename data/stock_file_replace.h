// Putting a rewritten stock file in the place of the one it was made from,
// with every byte of the old one kept: the repair and the split rewrite a
// whole stock file this one way.
//
// The file as it was is kept as NAME~ ("BHP.stk~"). A NAME~ left by an
// earlier rewrite is never replaced while it holds other bytes: it moves
// first to the next free numbered name, NAME~1, NAME~2, ..., the higher the
// number the later the copy. The files that stand beside the stock file to
// keep what a rewrite takes out of it (NAME~ and NAME.bad) are never written
// through a symbolic link: a link, a folder or anything but a plain file
// under such a name stops the rewrite before anything is written.
//
// Called from one thread at a time, in the working folder, locked.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/save_file.h"

// Raises plat::PlatformError, with a message that names `aside` and says
// that the stock file `name` was left as it is, when something other than a
// plain file stands under the name `aside` (a file kept beside `name`).
// Does nothing when nothing or a plain file stands there.
void RequirePlainAsideFile(const std::string& name, const std::string& aside);

// What ReplaceStockFile did with the copies of the file.
struct ReplacedStockFile {
  std::string original;  // where the file as it was is kept: name + "~"
  std::string older;     // where an older copy of that name went; empty: none moved
};

// Replaces the stock file `name`, whose bytes now are `bytes`, with what
// `writeNew` writes into the SaveFile it is given (opened on `name`). In
// this order, each step whole and on the disk before the next: `bytes` are
// kept as name + "~" (an older copy there that holds other bytes moved to
// its numbered name first; one that holds the same bytes, a rewrite cut
// short before, is left as it is); then the new file takes the stock
// file's place in one step. A failure or a kill at any point leaves the
// stock file as it was, or whole and new, and every older copy under one
// of the names. Raises plat::InOutError naming the file that failed, and
// plat::PlatformError (see RequirePlainAsideFile) when name + "~" is no
// plain file.
ReplacedStockFile ReplaceStockFile(const std::string& name, std::string_view bytes,
                                   const std::function<void(plat::SaveFile&)>& writeNew);
