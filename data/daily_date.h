// The date of a daily price file: the day its prices are stored under, taken
// from the file's last-modification time in local time, not from its
// content; and the refusal of a file dated after tomorrow. For one state
// record from one thread.
#pragma once

#include <ctime>
#include <string>

#include "state/state.h"

// "05Okt2001": the day with two digits, the month's three letters (October is
// "Okt") and the year with four digits, of `time` in local time.
std::string FormatDailyDate(std::time_t time);

// DailyDate := the modification date of the file CurrentFileName. Raises
// plat::InOutError (file not found) when its time cannot be read.
void StampDailyDate(State& s);

// Whether the daily file CurrentFileName, stamped DailyDate, is dated after
// tomorrow by plat::clock() (a day is allowed for the time zones between
// broker and user): then shows "The file " + its name + " is dated " +
// DailyDate + ", after today: nothing was stored from it, and it keeps its
// name." and returns true; the top-up of it must store nothing.
bool RefuseDailyFileDatedAfterToday(const State& s);
