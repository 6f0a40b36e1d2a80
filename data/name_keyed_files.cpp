#include "data/name_keyed_files.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "data/daily_line.h"
#include "data/daily_readers.h"
#include "data/shared_files.h"
#include "data/stock_list.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

constexpr std::size_t kNameWidth = 30;
constexpr std::size_t kCodeWidth = 5;
constexpr std::size_t kIntermediateFigures = 4;  // unused, high, low, close
constexpr std::size_t kShortestNameBlockLine = 10;
constexpr const char* kFiller = "  0.0  0.0  ";
constexpr int kPriceDecimals = 3;
constexpr int kPriceWidth = 7;

// Raised out of a failed read of the daily file, so that the first pass can
// tell it from a failure to write "zy2.$$$".
struct DailyFileUnreadable {};

// The next line of the daily file into `line`; false at its end.
bool NextDailyLine(State& s, std::string& line) {
  try {
    if (s.InFile.eof()) return false;
    line = s.InFile.readLine();
    return true;
  } catch (const plat::PlatformError&) {
    throw DailyFileUnreadable{};
  }
}

// Heading lines of the Top 50 file, by their first six characters once the
// leading blanks are gone.
bool IsTop50Heading(std::string_view line) {
  static constexpr std::string_view kHeadings[] = {"Securi", "* Chan", "A valu", "\xA9 2000",
                                                   "This s"};
  return std::any_of(std::begin(kHeadings), std::end(kHeadings),
                     [line](std::string_view heading) { return line.starts_with(heading); });
}

// A Top 50 line in LineBuffer becomes its name, padded to 30, and its figures.
void TakeTop50Line(State& s) {
  if (s.LineBuffer.empty()) return;
  s.LineBuffer = TrimLeadingBlanks(s.LineBuffer);
  if (IsTop50Heading(s.LineBuffer)) return;
  const std::size_t nameEnd = FindNameEnd(s);
  if (nameEnd == 0) return;  // no figures on this line
  const std::string_view line(s.LineBuffer);
  s.OutFile.writeLine(PadRight(line.substr(0, nameEnd), kNameWidth) +
                      std::string(line.substr(nameEnd)));
}

// A line of the name-block file in LineBuffer: a name alone on its line is
// joined with the line after it.
void TakeNameBlockLine(State& s) {
  const std::string& line = s.LineBuffer;
  if (line.size() < kShortestNameBlockLine || line[0] != ' ' || line[1] == ' ') return;
  if (HasNoDigit(s)) {
    std::string figures;
    NextDailyLine(s, figures);  // at the end of the file the name joins an empty line
    s.LineBuffer = PadRight(TrimLeadingBlanks(s.LineBuffer), kNameWidth) + ' ' + figures;
  }
  CleanLine(s);
  s.OutFile.writeLine(s.LineBuffer);
}

// First pass: every record of the daily file, handed to `takeLine` in
// LineBuffer, into "zy2.$$$". False, with `unreadable` shown, when the daily
// file cannot be read; "zy2.$$$" is then gone.
bool WriteIntermediateFile(State& s, void (*takeLine)(State&), const std::string& unreadable) {
  if (!OpenDailyFile(s, s.CurrentFileName)) return false;
  try {
    s.OutFile.assign(kIntermediateFileName);
    s.OutFile.rewriteOwn();
    while (NextDailyLine(s, s.LineBuffer)) takeLine(s);
    s.OutFile.close();
    s.InFile.close();
  } catch (const DailyFileUnreadable&) {
    CloseSharedFiles(s);
    plat::deleteFile(kIntermediateFileName);
    plat::showMessage(unreadable);
    return false;
  } catch (...) {
    CloseSharedFiles(s);
    plat::deleteFile(kIntermediateFileName);
    throw;
  }
  return true;
}

// Second pass: each record of "zy2.$$$" looked up by its name and appended
// to "zp1.$$$" as a pending line; "zy2.$$$" is erased. On an error the
// pending lines of this pass are withdrawn first.
void QueueIntermediateRecords(State& s, MatchPolicy policy) {
  const FileEnd pending = MarkFileEnd(kPendingLinesFileName);
  // One run of a reader shows at most a few boxes for lines that do not read
  // and a few for names not in the list, each closed by a count that lists
  // the names not shown, so that the user can add them to the list.
  plat::FaultMessages faults;
  plat::FaultMessages unknown("names not found in " + s.StockListFileName +
                              (policy == MatchPolicy::kFirst
                                   ? std::string(" were left out")
                                   : " were stored in " + StockMatch().code +
                                         s.StockExt.str()));
  std::optional<StockListIndex> stockList;
  std::int32_t lastListVolume = 0;
  s.LineCount = 0;
  try {
    OpenForAppending(s.OutFile, kPendingLinesFileName);
    s.InFile.assign(kIntermediateFileName);
    s.InFile.reset();
    while (!s.InFile.eof()) {
      s.LineBuffer = s.InFile.readLine();
      const std::string_view line(s.LineBuffer);
      s.StockName = line.substr(0, kNameWidth);
      const std::vector<std::string_view> figures =
          FigureTokens(line.substr(std::min(line.size(), kNameWidth)), kIntermediateFigures);
      float values[kIntermediateFigures] = {};
      bool read = figures.size() == kIntermediateFigures;
      for (std::size_t i = 0; read && i < kIntermediateFigures; ++i) {
        read = ParsePrice(figures[i], values[i]);
      }
      if (!read) {
        faults.show("Kelvanto can not read this line:\r" + s.StockName,
                    TrimBlanks(s.StockName.str()));
        continue;
      }
      s.HighPrice = values[1];
      s.LowPrice = values[2];
      s.ClosePrice = values[3];
      if (!stockList) stockList = ReadStockListIndex(s.StockListFileName.str());
      const StockMatch match = LookUpStockByName(*stockList, s.StockName.str(), policy);
      if (match.found) {
        lastListVolume = match.listVolume;
      } else {
        ++s.LineCount;
      }
      if (policy == MatchPolicy::kFirst) {
        if (!match.found) {
          unknown.show("The stock " + s.StockName + " not found," + "\r" +
                           "or not found in the file " + s.StockListFileName,
                       TrimBlanks(s.StockName.str()));
          continue;
        }
      } else if (!match.found) {
        unknown.show("The stock " + s.StockName + " not found in the file " +
                         s.StockListFileName,
                     TrimBlanks(s.StockName.str()));
      }
      s.OutFile.writeLine(FormatNameKeyedPendingLine(match.code, s.ClosePrice, s.HighPrice,
                                                     s.LowPrice, lastListVolume));
    }
    s.InFile.close();
    s.OutFile.close();
  } catch (...) {
    CloseSharedFiles(s);
    RestoreFileEnd(pending);
    plat::deleteFile(kIntermediateFileName);
    throw;
  }
  plat::deleteFile(kIntermediateFileName);
  faults.finish();
  unknown.finish();
}

}  // namespace

bool HasNoDigit(const State& s) {
  return s.LineBuffer.find_first_of("0123456789") == std::string::npos;
}

std::string FormatNameKeyedPendingLine(std::string_view code, float close, float high, float low,
                                       std::int32_t volume) {
  std::string line = PadRight(code, kCodeWidth);
  line += kFiller;
  line += ' ';
  line += plat::formatFixed(close, kPriceDecimals, kPriceWidth);
  line += kFiller;
  line += ' ';
  line += plat::formatFixed(high, kPriceDecimals, kPriceWidth);
  line += ' ';
  line += plat::formatFixed(low, kPriceDecimals, kPriceWidth);
  line += "  ";
  line += plat::intToStr(volume);
  return line;
}

bool ReadTop50File(State& s) {
  if (!WriteIntermediateFile(s, TakeTop50Line, DailyFileNotFoundMessage(s))) return false;
  QueueIntermediateRecords(s, MatchPolicy::kFirst);
  return true;
}

bool ReadNameBlockFile(State& s) {
  if (!WriteIntermediateFile(s, TakeNameBlockLine,
                             "A fauld was found in the file " + s.CurrentFileName)) {
    return false;
  }
  QueueIntermediateRecords(s, MatchPolicy::kLast);
  return true;
}
