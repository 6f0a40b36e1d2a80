#include "data/history_import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "data/append_journal.h"
#include "data/damaged_files.h"
#include "data/history_layouts.h"
#include "data/stock_date.h"
#include "data/stock_file.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

constexpr std::size_t kPaddedCodeColumns = 7;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";


// Where the file name begins in a path.
std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.rfind(plat::kPathSeparator);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Temporary files get short names of their own: a name made by adding to a
// long history name would pass the file system's limit, and one made from the
// history's name could be the history's own ("x.x").
constexpr const char* kTempNamePattern = "zh%d.$$$";

std::string_view BareName(std::string_view path) { return path.substr(NameStart(path)); }

// The `which`-th (from 0) temporary name, in the history's folder, that is
// neither the history's nor the stock file's name in any letter case.
std::string ImportTempFileName(const State& s, int which) {
  const std::string_view history = s.CurrentFileName;
  const std::string_view folder = history.substr(0, NameStart(history));
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, kTempNamePattern, n);
    if (plat::equalsIgnoringCase(name, BareName(history)) ||
        plat::equalsIgnoringCase(name, BareName(s.StockFileName))) {
      continue;
    }
    if (which-- == 0) return std::string(folder) + name;
  }
}

// Rethrows the error being handled, naming the stock file where it names
// one of the import's temporary files: the user knows the history and the
// stock file, not the files an import makes on its way. A folder in the
// stock file's place is named as one.
[[noreturn]] void RethrowNamingStockFile(const State& s) {
  try {
    throw;
  } catch (const plat::InOutError& error) {
    const std::string_view failed = BareName(error.fileName());
    for (const int which : {0, 1}) {
      const std::string temp(BareName(ImportTempFileName(s, which)));
      if (failed == temp || failed == temp + ".~new") {
        if (plat::directoryExists(s.StockFileName)) throw plat::InOutError::folder(s.StockFileName);
        throw plat::InOutError(error.code(), s.StockFileName);
      }
    }
    throw;
  }
}

// Undoes the journalled run after a failure. When even that fails, the note
// stays and the next start or click undoes the run.
void RollBackQuietly(const std::string& folder) noexcept {
  try {
    RollBackAppendJournal(folder);
  } catch (...) {
  }
}

// Files are left closed whatever happens, so the next handler finds them so.
void CloseSharedFiles(State& s) noexcept {
  s.InFile.closeQuietly();
  s.OutFile.closeQuietly();
}

// Removes a temporary file that has served; one left behind harms nothing.
void DeleteQuietly(const std::string& name) { plat::deleteFile(name); }

void DeleteOrRaise(const std::string& name) {
  if (!plat::deleteFile(name)) {
    throw plat::InOutError(plat::fileExists(name) ? plat::kAccessDenied : plat::kFileNotFound,
                           name);
  }
}

void RenameOrRaise(const std::string& from, const std::string& to) {
  if (!plat::renameFile(from, to)) {
    throw plat::InOutError(plat::fileExists(from) ? plat::kAccessDenied : plat::kFileNotFound,
                           from);
  }
}

bool IsTradingDay(const State& s) {
  return s.HighPrice > 0 && s.LowPrice > 0 && s.ClosePrice > 0 && s.Volume > 0;
}

bool IsReverseOption(std::string_view option) {
  return plat::equalsIgnoringCase(option, "reverse");
}

// Reads the work file (open in InFile) to its end as stock lines and calls
// `take(number)` for each line, numbered from 1, that holds a trading day.
// Every read takes a number, faulty or not; a faulty one is reported and
// left out.
template <class Take>
void ReadWorkLines(State& s, Take take) {
  std::int32_t number = 0;
  std::int32_t readWell = 0;
  plat::FaultMessages faults;
  while (!s.InFile.eof()) {
    ++number;
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
      faults.show("A faulty found in line: " + s.LineHead + " " + plat::intToStr(readWell),
                  plat::firstWord(s.LineHead.str()));
      continue;
    }
    ++readWell;
    if (IsTradingDay(s)) take(number);
  }
  faults.finish();
}

// Writes to OutFile the work file's trading days whose numbers `wanted` marks.
void CopyWorkLines(State& s, const std::vector<bool>& wanted) {
  ReadWorkLines(s, [&](std::int32_t number) {
    if (static_cast<std::size_t>(number) < wanted.size() && wanted[number]) {
      WriteStockLine(s.OutFile, s.LineHead.str(), s.HighPrice, s.LowPrice, s.ClosePrice,
                     s.Volume);
    }
  });
}

// What the stock file holds: the head of its last whole line (a faulty or
// empty line at the end is no stored day to match) and the day of every line.
struct StoredDays {
  bool any = false;
  std::string newestHead;
  std::vector<DayNumber> days;  // sorted
  bool datesKnown = true;       // every line reads, its date included
};

StoredDays ReadStoredDays(State& s) {
  StoredDays stored;
  s.InFile.assign(s.StockFileName);
  s.InFile.reset();
  while (!s.InFile.eof()) {
    bool whole = true;
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
      whole = false;
    }
    // A line that does not read holds no day that the history could skip.
    const std::optional<DayNumber> day = StockLineDay(s.LineHead.str());
    if (day && whole) {
      stored.days.push_back(*day);
    } else {
      stored.datesKnown = false;
    }
    if (!whole) continue;
    stored.newestHead = s.LineHead.str();
    stored.any = true;
  }
  s.InFile.close();
  std::sort(stored.days.begin(), stored.days.end());
  return stored;
}

// Whether the work file holds at least one line that would make a stock line.
bool WorkFileHasPriceLine(State& s) {
  bool found = false;
  s.InFile.assign(s.WorkFileName);
  s.InFile.reset();
  while (!found && !s.InFile.eof()) {
    try {
      ReadStockLineWholeHead(s);
      found = IsTradingDay(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
    }
  }
  s.InFile.close();
  return found;
}

// The work file's lines to add, by number, and whether they can simply be
// appended: the lines after the last one whose head is the newest stored
// head (all of them when none is), as ever, where that adds exactly the days
// the stock file lacks. Where the dates tell otherwise (the newest stored day
// is not in the history, days older than it are missing, the history
// repeats a day or is out of order), every trading day whose date is not
// stored is taken once, its first line winning, and `inOrder` says whether
// they still come after the newest stored day in rising order. Where a date
// does not read, the lines after the match are taken, as ever.
struct WorkSelection {
  std::vector<bool> wanted;  // by line number
  bool inOrder = true;
  std::int32_t count = 0;
};

WorkSelection SelectWorkLines(State& s, const StoredDays& stored) {
  std::int32_t number = 0;
  std::int32_t match = 0;
  bool datesKnown = stored.datesKnown;
  std::vector<std::pair<std::int32_t, DayNumber>> days;  // trading days, by line
  s.InFile.assign(s.WorkFileName);
  s.InFile.reset();
  while (!s.InFile.eof()) {
    ++number;
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
      if (stored.any && s.LineHead == stored.newestHead) match = number;
      continue;
    }
    if (stored.any && s.LineHead == stored.newestHead) match = number;
    if (!IsTradingDay(s)) continue;
    const std::optional<DayNumber> day = StockLineDay(s.LineHead.str());
    if (!day) datesKnown = false;
    days.emplace_back(number, day.value_or(0));
  }
  s.InFile.close();

  WorkSelection selection;
  selection.wanted.assign(static_cast<std::size_t>(number) + 1, false);
  if (!datesKnown) {
    for (const auto& [line, day] : days) {
      if (line > match) {
        selection.wanted[line] = true;
        ++selection.count;
      }
    }
    return selection;
  }
  std::vector<DayNumber> taken;
  DayNumber last = stored.days.empty() ? 0 : stored.days.back();
  for (const auto& [line, day] : days) {
    if (std::binary_search(stored.days.begin(), stored.days.end(), day) ||
        std::find(taken.begin(), taken.end(), day) != taken.end()) {
      continue;
    }
    selection.wanted[line] = true;
    ++selection.count;
    if (day <= last) selection.inOrder = false;
    last = std::max(last, day);
    taken.push_back(day);
  }
  return selection;
}

// Writes the merged stock file `fresh`: every stored line as it stands, in
// its place, and the selected work-file days each before the first stored
// day later than it, so that the days come oldest first.
void WriteMergedStockFile(State& s, const WorkSelection& selection, const std::string& fresh) {
  std::vector<std::pair<DayNumber, std::string>> added;
  added.reserve(static_cast<std::size_t>(selection.count));
  s.InFile.assign(s.WorkFileName);
  s.InFile.reset();
  ReadWorkLines(s, [&](std::int32_t number) {
    if (!selection.wanted[number]) return;
    added.emplace_back(StockLineDay(s.LineHead.str()).value_or(0),
                       FormatStockLine(s.LineHead.str(), s.HighPrice, s.LowPrice, s.ClosePrice,
                                       s.Volume));
  });
  s.InFile.close();
  std::stable_sort(added.begin(), added.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  auto next = added.begin();
  s.InFile.assign(s.StockFileName);
  s.InFile.reset();
  s.OutFile.assign(fresh);
  s.OutFile.rewrite();
  std::string line;
  while (!s.InFile.eof()) {
    s.InFile.readLine(line);
    const DayNumber day = StockLineDay(line).value_or(0);
    for (; next != added.end() && next->first < day; ++next) s.OutFile.writeLine(next->second);
    s.OutFile.writeLine(line);
  }
  for (; next != added.end(); ++next) s.OutFile.writeLine(next->second);
  s.OutFile.close();
  s.InFile.close();
}

// Replaces the stock file with one that holds its stored lines and the
// selected days in date order. The merged file is written beside it and
// flushed first, so the stock file is always either the old one or the
// merged one; from then on the run's note no longer cuts the stock file back
// (it would cut into the merged days) but only removes the temporary files.
void MergeNewDays(State& s, const WorkSelection& selection) {
  const std::string fresh = ImportTempFileName(s, 1);
  const std::string_view history = s.CurrentFileName;
  const std::string folder(history.substr(0, NameStart(history)));
  try {
    WriteMergedStockFile(s, selection, fresh);
    if (!plat::flushToDisk(fresh)) throw plat::InOutError(plat::kGeneralFailure, fresh);
    BeginAppendJournal(folder, s.CurrentFileName, {},
                       {s.WorkFileName, s.WorkFileName + ".~new", fresh});
    if (!plat::replaceFile(fresh, s.StockFileName)) {
      throw plat::InOutError(plat::kAccessDenied, s.StockFileName);
    }
  } catch (...) {
    CloseSharedFiles(s);
    DeleteQuietly(fresh);
    throw;
  }
  DeleteQuietly(s.WorkFileName);
}

}  // namespace

namespace {

// ReformatCommaLine into `fields`, which keeps its storage from line to line.
void ReformatCommaLineInto(std::string_view line, CommaThreshold threshold, std::string& fields) {
  const std::size_t padBelow = static_cast<std::size_t>(threshold);
  fields.clear();
  fields.reserve(line.size() + kPaddedCodeColumns);
  std::size_t i = 0;
  while (i < line.size()) {
    // Ordinary characters go over in runs; histories have few quotes.
    std::size_t stop = i;
    while (stop < line.size() && line[stop] != '"' && line[stop] != ' ' && line[stop] != ',') {
      ++stop;
    }
    fields.append(line, i, stop - i);
    if (stop == line.size()) break;
    if (line[stop] == ',') {
      if (fields.size() < padBelow) {
        fields.resize(kPaddedCodeColumns, ' ');
      } else {
        fields += "  ";
      }
    }
    i = stop + 1;
  }
  // A byte order mark quoted as a field of its own would otherwise begin the
  // line, and at the start of a new stock file readers take it for the
  // file's mark, so that a repeated import no longer finds the day.
  if (fields.starts_with(kByteOrderMark)) fields.erase(0, kByteOrderMark.size());
}

}  // namespace

std::string ReformatCommaLine(std::string_view line, CommaThreshold threshold) {
  std::string fields;
  ReformatCommaLineInto(line, threshold, fields);
  return fields;
}

void ReformatFields(State& s, CommaThreshold threshold) {
  ReformatCommaLineInto(s.LineBuffer, threshold, s.FieldBuffer);
}

std::string HistoryStockFileName(std::string_view historyPath, std::string_view stockExt) {
  return plat::changeFileExtension(historyPath, stockExt);
}

void MakeWorkFile(State& s) {
  // A download whose header names its columns has a reader of its own.
  if (MakeHeadedWorkFile(s, ImportTempFileName(s, 0))) return;
  bool workFileMade = false;
  try {
    s.InFile.assign(s.CurrentFileName);
    s.InFile.reset();
    s.WorkFileName = ImportTempFileName(s, 0);
    s.OutFile.assign(s.WorkFileName);
    s.OutFile.rewriteOwn();
    workFileMade = true;
    s.LineCount = 0;
    while (!s.InFile.eof()) {
      s.InFile.readLine(s.LineBuffer);
      // Downloads joined into one file bring their marks along.
      if (s.LineBuffer.starts_with(kByteOrderMark)) s.LineBuffer.erase(0, kByteOrderMark.size());
      if (s.LineBuffer.empty() || s.LineBuffer[0] == ' ') continue;
      if (s.LineBuffer.starts_with("\"St")) continue;  // a quoted header such as "Stock"
      ReformatFields(s, CommaThreshold::kHistory);
      s.OutFile.writeLine(s.FieldBuffer);
      ++s.LineCount;
    }
    s.OutFile.close();
    s.InFile.close();
  } catch (...) {
    CloseSharedFiles(s);
    if (workFileMade) DeleteQuietly(s.WorkFileName);
    throw;
  }
}

void ReverseWorkFile(State& s) {
  std::vector<std::string> lines = plat::readAllLines(s.WorkFileName);
  std::reverse(lines.begin(), lines.end());
  plat::writeLinesReplacing(s.WorkFileName, lines);
}

void WriteNewStockFile(State& s) {
  const std::string fresh = ImportTempFileName(s, 1);
  bool freshMade = false;
  try {
    s.InFile.assign(s.WorkFileName);
    s.InFile.reset();
    s.OutFile.assign(fresh);
    s.OutFile.rewriteOwn();
    freshMade = true;
    ReadWorkLines(s, [&](std::int32_t) {
      WriteStockLine(s.OutFile, s.LineHead.str(), s.HighPrice, s.LowPrice, s.ClosePrice,
                     s.Volume);
    });
    s.OutFile.close();
    s.InFile.close();
    RenameOrRaise(fresh, s.StockFileName);
  } catch (...) {
    CloseSharedFiles(s);
    if (freshMade) DeleteQuietly(fresh);
    throw;
  }
  DeleteQuietly(s.WorkFileName);
}

AddedDays AppendNewDays(State& s) {
  WorkSelection selection;
  try {
    RepairStockFileEnd(s, s.StockFileName);
    const StoredDays stored = ReadStoredDays(s);
    if (stored.any) s.LineBuffer = stored.newestHead;
    selection = SelectWorkLines(s, stored);
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
  if (!selection.inOrder) {
    // A stock file that is a link to a file elsewhere is the user's
    // arrangement: the merged file would replace the link, not its target.
    std::error_code error;
    if (std::filesystem::is_symlink(plat::resolveName(s.StockFileName), error)) {
      DeleteQuietly(s.WorkFileName);
      plat::showMessage(std::string(BareName(s.StockFileName)) +
                        " is a link to another file, and days of the history would have to go "
                        "between its stored days: nothing was stored, and the history stays.");
      return {0, false, true};
    }
    MergeNewDays(s, selection);
    return {selection.count, true};
  }

  s.OutFile.assign(s.StockFileName);
  s.OutFile.append();
  // Where the stored days end; a failed append is cut back to here so the
  // stock file never ends in part of a line.
  const std::string stockPath = plat::resolveName(s.StockFileName);
  std::error_code sizeError;
  const std::uintmax_t storedSize = std::filesystem::file_size(stockPath, sizeError);
  try {
    if (sizeError) throw plat::inOutErrorFromErrno(sizeError.value(), s.StockFileName);
    s.InFile.assign(s.WorkFileName);
    s.InFile.reset();
    CopyWorkLines(s, selection.wanted);
    s.OutFile.close();
    s.InFile.close();
  } catch (...) {
    CloseSharedFiles(s);
    if (!sizeError) plat::truncateFile(stockPath, storedSize);
    throw;
  }
  DeleteQuietly(s.WorkFileName);
  return {selection.count, false};
}

std::string MergedDaysStatus(std::int32_t count, std::string_view stockFile) {
  return "D o n e !  " + plat::intToStr(count) + (count == 1 ? " day" : " days") +
         " added to " + std::string(BareName(stockFile)) +
         " in date order.  Click on another file or press the Graph button.";
}

void ImportHistoryFile(State& s, const std::function<void(const std::string&)>& showStatus) {
  s.StockFileName = HistoryStockFileName(s.CurrentFileName, s.StockExt.str());
  const std::string folder(s.CurrentFileName.substr(0, NameStart(s.CurrentFileName)));
  // An import or top-up cut short earlier is undone first, so that this one
  // finds the stock file as it was before that one began.
  RollBackAppendJournal(folder);
  const bool stockExisted = plat::fileExists(s.StockFileName);
  if (!plat::fileExists(s.CurrentFileName)) {
    plat::showMessage("The file " + s.CurrentFileName + " does not exist any more!");
    return;
  }
  if (RefuseFileWithEarlyEndMark(s.CurrentFileName)) return;
  // The stock file is made fit to be appended to before the journal notes
  // where it ends, so that a roll-back cuts it back to that end.
  if (stockExisted) TidyStockFileEnd(s, s.StockFileName);
  // Until the history is deleted, a kill or a power cut at any point is
  // undone at the next start or click: the stock file is cut back to where it
  // ends now and the temporary files go.
  const std::string workName = ImportTempFileName(s, 0);
  BeginAppendJournal(folder, s.CurrentFileName,
                     {s.StockFileName, workName, workName + ".~new", ImportTempFileName(s, 1)});
  try {
    MakeWorkFile(s);
  } catch (...) {
    RollBackQuietly(folder);
    RethrowNamingStockFile(s);
  }
  // The history stays until the stock file holds its days, so the work file
  // is never the only copy: on any failure it goes again.
  try {
    if (!WorkFileHasPriceLine(s)) {
      // A file of garbage, or a header alone: the user's file stays as it was.
      DeleteQuietly(s.WorkFileName);
      EndAppendJournal(folder);
      ShowNoPriceLineFound(s.CurrentFileName);
      return;
    }
    if (IsReverseOption(s.ReverseOption)) ReverseWorkFile(s);
    if (showStatus) showStatus(kImportDoneStatus);
    if (stockExisted) {
      const AddedDays added = AppendNewDays(s);
      if (added.refused) {
        RollBackQuietly(folder);
        return;
      }
      if (added.merged && showStatus) showStatus(MergedDaysStatus(added.count, s.StockFileName));
    } else {
      WriteNewStockFile(s);
    }
    FlushAppendedFiles(folder, {s.StockFileName});
  } catch (...) {
    CloseSharedFiles(s);
    DeleteQuietly(s.WorkFileName);
    RollBackQuietly(folder);
    RethrowNamingStockFile(s);
  }
  // The stock file holds the days, on the disk: the run is complete. Only now
  // does the history go; if it can't, a repeated click finds the newest day
  // stored and adds nothing.
  EndAppendJournal(folder);
  DeleteOrRaise(s.CurrentFileName);
}
