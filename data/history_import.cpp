#include "data/history_import.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "data/append_journal.h"
#include "data/comma_fields.h"
#include "data/damaged_files.h"
#include "data/history_import_order.h"
#include "data/history_import_read.h"
#include "data/history_layouts.h"
#include "data/shared_files.h"
#include "data/stock_date.h"
#include "data/stock_file.h"
#include "data/stock_file_end.h"
#include "data/stock_file_merge.h"
#include "data/stock_line_plain.h"
#include "data/stock_line_read.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"
#include "platform/runtime/text_lines.h"

namespace {

// Where the file name begins in a path.
std::size_t NameStart(std::string_view path) { return plat::fileNameStart(path); }

// Temporary files get short names of their own: a name made by adding to a
// long history name would pass the file system's limit, and one made from the
// history's name could be the history's own ("x.x").
constexpr const char* kTempNamePattern = "zh%d.$$$";

std::string_view BareName(std::string_view path) { return plat::fileNameOf(path); }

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
// one of the import's temporary files (a lane's among them): the user knows
// the history and the stock file, not the files an import makes on its way.
// A folder in the stock file's place is named as one.
[[noreturn]] void RethrowNamingStockFile(const State& s) {
  try {
    throw;
  } catch (const plat::InOutError& error) {
    const std::string_view failed = BareName(error.fileName());
    for (int which = 0; which <= kBatchLanes; ++which) {
      const std::string temp(BareName(ImportTempFileName(s, which)));
      if (failed == temp || failed == temp + ".~new") {
        if (plat::directoryExists(s.StockFileName)) throw plat::InOutError::folder(s.StockFileName);
        throw plat::InOutError(error.code(), s.StockFileName);
      }
    }
    throw;
  }
}

void DeleteOrRaise(const std::string& name) {
  if (!plat::deleteFile(name)) {
    throw plat::InOutError(plat::fileExists(name) ? plat::kAccessDenied : plat::kFileNotFound,
                           name);
  }
}

// Shows each faulty line as the readers report it, with the number of lines
// read well before it.
void ShowFaultyLines(const WorkDays& work) {
  plat::FaultMessages faults;
  std::int32_t readWell = 0;
  for (const WorkDay& day : work.days) {
    if (!day.faulty) {
      ++readWell;
      continue;
    }
    const std::string head(work.head(day));
    faults.show("A faulty found in line: " + head + " " + plat::intToStr(readWell),
                plat::firstWord(head));
  }
  faults.finish();
}

// Writes the stock lines of the days that `wanted` marks, in their order,
// to `out`: line by line, as a write holds what it is given until it is
// written out.
void WriteWantedLines(const WorkDays& work, const std::vector<bool>& wanted,
                      plat::TextFile& out) {
  for (std::size_t i = 0; i < work.days.size(); ++i) {
    if (work.days[i].trading && wanted[i]) out.write(work.line(work.days[i]));
  }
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

// The days to add, by their place in WorkDays::days, and whether they can
// simply be appended: the days after the last one whose head is the newest
// stored head (all of them when none is), as ever, where that adds exactly
// the days the stock file lacks. Where the dates tell otherwise (the newest
// stored day is not in the history, days older than it are missing, the
// history repeats a day or is out of order), every trading day whose date
// is not stored is taken once, its first line winning, and `inOrder` says
// whether they still come after the newest stored day in rising order.
// Where a date does not read, the days after the match are taken, as ever.
struct WorkSelection {
  std::vector<bool> wanted;  // by place
  std::vector<DayNumber> dayOf;  // by place, for the wanted ones
  bool inOrder = true;
  std::int32_t count = 0;
};

WorkSelection SelectWorkDays(const WorkDays& work, const StoredDays& stored) {
  const std::size_t n = work.days.size();
  std::size_t match = 0;  // places before this one are matched
  bool datesKnown = stored.datesKnown;
  WorkSelection selection;
  selection.wanted.assign(n, false);
  selection.dayOf.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const WorkDay& day = work.days[i];
    if (stored.any && work.head(day) == stored.newestHead) match = i + 1;
    if (!day.trading) continue;
    const std::optional<DayNumber> number = StockLineDay(work.head(day));
    if (!number) datesKnown = false;
    selection.dayOf[i] = number.value_or(0);
  }
  if (!datesKnown) {
    for (std::size_t i = match; i < n; ++i) {
      if (!work.days[i].trading) continue;
      selection.wanted[i] = true;
      ++selection.count;
    }
    return selection;
  }
  // The days taken, one bit for each day number from the history's first
  // to its last: a few megabytes at most, where a set would take tens of
  // bytes a day.
  DayNumber lowest = 0, highest = -1;
  for (std::size_t i = 0; i < n; ++i) {
    if (!work.days[i].trading) continue;
    const DayNumber day = selection.dayOf[i];
    if (highest < lowest) lowest = highest = day;
    lowest = std::min(lowest, day);
    highest = std::max(highest, day);
  }
  std::vector<bool> taken(static_cast<std::size_t>(std::max(highest - lowest + 1, 0)));
  DayNumber last = stored.days.empty() ? 0 : stored.days.back();
  for (std::size_t i = 0; i < n; ++i) {
    if (!work.days[i].trading) continue;
    const DayNumber day = selection.dayOf[i];
    if (std::binary_search(stored.days.begin(), stored.days.end(), day) ||
        taken[static_cast<std::size_t>(day - lowest)]) {
      continue;
    }
    taken[static_cast<std::size_t>(day - lowest)] = true;
    selection.wanted[i] = true;
    ++selection.count;
    if (day <= last) selection.inOrder = false;
    last = std::max(last, day);
  }
  return selection;
}

// Writes the merged stock file to `out`: every stored line as it stands, in
// its place, and the selected days each before the first stored day later
// than it, so that the days come oldest first.
void WriteMergedStockFile(State& s, const WorkDays& work, const WorkSelection& selection,
                          plat::SaveFile& out) {
  std::vector<DatedLine> added;
  added.reserve(static_cast<std::size_t>(selection.count));
  for (std::size_t i = 0; i < work.days.size(); ++i) {
    if (!selection.wanted[i]) continue;
    std::string_view line = work.line(work.days[i]);
    line.remove_suffix(2);  // its CR LF
    added.emplace_back(selection.dayOf[i], line);
  }
  WriteDaysInDateOrder(s, s.StockFileName, std::move(added), out);
}

// Replaces the stock file with one that holds its stored lines and the
// selected days in date order, saved whole, so the stock file is always
// either the old one or the merged one; once the merged file is whole the
// run's note no longer cuts the stock file back (it would cut into the
// merged days) but only removes the temporary files.
void MergeNewDays(State& s, const WorkDays& work, const WorkSelection& selection) {
  const std::string fresh = ImportTempFileName(s, 1);
  const std::string_view history = s.CurrentFileName;
  const std::string folder(history.substr(0, NameStart(history)));
  const std::string workName = ImportTempFileName(s, 0);
  plat::SaveFile out;
  try {
    out.open(s.StockFileName, {.scratchName = fresh});
    WriteMergedStockFile(s, work, selection, out);
    out.commit({.replace = true, .flush = true}, [&] {
      BeginAppendJournal(folder, s.CurrentFileName, {}, {workName, workName + ".~new", fresh});
    });
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
}

// Writes the stock line of every trading day of `work` to `out` in
// `order`, else as read.
void WriteAllTradingDays(State& s, const WorkDays& work, const NewStockFileOrder& order,
                         plat::SaveFile& out) {
  if (!order.places.empty()) {
    for (const std::uint32_t place : order.places) out.write(work.line(work.days[place]));
  } else if (order.turned) {
    for (auto day = work.days.rbegin(); day != work.days.rend(); ++day) {
      if (day->trading) out.write(work.line(*day));
    }
  } else if (IsReverseOption(s.ReverseOption)) {
    for (const WorkDay& day : work.days) {
      if (day.trading) out.write(work.line(day));
    }
  } else {
    // Read in order, the lines stand as the file takes them; they go by the
    // megabyte, as a write holds what it is given until it is written out.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::string_view lines = work.lines;
    for (std::size_t at = 0; at < lines.size(); at += kPiece) out.write(lines.substr(at, kPiece));
  }
}

// Makes the stock file StockFileName, which does not exist yet, of every
// trading day, saved whole under the scratch name `fresh` (which the run's
// note removes after a kill) and flushed with its folder's list of names
// (unless `flush` is false: a batch flushes once for all). With `asNamed` (a
// lane's), both names are taken as written: the batch found neither in any
// other spelling. So the stock file is there whole or not at all, whatever
// cuts the run short, and a repeated import finds it so.
void WriteNewStockFile(State& s, const WorkDays& work, bool flush, const std::string& fresh,
                       bool asNamed) {
  ShowFaultyLines(work);
  const NewStockFileOrder order = OrderNewStockDays(work, IsReverseOption(s.ReverseOption));
  plat::SaveFile out;
  try {
    out.open(s.StockFileName, {.scratchName = fresh, .exactNames = asNamed});
    WriteAllTradingDays(s, work, order, out);
    out.commit({.replace = false, .flush = flush});
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
  const std::string told = NewStockFileOrderMessage(order, std::string(BareName(s.CurrentFileName)),
                                                    std::string(BareName(s.StockFileName)));
  if (!told.empty()) plat::showMessage(told);
}

// Adds to the existing stock file the days that it lacks (see
// SelectWorkDays): appended, or merged in date order.
AddedDays AppendNewDays(State& s, const WorkDays& work) {
  WorkSelection selection;
  try {
    RepairStockFileEnd(s, s.StockFileName);
    const StoredDays stored = ReadStoredDays(s);
    if (stored.any) s.LineBuffer = stored.newestHead;
    selection = SelectWorkDays(work, stored);
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
  ShowFaultyLines(work);
  if (!selection.inOrder) {
    // A stock file that is a link to a file elsewhere is the user's
    // arrangement: the merged file would replace the link, not its target.
    if (plat::entryKind(s.StockFileName) == plat::EntryKind::Link) {
      plat::showMessage(std::string(BareName(s.StockFileName)) +
                        " is a link to another file, and days of the history would have to go "
                        "between its stored days: nothing was stored, and the history stays.");
      return {0, false, true};
    }
    MergeNewDays(s, work, selection);
    return {selection.count, true};
  }

  s.OutFile.assign(s.StockFileName);
  s.OutFile.append();
  ShowMovedAside(s.OutFile);
  try {
    WriteWantedLines(work, selection.wanted, s.OutFile);
    s.OutFile.close();
  } catch (...) {
    // Cut back to where the stored days ended, so that the stock file never
    // ends in part of a line.
    s.OutFile.discardAppended();
    CloseSharedFiles(s);
    throw;
  }
  return {selection.count, false};
}

}  // namespace

std::string HistoryStockFileName(std::string_view historyPath, std::string_view stockExt) {
  return plat::changeFileExtension(historyPath, stockExt);
}

std::string MergedDaysStatus(std::int32_t count, std::string_view stockFile) {
  return "D o n e !  " + plat::intToStr(count) + (count == 1 ? " day" : " days") +
         " added to " + std::string(BareName(stockFile)) +
         " in date order.  Click on another file or press the Graph button.";
}

namespace {

// The history read whole, and its days. The buffers of the last import of
// the thread serve again (a market's histories one after the other would
// otherwise take fresh memory from the system for each); an import begun
// while this one shows a message takes new ones.
struct ImportBuffers {
  std::string bytes;
  WorkDays work;
};

thread_local ImportBuffers spareBuffers;

// The thread's spare buffers, taken for one import and handed back emptied.
struct LentBuffers {
  ImportBuffers buffers = std::move(spareBuffers);
  ~LentBuffers() {
    buffers.bytes.clear();
    buffers.work.clear();
    spareBuffers = std::move(buffers);
  }
};

// Whether something stands under the name of a lane's stock file, in any
// spelling. The batch found nothing under that name, and no other history of
// it makes one: only another program can have put something there since,
// and the lane's names have its notice. Asked as late as can be, just before
// the file is made; the rename into place replaces nothing.
bool LaneFindsStockFile(const State& s, plat::FolderNames& names) {
  return plat::nameTaken(s.StockFileName) || names.anySpelling(BareName(s.StockFileName));
}

// The history, whose days are stored and on the disk (or in a batch, about
// to be put there), goes.
void RetireHistory(const State& s, StoredHistories* batch) {
  if (batch != nullptr) {
    batch->add(s.CurrentFileName, s.StockFileName);
  } else {
    DeleteOrRaise(s.CurrentFileName);
  }
}

// Makes the new stock file of the history's trading days; `lane` and
// `names` as for ImportHistory.
bool StoreInNewStockFile(State& s, const WorkDays& work, StoredHistories* batch, int lane,
                         plat::FolderNames* names) {
  if (names != nullptr && LaneFindsStockFile(s, *names)) return false;
  try {
    WriteNewStockFile(s, work, batch == nullptr, ImportTempFileName(s, std::max(lane, 1)),
                      lane > 0);
  } catch (...) {
    RethrowNamingStockFile(s);
  }
  // The new stock file holds the days, on the disk: only now does the
  // history go.
  RetireHistory(s, batch);
  return true;
}

// Adds the days that the existing stock file lacks, journalled so that a
// failure or a kill is undone; `folder` is the history's.
void AddToStockFile(State& s, const WorkDays& work,
                    const std::function<void(const std::string&)>& showStatus,
                    StoredHistories* batch, const std::string& folder) {
  // Until the history is deleted, a kill or a power cut at any point is
  // undone at the next start or click: the stock file is cut back to where it
  // ends now and the temporary files go.
  const std::string workName = ImportTempFileName(s, 0);
  BeginAppendJournal(folder, s.CurrentFileName,
                     {s.StockFileName, workName, workName + ".~new", ImportTempFileName(s, 1)});
  try {
    const AddedDays added = AppendNewDays(s, work);
    if (added.refused) {
      RollBackQuietly(folder);
      return;
    }
    if (added.merged && showStatus) showStatus(MergedDaysStatus(added.count, s.StockFileName));
    // In a batch the appended days are whole once this returns, which is all
    // that a kill can harm; they reach the disk with the batch's one flush,
    // before any history goes.
    if (batch == nullptr) FlushAppendedFiles(folder, {s.StockFileName});
  } catch (...) {
    CloseSharedFiles(s);
    RollBackQuietly(folder);
    RethrowNamingStockFile(s);
  }
  // The stock file holds the days, on the disk: the run is complete. Only now
  // does the history go; if it can't, a repeated click finds the newest day
  // stored and adds nothing.
  EndAppendJournal(folder);
  RetireHistory(s, batch);
}

// ImportHistoryFile, or with `lane` (from 1) and the lane's `names`
// ImportHistoryInLane: false when the lane finds the stock file there and
// leaves the history for its turn.
bool ImportHistory(State& s, const std::function<void(const std::string&)>& showStatus,
                   StoredHistories* batch, int lane, plat::FolderNames* names) {
  s.StockFileName = HistoryStockFileName(s.CurrentFileName, s.StockExt.str());
  const std::string folder(s.CurrentFileName.substr(0, NameStart(s.CurrentFileName)));
  bool stockExisted = false;
  if (lane == 0) {
    // An import or top-up cut short earlier is undone first, so that this
    // one finds the stock file as it was before that one began.
    RollBackAppendJournal(folder);
    stockExisted = plat::fileExists(s.StockFileName);
  }
  if (!plat::fileExists(s.CurrentFileName)) {
    plat::showMessage("The file " + s.CurrentFileName + " does not exist any more!");
    return true;
  }
  // The history is read once; the import works from memory.
  LentBuffers lent;
  bool whole = true;
  try {
    whole = ReadHistoryStart(s.CurrentFileName, lent.buffers.bytes);
  } catch (...) {
    RethrowNamingStockFile(s);
  }
  if (RefuseHistory(s.CurrentFileName, lent.buffers.bytes, whole)) return true;
  // The stock file is made fit to be appended to before the journal notes
  // where it ends, so that a roll-back cuts it back to that end.
  if (stockExisted) TidyStockFileEnd(s, s.StockFileName);
  try {
    ReadHistoryDays(s, lent.buffers.bytes, whole, lent.buffers.work);
  } catch (...) {
    CloseSharedFiles(s);
    RethrowNamingStockFile(s);
  }
  if (!lent.buffers.work.anyTrading) {
    // A file of garbage, or a header alone: the user's file stays as it was.
    ShowNoTradingDay(s.CurrentFileName, lent.buffers.bytes, whole);
    return true;
  }
  if (showStatus) showStatus(kImportDoneStatus);
  if (stockExisted) {
    AddToStockFile(s, lent.buffers.work, showStatus, batch, folder);
    return true;
  }
  return StoreInNewStockFile(s, lent.buffers.work, batch, lane, names);
}

}  // namespace

void ImportHistoryFile(State& s, const std::function<void(const std::string&)>& showStatus,
                       StoredHistories* batch) {
  ImportHistory(s, showStatus, batch, 0, nullptr);
}

bool ImportHistoryInLane(State& s, StoredHistories& batch, int lane, plat::FolderNames& names) {
  return ImportHistory(s, {}, &batch, lane, &names);
}

void DeleteImportedHistory(const std::string& history) { DeleteOrRaise(history); }

bool BatchLanesAllowed(const State& s) {
  const std::string history = s.HistoryExt.str();
  const std::string stock = s.StockExt.str();
  const std::string_view temporary = std::string_view(kTempNamePattern).substr(3);
  return !history.empty() && !stock.empty() && !plat::equalsIgnoringCase(history, stock) &&
         !plat::equalsIgnoringCase(history, temporary) &&
         !plat::equalsIgnoringCase(stock, temporary);
}

void RemoveLaneTemporaries(const State& s, std::string_view folder) {
  if (!BatchLanesAllowed(s)) return;
  for (int lane = 1; lane <= kBatchLanes; ++lane) {
    char name[32];
    std::snprintf(name, sizeof name, kTempNamePattern, lane + 1);
    // In every spelling: the lanes make their names as written, beside none.
    while (plat::deleteFile(std::string(folder) + name)) {
    }
  }
}
