/*
 * Merges added lines into the stock file's own in one pass, writing to `out`; the result is in
 * date order only if the file already is.
 */
#include "data/stock_file_merge.h"

#include <algorithm>

void WriteDaysInDateOrder(State& s, const std::string& stockFile, std::vector<DatedLine> added,
                          plat::SaveFile& out) {
  std::sort(added.begin(), added.end(),
            [](const DatedLine& a, const DatedLine& b) { return a.day < b.day; });
  auto next = added.begin();
  s.InFile.assign(stockFile);
  s.InFile.reset();
  std::string line;
  while (!s.InFile.eof()) {
    s.InFile.readLine(line);
    // A line with no readable day counts as 0, so it draws no added line with a positive day ahead
    // of it.
    const DayNumber day = StockLineDay(line).value_or(0);
    // On equal days the file's own line goes first.
    for (; next != added.end() && next->day < day; ++next) out.writeLine(next->line());
    out.writeLine(line);
  }
  for (; next != added.end(); ++next) out.writeLine(next->line());
  s.InFile.close();
}
