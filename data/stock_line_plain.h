// The history import's days and the stock lines it makes of them, from
// history lines and work lines ("CODE   02Jan2004  high  low  close
// volume", a history line re-formatted or handed over by a headed history's
// reader). A line of the plain form, nearly every line of a downloaded
// history, is read and written in one pass here; every other line is read as
// the stock file's readers read it (stock_line_read.h) and written by the
// stock line writer (stock_file.h). Both ways give the same days and the
// same stock lines, which the tests beside this file check.
//
// Each routine works on the WorkDays it is given: several threads may each
// read into their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One data line of the history as the import reads it, in the order the
// stock file takes the lines (turned round under the reverse option): the
// head it reads, whether its numbers read, and for a trading day (all four
// above 0) where its stock line stands in WorkDays::lines.
struct WorkDay {
  static constexpr std::size_t kHeadCapacity = 16;
  // The head's characters are written before they are read (headLength of
  // them): a day made for each of a market's lines is not zeroed first.
  WorkDay() {}

  // 32 bytes: a history of a million days holds a million of these.
  char head[kHeadCapacity];
  std::uint8_t headLength = 0;
  bool faulty = false;
  bool trading = false;
  std::uint32_t length = 0;  // of its stock line, CR LF included
  std::size_t offset = 0;

  std::string_view headText() const { return std::string_view(head, headLength); }
};

// The history's days, read once and held in memory: every later step (the
// check for a price line, the match against the stock file, the writing)
// works from here.
struct WorkDays {
  std::vector<WorkDay> days;
  std::string lines;  // the trading days' stock lines, in the order read
  bool anyTrading = false;

  std::string_view line(const WorkDay& day) const {
    return std::string_view(lines).substr(day.offset, day.length);
  }

  // The stock line of a trading day read as `head` and its numbers.
  void addTradingDay(WorkDay& day) {
    day.trading = true;
    day.length = static_cast<std::uint32_t>(lines.size() - day.offset);
    anyTrading = true;
  }
};

// Adds the work line `line` to `work`: its head and, for a trading day (high,
// low, close and volume all above 0), its stock line with CR LF. A line whose
// numbers don't read is added as faulty, with the head the readers take.
void TakeWorkLine(std::string_view line, WorkDays& work);

// Nearly every history line has the plain form "CODE,02 Jan 2004,12.34,
// 12.1,12.2,1234567": a code of letters, digits and points that the padding
// takes, a date of two digits, three letters and four digits, prices of up
// to four whole digits below 8192 with up to three decimals, and a volume
// of digits that ends the line. Such a line is added to `work` in one pass,
// exactly as re-formatting it (comma_fields.h) and TakeWorkLine would add it;
// any other line gives false and adds nothing.
bool TakePlainHistoryLine(std::string_view line, WorkDays& work);
