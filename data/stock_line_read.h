// The readers of stock lines (layout in stock_file.h): the general reading
// of a line held whole, its fast paths for lines in the writer's layout, the
// field-by-field reading through the state record's InFile that both fall
// back on, the reading of a whole file into the chart's table of days, and
// the check's reading of a line as a dated stock line. The fast paths give
// exactly what the general reading gives, which the tests beside this file
// check form by form.
//
// Readers take the head in fixed-width fields that stop at the line end, then
// read high, low, close and volume as number tokens from the same line: a
// line short of a number (an empty line, a line cut off by a killed run) is
// faulty, and the next line is read on its own. CR LF, CR and LF all end a
// line.
//
// The routines on a line held whole may be called from several threads at
// once; those on a state record, for one state record from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/stock_date.h"
#include "data/stock_file.h"
#include "state/state.h"

// Columns of a line in the writer's layout, counted from 0: a blank after
// the head, each price in 7 characters after one blank, two blanks, then
// the volume.
inline constexpr std::size_t kStockHighColumn = kStockLineHeadWidth + 1;
inline constexpr std::size_t kStockLowColumn = kStockHighColumn + kStockPriceWidth + 1;
inline constexpr std::size_t kStockCloseColumn = kStockLowColumn + kStockPriceWidth + 1;
inline constexpr std::size_t kStockVolumeColumn = kStockCloseColumn + kStockPriceWidth + 2;

// A price of the writer's layout from its value in thousandths, as the fast
// readings give it. The general reader divides by 1000 in double precision
// and rounds to single; multiplying by the double nearest 1/1000 is quicker
// and gives the same single-precision value for every thousandth below
// 1000, which the tests check one by one.
[[gnu::always_inline]] inline float FixedWidthPrice(std::int32_t thousandths) {
  constexpr double kThousandth = 0.001;
  return static_cast<float>(thousandths * kThousandth);
}

// Each reader reads one line from state.InFile, which must be open for
// reading: the head in its view, then HighPrice, LowPrice, ClosePrice (as
// single precision) and Volume, then skips the rest of the line with its
// line end.
//
// A token that is missing or not a number (or a price beyond single
// precision, or a volume beyond 32 bits) makes the line faulty: the field
// being read and the fields after it become 0, the rest of the line is
// skipped, so the next read starts on a fresh line, and plat::InOutError(106)
// is raised for the caller to report. The head fields already read keep what
// they hold. Other file errors propagate as they are.

// The fields of one line held whole (without its line end), as a reader
// takes them: the head of up to 16 characters, the three prices in single
// precision and the volume. `head` points into the line.
struct StockLineFields {
  std::string_view head;
  float high = 0;
  float low = 0;
  float close = 0;
  std::int32_t volume = 0;
};

// The general reading of a whole line: the head, then four number tokens by
// the rules above. False when a number is missing or faulty; the field-by-
// field reader then reports the fault.
bool ParseStockLine(std::string_view line, StockLineFields& fields);

// The fast reading of a line in the writer's layout: the head, the prices
// at their columns as blank-padded "ddd.ddd" and the volume as up to ten
// digits running to the line end. It gives exactly what ParseStockLine
// gives for such a line, and false for any line of another form (a wider
// price, a sign, a tab, anything after the volume), which ParseStockLine
// then reads.
bool ParseFixedWidthStockLine(std::string_view line, StockLineFields& fields);

// The same fast reading of the line at the start of `text`, as the file
// readers take it from their read buffer, finding the line's end on the way:
// the characters it took, its line end included, or 0 where the line is of
// another form or its line end and the character after it don't lie in
// `text`. A text that holds more after the line is looked at in wider
// blocks.
std::size_t TakeFixedWidthStockLine(std::string_view text, StockLineFields& fields);

// The views of a head read already: the code field (up to 5 characters),
// the 11 characters after it (two blanks and the date), and the split date
// into DayText, MonthText and YearText.
std::string_view StockLineCode(std::string_view head);
std::string_view StockLineDate(std::string_view head);
void SetSplitDateFields(State& state, std::string_view head);

// Head as one field of up to 16 characters into LineHead.
void ReadStockLineWholeHead(State& state);

// Code (up to 5 characters) into StockCode, and the next 11 characters (the
// two blanks and the date); returns those 11 characters.
std::string ReadStockLineCodeAndDate(State& state);

// Code (up to 5 characters), 2 skipped, day into DayText, month letters into
// MonthText, 2 skipped (the century), the last two digits of the year into
// YearText; returns the code. The month is only text: "Oct" and "Okt" alike.
std::string ReadStockLineSplitDate(State& state);

// Reads state.InFile to its end into table.days, each line as
// ReadStockLineWholeHead reads it, but for the file's last line: there a
// number that is missing reads as 0 and the line is not faulty where it is
// no trading day's (an empty last line) or only its volume is missing. A faulty line is held with what
// the reader left of it (faulty set), and the first one's error is kept in table.fault
// with its index in table.firstFault. Other file errors propagate; InFile is
// then closed.
void ReadStockDays(State& state, StockDays& table);

// The day of `line` (without its line end) when it reads as a whole stock
// line, as the check of a stock file takes it: a date that names a real day,
// then high, low and close (single precision) and a 32-bit volume, all on
// this line. A line that begins with a byte order mark is none (it would
// read otherwise once it came first).
std::optional<DayNumber> StockLineDayIfWhole(std::string_view line);

// The closes that the quick reading saw move by more than `share` of the
// close before (in double precision: |close - before| > share * before,
// both above 0): where each such line begins and the close before it. One
// watch follows one text from its first line; `last` is the close of the
// line taken last; `missed` is set by a caller that reads a line by other
// means, whose close the watch then never saw.
struct CloseJump {
  const char* line;
  float before;
};
struct CloseWatch {
  double share = 0;
  float last = 0;
  bool missed = false;
  std::vector<CloseJump> jumps;
};

// The check's quick reading: the lines in the writer's layout at the start
// of `text` whose dates stand as the writer writes them (two digits of day,
// the month as "Jan" to "Dec" or "Okt", four digits of year), each a real
// day later than the one before it, the first later than `lastDay`, and
// none beginning with a byte order mark. Every line it takes is one that
// StockLineDayIfWhole gives the same day for; `watch`, when given, sees
// each taken line's close. Returns the characters taken,
// line ends included, with `lastDay` set to the last line's day; stops
// before any other line, which the general reading then judges.
std::size_t TakeOrderedFixedWidthDays(std::string_view text, DayNumber& lastDay,
                                      CloseWatch* watch = nullptr);
