// Test support: stock files of generated trading days, weekdays only, with
// the prices to 3 decimals as a stock file holds them.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/stock_file.h"

namespace generated_days {

inline const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One trading day of a generated stock.
struct Day {
  int year, month, day;
  double high, low, close;
};

inline bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// `count` weekdays from the given date on (which must be a weekday, whose
// weekday is `weekday`, 0 for Monday), prices from `price(i)`, a spread of
// 1% either side of the close, all to 3 decimals.
template <typename Price>
std::vector<Day> Weekdays(int y, int m, int d, int weekday, int count, Price price) {
  std::vector<Day> days;
  while (static_cast<int>(days.size()) < count) {
    if (weekday < 5) {
      // As the stock file holds them: 3 decimals.
      const auto held = [](double p) { return std::round(p * 1000) / 1000; };
      const double close = held(price(static_cast<int>(days.size())));
      days.push_back({y, m, d, held(close * 1.01), held(close * 0.99), close});
    }
    weekday = (weekday + 1) % 7;
    if (++d > DaysIn(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  return days;
}

inline std::string StockText(const std::vector<Day>& days) {
  std::string text;
  for (const Day& day : days) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%04d", day.day, kMonthNames[day.month - 1], day.year);
    text += FormatStockLine(MakeStockLineHead("LNG", date), day.high, day.low, day.close, 1000) +
            "\r\n";
  }
  return text;
}

// The table of a stock file text, as the chart reads it.
}  // namespace generated_days
