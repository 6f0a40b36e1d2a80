// Fuzz target: a stock file edited by hand or damaged, read by every reader
// of stock lines and by the chart's price scan. Each reader must move on by
// at least one line per call (or reach the end), never crash, and leave the
// file as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "chart/chart_scale.h"
#include "data/stock_days.h"
#include "data/stock_line_read.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime/errors.h"

namespace {

constexpr const char* kStockFile = "BHP.stk";

// Reads the whole file with `readLine`; a faulty line is reported by the
// readers and reading goes on, as the import and the chart do.
void ReadAll(State& s, const std::function<void()>& readLine, std::size_t lineLimit) {
  s.InFile.assign(kStockFile);
  s.InFile.reset();
  std::size_t lines = 0;
  while (!s.InFile.eof()) {
    fuzz::Check(++lines <= lineLimit, "a stock line reader does not move on");
    try {
      readLine();
    } catch (const plat::InOutError& error) {
      fuzz::Check(error.code() == plat::kInvalidNumericInput, "unexpected error while reading");
    }
  }
  s.InFile.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(kStockFile, text);
  const fuzz::Files before = fuzz::ReadFolder();
  // Every call ends at a line end at the latest, so a file cannot hold more
  // lines than it has characters.
  const std::size_t lineLimit = size + 1;

  State s;
  ReadAll(s, [&] { ReadStockLineWholeHead(s); }, lineLimit);
  fuzz::Check(s.LineHead.size() <= 16, "a head longer than 16 characters");
  ReadAll(s, [&] { ReadStockLineCodeAndDate(s); }, lineLimit);
  ReadAll(s, [&] { ReadStockLineSplitDate(s); }, lineLimit);

  // Every line that the fast reading takes at its columns reads the same,
  // bit for bit, by the general reading.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    StockLineFields fixed, inText, general;
    const auto same = [&](const StockLineFields& a) {
      return a.head == general.head && std::memcmp(&a.high, &general.high, 4) == 0 &&
             std::memcmp(&a.low, &general.low, 4) == 0 &&
             std::memcmp(&a.close, &general.close, 4) == 0 && a.volume == general.volume;
    };
    if (ParseFixedWidthStockLine(line, fixed)) {
      fuzz::Check(ParseStockLine(line, general), "a line only the fast reading takes");
      fuzz::Check(same(fixed), "the fast and the general reading differ");
    }
    // Taken from the text as the file readers take it, the line runs to its
    // line end, and reads as the general reading reads it.
    if (const std::size_t used = TakeFixedWidthStockLine(std::string_view(text).substr(start), inText)) {
      fuzz::Check(end < text.size() && used >= line.size() + 1 && used <= line.size() + 2,
                  "the fast reading in the text took more or less than the line");
      fuzz::Check(ParseStockLine(line, general) && same(inText),
                  "the fast reading in the text and the general reading differ");
    }
    start = end + 1;
  }

  // The table the chart holds: each line as the whole-head reader reads it.
  s.CurrentFileName = kStockFile;
  try {
    LoadStockDays(s);
  } catch (const plat::PlatformError&) {
    fuzz::Check(false, "the stock file could not be held");
  }
  fuzz::Check(!s.InFile.isOpen(), "the table left the stock file open");

  // The price scan over a range taken from the input's length.
  s.CurrentFileName = kStockFile;
  s.FirstLine = static_cast<std::int32_t>(size % 7);
  s.LastLine = static_cast<std::int32_t>(size % 13 + 1);
  try {
    ScanPriceRange(s);
  } catch (const plat::PlatformError&) {
    // A faulty line stops the scan with the platform's error box.
  }
  fuzz::Check(!s.InFile.isOpen(), "the price scan left the stock file open");

  fuzz::Check(fuzz::ReadFolder() == before, "reading a stock file changed a file");
  fuzz::CheckNothingWrittenOutside();
  return 0;
}
