// Number conversion and formatting.
//
// Parsing for files and edit boxes always takes "." as the decimal point.
// Formatting for display follows the regional settings, taken from the
// process locale once and replaceable by tests; text written to the program's
// files uses formatFixed, which always writes ".".
//
// Threads: the parsing and formatting functions may be called from several
// threads at once, once the regional settings are in force (the first call
// of regionalSettings, or setRegionalSettings, made before any thread
// starts; setRegionalSettings never runs beside another thread).
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// --- parsing

// Parses a whole token as a signed decimal 32-bit integer ("+12", "-7").
// False for anything else, including blanks and values out of range.
bool parseInteger(std::string_view token, std::int32_t& out);

// Parses a whole token as a decimal number: optional sign, digits, optional
// "." with digits, optional exponent ("E" or "e", optional sign, digits).
bool parseReal(std::string_view token, double& out);

// The number at the start of [p, end) when it is of the kind that prices in
// files are made of: an optional sign, digits and an optional "." followed
// by digits, at most 15 digits in all. Returns where the number's digits end
// (the caller decides whether the token ends there), or nullptr for anything
// else, which parseReal then converts. Inline, so that a reader going through
// thousands of lines converts each price where it reads it.
//
// Such a number is m / 10^k with m below 10^15 and k below 16, both held
// exactly by a double, and one division rounds the exact quotient to the
// nearest double just as a full decimal conversion does.
static_assert(FLT_EVAL_METHOD == 0, "the division must round to double precision");
inline const char* parseShortDecimalPrefix(const char* p, const char* end, double& out) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr int kMaxDigits = 15;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  std::int64_t mantissa = 0;
  int digits = 0;
  for (; p < end && static_cast<unsigned>(*p - '0') <= 9; ++p) {
    if (++digits > kMaxDigits) return nullptr;
    mantissa = mantissa * 10 + (*p - '0');
  }
  if (digits == 0) return nullptr;
  int fractionDigits = 0;
  if (p < end && *p == '.') {
    for (++p; p < end && static_cast<unsigned>(*p - '0') <= 9; ++p) {
      if (++digits > kMaxDigits) return nullptr;
      mantissa = mantissa * 10 + (*p - '0');
      ++fractionDigits;
    }
    if (fractionDigits == 0) return nullptr;
  }
  const double value = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
  out = negative ? -value : value;
  return p;
}

// --- eight characters as one word
//
// Readers of the program's own fixed-width lines look at eight characters
// at once: loaded little-endian into a 64-bit word, character i is byte i.

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// The word with each digit character turned into its value 0 to 9 (other
// characters into other values).
constexpr std::uint64_t digitValuesOf(std::uint64_t word) { return word ^ (kEveryByte * '0'); }

// The bytes of `values` (from digitValuesOf) that are no digit, each marked
// by its high bit; 0 when all eight are digits.
constexpr std::uint64_t nonDigitBytes(std::uint64_t values) {
  return ((values + kEveryByte * (127 - 9)) | values) & (kEveryByte * 0x80);
}

// The number whose eight digits' values (from digitValuesOf) stand in
// `values`, the first digit in byte 0; leading zero bytes let fewer digits
// stand at the word's end.
constexpr std::uint64_t eightDigitNumber(std::uint64_t values) {
  values = ((values & 0x0f0f0f0f0f0f0f0fULL) * 2561) >> 8;
  values = ((values & 0x00ff00ff00ff00ffULL) * 6553601) >> 16;
  return ((values & 0x0000ffff0000ffffULL) * 42949672960001ULL) >> 32;
}

// The text as an integer; leading blanks are allowed, trailing ones are not
// ("12 " is no whole number). Raises
// ConvertError "'text' is not a valid integer value" otherwise.
std::int32_t strToInt(std::string_view text);

std::string intToStr(std::int64_t value);

// --- rounding

// The nearest whole number, halves to the even neighbour.
double roundHalfEven(double value);

// --- regional settings

struct RegionalSettings {
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  std::string currencyString = "$";
  // Placement of the currency string for positive amounts:
  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
  int currencyFormat = 0;
  // Negative amounts: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$",
  // 6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1",
  // 13 "1- $", 14 "($ 1)", 15 "(1 $)".
  int negCurrFormat = 1;
};

// The settings in force: those of the process locale unless a test replaced
// them. A locale without a currency symbol gives "$"; one without a decimal
// point gives ".".
const RegionalSettings& regionalSettings();
void setRegionalSettings(const RegionalSettings& settings);
RegionalSettings regionalSettingsFromLocale();

// --- formatting

enum class FloatFormat {
  Fixed,     // digits after the point, no thousands separators
  Number,    // as Fixed, with thousands separators
  Currency,  // as Number, with the currency string placed as the settings say
};

// The value rounded to `precision` significant digits and written with
// `digits` decimals in the regional settings. A value with more whole digits
// than `precision` is written in exponent form ("1.2345E+10").
std::string floatToStrF(double value, FloatFormat format, int precision, int digits);

// The value rounded to the nearest `decimals`-th and written with "." as the
// decimal point, right-aligned in `width` characters (wider when it needs
// more). For the program's own files.
std::string formatFixed(double value, int decimals, int width = 0);
// The same text appended to `out`, for writers that build a line piece by
// piece.
void appendFixed(std::string& out, double value, int decimals, int width = 0);

}  // namespace plat
