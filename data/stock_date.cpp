/*
 * Turns date text into integers that compare in date order, and back again. A stock line is cut
 * down to its date, which is split into day, month and year and then checked against the calendar;
 * a failure at any step gives an empty result. Week numbers go through a day count instead.
 */
#include "data/stock_date.h"

#include <cctype>

namespace {

constexpr const char* kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                     "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char* kWrittenMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};

int MonthOf(std::string_view letters) {
  if (letters.size() != 3) return 0;
  char lower[3];
  for (int i = 0; i < 3; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(letters[i])));
  const std::string_view m(lower, 3);
  // The table holds only "oct", so the other spelling is matched here; both give 10.
  if (m == "okt") return 10;
  for (int i = 0; i < 12; ++i)
    if (m == kMonths[i]) return i + 1;
  return 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1 January 1970 of a day number, by the civil calendar.
std::int64_t DaysFromCivil(DayNumber day) {
  std::int64_t y = day / 10000;
  const std::int64_t m = day / 100 % 100;
  const std::int64_t d = day % 100;
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // The year is counted from March, so a leap day falls at its end and shifts no other month: 3
  // June gives (153 * 3 + 2) / 5 = 92, then doy 94.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::int64_t WeekOfDay(DayNumber day) {
  // 1 January 1970 was a Thursday: three days on, a week begins. Real days
  // lie in years from 1000 on, after 1970 - 1000 * 366 days, so the count
  // is taken from there to stay positive.
  constexpr std::int64_t kOffset = 7 * 60000;
  // Monday 20240603 is day 19877, and (19877 + 3 + 420000) / 7 is exactly 62840; the following
  // Sunday adds 6 and stays at 62840.
  return (DaysFromCivil(day) + 3 + kOffset) / 7;
}

std::optional<DayNumber> ParseStockDate(std::string_view date) {
  std::size_t dayDigits = 0;
  while (dayDigits < date.size() && dayDigits < 3 && IsDigit(date[dayDigits])) ++dayDigits;
  // The exact length keeps the slices below within the text and rules out anything trailing:
  // "03Jun2024" is 2 + 7 characters.
  if (dayDigits < 1 || dayDigits > 2 || date.size() != dayDigits + 7) return std::nullopt;
  const int day = dayDigits == 1 ? date[0] - '0' : (date[0] - '0') * 10 + (date[1] - '0');
  const int month = MonthOf(date.substr(dayDigits, 3));
  if (month == 0) return std::nullopt;
  int year = 0;
  for (char c : date.substr(dayDigits + 3)) {
    if (!IsDigit(c)) return std::nullopt;
    year = year * 10 + (c - '0');
  }
  return MakeDayNumber(year, month, day);
}

std::optional<DayNumber> MakeDayNumber(int year, int month, int day) {
  // The month is tested before DaysInMonth runs, because that function indexes its table with
  // month - 1.
  if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return year * 10000 + month * 100 + day;
}

std::optional<DayNumber> StockLineDay(std::string_view line) {
  // Seven characters before the date plus the shortest date, such as "2Jan2004", make 15.
  if (line.size() < 15) return std::nullopt;
  std::string_view rest = line.substr(7);
  std::size_t end = 0;
  while (end < rest.size() && static_cast<unsigned char>(rest[end]) > 32) ++end;
  return ParseStockDate(rest.substr(0, end));
}

std::string FormatDayNumber(DayNumber day) {
  const int d = day % 100, m = day / 100 % 100, y = day / 10000;
  std::string out;
  out += static_cast<char>('0' + d / 10);
  out += static_cast<char>('0' + d % 10);
  out += kWrittenMonths[m - 1];
  out += std::to_string(y);
  return out;
}
