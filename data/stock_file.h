// Stock files: one text line per trading day, oldest first, each line
// "CODE   DDMmmYYYY   HIGH    LOW  CLOSE  VOLUME" with CR LF. This file holds
// the line's layout and its one writer, shared by the history import and the
// daily top-up; the readers that every routine reading a stock file uses are
// in stock_line_read.h, the repair of a file's end in stock_file_end.h.
//
// Line layout, columns from 1: code padded to 5, two blanks, the 9-character
// date (day "02", month "Jan", year "2004"); then one blank before each of
// high, low and close, each with 3 decimals right-aligned in 7 characters
// (wider when the number needs it, which moves the later columns right); two
// blanks and the volume in plain decimal digits. Columns 1-16 are the head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/text_file.h"

// The layout's widths: the code field, the head (code, two blanks and the
// date), each price and its decimals.
inline constexpr std::size_t kStockCodeWidth = 5;
inline constexpr std::size_t kStockLineHeadWidth = 16;
inline constexpr std::size_t kStockPriceWidth = 7;
inline constexpr int kStockPriceDecimals = 3;

// --- writing
//
// Every routine here may be called from several threads at once; the file
// written belongs to the caller.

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
