#include "data/daily_topup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/append_journal.h"
#include "data/code_keyed_files.h"
#include "data/daily_readers.h"
#include "data/daily_topup_earlier.h"
#include "data/damaged_files.h"
#include "data/daily_line.h"
#include "data/name_keyed_files.h"
#include "data/shared_files.h"
#include "data/stock_code.h"
#include "data/stock_date.h"
#include "data/stock_file.h"
#include "data/stock_file_end.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

constexpr std::size_t kCodeWidth = 5;
constexpr std::size_t kPendingNumbers = 8;  // seven prices and the volume
// The code under which a name-keyed daily file's unknown names are kept.
constexpr std::string_view kNotFoundCode = "NotF";

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The figures of one pending line that the merge uses.
struct PendingDay {
  float close = 0;
  float high = 0;
  float low = 0;
  std::int32_t volume = 0;
};

// Takes a pending line apart: `code` from its first five characters, then
// seven numbers and the volume from the rest of that line.
bool ParsePendingLine(std::string_view line, std::string_view& code, PendingDay& day) {
  code = line.substr(0, kCodeWidth);
  if (line.size() <= kCodeWidth) return false;
  const std::vector<std::string_view> tokens =
      FigureTokens(line.substr(kCodeWidth), kPendingNumbers);
  if (tokens.size() < kPendingNumbers) return false;
  float prices[kPendingNumbers - 1];
  for (std::size_t i = 0; i + 1 < kPendingNumbers; ++i) {
    if (!ParsePrice(tokens[i], prices[i])) return false;
  }
  if (!plat::parseInteger(tokens.back(), day.volume)) return false;
  day.close = prices[2];
  day.high = prices[5];
  day.low = prices[6];
  return true;
}

bool AddsNothing(const PendingDay& day) {
  return day.close == 0 || day.high == 0 || day.low == 0 || day.volume == 0;
}

// One line of "zp1.$$$" as the merge takes it, kept small: a whole market's
// lines are held at once, so that the file is read and taken apart once.
struct PendingLine {
  char code[kCodeWidth];  // the line's first characters, up to five
  std::uint8_t codeLength = 0;
  bool read = false;  // its fields read as seven numbers and a volume
  PendingDay day;
  std::string_view codeText() const { return {code, codeLength}; }
};

// Reads every line of "zp1.$$$" into `lines`. False, leaving `lines` empty,
// when the file does not exist; raises plat::PlatformError when it cannot
// be read.
bool ReadPendingLines(std::vector<PendingLine>& lines) {
  lines.clear();
  plat::TextFile in;
  in.assign(kPendingLinesFileName);
  try {
    in.reset();
  } catch (const plat::InOutError& error) {
    if (error.code() == plat::kFileNotFound) return false;
    throw;
  }
  try {
    std::string text;
    while (!in.eof()) {
      in.readLine(text);
      std::string_view code;
      PendingLine& line = lines.emplace_back();
      line.read = ParsePendingLine(text, code, line.day);
      line.codeLength = static_cast<std::uint8_t>(code.size());
      std::copy(code.begin(), code.end(), line.code);
    }
    in.close();
  } catch (...) {
    in.closeQuietly();
    lines.clear();
    throw;
  }
  return true;
}

std::string StockFileNameOf(const State& s, std::string_view code) {
  return std::string(TrimBlanks(code)) + s.StockExt.str();
}

// The stock files that a run noted in the journal: those written and still
// held open, which the flush that ends the run takes through the descriptor
// it has, and the others by name.
struct AppendedFiles {
  std::vector<plat::HeldAppend> written;
  std::vector<std::string> byName;
  std::size_t size() const { return written.size() + byName.size(); }
};

// The appends of a batch of stock files. Each file is opened and scanned
// (for character 26, its last line and its day) and held open before any of
// them grows, so that the journal notes where each ends from the file it
// holds, with no second look-up of the name, and is flushed once for the
// batch; only then are the lines written.
struct StockAppend {
  plat::HeldAppend file;  // an existing stock file, held open
  std::string missing;    // or the name of one that does not exist yet
  std::string text;       // the lines to append, each ended
  std::optional<DayNumber> day;  // the day that a missing one guards
};
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<std::uint64_t>()(id.second * 0x9E3779B97F4A7C15ULL ^ id.first);
  }
};
struct AppendBatch {
  std::vector<StockAppend> appends;
  // The appends by the file they go to: its device and inode, or the
  // missing name in lower case.
  std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> held;
  std::unordered_map<std::string, std::size_t> missing;
  AppendedFiles done;  // what the run has noted and written so far
};

// Holding more files than this at once buys nothing more and costs memory;
// fewer where the system allows fewer open files.
constexpr std::size_t kBatchFiles = 1024;

std::size_t BatchFiles() {
  static const std::size_t files =
      std::clamp<std::size_t>(plat::openFilesAllowed() / 2, 1, kBatchFiles);
  return files;
}

// How many written stock files stay open for the flush, which spares it
// opening each again: what the batch leaves of half the files allowed (the
// rest kept for the journal and whatever else the run opens), and no more
// than a whole market's, as each costs memory until the run ends.
constexpr std::size_t kWrittenFilesHeld = 2048;

std::size_t WrittenFilesHeld() {
  static const std::size_t files =
      plat::openFilesAllowed() / 2 > BatchFiles()
          ? std::min(plat::openFilesAllowed() / 2 - BatchFiles(), kWrittenFilesHeld)
          : 0;
  return files;
}

// Adds `line` to the batch's appends to `file` (held open) or, when it is
// not held, to the stock file `missing`, which does not exist yet. A file
// the batch appends to already (named twice, or under two names) gets the
// line only when `day` is not given: else it holds that day already, as if
// the batch's append were written. False when the line was not added.
bool AddToBatch(AppendBatch& batch, plat::HeldAppend&& file, const std::string& missing,
                const std::string& line, std::optional<DayNumber> day) {
  const std::size_t next = batch.appends.size();
  std::size_t at = next;
  if (missing.empty()) {
    at = batch.held.try_emplace({file.device(), file.inode()}, next).first->second;
  } else {
    at = batch.missing.try_emplace(plat::lowerCased(missing), next).first->second;
  }
  if (at != next) {
    if (day) return false;
    batch.appends[at].text.append(line).append("\r\n");
    return true;
  }
  if (batch.appends.empty()) batch.appends.reserve(BatchFiles());
  StockAppend& append = batch.appends.emplace_back();
  append.file = std::move(file);
  append.missing = missing;
  append.text.reserve(line.size() + 2);
  append.text.append(line).append("\r\n");
  append.day = day;
  return true;
}

// Makes the batch's missing stock files, each only where nothing stands
// under its name, and notes which file each is before anything is written
// to it, so that a roll-back removes only a file the run made. One that
// another program made meanwhile, in any spelling, is appended to as found
// (unless it holds the day already), its end noted, so that a roll-back
// cuts back only the run's own bytes and never removes that program's.
void MakeMissingFiles(State& s, AppendBatch& batch) {
  std::vector<MadeFile> made;
  std::vector<NotedEnd> found;
  for (StockAppend& append : batch.appends) {
    if (append.missing.empty()) continue;
    plat::TextFile& out = s.OutFile;
    out.assign(append.missing);
    const bool created = out.appendOrCreateExclusive();
    ShowMovedAside(out);
    if (created) {
      made.push_back({append.missing, out.device(), out.inode()});
      append.file = out.holdAppend();
      continue;
    }
    if (out.unendedLastLine() || out.cutAtEndMark()) {
      out.close();
      RepairStockFileEnd(s, append.missing);
      out.append();
    }
    const std::optional<DayNumber> newest = StockLineDay(out.lastLine());
    const auto same = batch.held.find({out.device(), out.inode()});
    if ((append.day && newest && *newest >= *append.day) ||
        (same != batch.held.end() && append.day)) {
      out.close();
      append.missing.clear();  // holds its day: nothing to write
      continue;
    }
    if (same != batch.held.end()) {
      // Found under a name the batch holds already: one append takes both.
      batch.appends[same->second].text.append(append.text);
      out.close();
      append.missing.clear();
      continue;
    }
    append.file = out.holdAppend();
    batch.held.try_emplace({append.file.device(), append.file.inode()},
                           static_cast<std::size_t>(&append - batch.appends.data()));
    found.push_back({append.file.name(), append.file.from()});
  }
  if (!made.empty() || !found.empty()) ExtendAppendJournal("", found, made);
}

// Notes where each stock file of the batch ends, then appends its lines.
// Raises plat::PlatformError when a file cannot be written; that file is
// cut back, the others stay as far as they got, for the run's roll-back.
void WriteAppendBatch(State& s, AppendBatch& batch) {
  if (batch.appends.empty()) return;
  std::vector<NotedEnd> ends;
  ends.reserve(batch.appends.size());
  for (const StockAppend& append : batch.appends) {
    if (append.missing.empty()) {
      ends.push_back({append.file.name(), append.file.from()});
    } else {
      ends.push_back({append.missing, std::nullopt, true});
    }
  }
  ExtendAppendJournal("", ends);
  MakeMissingFiles(s, batch);
  std::vector<plat::HeldAppend>& written = batch.done.written;
  for (std::size_t i = 0; i < batch.appends.size(); ++i) {
    StockAppend& append = batch.appends[i];
    // (No name: a missing one that holds its day, flushed by name all the same.)
    const bool toWrite = !append.file.name().empty();
    if (toWrite && written.size() < WrittenFilesHeld()) {
      if (written.empty()) written.reserve(WrittenFilesHeld());
      append.file.write(append.text);
      written.push_back(std::move(append.file));
      continue;
    }
    if (toWrite) append.file.writeAndClose(append.text);
    batch.done.byName.push_back(std::move(ends[i].file));
  }
  batch.appends.clear();
  batch.held.clear();
  batch.missing.clear();
}

// Where a stock line of a daily file goes.
enum class Placement {
  Appended,  // added to the batch's appends
  Held,      // the stock file's newest day is that day: it keeps its line
  Earlier,   // the stock file's newest day is later: the day goes in its place
};

// Adds one stock line to the batch's appends to the stock file
// CurrentFileName, unless `day` is given and the stock file's newest day is
// that day or a later one (the batch's own line counts). The scan that
// opening the file makes for character 26 also tells whether it ends
// properly and what its last line is; a last line without its line end is
// ended or moved aside first, so the new day stands on a line of its own.
Placement AddStockLine(State& s, AppendBatch& batch, const std::string& line,
                       std::optional<DayNumber> day) {
  plat::TextFile& out = s.OutFile;
  out.assign(s.CurrentFileName);
  try {
    out.append();
  } catch (const plat::InOutError& error) {
    if (error.code() != plat::kFileNotFound) throw;
    return AddToBatch(batch, plat::HeldAppend(), s.CurrentFileName, line, day)
               ? Placement::Appended
               : Placement::Held;
  }
  ShowMovedAside(out);
  if (out.unendedLastLine() || out.cutAtEndMark()) {
    // Repaired before the batch is noted, so that a roll-back cuts the file
    // back to its new end (this, or the bytes after an end-of-file mark
    // moved aside) rather than keep a day appended after it.
    out.close();
    RepairStockFileEnd(s, s.CurrentFileName);
    out.append();
  }
  const std::optional<DayNumber> newest = StockLineDay(out.lastLine());
  plat::HeldAppend held = out.holdAppend();
  const bool inBatch = batch.held.contains({held.device(), held.inode()});
  if (!inBatch && day && newest && *newest >= *day) {
    return *newest == *day ? Placement::Held : Placement::Earlier;
  }
  return AddToBatch(batch, std::move(held), {}, line, day) ? Placement::Appended
                                                           : Placement::Held;
}

// The error as the user is to read it: one that names one of the top-up's
// own temporary files, or no file at all (a flush), names the daily file
// `input` instead, the file the user clicked.
plat::InOutError NamingInput(const plat::InOutError& error, std::string_view input) {
  if (input.empty()) return error;
  const std::string_view failed = plat::fileNameOf(error.fileName());
  const std::string workFile(plat::fileNameOf(plat::changeFileExtension(input, ".x")));
  for (const std::string_view temporary :
       {std::string_view(kAppendJournalName), std::string_view(kPendingLinesFileName),
        std::string_view(kIntermediateFileName), std::string_view(kFilteredCopyName),
        std::string_view(kPlacedDayScratchName), std::string_view(workFile),
        std::string_view("."), std::string_view()}) {
    if (failed == temporary) return plat::InOutError(error.code(), plat::fileNameOf(input));
  }
  return error;
}

// Tells why the merge stopped, naming the file that failed and the cause:
// "Disk full: AAA.stk", "File access denied: AAA.stk", "AAA.stk is a
// folder"; a failure of a temporary file names the daily file `input`. Only
// a pending-lines file that really is missing gets the old words "The file
// zp1.$$$ not found!". `placed`: stocks took the day in its place among
// later days before the failure, and keep it.
void ShowMergeFailure(const plat::PlatformError& error, std::string_view input,
                      bool placed = false) {
  const auto* const io = dynamic_cast<const plat::InOutError*>(&error);
  if (io != nullptr && io->code() == plat::kFileNotFound &&
      io->fileName() == kPendingLinesFileName) {
    plat::showMessage(std::string("The file ") + kPendingLinesFileName + " not found!");
    return;
  }
  const std::string cause = io != nullptr ? NamingInput(*io, input).what() : error.what();
  plat::showMessage(cause +
                    (placed ? "\rOnly the stocks that took the day in its place before later days "
                              "keep it; click the file again once this is mended."
                            : "\rNo day was stored; click the file again once this is mended."));
}

// Reads the lines of "zp1.$$$" for the merge. False, with the merge's
// message shown, when it cannot be read (or does not exist).
bool ReadPendingLinesToMerge(std::vector<PendingLine>& lines, std::string_view input) {
  try {
    if (!ReadPendingLines(lines)) {
      throw plat::InOutError(plat::kFileNotFound, kPendingLinesFileName);
    }
  } catch (const plat::PlatformError& error) {
    ShowMergeFailure(error, input);
    return false;
  }
  return true;
}

// Appends one stock line per pending line of `lines`, dated DailyDate, and
// puts the day in its place in the stock files whose newest day is later; a
// stock that already holds that day is counted in `merged` instead. False,
// with the failed file and the cause shown, when a stock file cannot be
// written: the caller then rolls the journalled run back, so that no day is
// half merged.
bool AppendPendingLines(State& s, const std::vector<PendingLine>& lines, MergedDays& merged,
                        AppendedFiles& appended) {
  const std::string input = s.CurrentFileName;  // the daily file, named by a failure
  plat::FaultMessages faults;
  // A date that does not read (none the top-up makes) guards nothing.
  const std::optional<DayNumber> day = ParseStockDate(s.DailyDate);
  AppendBatch batch;
  std::vector<EarlierDay> earlier;
  try {
    for (const PendingLine& line : lines) {
      const std::string_view code = line.codeText();
      s.StockCode = code;
      if (line.read && AddsNothing(line.day)) continue;
      if (!line.read || !IsSafeStockCode(code)) {
        faults.show("A fault found in line: " + s.StockCode, plat::firstWord(code));
        continue;
      }
      s.ClosePrice = line.day.close;
      s.HighPrice = line.day.high;
      s.LowPrice = line.day.low;
      s.Volume = line.day.volume;
      s.CurrentFileName = StockFileNameOf(s, code);
      // The unknown names of a name-keyed file all go under one code: each
      // of them is kept.
      const bool collected = TrimBlanks(code) == kNotFoundCode;
      std::string stockLine = FormatStockLine(MakeStockLineHead(s.StockCode.str(), s.DailyDate),
                                              s.HighPrice, s.LowPrice, s.ClosePrice, s.Volume);
      switch (AddStockLine(s, batch, stockLine, collected ? std::nullopt : day)) {
        case Placement::Appended:
          ++merged.added;
          break;
        case Placement::Held:
          merged.held.add(TrimBlanks(code));
          break;
        case Placement::Earlier:
          earlier.push_back(
              {s.CurrentFileName, std::string(TrimBlanks(code)), std::move(stockLine)});
          break;
      }
      if (batch.appends.size() >= BatchFiles()) WriteAppendBatch(s, batch);
    }
    WriteAppendBatch(s, batch);
    if (day) PlaceEarlierDays(s, earlier, *day, merged);
  } catch (const plat::PlatformError& error) {
    batch.appends.clear();
    faults.finish();
    ShowMergeFailure(error, input, merged.placed.count > 0);
    return false;
  }
  appended = std::move(batch.done);
  faults.finish();
  return true;
}

// Writes the run's stock files out to the disk (FlushAppendedFiles), the
// ones still held open through their descriptors, then closes those. Raises
// plat::InOutError.
void FlushStockFiles(AppendedFiles& appended) {
  FlushAppendedFiles("", appended.byName, appended.written);
  for (plat::HeldAppend& file : appended.written) file.close();
}

// Erases "zp1.$$$" once its lines are in the stock files, or empties it when
// it cannot be deleted: lines left behind would be merged again by the next
// click. Raises plat::InOutError when neither works.
void ErasePendingLines() {
  if (plat::deleteFile(kPendingLinesFileName)) return;
  plat::TextFile pending;
  pending.assign(kPendingLinesFileName);
  try {
    pending.rewriteOwn();
    pending.close();
  } catch (...) {
    pending.closeQuietly();
    throw;
  }
}

// Removes the note of a run that got through. A note that stays names an
// input that is gone, so the next roll-back only removes it; the user is
// not told of a failure when every day is stored.
void EndQuietly() noexcept {
  try {
    EndAppendJournal("");
  } catch (...) {
  }
}

// Reads the daily file with the reader of its kind. False when the reader
// could not read it: the top-up of this file ends there.
bool ReadDailyFile(State& s, DailyFileKind kind) {
  switch (kind) {
    case DailyFileKind::CW:
    case DailyFileKind::CS:
      return ReadWatchFile(s);
    case DailyFileKind::CT:
      return ReadTop50File(s);
    case DailyFileKind::CP:
      return ReadNameBlockFile(s);
    case DailyFileKind::CD:
      return ReadCommaFile(s);
    case DailyFileKind::None:
      break;
  }
  return true;
}

// The merge of a daily file's pending lines `lines` (none when the reader
// made no "zp1.$$$"), inside the run that the journal began before its
// reader: the stock files are noted, the lines appended and written to the
// disk, "zp1.$$$" erased, and only then does the daily file take its
// back-up name, which completes the run. False when a step failed (its
// message shown); the caller rolls the run back.
bool MergeDailyLines(State& s, const std::vector<PendingLine>& lines, bool pendingFile,
                     MergedDays& merged) {
  const std::string dailyFile = s.CurrentFileName;  // the merge names each stock file in it
  if (pendingFile) {
    AppendedFiles files;
    if (!AppendPendingLines(s, lines, merged, files)) return false;
    FlushStockFiles(files);
    ErasePendingLines();
  }
  return BackUpDailyFile(dailyFile);
}

// Whether the reader of `kind` found at least one price line in the daily
// file: a pending line of `lines` with a day to add (no close, high, low or
// volume of 0), or, for a Top 50 file, whose unknown names give no pending
// line, a record whose figures read under a name that is not in the stock
// list (and was reported). When it found none, the file is no daily price
// file of its kind (a file of garbage, a page saved in place of the prices,
// a day without trading): "No price line found in " + its name is shown and
// the top-up of it ends, so it keeps its name rather than be retired with
// nothing stored.
bool FoundPriceLines(State& s, DailyFileKind kind, const std::vector<PendingLine>& lines) {
  if (kind == DailyFileKind::CT && s.LineCount > 0) return true;
  for (const PendingLine& line : lines) {
    if (line.read && !AddsNothing(line.day)) return true;
  }
  ShowNoPriceLineFound(s.CurrentFileName);
  return false;
}

// Reads the daily file with its reader, takes the pending lines it queued
// and merges them. False when a step failed or found nothing to store (its
// message shown); the caller rolls the run back.
bool ReadAndMergeDailyFile(State& s, DailyFileKind kind, MergedDays& merged) {
  if (!ReadDailyFile(s, kind)) return false;
  std::vector<PendingLine> lines;
  const bool pendingFile = ReadPendingLines(lines);
  return FoundPriceLines(s, kind, lines) && MergeDailyLines(s, lines, pendingFile, merged);
}

}  // namespace

DailyFileKind DailyFileKindOf(std::string_view fileName, std::string_view prefix) {
  if (fileName.size() < 2 || prefix.empty()) return DailyFileKind::None;
  if (UpperAscii(fileName[0]) != UpperAscii(prefix[0])) return DailyFileKind::None;
  switch (UpperAscii(fileName[1])) {
    case 'W':
      return DailyFileKind::CW;
    case 'S':
      return DailyFileKind::CS;
    case 'T':
      return DailyFileKind::CT;
    case 'P':
      return DailyFileKind::CP;
    case 'D':
      return DailyFileKind::CD;
    default:
      return DailyFileKind::None;
  }
}

bool BackUpDailyFile(std::string_view dailyFile) {
  // A daily file of the working folder (as the list gives it, by its full
  // path) is renamed by its name there, whose letter cases the run has
  // looked up already: its path would have the whole folder read again.
  const std::string folder(plat::folderPartOf(dailyFile));
  if (!folder.empty() && folder == plat::currentFolder() + "/") {
    dailyFile = plat::fileNameOf(dailyFile);
  }
  if (plat::replaceFile(dailyFile, plat::changeFileExtension(dailyFile, ".bak"))) {
    return true;
  }
  plat::showMessage("Error renaming file!");
  return false;
}

void MergePendingLines(State& s) {
  std::vector<PendingLine> lines;
  if (!ReadPendingLinesToMerge(lines, s.CurrentFileName)) return;
  // The lines stay in "zp1.$$$" until every stock file holds its day on the
  // disk; a failure or a kill before that cuts the stock files back.
  BeginAppendJournal("", kPendingLinesFileName, {});
  MergedDays merged;
  AppendedFiles files;
  try {
    if (!AppendPendingLines(s, lines, merged, files)) {
      RollBackQuietly("");
      return;
    }
    FlushStockFiles(files);
    ErasePendingLines();
  } catch (...) {
    CloseSharedFiles(s);
    RollBackQuietly("");
    throw;
  }
  EndQuietly();
  ShowMergedDays(merged, kPendingLinesFileName, s.DailyDate, false);
}

namespace {

// The top-up of CurrentFileName; see TopUpDailyFile.
void TopUpClickedFile(State& s) {
  // An import or top-up cut short earlier is undone before days are added
  // after its half-written ones; a later roll-back would cut them off again.
  RollBackAppendJournal("");
  // A link in place of the pending-lines file holds no lines of ours: it is
  // removed unread, never followed.
  if (plat::isSymbolicLink(kPendingLinesFileName)) plat::deleteFile(kPendingLinesFileName);
  StampDailyDate(s);
  if (RefuseDailyFileDatedAfterToday(s)) return;
  // Lines left by an earlier top-up are merged first, as a run of their own,
  // so that the run of this file begins without pending lines.
  if (plat::fileExists(kPendingLinesFileName)) {
    const std::string dailyFile = s.CurrentFileName;  // the merge names each stock file in it
    MergePendingLines(s);
    if (plat::fileSize(kPendingLinesFileName).value_or(0) > 0) return;
    s.CurrentFileName = dailyFile;
  }
  const DailyFileKind kind =
      DailyFileKindOf(plat::fileNameOf(s.CurrentFileName), s.DailyPrefix.str());
  if (kind == DailyFileKind::None) return;
  if (RefuseFileWithEarlyEndMark(s.CurrentFileName)) return;
  // An empty file (a download that failed) holds no price line; its run's
  // note could not tell a roll-back from a finished run, since an empty
  // input is taken as done with, so no run begins.
  if (plat::fileSize(s.CurrentFileName) == 0u) {
    ShowNoPriceLineFound(s.CurrentFileName);
    return;
  }
  // Until the daily file takes its back-up name, a failure here or a kill is
  // undone (at once, or at the next start or click): the pending lines and
  // the temporary files go, the stock files are cut back, and the daily
  // file, still listed, can be clicked again.
  BeginAppendJournal("", s.CurrentFileName,
                     {kPendingLinesFileName, kIntermediateFileName, kFilteredCopyName});
  const std::string dailyFile = s.CurrentFileName;
  MergedDays merged;
  bool done = false;
  try {
    done = ReadAndMergeDailyFile(s, kind, merged);
  } catch (...) {
    CloseSharedFiles(s);
    RollBackQuietly("");
    throw;
  }
  if (done) {
    EndQuietly();
    ShowMergedDays(merged, dailyFile, s.DailyDate, true);
  } else {
    RollBackQuietly("");
  }
}

}  // namespace

void TopUpDailyFile(State& s) {
  const std::string dailyFile = s.CurrentFileName;
  try {
    TopUpClickedFile(s);
  } catch (const plat::InOutError& error) {
    throw NamingInput(error, dailyFile);
  }
}
