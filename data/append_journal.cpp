#include "data/append_journal.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "data/damaged_files.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"

namespace {

constexpr std::string_view kHeader = "Kelvanto append journal";
constexpr std::string_view kDoneWhenGone = "done when gone: ";
constexpr std::string_view kNewFile = "new ";
constexpr std::string_view kEnd = "end";

// A name that stays in the note's folder: no separator, no way up.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find(plat::kPathSeparator) == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// A name as the note holds it: a control character (a line end or an
// end-of-file mark would break the note's lines), character 127 and "%"
// itself stand as "%" and two hex digits, so any name that the file system
// allows reads back whole.
std::string EscapedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < ' ' || byte == 127 || c == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// EscapedName undone; a "%" that two hex digits don't follow stands for itself.
std::string UnescapedName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string NoteName(std::string_view path) { return EscapedName(std::string(plat::fileNameOf(path))); }

std::string JournalPath(std::string_view folder) {
  return plat::joinPath(folder, kAppendJournalName);
}

void FlushOrRaise(const std::string& name) {
  if (!plat::flushToDisk(name)) throw plat::InOutError(plat::kGeneralFailure);
}

struct Entry {
  std::string name;
  std::optional<std::uintmax_t> size;  // nothing: the file did not exist
};

// One "SIZE NAME" or "new NAME" line; nothing for any other line.
std::optional<Entry> ParseEntry(std::string_view line) {
  if (line.starts_with(kNewFile)) return Entry{UnescapedName(line.substr(kNewFile.size())), {}};
  std::uintmax_t size = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), size);
  if (error != std::errc() || end == line.data() || end == line.data() + line.size() ||
      *end != ' ') {
    return std::nullopt;
  }
  return Entry{UnescapedName(std::string_view(end + 1, line.data() + line.size())), size};
}

void CutBack(std::string_view folder, const Entry& entry) {
  if (!IsPlainName(entry.name)) return;
  const std::string path = plat::joinPath(folder, entry.name);
  // Only plain files of the folder: a link is never cut or removed through.
  if (!plat::isPlainFile(path)) return;
  const bool done = entry.size ? plat::truncateFile(path, *entry.size) : plat::deleteFile(path);
  if (!done) throw plat::InOutError(plat::kAccessDenied);
}

// Where each of `files` ends now, or that it does not exist.
std::vector<NotedEnd> EndsNow(std::string_view folder, const std::vector<std::string>& files) {
  std::vector<NotedEnd> ends;
  ends.reserve(files.size());
  for (const std::string& file : files) {
    const auto size = plat::fileSize(plat::joinPath(folder, plat::fileNameOf(file)));
    ends.push_back({file, size ? std::optional<std::uint64_t>(*size) : std::nullopt});
  }
  return ends;
}

// One line per file: where it ends, or that it does not exist.
void WriteEntries(plat::TextFile& note, const std::vector<NotedEnd>& ends,
                  const std::vector<std::string>& temporaries = {}) {
  for (const NotedEnd& end : ends) {
    note.writeLine(end.size ? std::to_string(*end.size) + " " + NoteName(end.file)
                            : std::string(kNewFile) + NoteName(end.file));
  }
  for (const std::string& file : temporaries) note.writeLine(std::string(kNewFile) + NoteName(file));
  note.writeLine(kEnd);
}

}  // namespace

void BeginAppendJournal(std::string_view folder, std::string_view doneWhenGone,
                        const std::vector<std::string>& files,
                        const std::vector<std::string>& temporaries) {
  const std::string path = JournalPath(folder);
  plat::TextFile note;
  note.assign(path);
  try {
    note.rewriteOwn();
    note.writeLine(kHeader);
    note.writeLine(std::string(kDoneWhenGone) + NoteName(doneWhenGone));
    WriteEntries(note, EndsNow(folder, files), temporaries);
    note.close();
    FlushOrRaise(path);
    FlushOrRaise(std::string(folder));
  } catch (...) {
    note.closeQuietly();
    plat::deleteFile(path);
    throw;
  }
}

void ExtendAppendJournal(std::string_view folder, const std::vector<std::string>& files) {
  ExtendAppendJournal(folder, EndsNow(folder, files));
}

void ExtendAppendJournal(std::string_view folder, const std::vector<NotedEnd>& ends) {
  const std::string path = JournalPath(folder);
  plat::TextFile note;
  note.assign(path);
  try {
    note.appendOwn();
    ShowMovedAside(note);
    WriteEntries(note, ends);
    note.close();
  } catch (...) {
    // What was written has no "end" line, or guards appends that never
    // begin: the roll-back of the run ignores it or finds nothing to cut.
    note.closeQuietly();
    throw;
  }
  FlushOrRaise(path);
}

void FlushAppendedFiles(std::string_view folder, const std::vector<std::string>& files) {
  // One file (an import) is flushed on its own; many (a top-up of a whole
  // market) in one step, since a flush each would cost far more than the
  // appends themselves.
  if (files.size() > 1) {
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const std::string& file : files) {
      paths.push_back(plat::joinPath(folder, plat::fileNameOf(file)));
    }
    if (!plat::flushFilesToDisk(paths)) throw plat::InOutError(plat::kGeneralFailure);
    return;
  }
  for (const std::string& file : files) {
    const std::string path = plat::joinPath(folder, plat::fileNameOf(file));
    if (plat::fileExists(path)) FlushOrRaise(path);
  }
  FlushOrRaise(std::string(folder));
}

void EndAppendJournal(std::string_view folder) {
  const std::string path = JournalPath(folder);
  if (plat::fileExists(path) && !plat::deleteFile(path)) {
    throw plat::InOutError(plat::kAccessDenied);
  }
}

void RollBackAppendJournal(std::string_view folder) {
  const std::string path = JournalPath(folder);
  // Looked for before every import and top-up of a batch, and nearly always
  // missing: one look-up tells what stands there.
  const plat::EntryKind kind = plat::entryKind(path);
  if (kind == plat::EntryKind::None || kind == plat::EntryKind::Folder) return;
  if (kind != plat::EntryKind::PlainFile) {
    if (!plat::fileExists(path)) {
      // A dangling link in the note's place is no note either.
      if (kind == plat::EntryKind::Link) plat::deleteFile(path);
      return;
    }
    // No run of ours leaves a link as its note: it is removed, unread.
    if (!plat::deleteFile(path)) throw plat::InOutError(plat::kAccessDenied, kAppendJournalName);
    return;
  }
  const std::vector<std::string> lines = plat::readAllLines(path);
  // Lines after the last "end" were being written when the run was cut,
  // before the appends they guard began.
  std::size_t end = lines.size();
  while (end > 2 && lines[end - 1] != kEnd) --end;
  const bool whole = end > 2 && lines.front() == kHeader && lines[1].starts_with(kDoneWhenGone);
  if (whole) {
    const std::string input = UnescapedName(std::string_view(lines[1]).substr(kDoneWhenGone.size()));
    // An input emptied in place (pending lines whose deletion failed) has
    // nothing left to give: the run got through.
    const auto inputSize =
        IsPlainName(input) ? plat::fileSize(plat::joinPath(folder, input)) : std::nullopt;
    const bool inputLeft = inputSize && *inputSize > 0;
    if (inputLeft) {
      for (std::size_t i = 2; i + 1 < end; ++i) {
        if (const auto entry = ParseEntry(lines[i])) CutBack(folder, *entry);
      }
    }
  }
  EndAppendJournal(folder);
}

void RollBackQuietly(std::string_view folder) noexcept {
  try {
    RollBackAppendJournal(folder);
  } catch (...) {
  }
}
