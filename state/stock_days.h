// The chart's table of days: the charted stock file held in memory, every
// line as the stock line readers leave it. The state record holds one; the
// reading that fills it (data/stock_days.h) and everything that goes through
// it work on that one table. Not safe to share between threads: each table
// belongs to the one state record that holds it.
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
