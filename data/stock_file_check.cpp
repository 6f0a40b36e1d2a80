#include "data/stock_file_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "data/damaged_files.h"
#include "data/stock_date.h"
#include "data/stock_line_read.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"
#include "platform/runtime/text_lines.h"

namespace {

constexpr char kEndMark = '\x1a';
// How much of a faulty line a message shows.
constexpr std::size_t kShownChars = 60;

struct StoredLine {
  std::int64_t number = 0;  // from 1
  std::string_view text;    // without its line end
  std::optional<DayNumber> day;  // empty when the line is no stock line
};

// A stock file taken apart into its lines, which view the file's bytes held
// by the caller.
struct StockFileText {
  std::vector<StoredLine> lines;
  bool unended = false;  // the last line has no line end
  // A character 26 with text after it: the line it is on and how many bytes
  // it hides.
  std::int64_t markLine = 0;
  std::size_t hiddenBytes = 0;
};

StockFileText SplitStockFile(std::string_view text) {
  StockFileText file;
  if (text.substr(0, plat::kByteOrderMark.size()) == plat::kByteOrderMark) {
    text.remove_prefix(plat::kByteOrderMark.size());
  }
  // Characters 26 at the very end hide nothing: an old editor's end mark.
  while (!text.empty() && text.back() == kEndMark) text.remove_suffix(1);
  file.unended = !text.empty() && text.back() != '\r' && text.back() != '\n';

  const auto add = [&file](std::string_view line) {
    StoredLine stored;
    stored.number = static_cast<std::int64_t>(file.lines.size()) + 1;
    stored.text = line;
    stored.day = StockLineDayIfWhole(line);
    file.lines.push_back(stored);
  };
  // Each line ends where the readers end it; a character 26 is a break of
  // its own, and what follows it is read on.
  std::size_t start = 0;
  bool afterMark = false;  // the last break was a character 26
  while (start < text.size()) {
    const std::size_t stop = start + plat::findLineStop(text.data() + start, text.size() - start);
    const std::string_view line = text.substr(start, stop - start);
    if (stop == text.size()) {
      add(line);
      break;
    }
    if (text[stop] == kEndMark) {
      if (file.markLine == 0) {
        file.markLine = static_cast<std::int64_t>(file.lines.size()) + 1;
        file.hiddenBytes = text.size() - stop - 1;
      }
      if (!line.empty()) add(line);
      afterMark = true;
      start = stop + 1;
      continue;
    }
    // A mark right before a line end makes no empty line of its own.
    if (!line.empty() || !afterMark) add(line);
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
    if (!line.day) {
      problems.push_back({line.number, line.text.empty()
                                           ? "line " + std::to_string(line.number) + " is empty"
                                           : "line " + std::to_string(line.number) +
                                                 " can't be read as a stock line: \"" +
                                                 ShownLineStart(line.text) + "\""});
      continue;
    }
    if (newest && *line.day <= *newest->day) {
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
    const bool doubled = *firstOffender->day == *offendedLine->day;
    std::string text = "line " + std::to_string(firstOffender->number) + " holds " +
                       FormatDayNumber(*firstOffender->day) +
                       (doubled ? " a second time (line " + std::to_string(offendedLine->number) +
                                      " holds it first)"
                                : " after " + FormatDayNumber(*offendedLine->day) + " (line " +
                                      std::to_string(offendedLine->number) + ")") +
                       "; " + std::to_string(offenders) +
                       (offenders == 1 ? " line is" : " lines are") +
                       " doubled or out of date order in all";
    problems.push_back({firstOffender->number, text});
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

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Adds `lines` to the end of the side file `name`, unless it ends with them
// already (a repair cut short after this step and run again).
void AppendToSideFile(const std::string& name, const std::vector<std::string>& lines) {
  const std::string block = Joined(lines);
  if (plat::fileExists(name)) {
    const std::string held = plat::readFileBytes(name);
    if (held.size() >= block.size() && held.compare(held.size() - block.size(), block.size(),
                                                    block) == 0) {
      return;
    }
  }
  plat::TextFile out;
  out.assign(name);
  try {
    out.appendOrCreate();
    ShowMovedAside(out);
    if (out.unendedLastLine()) out.writeLine();
    out.write(block);
    out.close();
  } catch (...) {
    out.closeQuietly();
    throw;
  }
  if (!plat::flushToDisk(name)) throw plat::InOutError(plat::kGeneralFailure, name);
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

void KeepStockFileOriginal(const std::string& name, std::string_view bytes) {
  plat::writeTextReplacing(name + "~", bytes);
}

std::vector<std::string> CheckStockFile(const std::string& name) {
  const std::string bytes = plat::readFileBytes(name);
  return FindProblems(name, SplitStockFile(bytes));
}

std::string RepairStockFile(const std::string& name) {
  const std::string bytes = plat::readFileBytes(name);
  const StockFileText file = SplitStockFile(bytes);
  if (FindProblems(name, file).empty()) return name + ": sound; left as it is.";

  std::vector<const StoredLine*> stock;
  std::vector<std::string> unreadable;
  for (const StoredLine& line : file.lines) {
    if (line.day) {
      stock.push_back(&line);
    } else if (!line.text.empty()) {
      unreadable.emplace_back(line.text);
    }
  }
  // Oldest first; of the lines of one day the first in the file stays.
  std::stable_sort(stock.begin(), stock.end(),
                   [](const StoredLine* a, const StoredLine* b) { return *a->day < *b->day; });
  std::vector<std::string> kept;
  std::size_t dropped = 0;
  for (std::size_t i = 0; i < stock.size(); ++i) {
    if (i > 0 && *stock[i]->day == *stock[i - 1]->day) {
      ++dropped;
    } else {
      kept.emplace_back(stock[i]->text);
    }
  }

  const std::string original = name + "~";
  const std::string sideFile = name + ".bad";
  KeepStockFileOriginal(name, bytes);
  if (!unreadable.empty()) AppendToSideFile(sideFile, unreadable);
  plat::writeLinesReplacing(name, kept);

  std::string said = name + ": " + std::to_string(kept.size()) +
                     (kept.size() == 1 ? " day" : " days") + " in date order";
  if (dropped > 0) {
    said += ", " + std::to_string(dropped) + " doubled " + (dropped == 1 ? "line" : "lines") +
            " left out";
  }
  if (!unreadable.empty()) {
    said += ", " + std::to_string(unreadable.size()) + " unreadable " +
            (unreadable.size() == 1 ? "line" : "lines") + " moved to " + sideFile;
  }
  return said + "; the file as it was is " + original + ".";
}
