/*
 * Takes a line of price text apart, comparing characters as unsigned bytes. The trimming and token
 * routines return views into the caller's text, which must outlive them, while cleaning and
 * padding build new strings. CleanLine alone changes the State, replacing its LineBuffer.
 */
#include "data/daily_line.h"

#include <cfloat>
#include <cmath>

#include "platform/runtime/numbers.h"

namespace {

constexpr unsigned char kBlank = ' ';
constexpr unsigned char kMinusSign = '-';
// Characters from ";" up to, not including, code 175 end a number's run:
// letters, most signs and the accented letters of Windows-1252 fall here.
constexpr unsigned char kFirstWordChar = ';';
constexpr unsigned char kPastWordChars = 175;

// Where char is signed, codes 128 and up are negative and would otherwise count as control
// characters.
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

bool IsBlankOrControl(char c) { return Byte(c) <= kBlank; }

}  // namespace

std::string CleanedLine(std::string_view line) {
  std::string kept;
  kept.reserve(line.size());
  for (const char c : line) {
    if (Byte(c) > kMinusSign || Byte(c) == kBlank) kept += c;
  }
  return kept;
}

void CleanLine(State& s) { s.LineBuffer = CleanedLine(s.LineBuffer); }

std::size_t FindNameEnd(std::string_view line) {
  std::size_t lastBlank = 0;
  bool sawDot = false;
  bool sawDigit = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = Byte(line[i]);
    // Counted from 1, so 0 means no blank yet. A blank clears neither flag, so "AB 1 .5" reaches 5
    // here and returns 4.
    if (c == kBlank) lastBlank = i + 1;
    if (c == '.') sawDot = true;
    if (c >= '0' && c <= '9') sawDigit = true;
    if (c >= kFirstWordChar && c < kPastWordChars) sawDot = sawDigit = false;
    // A value of 1 is a blank opening the line, with no text before it.
    if (sawDot && sawDigit) return lastBlank > 1 ? lastBlank - 1 : 0;
  }
  return 0;
}

std::size_t FindNameEnd(const State& s) { return FindNameEnd(s.LineBuffer); }

std::string_view TrimLeadingBlanks(std::string_view text) {
  std::size_t from = 0;
  while (from < text.size() && IsBlankOrControl(text[from])) ++from;
  return text.substr(from);
}

std::string_view TrimBlanks(std::string_view text) {
  text = TrimLeadingBlanks(text);
  std::size_t to = text.size();
  while (to > 0 && IsBlankOrControl(text[to - 1])) --to;
  return text.substr(0, to);
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.resize(width, ' ');
  return padded;
}

std::vector<std::string_view> FigureTokens(std::string_view text, std::size_t count) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (tokens.size() < count) {
    while (i < text.size() && IsBlankOrControl(text[i])) ++i;
    // Trailing blanks stop here rather than add an empty token.
    if (i == text.size()) break;
    const std::size_t start = i;
    while (i < text.size() && !IsBlankOrControl(text[i])) ++i;
    tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

bool ParsePrice(std::string_view token, float& price) {
  double value = 0;
  // Checked before the cast, because converting a double beyond float's range is undefined. On
  // failure `price` keeps its old value.
  if (!plat::parseReal(token, value) || std::fabs(value) > FLT_MAX) return false;
  price = static_cast<float>(value);
  return true;
}
