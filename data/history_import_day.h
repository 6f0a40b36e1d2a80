// The day of a head that the history import writes ("CODE   03Jun2024"),
// read for the order of a new stock file's days: by the reading of the
// history as it writes each head, and by the order's own pass where the
// reading could not date every day.
//
// A plain function of its argument: may be called from several threads at
// once.
#pragma once

#include <optional>
#include <string_view>

#include "data/stock_date.h"

// StockLineDay's day of the head `head`, read fast for a head of 16
// characters whose date has two digits of day; none where it does not read.
std::optional<DayNumber> NewStockFileDay(std::string_view head);

// What DayOfDateCharacters gives where the date names no day (31Apr2024),
// and where it is not of the form read fast.
inline constexpr DayNumber kNoSuchDay = 0;
inline constexpr DayNumber kNoFastDate = -1;

// MakeDayNumber's day of `year`, `month` and `day` as figures read from a
// date, or kNoSuchDay, with the leap year reckoned only for 29 February: for
// the readers of every line's date, where MakeDayNumber's own checks would
// cost more than the rest of the line.
inline DayNumber DayOfFigures(int year, int month, int day) {
  static constexpr int kMonthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1000 || month < 1 || month > 12 || day < 1 || day > kMonthDays[month]) {
    return kNoSuchDay;
  }
  if (month == 2 && day == 29) return MakeDayNumber(year, month, day).value_or(kNoSuchDay);
  return year * 10000 + month * 100 + day;
}

// The day of the date whose two digits of day stand at `day`, the three
// letters of its month (in any case, "Okt" too) at `month` and the four
// digits of its year at `year`, as NewStockFileDay reads a head's date:
// the day number, kNoSuchDay, or kNoFastDate (for StockLineDay to read).
// For a reader that has the date's characters apart, as a history line
// holds them.
DayNumber DayOfDateCharacters(const char* day, const char* month, const char* year);
