// The charted stock file held in memory: every line as the stock line
// readers leave it, read once when a stock is chosen. The count, the range
// scan, every painting of the chart and every practice-trading click work
// from it; the file is read again only when it changed since (a top-up or an
// edit in between), which its stamp tells.
//
// A line that a reader reports as faulty is held too, with what the reader
// left of it, and the error it raised: whoever goes through the days meets
// the fault at the same line, with the same message, as a reader of the file
// would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/file_system.h"

// One line of a stock file: its head (up to 16 characters), the prices in
// single precision and the volume, as the line readers give them. 36 bytes.
struct StockDay {
  static constexpr std::size_t kHeadCapacity = 16;
  char head[kHeadCapacity];
  std::uint8_t headLength = 0;
  // The reader raised invalid numeric input here: the head holds what it
  // read, the prices and volume what it left (0 from the faulty field on).
  bool faulty = false;
  float high = 0;
  float low = 0;
  float close = 0;
  std::int32_t volume = 0;

  std::string_view headText() const { return std::string_view(head, headLength); }
};

// Whether a line's head is that of a trading day: it compares greater than
// a single blank, so an empty line, a blank alone or a line starting with a
// control character is none. (Its code field, the head's start, tells the
// same.)
inline bool IsTradingDayHead(std::string_view head) {
  if (head.empty()) return false;
  const unsigned char first = static_cast<unsigned char>(head[0]);
  return first > ' ' || (first == ' ' && head.size() > 1);
}

struct StockDays {
  // The file as named when it was read, and its stamp from before reading.
  std::string fileName;
  plat::FileStamp stamp;
  bool loaded = false;
  // Every line of the file, oldest first: line n is days[n - 1].
  std::vector<StockDay> days;
  // The first faulty line's index in `days`, or days.size() when there is
  // none, and the error its reading raised.
  std::size_t firstFault = 0;
  std::exception_ptr fault;
  // Over the trading days of the whole file that read whole (faulty lines
  // left out): the highest high and lowest low, from 0 and from above any
  // price, and the volume total, gathered while the file is read.
  float highestHigh = 0;
  float lowestLow = std::numeric_limits<float>::infinity();
  std::int64_t volumeTotal = 0;

  // Adds a day that read whole to the three figures above.
  void tally(const StockDay& day) {
    if (!IsTradingDayHead(day.headText())) return;
    if (day.high > highestHigh) highestHigh = day.high;
    if (day.low < lowestLow) lowestLow = day.low;
    volumeTotal += day.volume;
  }
};

// The bytes the table takes in memory, its own record included.
std::size_t StockDaysBytes(const StockDays& table);

struct State;

// Makes state.ChartDays hold the stock file state.CurrentFileName: read
// through state.InFile, line by line as ReadStockLineWholeHead reads it,
// unless the table already holds that file with the same stamp. Faulty lines
// are held, not raised. A file that can't be opened or read raises
// plat::InOutError as the reader would, leaving the table empty; the fields
// of the line read last are then undefined, as after a failed read.
void LoadStockDays(State& state);

// Forgets the table, so that the next LoadStockDays reads the file.
void ForgetStockDays(State& state);

// The fields that the stock line readers would leave after reading `day`:
// the whole head into LineHead; the split date into DayText, MonthText and
// YearText; each with HighPrice, LowPrice, ClosePrice and Volume.
void TakeStockDayWholeHead(State& state, const StockDay& day);
void TakeStockDaySplitDate(State& state, const StockDay& day);

// Raises the error that reading the table's first faulty line raised.
[[noreturn]] void RaiseStockDaysFault(const StockDays& table);
