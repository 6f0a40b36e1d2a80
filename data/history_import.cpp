#include "data/history_import.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/append_journal.h"
#include "data/stock_file.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

constexpr std::size_t kPaddedCodeColumns = 7;
constexpr std::size_t kHistoryExtensionLength = 4;  // ".csv"
constexpr std::size_t kHeadLength = 16;


// Where the file name begins in a path.
std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.rfind(plat::kPathSeparator);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// A new stock file is written beside its final name first, so a failed
// write never leaves part of one under that name. The name follows the
// platform's replacing saves and matches no configured extension.
std::string FreshFileName(std::string_view path) { return std::string(path) + ".~new"; }

// The folder part of a path ("" for a bare name).
std::string FolderOf(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

// Files are left closed whatever happens, so the next handler finds them so.
void CloseSharedFiles(State& s) noexcept {
  s.InFile.closeQuietly();
  s.OutFile.closeQuietly();
}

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
  constexpr std::string_view kReverse = "reverse";
  if (option.size() != kReverse.size()) return false;
  for (std::size_t i = 0; i < option.size(); ++i) {
    char c = option[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kReverse[i]) return false;
  }
  return true;
}

// Reads the work file (open in InFile) to its end as stock lines and writes
// to OutFile each line numbered above `matchPosition` that holds a trading
// day. Every read takes a number, faulty or not; a faulty one is reported
// and left out.
void CopyWorkLines(State& s, std::int32_t matchPosition) {
  std::int32_t number = 0;
  std::int32_t readWell = 0;
  while (!s.InFile.eof()) {
    ++number;
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
      plat::showMessage("A faulty found in line: " + s.LineHead + " " + plat::intToStr(readWell));
      continue;
    }
    ++readWell;
    if (number > matchPosition && IsTradingDay(s)) {
      WriteStockLine(s.OutFile, s.LineHead.str(), s.HighPrice, s.LowPrice, s.ClosePrice, s.Volume);
    }
  }
}

// The head of the stock file's last line, or nothing when it has no line.
bool ReadNewestHead(State& s, std::string& newest) {
  bool any = false;
  s.InFile.assign(s.StockFileName);
  s.InFile.reset();
  while (!s.InFile.eof()) {
    s.LineHead = s.InFile.readString(kHeadLength);
    s.InFile.readln();
    any = true;
  }
  s.InFile.close();
  if (any) newest = s.LineHead.str();
  return any;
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

std::string ReformatCommaLine(std::string_view line, CommaThreshold threshold) {
  const std::size_t padBelow = static_cast<std::size_t>(threshold);
  std::string fields;
  fields.reserve(line.size() + kPaddedCodeColumns);
  for (const char c : line) {
    if (c == '"' || c == ' ') continue;
    if (c != ',') {
      fields += c;
    } else if (fields.size() < padBelow) {
      fields.resize(kPaddedCodeColumns, ' ');
    } else {
      fields += "  ";
    }
  }
  return fields;
}

void ReformatFields(State& s, CommaThreshold threshold) {
  s.FieldBuffer = ReformatCommaLine(s.LineBuffer, threshold);
}

std::string HistoryWorkFileName(std::string_view historyPath) {
  return plat::changeFileExtension(historyPath, ".x");
}

std::string HistoryStockFileName(std::string_view historyPath, std::string_view stockExt) {
  const std::size_t nameStart = NameStart(historyPath);
  const std::size_t nameLength = historyPath.size() - nameStart;
  const std::size_t kept =
      nameLength > kHistoryExtensionLength ? nameLength - kHistoryExtensionLength : 0;
  std::string stock(historyPath.substr(0, nameStart + kept));
  stock += stockExt;
  return stock;
}

void MakeWorkFile(State& s) {
  bool workFileMade = false;
  try {
    s.InFile.assign(s.CurrentFileName);
    s.InFile.reset();
    s.WorkFileName = HistoryWorkFileName(s.CurrentFileName);
    s.OutFile.assign(s.WorkFileName);
    s.OutFile.rewrite();
    workFileMade = true;
    s.LineCount = 0;
    while (!s.InFile.eof()) {
      s.LineBuffer = s.InFile.readLine();
      if (s.LineBuffer.empty() || s.LineBuffer[0] == ' ') continue;
      if (s.LineBuffer.starts_with("\"St")) continue;  // a quoted header such as "Stock"
      ReformatFields(s, CommaThreshold::kHistory);
      s.OutFile.writeLine(s.FieldBuffer);
      ++s.LineCount;
    }
    // The work file must be whole on disk before the history goes.
    s.OutFile.close();
    s.InFile.close();
  } catch (...) {
    CloseSharedFiles(s);
    if (workFileMade) plat::deleteFile(s.WorkFileName);
    throw;
  }
}

void ReverseWorkFile(State& s) {
  std::vector<std::string> lines = plat::readAllLines(s.WorkFileName);
  // The work file may be the only copy of the history by now: it is replaced
  // in one step, never deleted first.
  std::reverse(lines.begin(), lines.end());
  plat::writeLinesReplacing(s.WorkFileName, lines);
}

void WriteNewStockFile(State& s) {
  const std::string fresh = FreshFileName(s.StockFileName);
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
    if (freshMade) plat::deleteFile(fresh);
    throw;
  }
  DeleteOrRaise(s.WorkFileName);
}

void AppendNewDays(State& s) {
  std::string newest;
  std::int32_t matchPosition = 0;
  try {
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
    if (!sizeError) {
      std::error_code ignored;
      std::filesystem::resize_file(stockPath, storedSize, ignored);
    }
    throw;
  }
  DeleteOrRaise(s.WorkFileName);
}

void ImportHistoryFile(State& s, const std::function<void(const std::string&)>& showStatus) {
  s.StockFileName = HistoryStockFileName(s.CurrentFileName, s.StockExt.str());
  const std::string folder = FolderOf(s.CurrentFileName);
  // An import or top-up cut short earlier is undone first, so that this one
  // finds the stock file as it was before that one began.
  RollBackAppendJournal(folder);
  const bool stockExisted = plat::fileExists(s.StockFileName);
  if (!plat::fileExists(s.CurrentFileName)) {
    plat::showMessage("The file " + s.CurrentFileName + " does not exist any more!");
    return;
  }
  // Until the history is deleted, a kill at any point is undone at the next
  // start or click: the stock file is cut back and the files made go.
  BeginAppendJournal(folder, s.CurrentFileName,
                     {s.StockFileName, FreshFileName(s.StockFileName),
                      HistoryWorkFileName(s.CurrentFileName)});
  try {
    MakeWorkFile(s);
    if (IsReverseOption(s.ReverseOption)) ReverseWorkFile(s);
    if (showStatus) showStatus(kImportDoneStatus);
    if (stockExisted) {
      AppendNewDays(s);
    } else {
      WriteNewStockFile(s);
    }
    FlushAppendedFiles(folder, {s.StockFileName});
    // The history goes only now that the stock file holds its days.
    DeleteOrRaise(s.CurrentFileName);
  } catch (...) {
    try {
      RollBackAppendJournal(folder);
    } catch (const plat::PlatformError&) {
      // The note stays; the next start or click undoes the run.
    }
    throw;
  }
  EndAppendJournal(folder);
}
