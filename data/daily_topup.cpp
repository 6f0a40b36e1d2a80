#include "data/daily_topup.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "data/append_journal.h"
#include "data/code_keyed_files.h"
#include "data/daily_line.h"
#include "data/name_keyed_files.h"
#include "data/stock_file.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

constexpr std::size_t kCodeWidth = 5;
constexpr std::size_t kPendingNumbers = 8;  // seven prices and the volume

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The figures of one pending line that the merge uses.
struct PendingDay {
  float close = 0;
  float high = 0;
  float low = 0;
  std::int32_t volume = 0;
};

// Takes LineBuffer apart as a pending line: StockCode from its first five
// characters, then seven numbers and the volume from the rest of that line.
bool ReadPendingLine(State& s, PendingDay& day) {
  const std::string_view line(s.LineBuffer);
  s.StockCode = line.substr(0, kCodeWidth);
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

// Appends one stock line to the stock file CurrentFileName, creating it when
// it does not exist. A failed write is cut off again, so a stock file never
// ends in part of a line, and a file this call made is removed.
void AppendStockLine(State& s, const std::string& line) {
  plat::TextFile& out = s.OutFile;
  // A last line left without its line end (a killed run, a hand edit) is
  // ended or cut off first, so the new day stands on a line of its own.
  if (plat::fileExists(s.CurrentFileName)) RepairStockFileEnd(s, s.CurrentFileName);
  const FileEnd end = MarkFileEnd(s.CurrentFileName);
  out.assign(s.CurrentFileName);
  if (end.existed) {
    out.append();
  } else {
    out.rewrite();
  }
  try {
    out.writeLine(line);
    out.close();
  } catch (...) {
    out.closeQuietly();
    RestoreFileEnd(end);
    throw;
  }
}

// After a stock file could not be written: "zp1.$$$" keeps the line that
// failed and every line after it, and loses those already merged, so the
// next click neither doubles nor drops a day.
void KeepUnmergedLines(State& s, plat::TextFile& pending) {
  std::vector<std::string> unmerged{s.LineBuffer};
  while (!pending.eof()) unmerged.push_back(pending.readLine());
  pending.close();
  plat::writeLinesReplacing(kPendingLinesFileName, unmerged);
}

void ShowPendingLinesNotFound() {
  plat::showMessage(std::string("The file ") + kPendingLinesFileName + " not found!");
}

// Reads the daily file with the reader of its kind. False when the reader
// could not read it: the top-up of this file ends there.
bool ReadDailyFile(State& s) {
  const std::size_t slash = s.CurrentFileName.rfind(plat::kPathSeparator);
  const std::string_view fileName =
      std::string_view(s.CurrentFileName).substr(slash == std::string::npos ? 0 : slash + 1);
  switch (DailyFileKindOf(fileName, s.DailyPrefix.str())) {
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

std::string FormatDailyDate(std::time_t time) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%s%04d", local.tm_mday, kMonths[local.tm_mon],
                local.tm_year + 1900);
  return text;
}

void StampDailyDate(State& s) {
  const std::optional<std::time_t> time = plat::fileModificationTime(s.CurrentFileName);
  if (!time) throw plat::InOutError(plat::kFileNotFound, s.CurrentFileName);
  s.DailyDate = FormatDailyDate(*time);
}

std::string DailyFileNotFoundMessage(const State& s) {
  return "The file " + s.CurrentFileName + " not found!";
}

bool OpenDailyFile(State& s, const std::string& name) {
  try {
    s.InFile.assign(name);
    s.InFile.reset();
  } catch (const plat::PlatformError&) {
    plat::showMessage(DailyFileNotFoundMessage(s));
    return false;
  }
  return true;
}

void CloseSharedFiles(State& s) noexcept {
  s.InFile.closeQuietly();
  s.OutFile.closeQuietly();
}

FileEnd MarkFileEnd(std::string_view name) {
  FileEnd end;
  end.path = plat::resolveName(name);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(end.path, error);
  end.existed = !error && std::filesystem::exists(status);
  if (end.existed && std::filesystem::is_regular_file(status)) {
    end.size = std::filesystem::file_size(end.path, error);
    if (error) throw plat::inOutErrorFromErrno(error.value(), name);
  }
  return end;
}

void RestoreFileEnd(const FileEnd& end) noexcept {
  std::error_code ignored;
  if (end.existed) {
    if (std::filesystem::is_regular_file(end.path, ignored)) {
      std::filesystem::resize_file(end.path, end.size, ignored);
    }
  } else {
    plat::deleteFile(end.path);
  }
}

void OpenForAppending(plat::TextFile& file, std::string_view name) {
  file.assign(name);
  if (plat::fileExists(name)) {
    file.append();
  } else {
    file.rewrite();
  }
}

bool BackUpDailyFile(const State& s) {
  if (plat::replaceFile(s.CurrentFileName, plat::changeFileExtension(s.CurrentFileName, ".bak"))) {
    return true;
  }
  plat::showMessage("Error renaming file!");
  return false;
}

bool IsSafeStockCode(std::string_view code) {
  const std::string_view trimmed = TrimBlanks(code);
  if (trimmed.empty() || trimmed.find("..") != std::string_view::npos) return false;
  for (const char c : code) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < ' ' || b == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

void MergePendingLines(State& s) {
  // "zp1.$$$" is read in a file of its own: the repair of a stock file's end
  // reads that stock file through InFile.
  plat::TextFile in;
  plat::FaultMessages faults;
  const auto stop = [&faults] {
    faults.finish();
    ShowPendingLinesNotFound();
  };
  try {
    in.assign(kPendingLinesFileName);
    in.reset();
  } catch (const plat::PlatformError&) {
    ShowPendingLinesNotFound();
    return;
  }
  try {
    while (!in.eof()) {
      s.LineBuffer = in.readLine();
      PendingDay day;
      const bool read = ReadPendingLine(s, day);
      if (read && (day.close == 0 || day.high == 0 || day.low == 0 || day.volume == 0)) continue;
      if (!read || !IsSafeStockCode(s.StockCode.str())) {
        faults.show("A fault found in line: " + s.StockCode);
        continue;
      }
      s.ClosePrice = day.close;
      s.HighPrice = day.high;
      s.LowPrice = day.low;
      s.Volume = day.volume;
      s.CurrentFileName = std::string(TrimBlanks(s.StockCode.str())) + s.StockExt.str();
      const std::string line =
          FormatStockLine(MakeStockLineHead(s.StockCode.str(), s.DailyDate), s.HighPrice,
                          s.LowPrice, s.ClosePrice, s.Volume);
      try {
        AppendStockLine(s, line);
      } catch (const plat::PlatformError&) {
        KeepUnmergedLines(s, in);
        stop();
        return;
      }
    }
    in.close();
  } catch (const plat::PlatformError&) {
    in.closeQuietly();
    stop();
    return;
  }
  faults.finish();
  if (!plat::deleteFile(kPendingLinesFileName)) {
    // Lines left behind would be merged a second time by the next click.
    in.assign(kPendingLinesFileName);
    in.rewrite();
    in.close();
  }
}

void TopUpDailyFile(State& s) {
  // An import cut short earlier is undone before days are added after its
  // half-written ones; a later roll-back would cut them off again.
  RollBackAppendJournal("");
  StampDailyDate(s);
  if (!ReadDailyFile(s)) return;
  if (plat::fileExists(kPendingLinesFileName)) MergePendingLines(s);
}
