// Fuzz target: a stock file of any bytes split at the day of one of its
// lines. The adjusted text must hold the same line ends in the same places,
// every line but the adjusted ones byte for byte, each adjusted line still a
// stock line of its day; the split must keep the file as it was, note itself
// and refuse to be made again; the check's warnings must not fail.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/stock_line_read.h"
#include "data/stock_split.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* kStockFile = "BHP.stk";

bool IsBreak(char c) { return c == '\r' || c == '\n' || c == '\x1a'; }

// The texts between line ends, and the line ends.
void Pieces(std::string_view text, std::vector<std::string_view>& lines,
            std::vector<std::string_view>& breaks) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t stop = start;
    while (stop < text.size() && !IsBreak(text[stop])) ++stop;
    std::size_t next = stop;
    while (next < text.size() && IsBreak(text[next])) ++next;
    lines.push_back(text.substr(start, stop - start));
    breaks.push_back(text.substr(stop, next - stop));
    if (next == text.size()) break;
    start = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const SplitRatio kRatios[] = {{2, 1}, {1, 10}, {3, 2}, {7, 3}};
  const SplitRatio ratio = kRatios[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  // A byte order mark at the start belongs to no line.
  const std::size_t mark = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  std::vector<std::string_view> lines, breaks;
  Pieces(std::string_view(text).substr(mark), lines, breaks);
  // The split falls on the day of a line the second byte picks.
  std::vector<DayNumber> days;
  for (std::string_view line : lines) {
    if (const std::optional<DayNumber> day = StockLineDayIfWhole(line)) days.push_back(*day);
  }
  const DayNumber day = days.empty() ? 20240603 : days[data[1] % days.size()];

  const AdjustedText adjusted = AdjustStockText(text, day, ratio);
  fuzz::Check(adjusted.dayFound == !days.empty(), "the split's day was not found");
  fuzz::Check(adjusted.text.substr(0, mark) == text.substr(0, mark), "the mark at the start went");
  std::vector<std::string_view> outLines, outBreaks;
  Pieces(std::string_view(adjusted.text).substr(mark), outLines, outBreaks);
  fuzz::Check(outBreaks == breaks, "the line ends moved");
  std::int64_t changed = 0;
  for (std::size_t i = 0; i < lines.size() && i < outLines.size(); ++i) {
    if (lines[i] == outLines[i]) continue;
    ++changed;
    const std::optional<DayNumber> before = StockLineDayIfWhole(lines[i]);
    fuzz::Check(before && *before < day, "a line on or after the split changed");
    fuzz::Check(StockLineDayIfWhole(outLines[i]) == before,
                "an adjusted line is no stock line of its day");
  }
  fuzz::Check(changed <= adjusted.adjusted, "more lines changed than were adjusted");
  FindSplitJumps(kStockFile, text);
  FindSplitJumps(kStockFile, adjusted.text);

  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  fuzz::WriteFile(kStockFile, text);
  const fuzz::Files before = fuzz::ReadFolder();
  std::string said;
  const SplitOutcome outcome = SplitStockFile(kStockFile, day, ratio, false, said);
  const fuzz::Files after = fuzz::ReadFolder();
  if (outcome != SplitOutcome::Done) {
    fuzz::Check(after == before, "a refused split changed a file");
  } else {
    fuzz::Check(after.at(kStockFile) == adjusted.text, "the file is not the adjusted text");
    fuzz::Check(after.at("BHP.stk~") == text, "the file as it was is not kept whole");
    fuzz::Check(after.count(kSplitRecordName) == 1, "the split is not noted");
    SplitStockFile(kStockFile, day, ratio, false, said);
    fuzz::Check(fuzz::ReadFolder() == after, "a split made before was made again");
  }
  fuzz::CheckNothingWrittenOutside();
  return 0;
}
