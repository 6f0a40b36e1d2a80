#include "data/damaged_files.h"

#include <optional>
#include <string>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"

namespace {

// The user knows the file by the name the list shows.
std::string ShownName(std::string_view path) {
  return std::string(plat::fileNameOf(path));
}

}  // namespace

namespace {

bool RefuseForMark(std::string_view path, const std::optional<plat::EarlyEndMark>& mark) {
  if (!mark) return false;
  plat::showMessage("The file " + ShownName(path) + " holds an end-of-file mark in line " +
                    std::to_string(mark->line) +
                    ", before its end; nothing was stored. Remove the mark and click the file "
                    "again.");
  return true;
}

}  // namespace

bool RefuseFileWithEarlyEndMark(std::string_view path) {
  std::optional<plat::EarlyEndMark> mark;
  try {
    mark = plat::findEarlyEndMark(path);
  } catch (const plat::PlatformError&) {
    return false;
  }
  return RefuseForMark(path, mark);
}

bool RefuseTextWithEarlyEndMark(std::string_view path, std::string_view bytes) {
  return RefuseForMark(path, plat::findEarlyEndMarkIn(bytes));
}

void ShowNoPriceLineFound(std::string_view path) {
  plat::showMessage("No price line found in " + ShownName(path));
}

void ShowMovedAside(const plat::TextFile& file) {
  const std::optional<plat::MovedAside>& moved = file.movedAside();
  if (!moved) return;
  plat::showMessage(moved->file + " held an end-of-file mark in line " +
                    std::to_string(moved->line) + ", before its end; the mark was removed and the " +
                    std::to_string(moved->bytes) + " bytes after it were moved to " +
                    moved->asideFile + ":\r" + moved->firstText);
}
