// Fuzz target: the history import, run for real on a private working folder.
// Input: flags byte (1: a stock file exists already, 2: the reverse option),
// then the history's name, "\n===\n", the history, "\n===\n", the stock file.
//
// Checked: nothing is written outside the working folder; the stock file
// keeps every byte readers saw in it (what is cut from its end is kept in
// its ".bad" file; where days are merged in date order, every stored line
// stays, in its order), and what the import adds ends with a line end and is
// seen by readers; history and work file are gone after a successful
// import, and the history's data survives a failed one or one it refuses; a
// history with an end-of-file mark before its end stores nothing and stays;
// no history is retired unless every line of it was stored or reported;
// importing the same history once more adds no day a second time; a history
// with a header line naming its columns makes a stock file of readable
// days, each once, oldest first.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "data/comma_fields.h"
#include "data/history_import.h"
#include "data/history_layouts.h"
#include "data/stock_date.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_lines.h"

namespace {

constexpr std::size_t kHeadLength = 16;
constexpr int kNumbersPerLine = 4;

// True when each line of the work file holds a whole head and its four
// numbers, so that every read of a line ends on that same line. Only then
// does the numbering of lines by their heads match the numbering of lines
// read as days, on which a repeated import relies to add nothing.
bool EveryWorkLineIsWhole(const std::vector<std::string>& workLines) {
  for (const std::string& line : workLines) {
    if (line.size() < kHeadLength) return false;
    int tokens = 0;
    bool inToken = false;
    for (std::size_t i = kHeadLength; i < line.size(); ++i) {
      const bool blank = static_cast<unsigned char>(line[i]) <= 32;
      if (!blank && !inToken) ++tokens;
      inToken = !blank;
    }
    if (tokens < kNumbersPerLine) return false;
  }
  return true;
}

// The lines the import reads as data, its first one a header where the
// history has one.
std::vector<std::string> DataLines(const std::string& history) {
  std::vector<std::string> lines;
  for (std::string line : fuzz::TextLines(history)) {
    if (line.starts_with(plat::kByteOrderMark)) line.erase(0, plat::kByteOrderMark.size());
    if (line.empty() || line[0] == ' ') continue;
    lines.push_back(line);
  }
  return lines;
}

bool IsHeaded(const std::vector<std::string>& dataLines) {
  return !dataLines.empty() && ReadHistoryHeader(dataLines.front()).headed;
}

std::vector<std::string> WorkLines(const std::vector<std::string>& dataLines) {
  std::vector<std::string> lines;
  for (const std::string& line : dataLines) {
    if (line.starts_with("\"St")) continue;
    lines.push_back(ReformatCommaLine(line, CommaThreshold::kHistory));
  }
  return lines;
}

// Whether a line reads as a stock line (its head, then three prices in
// single precision and a volume, all from the line itself); with `trading`,
// whether it holds a trading day, all four above 0, as the import writes it.
bool ReadsAsDay(std::string_view line, bool trading) {
  std::string_view rest = line.substr(std::min(line.size(), kHeadLength));
  for (int i = 0; i < 3; ++i) {
    double price = 0;
    if (!plat::parseReal(plat::takeNumberToken(rest, plat::kRealTokenChars), price) ||
        std::fabs(price) > FLT_MAX || (trading && !(static_cast<float>(price) > 0))) {
      return false;
    }
  }
  std::int32_t volume = 0;
  return plat::parseInteger(plat::takeNumberToken(rest, plat::kIntegerTokenChars), volume) &&
         (!trading || volume > 0);
}

// The head of the last line of the stock file bytes `old` that reads as a
// day, read as every reader of stock files reads it through the text file:
// the head, then four number tokens, which skip blanks and line ends, so a
// line short of its numbers takes them from the lines after it. Nothing
// when no line reads.
std::optional<std::string> NewestStoredHead(const std::string& old) {
  const std::string name = "newest-head.tmp";
  fuzz::WriteFile(name, old);
  plat::TextFile in;
  in.assign(plat::joinPath(fuzz::WorkingFolder(), name));
  in.reset();
  std::optional<std::string> newest;
  while (!in.eof()) {
    const std::string head(in.readField(kHeadLength));
    try {
      for (int i = 0; i < 3; ++i) in.readSingle();
      in.readInteger();
      newest = head;
    } catch (const plat::InOutError& error) {
      fuzz::Check(error.code() == plat::kInvalidNumericInput, "the stock file did not read");
    }
    in.readln();
  }
  in.close();
  plat::deleteFile(plat::joinPath(fuzz::WorkingFolder(), name));
  return newest;
}

// The heads of the trading days that the import owes the stock file `old`:
// those of the work lines after the last one whose head is the head of the
// newest day stored (all of them when it has none).
std::vector<std::string> OwedHeads(const std::vector<std::string>& workLines,
                                   const std::string& old) {
  const std::optional<std::string> stored = NewestStoredHead(old);
  const std::string newest = stored.value_or("");
  const bool any = stored.has_value();
  std::size_t match = 0;
  for (std::size_t i = 0; any && i < workLines.size(); ++i) {
    if (workLines[i].substr(0, kHeadLength) == newest) match = i + 1;
  }
  std::vector<std::string> heads;
  for (std::size_t i = match; i < workLines.size(); ++i) {
    if (ReadsAsDay(workLines[i], true)) heads.push_back(workLines[i].substr(0, kHeadLength));
  }
  return heads;
}

// True when every line of `stock` reads as a day later than the one before.
bool DaysRise(const std::string& stock) {
  std::optional<DayNumber> previous;
  for (const std::string& line : fuzz::TextLines(stock)) {
    const std::optional<DayNumber> day = StockLineDay(line);
    if (!day || (previous && *day <= *previous)) return false;
    previous = day;
  }
  return true;
}

bool IsReverse(const State& s) { return s.ReverseOption == "Reverse"; }

void Import(State& s, const std::string& historyName) {
  s.CurrentFileName = plat::joinPath(fuzz::WorkingFolder(), historyName);
  ImportHistoryFile(s, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  const std::uint8_t flags = data[0];
  const std::vector<std::string> parts = fuzz::SplitInput(data + 1, size - 1, 3);
  const std::string historyName = fuzz::ListedName(parts[0]) + ".csv";
  const std::string& history = parts[1];
  const bool stockExisted = (flags & 1) != 0;

  State s;
  s.StockExt = ".stk";
  s.HistoryExt = ".csv";
  s.ReverseOption = (flags & 2) != 0 ? "Reverse" : "Noreverse";
  const std::string stockName =
      HistoryStockFileName(historyName, s.StockExt.str());
  fuzz::WriteFile(historyName, history);
  if (stockExisted) fuzz::WriteFile(stockName, parts[2]);
  const fuzz::Files before = fuzz::ReadFolder();
  const std::string oldStock = stockExisted ? parts[2] : "";

  bool failed = false;
  try {
    Import(s, historyName);
  } catch (const plat::PlatformError&) {
    failed = true;
  } catch (const HistoryRefused&) {
    failed = true;
  }
  fuzz::CheckNothingWrittenOutside();
  fuzz::Files after = fuzz::ReadFolder();
  const bool stockNow = after.count(stockName) != 0;

  // Nothing temporary stays: no work file, no journal; bytes cut from the
  // stock file's end are kept beside it.
  const std::string aside = stockName + ".bad";
  for (const auto& [name, bytes] : after) {
    fuzz::Check(name == historyName || name == stockName || name == aside,
                "the import left " + name);
  }
  if (fuzz::HasEarlyEndMark(history)) {
    // Damaged: refused whole before anything is written.
    fuzz::Check(!failed && after.count(historyName) != 0 && after[historyName] == history &&
                    fuzz::MessagesShown() > 0,
                "a history with an end-of-file mark before its end was not refused");
    fuzz::Check(stockNow == stockExisted && (!stockNow || after[stockName] == oldStock),
                "a history with an end-of-file mark before its end changed the stock file");
    return 0;
  }
  if (failed || after.count(historyName) != 0) {
    // Failed, or no price line found: the history is as it was, and the
    // stock file holds what it held (its end perhaps tidied, with what was
    // cut kept aside).
    fuzz::Check(after.count(historyName) != 0 && after[historyName] == history,
                "an import that did not complete lost the history");
    fuzz::Check(stockNow == stockExisted, "an import that did not complete made a stock file");
    if (stockNow) {
      fuzz::CheckStoredBytesKept(stockName, oldStock, after[stockName], after[aside]);
      // Left as it was (a history refused before its lines are read), or
      // with its end tidied: nothing more.
      fuzz::Check(after[stockName] == oldStock ||
                      after[stockName].size() <= fuzz::VisiblePart(oldStock).size() + 2,
                  "an import that did not complete added days");
    }
    return 0;
  }

  fuzz::Check(stockNow, "the import made no stock file");
  fuzz::CheckWrittenFilesEndLines(before, after);
  const std::string stock = after[stockName];
  if (stock != oldStock) {
    fuzz::CheckStoredBytesKept(stockName, oldStock, stock, after[aside], true);
    fuzz::Check(fuzz::VisiblePart(stock).size() == stock.size(),
                "days were added where no reader sees them");
  }
  // A headed history's work lines are made whole, one per day.
  const std::vector<std::string> dataLines = DataLines(history);
  const bool headed = IsHeaded(dataLines);

  // Every trading day that the import owes the stock file is in it now (or
  // a line of that day was stored already), or the user was told. (Days
  // older than the newest stored one are not owed here: whether they are
  // merged in is the import's own rule.)
  if (!headed) {
    std::vector<std::string> storedHeads;
    std::vector<DayNumber> storedDays;
    for (const std::string& line : fuzz::TextLines(stock)) {
      storedHeads.push_back(line.substr(0, kHeadLength));
      // The day as the readers take it: from the head alone, whatever
      // follows it on the line.
      if (const std::optional<DayNumber> day = StockLineDay(line.substr(0, kHeadLength))) {
        storedDays.push_back(*day);
      }
    }
    bool everyDayStored = true;
    // The reverse option turns the work file round before any line is matched.
    std::vector<std::string> workLines = WorkLines(dataLines);
    if (IsReverse(s)) std::reverse(workLines.begin(), workLines.end());
    for (const std::string& head : OwedHeads(workLines, oldStock)) {
      const std::optional<DayNumber> day = StockLineDay(head);
      everyDayStored = everyDayStored &&
                       (std::find(storedHeads.begin(), storedHeads.end(), head) !=
                            storedHeads.end() ||
                        (day && std::find(storedDays.begin(), storedDays.end(), *day) !=
                                    storedDays.end()));
    }
    fuzz::CheckRetiredInputAccountedFor(true, everyDayStored, "the history");
  }

  if (headed) {
    fuzz::Check(stockExisted || DaysRise(stock), "a headed history made days out of order or twice");
  } else if (!EveryWorkLineIsWhole(WorkLines(dataLines))) {
    return 0;
  }
  fuzz::WriteFile(historyName, history);
  try {
    Import(s, historyName);
  } catch (const std::exception&) {
    fuzz::Check(false, "importing the same history again failed");
  }
  after = fuzz::ReadFolder();
  fuzz::Check(after[stockName] == stock, "importing the same history again added days");
  return 0;
}
