// Line routines shared by the readers of daily price files and by the list
// rebuilds: cleaning a line of separators and signs, finding where a line's
// leading text (a stock code or a company name) ends and its figures begin,
// and taking a line's figures apart.
//
// Daily price files come from elsewhere as 8-bit text (Windows-1252); every
// routine here works on bytes and treats codes 128 and up as ordinary
// characters. A line's figures are always taken from that line alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.h"

// `line` without every character of code 45 (the minus sign) or below except
// the blank: control characters (tabs included) and ! " # $ % & ' ( ) * + , -
// all go, so "1,234,567" becomes "1234567" and "-0.05" becomes "0.05".
std::string CleanedLine(std::string_view line);

// LineBuffer := CleanedLine(LineBuffer).
void CleanLine(State& s);

// Where the leading text of `line` ends: the position (counted from 1) just
// before the last blank that precedes the line's first decimal number, so
// that the first FindNameEnd characters are the code or name and the figures
// follow. "BHP LIMITED   12.34" gives 13. A digit and a "." count as a
// number even in different words, as long as no character of code 59 to 174
// (letters among them) comes between them and the point where both are seen.
// 0 when the line has no such number, or no blank with text before it ahead
// of the number: the line then holds no usable figures.
std::size_t FindNameEnd(std::string_view line);

// The same for LineBuffer.
std::size_t FindNameEnd(const State& s);

// `text` without its leading blanks and control characters (codes 0 to 32).
std::string_view TrimLeadingBlanks(std::string_view text);

// `text` without its leading and trailing blanks and control characters.
std::string_view TrimBlanks(std::string_view text);

// `text` padded with blanks to at least `width` characters (never cut).
std::string PadRight(std::string_view text, std::size_t width);

// The first `count` blank-separated tokens of `text`, each running from a
// character above code 32 to the next character of code 32 or below, the way
// the file reader takes its numbers. Fewer when the text holds fewer.
std::vector<std::string_view> FigureTokens(std::string_view text, std::size_t count);

// A token as a price in single precision ("." as decimal point, optional
// sign and exponent). False when it is no number or beyond single precision.
bool ParsePrice(std::string_view token, float& price);
