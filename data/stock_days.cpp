#include "data/stock_days.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "data/stock_line_read.h"
#include "platform/runtime/errors.h"
#include "state/state.h"

namespace {

// A stock line is about 50 characters long: room for the days of a file of
// `bytes` bytes, taken once, so that the table holds no slack worth naming.
constexpr std::uint64_t kShortestUsualLine = 44;

}  // namespace

std::size_t StockDaysBytes(const StockDays& table) {
  return sizeof table + table.fileName.capacity() + table.days.capacity() * sizeof(StockDay);
}

void LoadStockDays(State& s) {
  StockDays& table = s.ChartDays;
  const std::optional<plat::FileStamp> stamp = plat::fileStamp(s.CurrentFileName);
  if (table.loaded && stamp && table.fileName == s.CurrentFileName && table.stamp == *stamp) {
    return;
  }
  ForgetStockDays(s);
  // A missing file is reported by the open, in the reader's words.
  if (stamp) table.days.reserve(static_cast<std::size_t>(stamp->size / kShortestUsualLine + 1));
  try {
    s.InFile.assign(s.CurrentFileName);
    s.InFile.reset();
    ReadStockDays(s, table);
    s.InFile.close();
  } catch (...) {
    ForgetStockDays(s);
    throw;
  }
  if (!table.fault) table.firstFault = table.days.size();
  table.fileName = s.CurrentFileName;
  table.stamp = stamp.value_or(plat::FileStamp{});
  table.loaded = stamp.has_value();
}

void ForgetStockDays(State& s) {
  StockDays& table = s.ChartDays;
  table.loaded = false;
  table.fileName.clear();
  table.days.clear();
  table.firstFault = 0;
  table.fault = nullptr;
  table.highestHigh = 0;
  table.lowestLow = std::numeric_limits<float>::infinity();
  table.volumeTotal = 0;
}

void TakeStockDayWholeHead(State& s, const StockDay& day) {
  s.LineHead = day.headText();
  s.HighPrice = day.high;
  s.LowPrice = day.low;
  s.ClosePrice = day.close;
  s.Volume = day.volume;
}

void TakeStockDaySplitDate(State& s, const StockDay& day) {
  SetSplitDateFields(s, day.headText());
  s.HighPrice = day.high;
  s.LowPrice = day.low;
  s.ClosePrice = day.close;
  s.Volume = day.volume;
}

void RaiseStockDaysFault(const StockDays& table) { std::rethrow_exception(table.fault); }
