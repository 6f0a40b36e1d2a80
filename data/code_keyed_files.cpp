#include "data/code_keyed_files.h"

#include <algorithm>
#include <string_view>

#include "data/comma_fields.h"
#include "data/daily_line.h"
#include "data/daily_readers.h"
#include "data/shared_files.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

// A line this short holds no record; a code alone has at least 3 characters.
constexpr std::size_t kShortestWatchLine = 3;
constexpr std::size_t kShortestLoneCode = 3;
constexpr std::size_t kLongestLoneCode = 5;
// A cleaned record of this many characters or fewer cannot hold a code and
// eight figures.
constexpr std::size_t kLongestFaultyRecord = 40;

constexpr std::size_t kNameColumns = 30;
constexpr std::size_t kShortestCommaLine = 34;
constexpr std::size_t kCodeWidth = 5;

// Header and footer lines of a watch file, by their first five characters.
bool IsWatchFileHeading(std::string_view line) {
  static constexpr std::string_view kHeadings[] = {
      "Stock", "Share", " List", "* Cha", "A val", "\xA9 200", "This "};
  return std::any_of(std::begin(kHeadings), std::end(kHeadings),
                     [line](std::string_view heading) { return line.starts_with(heading); });
}

// A line of a daily file as a message shows it: whole when it is short, else
// its beginning and its length, since a line of garbage may run to megabytes.
constexpr std::size_t kShownLine = 80;
constexpr std::size_t kShownWord = 20;

std::string ShownLine(std::string_view line) {
  if (line.size() <= kShownLine) return std::string(line);
  return std::string(line.substr(0, kShownLine)) + "... (" + plat::intToStr(line.size()) +
         " characters)";
}

// Appends the pending lines of the CD work file WorkFileName to "zp1.$$$":
// each line's code (cut to 5 characters) followed by the line from the
// blanks before its first decimal number, which drops the date and any other
// field without a decimal point. A line without figures is left out (its
// fault was shown as its work line was made).
bool ConvertWorkLines(State& s) {
  const FileEnd pending = MarkFileEnd(kPendingLinesFileName);
  if (!OpenDailyFile(s, s.WorkFileName)) return false;
  try {
    OpenForAppending(s.OutFile, kPendingLinesFileName);
    while (!s.InFile.eof()) {
      s.LineBuffer = s.InFile.readLine();
      const std::size_t nameEnd = FindNameEnd(s);
      if (nameEnd == 0) continue;
      const std::size_t codeLength = std::min(nameEnd - 1, kCodeWidth);
      s.OutFile.writeLine(s.LineBuffer.substr(0, codeLength) + s.LineBuffer.substr(nameEnd - 1));
    }
    s.OutFile.close();
    s.InFile.close();
  } catch (...) {
    CloseSharedFiles(s);
    RestoreFileEnd(pending);
    throw;
  }
  return true;
}

}  // namespace

bool ReadWatchFile(State& s) {
  const FileEnd pending = MarkFileEnd(kPendingLinesFileName);
  if (!OpenDailyFile(s, s.CurrentFileName)) return false;
  plat::FaultMessages faults;
  bool reading = false;
  try {
    OpenForAppending(s.OutFile, kPendingLinesFileName);
    while (!s.InFile.eof()) {
      reading = true;
      s.LineBuffer = s.InFile.readLine();
      reading = false;
      if (s.LineBuffer.size() < kShortestWatchLine || TrimBlanks(s.LineBuffer).empty()) continue;
      if (IsWatchFileHeading(s.LineBuffer)) continue;
      std::string record(TrimBlanks(s.LineBuffer));
      if (record.size() >= kShortestLoneCode && record.size() <= kLongestLoneCode) {
        reading = true;
        record += ' ' + s.InFile.readLine();
        reading = false;
      }
      s.LineBuffer = std::move(record);
      CleanLine(s);
      if (s.LineBuffer.size() > kLongestFaultyRecord) {
        s.OutFile.writeLine(s.LineBuffer);
      } else {
        faults.show("Fault in the file \r" + s.CurrentFileName + "\r" + s.LineBuffer,
                    plat::firstWord(s.LineBuffer));
      }
    }
    s.OutFile.close();
    s.InFile.close();
  } catch (const plat::PlatformError&) {
    CloseSharedFiles(s);
    RestoreFileEnd(pending);
    if (!reading) throw;
    plat::showMessage(DailyFileNotFoundMessage(s));
    return false;
  }
  faults.finish();
  return true;
}

void StripNameColumn(State& s) {
  bool filteredCopyMade = false;
  try {
    s.InFile.assign(s.CurrentFileName);
    s.InFile.reset();
    s.OutFile.assign(kFilteredCopyName);
    s.OutFile.rewriteOwn();
    filteredCopyMade = true;
    while (!s.InFile.eof()) {
      s.LineBuffer = s.InFile.readLine();
      if (s.LineBuffer.starts_with("Name,S")) continue;
      s.OutFile.writeLine(s.LineBuffer.size() > kNameColumns ? s.LineBuffer.substr(kNameColumns)
                                                             : std::string());
    }
    s.InFile.close();
    s.OutFile.close();
  } catch (...) {
    CloseSharedFiles(s);
    if (filteredCopyMade) plat::deleteFile(kFilteredCopyName);
    throw;
  }
}

bool ReformatCommaLines(State& s, const std::string& filteredName) {
  if (!OpenDailyFile(s, filteredName)) return false;
  plat::FaultMessages faults;
  try {
    s.WorkFileName = plat::changeFileExtension(s.CurrentFileName, ".x");
    s.OutFile.assign(s.WorkFileName);
    s.OutFile.rewriteOwn();
    s.LineCount = 0;
    while (!s.InFile.eof()) {
      s.LineBuffer = s.InFile.readLine();
      if (s.LineBuffer.size() < kShortestCommaLine || s.LineBuffer[0] == '"') continue;
      const std::size_t comma = s.LineBuffer.find(',');
      const std::string code =
          PadRight(comma == std::string::npos ? s.LineBuffer.substr(0, s.LineBuffer.size() - 1)
                                              : s.LineBuffer.substr(0, comma),
                   kCodeWidth);
      if (code == s.HeaderWord || code == "Name ") continue;
      ReformatFields(s, CommaThreshold::kDailyFile);
      // A line that gives no figures becomes no pending line: it is told
      // here, where the line as the file holds it is at hand, so that no
      // line goes unseen.
      if (FindNameEnd(s.FieldBuffer) == 0) {
        faults.show("Fault in the file \r" + s.CurrentFileName + "\r" + ShownLine(s.LineBuffer),
                    plat::firstWord(s.LineBuffer).substr(0, kShownWord));
      }
      s.OutFile.writeLine(s.FieldBuffer);
      ++s.LineCount;
    }
    s.InFile.close();
    s.OutFile.close();
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
  faults.finish();
  plat::deleteFile(filteredName);
  return true;
}

bool ReadCommaFile(State& s) {
  // The download keeps its own name while its lines are worked on; it takes
  // its back-up name once its days are merged.
  StripNameColumn(s);
  bool queued = false;
  try {
    queued = ReformatCommaLines(s, kFilteredCopyName) && ConvertWorkLines(s);
  } catch (...) {
    plat::deleteFile(kFilteredCopyName);
    throw;
  }
  if (!queued) plat::deleteFile(kFilteredCopyName);
  return queued;
}
