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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One data line of the history as the import reads it, in the order the
// stock file takes the lines (turned round under the reverse option): the
// head it reads (WorkDays::head), whether its numbers read, and for a
// trading day (all four above 0) where its stock line stands in
// WorkDays::lines; for any other line, where its head stands in
// WorkDays::heads. A trading day's stock line begins with its head, which is
// not kept twice.
struct WorkDay {
  static constexpr std::size_t kHeadCapacity = 16;

  // 16 bytes: a history of a million days holds a million of these.
  std::size_t offset = 0;    // of its stock line, or of its head
  std::uint32_t length = 0;  // of its stock line, CR LF included
  std::uint8_t headLength = 0;
  bool faulty = false;
  bool trading = false;
};

// The history's days, read once and held in memory: every later step (the
// check for a price line, the match against the stock file, the writing)
// works from here.
struct WorkDays {
  std::vector<WorkDay> days;
  std::string lines;  // the trading days' stock lines, in the order read
  std::string heads;  // the heads of the other days
  bool anyTrading = false;
  // The order of the trading days' dates as read, told by the plain lines'
  // one pass (TakePlainHistoryLines) where it dated every trading day
  // (datedDays == tradingDays), so that the order needs no second pass:
  // whether each one came after, or before, the one before it.
  std::size_t tradingDays = 0;
  std::size_t datedDays = 0;
  std::int32_t lastDay = 0;
  bool rising = true;
  bool falling = true;

  // Empties it for the next history, keeping its memory.
  void clear() {
    days.clear();
    lines.clear();
    heads.clear();
    anyTrading = false;
    tradingDays = datedDays = 0;
    lastDay = 0;
    rising = falling = true;
  }

  std::string_view line(const WorkDay& day) const {
    return std::string_view(lines).substr(day.offset, day.length);
  }
  std::string_view head(const WorkDay& day) const {
    return std::string_view(day.trading ? lines : heads).substr(day.offset, day.headLength);
  }

  // Adds a day of the head `head` (up to kHeadCapacity characters kept),
  // for now no trading day's.
  WorkDay& addDay(std::string_view head) {
    WorkDay& day = days.emplace_back();
    day.headLength = static_cast<std::uint8_t>(std::min(head.size(), WorkDay::kHeadCapacity));
    day.offset = heads.size();
    heads.append(head.substr(0, day.headLength));
    return day;
  }

  // Makes `day`, the last one added, the trading day whose stock line
  // (starting with its head) runs from `lineStart` to the end of `lines`;
  // its head leaves `heads`.
  void addTradingDay(WorkDay& day, std::size_t lineStart) {
    heads.resize(day.offset);
    day.trading = true;
    day.offset = lineStart;
    day.length = static_cast<std::uint32_t>(lines.size() - lineStart);
    anyTrading = true;
    ++tradingDays;
  }
};

// Adds the work line `line` to `work`: its head and, for a trading day (high,
// low, close and volume all above 0), its stock line with CR LF. A line whose
// numbers don't read is added as faulty, with the head the readers take.
void TakeWorkLine(std::string_view line, WorkDays& work);

// Adds to `work` the trading day whose head is `head` (kHeadCapacity
// characters) and whose figures, all above 0, are as the stock line's
// reader takes them, with the stock line and CR LF that the stock line
// writer (stock_file.h) makes of them: prices below 8192 are written here
// in one pass from their value, others by that writer.
void AddTradingDay(WorkDays& work, std::string_view head, float high, float low, float close,
                   std::int32_t volume);

// Nearly every history line has the plain form "CODE,02 Jan 2004,12.34,
// 12.1,12.2,1234567": a code of letters, digits and points that the padding
// takes, a date of two digits, three letters and four digits, prices of up
// to four whole digits below 8192 with up to three decimals, and a volume
// of digits that ends the line. Such a line is added to `work` in one pass,
// exactly as re-formatting it (comma_fields.h) and TakeWorkLine would add it;
// any other line gives false and adds nothing.
bool TakePlainHistoryLine(std::string_view line, WorkDays& work);

// Takes the lines of the plain form at the start of `text`, as
// TakePlainHistoryLine takes each, in one pass that finds each line's end as
// it reads the line, and counts them in `count`; a line ends at CR, LF or CR
// LF (plat::forEachTextLine). Stops before the first line of another form
// and before a line whose end, and the character after it, `text` does not
// hold; with `last`, `text` is the rest of the history (up to any character
// 26) and its end ends its last line. Dates the trading days as the new
// stock file's order reads them (WorkDays::rising). Returns the characters
// used, line ends included.
std::size_t TakePlainHistoryLines(std::string_view text, bool last, WorkDays& work,
                                  std::int32_t& count);
