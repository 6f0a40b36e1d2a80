#include "data/history_import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/append_journal.h"
#include "data/history_layouts.h"
#include "data/stock_file.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

constexpr std::size_t kPaddedCodeColumns = 7;
constexpr std::size_t kHeadLength = 16;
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

// Reads the work file (open in InFile) to its end as stock lines and writes
// to OutFile each line numbered above `matchPosition` that holds a trading
// day. Every read takes a number, faulty or not; a faulty one is reported
// and left out.
void CopyWorkLines(State& s, std::int32_t matchPosition) {
  std::int32_t number = 0;
  std::int32_t readWell = 0;
  plat::FaultMessages faults;
  while (!s.InFile.eof()) {
    ++number;
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
      faults.show("A faulty found in line: " + s.LineHead + " " + plat::intToStr(readWell));
      continue;
    }
    ++readWell;
    if (number > matchPosition && IsTradingDay(s)) {
      WriteStockLine(s.OutFile, s.LineHead.str(), s.HighPrice, s.LowPrice, s.ClosePrice, s.Volume);
    }
  }
  faults.finish();
}

// The head of the stock file's last whole line, or nothing when it has none.
// A faulty or empty line at the end is no stored day to match.
bool ReadNewestHead(State& s, std::string& newest) {
  bool any = false;
  s.InFile.assign(s.StockFileName);
  s.InFile.reset();
  while (!s.InFile.eof()) {
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
      continue;
    }
    newest = s.LineHead.str();
    any = true;
  }
  s.InFile.close();
  return any;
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

// The number of the last work-file line whose head is `newest`, 0 for none.
std::int32_t FindMatchPosition(State& s, const std::string& newest) {
  std::int32_t number = 0;
  std::int32_t match = 0;
  s.InFile.assign(s.WorkFileName);
  s.InFile.reset();
  while (!s.InFile.eof()) {
    ++number;
    s.LineHead = s.InFile.readString(kHeadLength);
    s.InFile.readln();
    if (s.LineHead == newest) match = number;
  }
  s.InFile.close();
  return match;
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
    s.OutFile.rewrite();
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
    s.OutFile.rewrite();
    freshMade = true;
    CopyWorkLines(s, 0);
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

void AppendNewDays(State& s) {
  std::string newest;
  std::int32_t matchPosition = 0;
  try {
    RepairStockFileEnd(s, s.StockFileName);
    if (ReadNewestHead(s, newest)) {
      s.LineBuffer = newest;
      matchPosition = FindMatchPosition(s, newest);
    }
  } catch (...) {
    CloseSharedFiles(s);
    throw;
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
    CopyWorkLines(s, matchPosition);
    s.OutFile.close();
    s.InFile.close();
  } catch (...) {
    CloseSharedFiles(s);
    if (!sizeError) plat::truncateFile(stockPath, storedSize);
    throw;
  }
  DeleteQuietly(s.WorkFileName);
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
    throw;
  }
  // The history stays until the stock file holds its days, so the work file
  // is never the only copy: on any failure it goes again.
  try {
    if (!WorkFileHasPriceLine(s)) {
      // A file of garbage, or a header alone: the user's file stays as it was.
      DeleteQuietly(s.WorkFileName);
      EndAppendJournal(folder);
      plat::showMessage("No price line found in " + std::string(BareName(s.CurrentFileName)));
      return;
    }
    if (IsReverseOption(s.ReverseOption)) ReverseWorkFile(s);
    if (showStatus) showStatus(kImportDoneStatus);
    if (stockExisted) {
      AppendNewDays(s);
    } else {
      WriteNewStockFile(s);
    }
    FlushAppendedFiles(folder, {s.StockFileName});
  } catch (...) {
    CloseSharedFiles(s);
    DeleteQuietly(s.WorkFileName);
    RollBackQuietly(folder);
    throw;
  }
  // The stock file holds the days, on the disk: the run is complete. Only now
  // does the history go; if it can't, a repeated click finds the newest day
  // stored and adds nothing.
  EndAppendJournal(folder);
  DeleteOrRaise(s.CurrentFileName);
}
