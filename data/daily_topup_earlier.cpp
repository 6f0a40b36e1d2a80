#include "data/daily_topup_earlier.h"

#include <algorithm>

#include "data/append_journal.h"
#include "data/shared_files.h"
#include "data/stock_file_merge.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/save_file.h"

namespace {

std::string Count(int count, const char* one, const char* many) {
  return plat::intToStr(count) + " " + (count == 1 ? one : many);
}

// Whether the stock file `name` holds a line of the day `day`.
bool HoldsDay(State& s, const std::string& name, DayNumber day) {
  s.InFile.assign(name);
  s.InFile.reset();
  std::string line;
  bool held = false;
  while (!held && !s.InFile.eof()) {
    s.InFile.readLine(line);
    held = StockLineDay(line) == day;
  }
  s.InFile.close();
  return held;
}

// Rewrites the stock file `name` with `line` of the day `day` in its place.
void PlaceDay(State& s, const std::string& name, DayNumber day, const std::string& line) {
  plat::SaveFile out;
  try {
    out.open(name, {.scratchName = kPlacedDayScratchName});
    WriteDaysInDateOrder(s, name, {{day, line}}, out);
    out.commit({.replace = true, .flush = true});
  } catch (const plat::InOutError& error) {
    CloseSharedFiles(s);
    // The user knows the stock file, not the name it was written under.
    if (plat::fileNameOf(error.fileName()) == kPlacedDayScratchName) {
      throw plat::InOutError(error.code(), name);
    }
    throw;
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
}

}  // namespace

void MergedDays::Stocks::add(std::string_view name) {
  if (named.size() < kNamed) named.emplace_back(name);
  ++count;
}

std::string MergedDays::Stocks::list() const {
  std::string names;
  for (const std::string& name : named) names += (names.empty() ? "" : ", ") + name;
  const int more = count - static_cast<int>(named.size());
  if (more > 0) names += " and " + plat::intToStr(more) + " more";
  return names;
}

void ShowMergedDays(const MergedDays& merged, std::string_view input, std::string_view date,
                    bool backedUp) {
  const std::string name(plat::fileNameOf(input));
  const std::string day(date);
  if (merged.added == 0 && merged.placed.count == 0 && merged.linked.count == 0) {
    if (merged.held.count == 0) return;
    std::string text = "Every stock in " + name + " already held " + day +
                       "; nothing was added (" + merged.held.list() + ").";
    if (backedUp) {
      text += " The file was kept as " + plat::changeFileExtension(name, ".bak") + ".";
    }
    plat::showMessage(text);
    return;
  }
  std::vector<std::string> parts;
  if (merged.placed.count > 0) {
    const bool one = merged.placed.count == 1;
    parts.push_back(Count(merged.placed.count, "stock", "stocks") + " took " + day + " from " +
                    name + " in its place before " + (one ? "its" : "their") +
                    " later days: " + merged.placed.list() + ".");
  }
  if (merged.held.count > 0) {
    const bool one = merged.held.count == 1;
    parts.push_back(Count(merged.held.count, "stock", "stocks") + " already held " + day +
                    ", so " + name + " added nothing to " + (one ? "it: " : "them: ") +
                    merged.held.list() + ".");
  }
  if (merged.linked.count > 0) {
    const bool one = merged.linked.count == 1;
    parts.push_back(Count(merged.linked.count, "stock file is a link", "stock files are links") +
                    (one ? " to another file" : " to other files") + ", so " + day + " from " +
                    name + ", older than " + (one ? "its newest day" : "their newest days") +
                    ", was not stored in " + (one ? "it: " : "them: ") + merged.linked.list() +
                    ".");
  }
  if (parts.empty()) return;
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "\r") + part;
  plat::showMessage(text);
}

void PlaceEarlierDays(State& s, const std::vector<EarlierDay>& days, DayNumber day,
                      MergedDays& merged) {
  if (days.empty()) return;
  // A kill while a stock file is written leaves its scratch file for the
  // roll-back to remove; the stock file itself is the old one until the
  // new one is whole.
  ExtendAppendJournal("", std::vector<NotedEnd>{{kPlacedDayScratchName, std::nullopt}});
  // Plain files first: a link to one of them then finds the day it took.
  std::vector<const EarlierDay*> plain;
  std::vector<const EarlierDay*> links;
  for (const EarlierDay& earlier : days) {
    const bool link = plat::entryKind(earlier.stockFile) == plat::EntryKind::Link;
    (link ? links : plain).push_back(&earlier);
  }
  for (const std::vector<const EarlierDay*>* group : {&plain, &links}) {
    for (const EarlierDay* earlier : *group) {
      s.CurrentFileName = earlier->stockFile;
      try {
        if (HoldsDay(s, earlier->stockFile, day)) {
          merged.held.add(earlier->code);
          continue;
        }
      } catch (...) {
        CloseSharedFiles(s);
        throw;
      }
      // A link is the user's arrangement: a new file would replace the
      // link, not what it points to.
      if (group == &links) {
        merged.linked.add(plat::fileNameOf(earlier->stockFile));
        continue;
      }
      PlaceDay(s, earlier->stockFile, day, earlier->line);
      merged.placed.add(earlier->code);
    }
  }
}
