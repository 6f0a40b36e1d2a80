// Price histories as they come from today's download pages and brokers: a
// header line naming the columns (in any order, separated by commas,
// semicolons or tabs), dates in ISO or other forms, often newest day first,
// often without a code column. This file recognises such a history by its
// first line and turns its days into the work lines that the history import
// makes of its own layout ("CODE,02 Jan 2004,high,low,close,volume"), so
// that the rest of the import (the stock file's newest day deciding what is
// appended, the journal, the history kept until its days are stored) serves
// both alike, and a day gives the same stock line whichever layout brought it.
//
// A history of the import's own layout, with no header, is left to the
// import; so is one headed by that layout's own header ("Stock",...).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/stock_date.h"
#include "data/stock_line_plain.h"
#include "state/state.h"

// The columns of a headed history, by their place from 0; npos for a column
// the header does not name.
struct HistoryColumns {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  char separator = ',';
  std::size_t date = npos;
  std::size_t high = npos;
  std::size_t low = npos;
  std::size_t close = npos;
  std::size_t volume = npos;
  std::size_t code = npos;
};

// What the first line of a history says about its layout.
struct HeaderReading {
  // True when the line is a header naming the columns; false for a data line
  // of the import's own layout (or garbage), which the import reads as ever.
  bool headed = false;
  HistoryColumns columns;
  // For a header that lacks a column the import needs: their names ("High,
  // Volume"); empty otherwise.
  std::string missing;
  // For a line of names alone (two fields or more, no figure in any) that
  // is no header the import can read: the names of its columns that it
  // doesn't know, as written ("Datum, Hoch"); empty otherwise.
  std::string unknownColumns;
};

// Reads `line` (the first line of a history that the import would read as
// data, without its line end and mark) as a header. Names count in any letter case with blanks and double
// quotes ignored: a date column ("Date", "Datetime", "Time", "Day"), "High",
// "Low", "Close" ("Last" and "Price" where there is no "Close"), "Volume"
// ("Vol") and a code column ("Symbol", "Ticker", "Code"); "Open", "Adj Close"
// and any other column are passed over. The separator is the one of comma,
// semicolon and tab that splits the line into the most fields (comma first,
// then semicolon, on a tie). A line is a header when it names a date column
// and at least one of high, low, close and volume; never when it heads the
// import's own layout: a first field "Stock", or a line that begins with a
// double quote and "St".
HeaderReading ReadHistoryHeader(std::string_view line);

// `line` split at `separator` where it stands outside double quotes; the
// fields keep their quotes and blanks. `fields` keeps its storage.
void SplitHistoryFields(std::string_view line, char separator,
                        std::vector<std::string_view>& fields);

// How the numeric dates of a history with day and month both in figures
// ("03/06/2024") are to be read.
enum class SlashOrder { kUnknown, kDayFirst, kMonthFirst, kContradictory };

// The day number of a history's date field: "2024-06-03" (anything after a
// blank or "T" behind it is a time of day, ignored), "20240603",
// "03.06.2024", "03/06/2024" as `slashes` says, "03-Jun-2024" and
// "03 Jun 2024" (or "03Jun2024"); days and months of one or two digits,
// four-digit years, month names in English in any letter case ("Okt" too),
// double quotes and surrounding blanks ignored. Empty for anything else, a
// day that does not exist, and slash dates while `slashes` is neither
// kDayFirst nor kMonthFirst.
std::optional<DayNumber> ParseHistoryDate(std::string_view field, SlashOrder slashes);

// `order` updated with what the date field `field` tells about slash dates:
// a first figure above 12 means day first, a second one above 12 month
// first; both in one file contradict each other.
SlashOrder LearnSlashOrder(SlashOrder order, std::string_view field);

// The text of a number field made ready for the import's reader: double
// quotes and blanks dropped; with `decimalComma`, dots as thousands
// separators dropped and the comma turned into the decimal point, otherwise
// commas as thousands separators dropped. Separators count only between
// groups of three digits ("1,234,567"); empty when they stand anywhere else
// ("12,34" without `decimalComma`), so that no figure is misread.
std::string CleanHistoryNumber(std::string_view field, bool decimalComma);

// "03Jun2024" for a day number: the date as the import writes it from
// "03 Jun 2024" (October as "Oct").
std::string HistoryDayText(DayNumber day);

// Raised when a headed history cannot be imported at all (a needed column
// missing, slash dates that never tell day from month, more than one code,
// an unsafe code, a day given twice with different figures); what() names
// the history and the cause. Nothing has been
// written then, and the history stays.
class HistoryRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the history CurrentFileName, whose bytes are `bytes`, when it
// begins with a header line (ReadHistoryHeader), and hands its days to
// `work`, each with the stock line of its work line in the import's own
// layout, "CODE   03Jun2024  high  low  close  volume" (TakeWorkLine); a
// history of another kind gives nothing. Sets LineCount as the import does.
// The days come in date order whatever order the history has, each day
// once; when ReverseOption is "reverse" they come newest first, as the
// import then turns its days round. The code is the code column's value,
// else the history's name without its extension; upper-cased and cut to 5
// characters. A day with a figure missing or zero is left out silently,
// like days of no trade; other lines that hold no day ("null" figures, a
// date that does not read, a repeated header, a day given again with the
// same figures) are left out and counted in one message. Raises
// HistoryRefused (see there) before it hands over any day. A text of more
// than a megabyte is emptied (its storage given back) once its days are
// read.
void ReadHeadedHistory(State& s, std::string& bytes, WorkDays& work);
