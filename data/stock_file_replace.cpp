#include "data/stock_file_replace.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/runtime/block_file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"

namespace {

// Whether the file `name` holds exactly `bytes`. Read in blocks, so that a
// stock file of gigabytes is not held twice.
bool FileHolds(const std::string& name, std::string_view bytes) {
  const std::optional<std::uintmax_t> size = plat::fileSize(name);
  if (!size || *size != bytes.size()) return false;
  plat::BlockFile in;
  in.assign(name);
  in.reset();
  std::vector<char> block(1 << 16);
  std::size_t at = 0;
  bool same = true;
  while (same) {
    const std::size_t got = in.blockRead(block.data(), block.size());
    if (got == 0) break;
    same = at + got <= bytes.size() && bytes.compare(at, got, std::string_view(block.data(), got)) == 0;
    at += got;
  }
  in.close();
  return same && at == bytes.size();
}

// The next free numbered name for an older copy of `original` (NAME~): one
// past the highest number that the folder holds.
std::string NextNumberedName(const std::string& original) {
  const std::string_view folder = plat::folderPartOf(original);
  const std::string prefix(plat::fileNameOf(original));
  unsigned long highest = 0;
  for (const std::string& entry : plat::listAllNames(folder).value_or(std::vector<std::string>{})) {
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view number = std::string_view(entry).substr(prefix.size());
    if (number.size() > 9 || number.front() == '0' ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    highest = std::max(highest, std::stoul(std::string(number)));
  }
  return original + std::to_string(highest + 1);
}

// Moves the older copy `onDisk` (NAME~ as it stands on the disk) to a
// numbered name of its own; never replaces anything.
void MoveOlderCopyAside(const std::string& onDisk, std::string& movedTo) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string numbered = NextNumberedName(onDisk);
    if (plat::renameToFreeName(onDisk, numbered)) {
      movedTo = numbered;
      return;
    }
    // Another program took the name in between: the next one is free.
    if (!plat::nameTaken(numbered)) break;
  }
  throw plat::InOutError(plat::kAccessDenied, std::string(plat::fileNameOf(onDisk)));
}

// Saves what `write` writes as `name`, replacing it in one step; an error
// names `name`, the file the user knows, not the name it is written under.
void SaveReplacing(const std::string& name, const std::function<void(plat::SaveFile&)>& write) {
  plat::SaveFile out;
  try {
    out.open(name);
    write(out);
    out.commit({.replace = true});
  } catch (const plat::InOutError& error) {
    throw plat::InOutError(error.code(), name);
  }
}

// Writes `bytes` in pieces: the file's writer gathers what it is given
// before it writes, and a stock file of gigabytes would be held twice.
void WriteInPieces(plat::SaveFile& out, std::string_view bytes) {
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) out.write(bytes.substr(at, kPiece));
}

}  // namespace

void RequirePlainAsideFile(const std::string& name, const std::string& aside) {
  const plat::EntryKind kind = plat::entryKind(aside);
  if (kind == plat::EntryKind::None || kind == plat::EntryKind::PlainFile) return;
  const std::string shown(plat::fileNameOf(aside));
  const std::string what = kind == plat::EntryKind::Link     ? "a link to another file"
                           : kind == plat::EntryKind::Folder ? "a folder"
                                                             : "no plain file";
  throw plat::PlatformError(shown + " is " + what + ", and nothing is written through it: " +
                            std::string(plat::fileNameOf(name)) +
                            " was left as it is. Move " + shown + " away and try again.");
}

ReplacedStockFile ReplaceStockFile(const std::string& name, std::string_view bytes,
                                   const std::function<void(plat::SaveFile&)>& writeNew) {
  ReplacedStockFile done;
  done.original = name + "~";
  RequirePlainAsideFile(name, done.original);
  const std::optional<std::string> standing = plat::existingFileName(done.original);
  // A copy that holds these bytes already is this rewrite's own, made by a
  // run cut short before the stock file took its new place.
  if (!standing || !FileHolds(*standing, bytes)) {
    if (standing) MoveOlderCopyAside(*standing, done.older);
    SaveReplacing(done.original, [bytes](plat::SaveFile& out) { WriteInPieces(out, bytes); });
  }
  SaveReplacing(name, writeNew);
  return done;
}
