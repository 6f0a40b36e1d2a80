#include "data/history_import_read.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "data/comma_fields.h"
#include "data/damaged_files.h"
#include "data/history_layouts.h"
#include "platform/runtime/block_file.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_lines.h"
#include "platform/runtime/text_scan.h"

namespace {

// The size of a block read: large enough that the reads cost nothing next
// to the reading of the lines, small next to the days a long history holds.
constexpr std::size_t kBlock = std::size_t{1} << 20;

// Reads up to kBlock bytes of `file` onto the end of `bytes`; false at the
// end of the file.
bool ReadBlockOnto(plat::BlockFile& file, std::string& bytes) {
  const std::size_t kept = bytes.size();
  bytes.resize(kept + kBlock);
  const std::size_t got = file.blockRead(bytes.data() + kept, kBlock);
  bytes.resize(kept + got);
  return got > 0;
}

// The first line of the history that the import would read as data, where
// a header stands.
std::string_view FirstDataLine(std::string_view bytes) {
  std::string_view first;
  plat::forEachTextLine(bytes, [&](std::string_view line) {
    if (line.starts_with(plat::kByteOrderMark)) line.remove_prefix(plat::kByteOrderMark.size());
    if (!line.empty() && line[0] != ' ') first = line;
    return first.empty();
  });
  return first;
}

// A line of the history as the import takes it: a byte order mark at its
// start goes (downloads joined into one file bring their marks along);
// empty lines, lines beginning with a blank and quoted headers such as
// "Stock" are no data; every other line is re-formatted into a work line.
void TakeHistoryLine(State& s, std::string_view line, WorkDays& work) {
  if (line.starts_with(plat::kByteOrderMark)) line.remove_prefix(plat::kByteOrderMark.size());
  if (line.empty() || line[0] == ' ' || line.starts_with("\"St")) return;
  ++s.LineCount;
  if (TakePlainHistoryLine(line, work)) return;
  ReformatCommaLineInto(line, CommaThreshold::kHistory, s.FieldBuffer);
  TakeWorkLine(s.FieldBuffer, work);
}

// Room for the days of a short history of `size` bytes: the stock lines
// by the history's measure and a quarter more (a stock line is longer than
// the history line it comes from), reserved once, and a day for every
// shortest line.
void ReserveDays(WorkDays& work, std::size_t size) {
  constexpr std::size_t kShortestLine = 32;
  work.lines.reserve(size + size / 4 + 1024);
  work.days.reserve(size / kShortestLine);
}

// Takes the history's lines at the start of `text`: runs of lines of the
// plain form in one pass, every other line by TakeHistoryLine. With `last`,
// `text` is the rest of the history, every line of it taken up to a
// character 26 (plat::forEachTextLine); else only the lines whose end, and
// the character after it, `text` holds, up to any character 26
// (plat::takeWholeLines). Returns the characters used.
std::size_t TakeHistoryLines(State& s, std::string_view text, bool last, WorkDays& work) {
  if (last) text = text.substr(0, text.find(plat::kEndOfTextChar));
  std::size_t at = 0;
  while (at < text.size()) {
    at += TakePlainHistoryLines(text.substr(at), last, work, s.LineCount);
    if (at == text.size()) break;
    const std::size_t stop = at + plat::findLineStop(text.data() + at, text.size() - at);
    if (!last && (stop + 1 >= text.size() || !plat::isLineEnd(text[stop]))) break;
    TakeHistoryLine(s, text.substr(at, stop - at), work);
    if (stop == text.size()) return stop;
    at = stop + plat::lineEndLength(text, stop);
  }
  return at;
}

// Room for the days of the whole history of `size` bytes once those of its
// first `read` bytes are in `work`, by their measure and a quarter more: so
// that the stock lines, longer than the history's lines, are not moved as
// they come (which would hold them twice for a moment).
void ReserveLikeFirstDays(WorkDays& work, std::uint64_t read, std::uint64_t size) {
  if (read == 0 || size <= read) return;
  const auto scaled = [&](std::uint64_t count) {
    return static_cast<std::size_t>(static_cast<double>(count) * size / read * 1.25) + 1024;
  };
  work.lines.reserve(scaled(work.lines.size()));
  work.days.reserve(scaled(work.days.size()));
}

// Reads the lines of the history `path` in blocks through `buffer`: a line
// is taken once its line end and the character after it are read (to tell
// CR LF from CR); a character 26 ends the text.
void ReadOwnLayoutInBlocks(State& s, const std::string& path, std::string& buffer,
                           WorkDays& work) {
  const std::optional<plat::FileStamp> stamp = plat::fileStamp(path);
  plat::BlockFile file;
  file.assign(path);
  file.reset();
  buffer.clear();
  std::uint64_t used = 0;
  for (bool first = true;; first = false) {
    const bool more = ReadBlockOnto(file, buffer);
    std::string_view text = buffer;
    const std::size_t mark = text.find(plat::kEndOfTextChar);
    if (!more || mark != std::string_view::npos) {
      TakeHistoryLines(s, text, true, work);
      break;
    }
    const std::size_t taken = TakeHistoryLines(s, text, false, work);
    used += taken;
    buffer.erase(0, taken);
    if (first && stamp) ReserveLikeFirstDays(work, used, stamp->size);
  }
  file.close();
}

}  // namespace

bool IsReverseOption(std::string_view option) {
  return plat::equalsIgnoringCase(option, "reverse");
}

bool ReadHistoryStart(const std::string& path, std::string& bytes) {
  // Nearly every history is short, and read in one read.
  const std::optional<plat::FileStamp> stamp = plat::fileStamp(path);
  if (!stamp || stamp->size < kBlock) {
    plat::readFileBytes(path, bytes);
    return true;
  }
  plat::BlockFile file;
  file.assign(path);
  file.reset();
  bytes.clear();
  ReadBlockOnto(file, bytes);
  bool whole = bytes.size() < kBlock;
  // A headed history's reader holds its text whole.
  if (!whole && ReadHistoryHeader(FirstDataLine(bytes)).headed) {
    bytes.reserve(static_cast<std::size_t>(stamp->size) + kBlock);
    while (ReadBlockOnto(file, bytes)) {
    }
    whole = true;
  }
  file.close();
  return whole;
}

bool RefuseHistory(const std::string& path, std::string_view bytes, bool whole) {
  const std::string trouble = TextFileTrouble(bytes);
  if (IsUtf16Trouble(trouble)) {
    ShowNoPriceLineFound(path, trouble);
    return true;
  }
  return whole ? RefuseTextWithEarlyEndMark(path, bytes) : RefuseFileWithEarlyEndMark(path);
}

void ReadHistoryDays(State& s, std::string& bytes, bool whole, WorkDays& work) {
  s.LineCount = 0;
  s.WorkFileName.clear();
  if (whole && ReadHistoryHeader(FirstDataLine(bytes)).headed) {
    ReadHeadedHistory(s, bytes, work);
  } else if (whole) {
    ReserveDays(work, bytes.size());
    TakeHistoryLines(s, bytes, true, work);
  } else {
    ReadOwnLayoutInBlocks(s, s.CurrentFileName, bytes, work);
  }
  if (IsReverseOption(s.ReverseOption)) std::reverse(work.days.begin(), work.days.end());
}

void ShowNoTradingDay(const std::string& path, std::string& bytes, bool whole) {
  // A long headed history's text is given back once its days are read.
  if (!whole || bytes.empty()) plat::readFileBytes(path, bytes);
  std::string cause = TextFileTrouble(bytes);
  if (cause.empty()) {
    const HeaderReading header = ReadHistoryHeader(FirstDataLine(bytes));
    if (!header.unknownColumns.empty()) {
      cause = "its first line names columns that the program doesn't know (" +
              header.unknownColumns + "); it reads Date, High, Low, Close, Volume and Symbol.";
    }
  }
  ShowNoPriceLineFound(path, cause);
}
