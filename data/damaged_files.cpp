/*
 * Turns signs of damage in a file's content into an answer for the caller and a message for the
 * user. The two Refuse functions differ only in where they look for the mark, in the file or in
 * bytes already in memory, and share one helper for message and result. TextFileTrouble shows
 * nothing itself: it returns a sentence ending that fits ShowNoPriceLineFound as its cause. No
 * state is kept between calls.
 */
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

void ShowNoPriceLineFound(std::string_view path, std::string_view cause) {
  std::string text = "No price line found in " + ShownName(path);
  if (!cause.empty()) text += ": " + std::string(cause);
  plat::showMessage(text);
}

namespace {

constexpr const char* kUtf16Trouble =
    "it is written in UTF-16, which the program doesn't read. Save it as plain text (ANSI or "
    "UTF-8) and click it again.";

// A zero byte beside every character of the text's start, as UTF-16 writes
// Latin letters, on either side.
bool LooksLikeUtf16(std::string_view start) {
  // Without this, an empty text would pass the test below, as 0 >= 0 holds for no pairs.
  if (start.size() < 4) return false;
  std::size_t even = 0, odd = 0;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (start[i] == '\0') ++(i % 2 == 0 ? even : odd);
  }
  const std::size_t pairs = start.size() / 2;
  // One side alone must reach nine tenths, so a few characters without a zero byte are tolerated:
  // 256 bytes make 128 pairs, and 116 zeros pass (1160 >= 1152) while 115 don't.
  return even * 10 >= pairs * 9 || odd * 10 >= pairs * 9;
}

}  // namespace

std::string TextFileTrouble(std::string_view bytes) {
  if (bytes.find_first_not_of(" \t\r\n\x1a") == std::string_view::npos) return "the file is empty.";
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return kUtf16Trouble;
  constexpr std::size_t kStart = 4096;
  const std::string_view start = bytes.substr(0, kStart);
  // Comes before the search for any zero byte, which UTF-16 would also meet and so be called no
  // text file.
  if (LooksLikeUtf16(start.substr(0, 256))) return kUtf16Trouble;
  if (start.find('\0') != std::string_view::npos) return "it is no text file.";
  return {};
}

// Compares the characters, not the pointers, so the trouble must be passed on unaltered.
bool IsUtf16Trouble(std::string_view trouble) { return trouble == kUtf16Trouble; }

void ShowMovedAside(const plat::TextFile& file) {
  const std::optional<plat::MovedAside>& moved = file.movedAside();
  if (!moved) return;
  plat::showMessage(moved->file + " held an end-of-file mark in line " +
                    std::to_string(moved->line) + ", before its end; the mark was removed and the " +
                    std::to_string(moved->bytes) + " bytes after it were moved to " +
                    moved->asideFile + ":\r" + moved->firstText);
}
