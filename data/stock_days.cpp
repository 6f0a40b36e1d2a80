#include "data/stock_days.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "data/stock_file.h"
#include "platform/runtime/errors.h"
#include "state/state.h"

namespace {

// A stock line is about 50 characters long: room for the days of a file of
// `bytes` bytes, taken once, so that the table holds no slack worth naming.
constexpr std::uint64_t kShortestUsualLine = 44;

void SetHead(StockDay& day, std::string_view head) {
  day.headLength = static_cast<std::uint8_t>(std::min(head.size(), StockDay::kHeadCapacity));
  std::memcpy(day.head, head.data(), day.headLength);
}

StockDay DayOf(const StockLineFields& fields) {
  StockDay day;
  SetHead(day, fields.head);
  day.high = fields.high;
  day.low = fields.low;
  day.close = fields.close;
  day.volume = fields.volume;
  return day;
}

// What the whole-head reader left in the state record.
StockDay DayLeftIn(const State& s, bool faulty) {
  StockDay day;
  SetHead(day, s.LineHead.str());
  day.faulty = faulty;
  day.high = s.HighPrice;
  day.low = s.LowPrice;
  day.close = s.ClosePrice;
  day.volume = s.Volume;
  return day;
}

void ReadDays(State& s, StockDays& table) {
  plat::TextFile& in = s.InFile;
  in.assign(s.CurrentFileName);
  in.reset();
  try {
    while (!in.eof()) {
      // Nearly every line is held whole by the read buffer and taken in one
      // pass; the others go through the reader field by field.
      if (const std::optional<std::string_view> line = in.bufferedLine()) {
        StockLineFields fields;
        if (ParseFixedWidthStockLine(*line, fields) || ParseStockLine(*line, fields)) {
          table.days.push_back(DayOf(fields));
          in.skipBufferedLine(*line);
          continue;
        }
      }
      try {
        ReadStockLineWholeHead(s);
        table.days.push_back(DayLeftIn(s, false));
      } catch (const plat::InOutError& error) {
        if (error.code() != plat::kInvalidNumericInput) throw;
        if (!table.fault) {
          table.firstFault = table.days.size();
          table.fault = std::current_exception();
        }
        table.days.push_back(DayLeftIn(s, true));
      }
    }
  } catch (...) {
    in.closeQuietly();
    throw;
  }
  in.close();
}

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
    ReadDays(s, table);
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
