/*
 * Opens files for the daily readers and undoes their partial output, cutting or deleting by a mark
 * that must be taken before the first write.
 */
#include "data/daily_readers.h"

#include <cstdint>
#include <optional>

#include "data/damaged_files.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"

std::string DailyFileNotFoundMessage(const State& s) {
  return "The file " + s.CurrentFileName + " not found!";
}

bool OpenDailyFile(State& s, const std::string& name) {
  try {
    s.InFile.assign(name);
    s.InFile.reset();
  } catch (const plat::PlatformError&) {
    // The message names CurrentFileName even when `name` is another file made from it.
    plat::showMessage(DailyFileNotFoundMessage(s));
    return false;
  }
  return true;
}

FileEnd MarkFileEnd(std::string_view name) {
  FileEnd end;
  end.path = plat::resolveName(name);
  // A link is no file of ours: the reader makes the file anew in its place.
  const plat::EntryKind kind = plat::entryKind(end.path);
  end.existed = kind != plat::EntryKind::None && kind != plat::EntryKind::Link;
  if (kind == plat::EntryKind::PlainFile) {
    const std::optional<std::uintmax_t> size = plat::fileSize(end.path);
    // Going on with size 0 would make a later restore empty the file.
    if (!size) throw plat::InOutError(plat::kFileNotFound, name);
    end.size = *size;
  }
  return end;
}

void RestoreFileEnd(const FileEnd& end) noexcept {
  if (end.existed) {
    // Anything else that existed, such as a folder, is left alone; a plain file marked at 500
    // bytes and grown to 620 loses its last 120.
    if (plat::entryKind(end.path) == plat::EntryKind::PlainFile) {
      plat::truncateFile(end.path, end.size);
    }
  } else {
    plat::deleteFile(end.path);
  }
}

void OpenForAppending(plat::TextFile& file, std::string_view name) {
  file.assign(name);
  file.appendOrCreateOwn();
  ShowMovedAside(file);
}
