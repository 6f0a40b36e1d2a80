#include "data/stock_file_check.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "data/damaged_files.h"
#include "data/stock_file_replace.h"
#include "data/stock_date.h"
#include "data/stock_line_read.h"
#include "platform/runtime/block_file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/processors.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"
#include "platform/runtime/text_lines.h"

namespace {

constexpr char kEndMark = '\x1a';
// How much of a faulty line a message shows.
constexpr std::size_t kShownChars = 60;

// No day: the line is no stock line.
constexpr DayNumber kNoDay = std::numeric_limits<DayNumber>::min();

// One line of a stock file, where it lies in the file's text. Small, as a
// repair holds one for each of the millions of lines of a large file beside
// the file's bytes.
struct StoredLine {
  std::uint64_t start = 0;  // in the text, from its beginning
  std::uint32_t size = 0;   // without its line end
  DayNumber day = kNoDay;
};

// A stock file taken apart into its lines, which point into the file's
// bytes held by the caller.
struct StockFileText {
  std::string_view text;  // after a byte order mark at the start
  std::vector<StoredLine> lines;  // the n-th line of the file is lines[n - 1]
  bool unended = false;  // the last line has no line end
  // A character 26 with text after it: the line it is on and how many bytes
  // it hides.
  std::int64_t markLine = 0;
  std::size_t hiddenBytes = 0;

  std::string_view textOf(const StoredLine& line) const {
    return text.substr(static_cast<std::size_t>(line.start), line.size);
  }
  std::int64_t numberOf(const StoredLine& line) const {
    return static_cast<std::int64_t>(&line - lines.data()) + 1;
  }
};

StockFileText SplitStockFile(std::string_view text) {
  StockFileText file;
  if (text.substr(0, plat::kByteOrderMark.size()) == plat::kByteOrderMark) {
    text.remove_prefix(plat::kByteOrderMark.size());
  }
  // Characters 26 at the very end hide nothing: an old editor's end mark.
  while (!text.empty() && text.back() == kEndMark) text.remove_suffix(1);
  file.text = text;
  file.unended = !text.empty() && text.back() != '\r' && text.back() != '\n';
  // One line for each line end, or near enough: the lines are not moved
  // while they grow.
  file.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);

  const auto add = [&file, text](std::size_t start, std::size_t stop) {
    if (stop - start > UINT32_MAX) throw plat::InOutError(plat::kNotEnoughMemory);
    StoredLine stored;
    stored.start = start;
    stored.size = static_cast<std::uint32_t>(stop - start);
    stored.day = StockLineDayIfWhole(text.substr(start, stop - start)).value_or(kNoDay);
    file.lines.push_back(stored);
  };
  // Each line ends where the readers end it; a character 26 is a break of
  // its own, and what follows it is read on.
  std::size_t start = 0;
  bool afterMark = false;  // the last break was a character 26
  while (start < text.size()) {
    const std::size_t stop = start + plat::findLineStop(text.data() + start, text.size() - start);
    if (stop == text.size()) {
      add(start, stop);
      break;
    }
    if (text[stop] == kEndMark) {
      if (file.markLine == 0) {
        file.markLine = static_cast<std::int64_t>(file.lines.size()) + 1;
        file.hiddenBytes = text.size() - stop - 1;
      }
      if (stop > start) add(start, stop);
      afterMark = true;
      start = stop + 1;
      continue;
    }
    // A mark right before a line end makes no empty line of its own.
    if (stop > start || !afterMark) add(start, stop);
    afterMark = false;
    start = stop + (text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1);
  }
  return file;
}


struct Problem {
  std::int64_t line;
  std::string text;
};

std::vector<std::string> FindProblems(const std::string& name, const StockFileText& file) {
  std::vector<Problem> problems;
  const StoredLine* newest = nullptr;  // the line with the latest day so far
  const StoredLine* firstOffender = nullptr;
  const StoredLine* offendedLine = nullptr;
  std::int64_t offenders = 0;
  for (const StoredLine& line : file.lines) {
    const std::int64_t number = file.numberOf(line);
    if (line.day == kNoDay) {
      problems.push_back({number, line.size == 0
                                      ? "line " + std::to_string(number) + " is empty"
                                      : "line " + std::to_string(number) +
                                            " can't be read as a stock line: \"" +
                                            ShownLineStart(file.textOf(line)) + "\""});
      continue;
    }
    if (newest && line.day <= newest->day) {
      ++offenders;
      if (!firstOffender) {
        // Name the line that holds the day first, else the latest day above.
        firstOffender = &line;
        offendedLine = newest;
        for (const StoredLine& earlier : file.lines) {
          if (&earlier == &line) break;
          if (earlier.day == line.day) {
            offendedLine = &earlier;
            break;
          }
        }
      }
      continue;
    }
    newest = &line;
  }
  if (firstOffender) {
    const bool doubled = firstOffender->day == offendedLine->day;
    std::string text = "line " + std::to_string(file.numberOf(*firstOffender)) + " holds " +
                       FormatDayNumber(firstOffender->day) +
                       (doubled ? " a second time (line " +
                                      std::to_string(file.numberOf(*offendedLine)) +
                                      " holds it first)"
                                : " after " + FormatDayNumber(offendedLine->day) + " (line " +
                                      std::to_string(file.numberOf(*offendedLine)) + ")") +
                       "; " + std::to_string(offenders) +
                       (offenders == 1 ? " line is" : " lines are") +
                       " doubled or out of date order in all";
    problems.push_back({file.numberOf(*firstOffender), text});
  }
  if (file.markLine > 0) {
    problems.push_back({file.markLine, "line " + std::to_string(file.markLine) +
                                           " holds a character 26, which hides the " +
                                           std::to_string(file.hiddenBytes) +
                                           " bytes after it from every reader"});
  }
  if (file.unended) {
    const std::int64_t last = static_cast<std::int64_t>(file.lines.size());
    problems.push_back({last, "line " + std::to_string(last) + ", the last, has no line end"});
  }
  std::stable_sort(problems.begin(), problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
  std::vector<std::string> lines;
  for (const Problem& problem : problems) lines.push_back(name + ": " + problem.text);
  return lines;
}

// Whether FindProblems would find anything, without the texts that it
// forms for each problem: a repair of a file of millions of faulty lines
// needs only the answer.
bool HasProblems(const StockFileText& file) {
  if (file.markLine > 0 || file.unended) return true;
  DayNumber newest = kNoDay;
  for (const StoredLine& line : file.lines) {
    if (line.day == kNoDay || line.day <= newest) return true;
    newest = line.day;
  }
  return false;
}

// The text that the lines `taken` of `file` make, each ended with CR LF,
// as a run of pieces: the lines are not copied out of the file's bytes.
class TakenText {
 public:
  TakenText(const StockFileText& file, const std::vector<StoredLine>& taken)
      : file_(file), taken_(taken) {}
  std::uint64_t size() const {
    std::uint64_t size = 0;
    for (const StoredLine& line : taken_) size += line.size + 2;
    return size;
  }
  // Calls `piece` with each piece of the text in order; stops when it
  // returns false.
  template <class Piece>
  void forEachPiece(const Piece& piece) const {
    for (const StoredLine& line : taken_) {
      if (!piece(file_.textOf(line)) || !piece("\r\n")) return;
    }
  }

 private:
  const StockFileText& file_;
  const std::vector<StoredLine>& taken_;
};

// Whether the file `name` ends with `text`: a repair cut short after it
// added the lines to the side file, and run again. Read in blocks.
bool EndsWith(const std::string& name, const TakenText& text) {
  const std::optional<std::uintmax_t> size = plat::fileSize(name);
  const std::uint64_t wanted = text.size();
  if (!size || *size < wanted) return false;
  plat::BlockFile in;
  in.assign(name);
  in.reset();
  std::vector<char> block(1 << 16);
  std::size_t held = 0, used = 0;  // bytes in the block, and compared of them
  std::uint64_t at = 0;            // the file's bytes read so far
  const auto next = [&]() -> bool {
    held = in.blockRead(block.data(), block.size());
    used = 0;
    at += held;
    return held > 0;
  };
  // Up to where the text would begin.
  const std::uint64_t from = *size - wanted;
  while (at < from) {
    if (!next()) break;
    if (at > from) used = held - static_cast<std::size_t>(at - from);
  }
  if (at == from) held = used = 0;
  bool same = at >= from;
  text.forEachPiece([&](std::string_view piece) {
    while (same && !piece.empty()) {
      if (used == held && !next()) {
        same = false;
        break;
      }
      const std::size_t n = std::min(piece.size(), held - used);
      same = piece.compare(0, n, std::string_view(block.data() + used, n)) == 0;
      used += n;
      piece.remove_prefix(n);
    }
    return same;
  });
  in.close();
  return same;
}

// Adds the lines `taken` of `file` to the end of the side file `name`,
// unless it ends with them already (a repair cut short after this step and
// run again). Never through a link.
void AppendToSideFile(const std::string& name, const StockFileText& file,
                      const std::vector<StoredLine>& taken) {
  const TakenText text(file, taken);
  if (EndsWith(name, text)) return;
  plat::TextFile out;
  out.assign(name);
  try {
    out.appendOrCreateRefusingLinks();
    ShowMovedAside(out);
    if (out.unendedLastLine()) out.writeLine();
    text.forEachPiece([&out](std::string_view piece) {
      out.write(piece);
      return true;
    });
    out.close();
  } catch (...) {
    out.closeQuietly();
    throw;
  }
  if (!plat::flushToDisk(name)) throw plat::InOutError(plat::kGeneralFailure, name);
}

std::string Counted(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? " line" : " lines");
}

// Whether a stock file's bytes are sound, told in one pass over nearly
// every file: the lines in the writer's layout go by the quick reading, any
// other line by the general one. False at the first sign of a problem (or
// of a line the general reading must see in its place among the others, a
// character 26), where the file is then taken apart line by line for the
// messages.
bool QuicklySound(std::string_view text, CloseWatch* watch) {
  if (text.substr(0, plat::kByteOrderMark.size()) == plat::kByteOrderMark) {
    text.remove_prefix(plat::kByteOrderMark.size());
  }
  while (!text.empty() && text.back() == kEndMark) text.remove_suffix(1);
  DayNumber last = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    at += TakeOrderedFixedWidthDays(text.substr(at), last, watch);
    if (at == text.size()) break;
    if (watch != nullptr) watch->missed = true;
    const std::size_t stop = at + plat::findLineStop(text.data() + at, text.size() - at);
    if (stop == text.size() || text[stop] == kEndMark) return false;
    const std::optional<DayNumber> day = StockLineDayIfWhole(text.substr(at, stop - at));
    if (!day || *day <= last) return false;
    last = *day;
    at = stop + plat::lineEndLength(text, stop);
  }
  return true;
}

// The check of one file, its bytes read into `bytes`, whose room serves the
// next file.
std::vector<std::string> CheckStockFileInto(const std::string& name, std::string& bytes,
                                            CloseWatch* watch = nullptr) {
  plat::readFileBytes(name, bytes);
  if (QuicklySound(bytes, watch)) return {};
  if (watch != nullptr) watch->missed = true;
  return FindProblems(name, SplitStockFile(bytes));
}

}  // namespace

std::string ShownLineStart(std::string_view line) {
  std::string shown;
  for (char c : line.substr(0, kShownChars)) {
    shown += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
  }
  if (line.size() > kShownChars) shown += "...";
  return shown;
}

std::vector<std::string> CheckStockFile(const std::string& name) {
  std::string bytes;
  return CheckStockFileInto(name, bytes);
}

std::vector<StockFileFindings> CheckStockFiles(const std::vector<std::string>& names,
                                               const StockFileWarnings& warn) {
  std::vector<StockFileFindings> found(names.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::string bytes;
    for (std::size_t i = next++; i < names.size(); i = next++) {
      try {
        CloseWatch watch;
        watch.share = kWatchedCloseShare;
        found[i].problems = CheckStockFileInto(names[i], bytes, warn ? &watch : nullptr);
        if (warn) found[i].warnings = warn(names[i], bytes, watch.missed ? nullptr : &watch);
      } catch (...) {
        found[i].error = std::current_exception();
      }
    }
  };
  // A file takes about as long to read as to check, so a few threads are
  // enough to keep up with the disk's cache; a small market is not worth one.
  constexpr std::size_t kFilesPerThread = 32;
  constexpr std::size_t kMostThreads = 4;
  const std::size_t threads =
      std::min({static_cast<std::size_t>(plat::processorsAvailable()), kMostThreads,
                names.size() / kFilesPerThread});
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the others take its files
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return found;
}

std::string RepairStockFile(const std::string& name) {
  const std::string bytes = plat::readFileBytes(name);
  StockFileText file = SplitStockFile(bytes);
  if (!HasProblems(file)) return name + ": sound; left as it is.";
  const std::string sideFile = name + ".bad";
  RequirePlainAsideFile(name, sideFile);
  RequirePlainAsideFile(name, name + "~");

  // Oldest first, and of the lines of one day the first in the file; the
  // lines that are no stock lines come first, in file order.
  std::vector<StoredLine>& lines = file.lines;
  std::sort(lines.begin(), lines.end(), [](const StoredLine& a, const StoredLine& b) {
    return a.day != b.day ? a.day < b.day : a.start < b.start;
  });
  // Every line taken out keeps its bytes in the side file; only empty lines
  // go, which hold none. They are counted first, so that they are held
  // with no spare room.
  std::size_t takenCount = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const StoredLine& line = lines[i];
    if (line.day == kNoDay ? line.size > 0 : i > 0 && lines[i - 1].day == line.day) ++takenCount;
  }
  std::vector<StoredLine> taken;
  taken.reserve(takenCount);
  std::size_t unreadable = 0, doubled = 0, kept = 0;
  for (const StoredLine& line : lines) {
    if (line.day == kNoDay) {
      if (line.size == 0) continue;
      ++unreadable;
      taken.push_back(line);
    } else if (kept > 0 && lines[kept - 1].day == line.day) {
      ++doubled;
      taken.push_back(line);
    } else {
      lines[kept++] = line;
    }
  }
  lines.resize(kept);
  std::sort(taken.begin(), taken.end(),
            [](const StoredLine& a, const StoredLine& b) { return a.start < b.start; });

  if (!taken.empty()) AppendToSideFile(sideFile, file, taken);
  const ReplacedStockFile replaced = ReplaceStockFile(name, bytes, [&file](plat::SaveFile& out) {
    for (const StoredLine& line : file.lines) {
      out.write(file.textOf(line));
      out.write("\r\n");
    }
  });

  std::string said = name + ": " + std::to_string(kept) + (kept == 1 ? " day" : " days") +
                     " in date order";
  if (!taken.empty()) {
    said += ", ";
    if (doubled > 0) said += Counted(doubled, "doubled");
    if (doubled > 0 && unreadable > 0) said += " and ";
    if (unreadable > 0) said += Counted(unreadable, "unreadable");
    said += " moved to " + sideFile;
  }
  said += "; the file as it was is " + replaced.original;
  if (!replaced.older.empty()) said += ", and the copy there before is " + replaced.older;
  return said + ".";
}
