// Fuzz target: the history import, run for real on a private working folder.
// Input: flags byte (1: a stock file exists already, 2: the reverse option),
// then the history's name, "\n===\n", the history, "\n===\n", the stock file.
//
// Checked: nothing is written outside the working folder; the stock file
// keeps every byte readers saw in it, and what the import adds ends with a
// line end and is seen by readers; history and work file are gone after a
// successful import, and the history's data survives a failed one or one it
// refuses; importing the same history once more adds no day a second time; a
// history with a header line naming its columns makes a stock file of
// readable days, each once, oldest first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "data/history_import.h"
#include "data/history_layouts.h"
#include "data/stock_date.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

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
    if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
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

  // Nothing temporary stays: no work file, no journal.
  for (const auto& [name, bytes] : after) {
    fuzz::Check(name == historyName || name == stockName, "the import left " + name);
  }
  if (failed || after.count(historyName) != 0) {
    // Failed, or no price line found: the history and the stock file are as
    // they were.
    fuzz::Check(after.count(historyName) != 0 && after[historyName] == history,
                "an import that did not complete lost the history");
    fuzz::Check(stockNow == stockExisted && (!stockNow || after[stockName] == oldStock),
                "an import that did not complete changed the stock file");
    return 0;
  }

  fuzz::Check(stockNow, "the import made no stock file");
  fuzz::CheckWrittenFilesEndLines(before, after);
  const std::string stock = after[stockName];
  const std::string_view kept = fuzz::VisiblePart(oldStock);
  if (stock != oldStock) {
    // A last line left without its line end is ended or cut off first.
    const std::string_view whole = kept.substr(0, kept.find_last_of("\r\n") + 1);
    fuzz::Check(stock.compare(0, whole.size(), whole) == 0, "the import changed stored days");
    fuzz::Check(fuzz::VisiblePart(stock).size() == stock.size(),
                "days were added where no reader sees them");
  }

  // A headed history's work lines are made whole, one per day.
  const std::vector<std::string> dataLines = DataLines(history);
  const bool headed = IsHeaded(dataLines);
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
