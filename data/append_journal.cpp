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
constexpr std::string_view kAbsentFile = "absent ";
constexpr std::string_view kMadeFile = "made ";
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
  enum class Kind { Sized, Own, Absent, Made } kind = Kind::Sized;
  std::string name;
  std::uintmax_t size = 0;  // Sized: where the file ended
  std::uint64_t inode = 0;  // Made: which file the run made
};

// A number and the blank after it at the start of `text`, which is left
// after them; nothing when `text` does not start so.
std::optional<std::uint64_t> TakeNumber(std::string_view& text) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() ||
      *end != ' ') {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(end + 1 - text.data()));
  return number;
}

// One "SIZE NAME", "new NAME", "absent NAME" or "made DEVICE INODE NAME"
// line; nothing for any other line.
std::optional<Entry> ParseEntry(std::string_view line) {
  using Kind = Entry::Kind;
  if (line.starts_with(kNewFile)) {
    return Entry{Kind::Own, UnescapedName(line.substr(kNewFile.size()))};
  }
  if (line.starts_with(kAbsentFile)) {
    return Entry{Kind::Absent, UnescapedName(line.substr(kAbsentFile.size()))};
  }
  if (line.starts_with(kMadeFile)) {
    std::string_view rest = line.substr(kMadeFile.size());
    const auto device = TakeNumber(rest);
    const auto inode = device ? TakeNumber(rest) : std::nullopt;
    if (!inode) return std::nullopt;
    return Entry{Kind::Made, UnescapedName(rest), 0, *inode};
  }
  std::string_view rest = line;
  const auto size = TakeNumber(rest);
  if (!size) return std::nullopt;
  return Entry{Kind::Sized, UnescapedName(rest), *size};
}

// Whether a user's file that the run was about to make (`absent`) may be
// removed: not when another line of the note tells more of it (that
// another program made it first, or which file the run made).
bool OnlyNotedAbsent(const Entry& absent, const std::vector<Entry>& entries) {
  for (const Entry& other : entries) {
    if (other.kind != Entry::Kind::Absent && other.kind != Entry::Kind::Own &&
        plat::equalsIgnoringCase(plat::fileNameOf(other.name), plat::fileNameOf(absent.name))) {
      return false;
    }
  }
  return true;
}

void CutBack(std::string_view folder, const Entry& entry, const std::vector<Entry>& entries) {
  using Kind = Entry::Kind;
  if (!IsPlainName(entry.name)) return;
  const std::string path = plat::joinPath(folder, entry.name);
  bool done = true;
  if (entry.kind == Kind::Absent || entry.kind == Kind::Made) {
    // A user's file that the run made goes only under its exact name and
    // only while it provably is the run's: empty, or the very file made.
    // Another program's file that took the name is left whole.
    // The inode alone tells the file: the name is in the note's folder, so
    // on the same disk, whose device number may differ after a restart.
    const std::optional<plat::FileStamp> stamp = plat::plainFileStampAsNamed(path);
    const bool runs = stamp && (entry.kind == Kind::Made
                                    ? stamp->inode == entry.inode
                                    : stamp->size == 0 && OnlyNotedAbsent(entry, entries));
    if (runs) done = plat::deleteFileAsNamed(path);
  } else if (plat::isPlainFile(path)) {
    // Only plain files of the folder: a link is never cut or removed through.
    done = entry.kind == Kind::Sized ? plat::truncateFile(path, entry.size)
                                     : plat::deleteFile(path);
  }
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

// One line per file: where it ends, that it does not exist, or which file
// the run made.
void WriteEntries(plat::TextFile& note, const std::vector<NotedEnd>& ends,
                  const std::vector<std::string>& temporaries = {},
                  const std::vector<MadeFile>& made = {}) {
  for (const NotedEnd& end : ends) {
    note.writeLine(end.size        ? std::to_string(*end.size) + " " + NoteName(end.file)
                   : end.usersFile ? std::string(kAbsentFile) + NoteName(end.file)
                                   : std::string(kNewFile) + NoteName(end.file));
  }
  for (const std::string& file : temporaries) note.writeLine(std::string(kNewFile) + NoteName(file));
  for (const MadeFile& file : made) {
    note.writeLine(std::string(kMadeFile) + std::to_string(file.device) + " " +
                   std::to_string(file.inode) + " " + NoteName(file.file));
  }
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

void ExtendAppendJournal(std::string_view folder, const std::vector<NotedEnd>& ends,
                         const std::vector<MadeFile>& made) {
  const std::string path = JournalPath(folder);
  plat::TextFile note;
  note.assign(path);
  try {
    note.appendOwn();
    ShowMovedAside(note);
    WriteEntries(note, ends, {}, made);
    note.close();
  } catch (...) {
    // What was written has no "end" line, or guards appends that never
    // begin: the roll-back of the run ignores it or finds nothing to cut.
    note.closeQuietly();
    throw;
  }
  FlushOrRaise(path);
}

void FlushAppendedFiles(std::string_view folder, const std::vector<std::string>& files,
                        const std::vector<plat::HeldAppend>& held) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const std::string& file : files) {
    paths.push_back(plat::joinPath(folder, plat::fileNameOf(file)));
  }
  // One file (an import) is flushed on its own; many (a top-up of a whole
  // market) in one step, since a flush each would cost far more than the
  // appends themselves.
  if (paths.size() + held.size() > 1) {
    std::vector<plat::FileToFlush> toFlush;
    toFlush.reserve(held.size() + paths.size());
    for (const plat::HeldAppend& file : held) toFlush.push_back({file.name(), file.fd()});
    for (const std::string& path : paths) toFlush.push_back({path});
    if (!plat::flushOpenFilesToDisk(toFlush)) throw plat::InOutError(plat::kGeneralFailure);
    return;
  }
  for (const plat::HeldAppend& file : held) paths.push_back(file.name());
  for (const std::string& path : paths) {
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
      std::vector<Entry> entries;
      for (std::size_t i = 2; i + 1 < end; ++i) {
        if (auto entry = ParseEntry(lines[i])) entries.push_back(std::move(*entry));
      }
      for (const Entry& entry : entries) CutBack(folder, entry, entries);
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
