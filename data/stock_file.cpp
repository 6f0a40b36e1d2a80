/*
 * Builds a stock line's text in two steps, the head and then the figures; one appending helper
 * serves all three line routines, so returned, gathered and written lines come out alike.
 */
#include "data/stock_file.h"

#include "platform/runtime/numbers.h"

std::string MakeStockLineHead(std::string_view code, std::string_view date9) {
  std::string head(code);
  // Resizing a longer code would cut it; "BHP" gets two blanks here and two below.
  if (head.size() < kStockCodeWidth) head.resize(kStockCodeWidth, ' ');
  head += "  ";
  head += date9;
  return head;
}

namespace {

// FormatStockLine appended to `line`.
void AppendStockLineText(std::string& line, std::string_view head, double high, double low,
                         double close, std::int64_t volume) {
  line.append(head);
  for (double price : {high, low, close}) {
    // Outside the padded width, so that even 1234.500, 8 characters long, stands clear of what
    // precedes it.
    line += ' ';
    plat::appendFixed(line, price, kStockPriceDecimals, kStockPriceWidth);
  }
  line += "  ";
  line += plat::intToStr(volume);
}

}  // namespace

std::string FormatStockLine(std::string_view head, double high, double low, double close,
                            std::int64_t volume) {
  // Room for three prices below 100,000 and a long volume: one allocation.
  constexpr std::size_t kRoomAfterHead = 48;
  std::string line;
  // Three 9-character prices with their blanks take 30, the next two blanks 2, leaving 16 for the
  // volume.
  line.reserve(head.size() + kRoomAfterHead);
  AppendStockLineText(line, head, high, low, close, volume);
  return line;
}

void AppendStockLine(std::string& out, std::string_view head, double high, double low,
                     double close, std::int64_t volume) {
  AppendStockLineText(out, head, high, low, close, volume);
}

void WriteStockLine(plat::TextFile& file, std::string_view head, double high, double low,
                    double close, std::int64_t volume) {
  // One line's storage serves every line written: an import writes
  // thousands.
  thread_local std::string line;
  // The helper only appends, so the thread's previous line must go first.
  line.clear();
  AppendStockLineText(line, head, high, low, close, volume);
  file.writeLine(line);
}

