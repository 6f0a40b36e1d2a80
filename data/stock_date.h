// Trading days as stock lines hold them ("03Jun2024": day, three-letter
// month, four-digit year), turned into numbers that compare in date order,
// so that writers can keep each stock file's days once each, oldest first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A day number that orders dates: year * 10000 + month * 100 + day.
using DayNumber = std::int32_t;

// The day number of `date`: one or two digits of day, the month's three
// letters in any letter case ("Okt" and "Oct" both October, as the top-up and
// the histories spell it) and four digits of year, nothing after them. Empty
// when the text is no such date or names no real day (31Apr2024, 29Feb2023).
std::optional<DayNumber> ParseStockDate(std::string_view date);

// The day number of a real day: a month from 1 to 12, a day that the month
// has, a year of four digits. Empty otherwise.
std::optional<DayNumber> MakeDayNumber(int year, int month, int day);

// The day number of a stock line's date, which starts in column 8 after the
// code and its two blanks: the text from there up to the next blank. Empty
// when the line is too short or its date does not read.
std::optional<DayNumber> StockLineDay(std::string_view line);

// The calendar week, Monday to Sunday, that a real day (from
// MakeDayNumber or ParseStockDate) falls in, as a number that orders weeks:
// two days have the same number exactly when they share a week.
std::int64_t WeekOfDay(DayNumber day);

// "03Jun2024" of a day number (October as "Okt", as the top-up writes it).
// For messages; `day` must come from ParseStockDate.
std::string FormatDayNumber(DayNumber day);
