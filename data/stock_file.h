// Stock files: one text line per trading day, oldest first, each line
// "CODE   DDMmmYYYY   HIGH    LOW  CLOSE  VOLUME" with CR LF. This file holds
// the one writer of such a line, shared by the history import and the daily
// top-up, and the readers that every routine reading a stock file uses.
//
// Line layout, columns from 1: code padded to 5, two blanks, the 9-character
// date (day "02", month "Jan", year "2004"); then one blank before each of
// high, low and close, each with 3 decimals right-aligned in 7 characters
// (wider when the number needs it, which moves the later columns right); two
// blanks and the volume in plain decimal digits. Columns 1-16 are the head.
//
// Readers take the head in fixed-width fields that stop at the line end, then
// read high, low, close and volume as number tokens from the same line: a
// line short of a number (an empty line, a line cut off by a killed run) is
// faulty, and the next line is read on its own. CR LF, CR and LF all end a
// line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/state.h"

// --- writing

// The 16-character head of a line: `code` padded with blanks to 5 characters
// (a longer code is kept whole), two blanks and `date9` ("02Jan2004").
std::string MakeStockLineHead(std::string_view code, std::string_view date9);

// A whole stock line without its line end: `head` as given (normally from
// MakeStockLineHead, or a head read from another line), then high, low and
// close rounded to the nearest thousandth, each after one blank and
// right-aligned in 7 characters (wider when needed), then two blanks and the
// volume in decimal digits. The caller decides which days are worth writing.
std::string FormatStockLine(std::string_view head, double high, double low, double close,
                            std::int64_t volume);

// FormatStockLine(...) appended to `out`, for writers that gather many lines
// before they write them.
void AppendStockLine(std::string& out, std::string_view head, double high, double low,
                     double close, std::int64_t volume);

// Writes FormatStockLine(...) and CR LF to `file`, which must be open for
// writing. File errors raise plat::InOutError.
void WriteStockLine(plat::TextFile& file, std::string_view head, double high, double low,
                    double close, std::int64_t volume);

// --- reading
//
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
// ReadStockLineWholeHead reads it. A faulty line is held with what the reader
// left of it (faulty set), and the first one's error is kept in table.fault
// with its index in table.firstFault. Other file errors propagate; InFile is
// then closed.
void ReadStockDays(State& state, StockDays& table);

// --- repairing

// Makes sure the stock file `name` ends with a line end before days are
// appended to it, so that no day is written onto a line that a killed run or
// a hand edit left without its end. A last line that reads as a whole stock
// line is ended with CR LF; one that does not is moved to name + ".bad"
// (added to what that file holds), with a message naming both files and
// showing the line. Uses state.InFile. Raises plat::InOutError when the file
// cannot be read or changed; the stock file is then as it was.
void RepairStockFileEnd(State& state, const std::string& name);

// Makes the existing stock file `name` fit to be appended to, before a run
// notes where it ends: what follows an end-of-file mark before its end is
// moved to name + ".bad" and the mark removed (plat::TextFile::append), and
// its last line is repaired (RepairStockFileEnd); each with its message.
// Raises plat::InOutError.
void TidyStockFileEnd(State& state, const std::string& name);
