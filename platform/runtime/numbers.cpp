#include "platform/runtime/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/runtime/errors.h"

namespace plat {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from `i` on; returns how many were passed.
std::size_t skipDigits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  return i - start;
}

// Every price written to a file has 3 decimals, and a top-up writes
// thousands: a value below 10^14 with at most 4 decimals is scaled by 10^d
// exactly in integers (its 53-bit mantissa times 10^d fits 128 bits, then
// shifted by its binary exponent), rounded once, halves to even as to_chars
// rounds them, and written as a whole number with the point put in. Gives
// false for other values.
bool shortFixed(double value, int decimals, char (&buffer)[400], std::string_view& text) {
  static constexpr std::uint64_t kScales[] = {1, 10, 100, 1000, 10000};
  if (decimals > 4) return false;
  if (!(std::fabs(value) < 1e14)) return false;  // also NaN
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  constexpr std::uint64_t kFractionBits = (std::uint64_t{1} << 52) - 1;
  // |value| = mantissa * 2^exponent exactly.
  const std::uint64_t mantissa =
      biased == 0 ? (bits & kFractionBits) : ((bits & kFractionBits) | (std::uint64_t{1} << 52));
  const int exponent = (biased == 0 ? 1 : biased) - 1075;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kScales[decimals];
  std::uint64_t whole = 0;
  if (exponent >= 0) {
    // Below 10^14 * 10^4 < 2^64: a whole number already.
    whole = static_cast<std::uint64_t>(scaled << exponent);
  } else if (exponent > -68) {
    // scaled is below 2^67: dropping 68 bits or more leaves less than a
    // half, which rounds to zero.
    const int drop = -exponent;
    whole = static_cast<std::uint64_t>(scaled >> drop);
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << drop) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
    if (rest > half || (rest == half && whole % 2 != 0)) ++whole;
  }
  // A value that rounds to zero is written without a sign.
  const bool minus = negative && whole > 0;
  // Digits from the right: the decimals, the point, the whole part.
  char* const end = buffer + sizeof buffer;
  char* p = end;
  for (int i = 0; i < decimals; ++i) {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  }
  if (decimals > 0) *--p = '.';
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  if (minus) *--p = '-';
  text = std::string_view(p, static_cast<std::size_t>(end - p));
  return true;
}

std::optional<RegionalSettings>& settingsInForce() {
  static std::optional<RegionalSettings> settings;
  return settings;
}

// A single-character separator from a locale text. A separator outside
// ASCII (a narrow no-break space, say) cannot be held in one character; a
// blank is the nearest for grouping, the point for decimals.
char separatorFrom(const char* text, char fallback, char nonAscii) {
  if (text == nullptr || text[0] == '\0') return fallback;
  if (static_cast<unsigned char>(text[0]) >= 0x80) return nonAscii;
  return text[0];
}

int currencyFormatFrom(char precedes, char separated) {
  const bool before = precedes != 0;  // CHAR_MAX (unknown) counts as before
  const bool space = separated != 0 && separated != CHAR_MAX;
  if (before) return space ? 2 : 0;
  return space ? 3 : 1;
}

int negCurrFormatFrom(char precedes, char separated, char signPosition) {
  const bool before = precedes != 0;
  const bool space = separated != 0 && separated != CHAR_MAX;
  const int position = signPosition == CHAR_MAX ? 1 : signPosition;
  // Rows: sign position 0 (parentheses) to 4 (right after the symbol).
  static constexpr int kBeforeTight[] = {0, 1, 3, 1, 2};
  static constexpr int kBeforeSpaced[] = {14, 9, 11, 9, 12};
  static constexpr int kAfterTight[] = {4, 5, 7, 6, 7};
  static constexpr int kAfterSpaced[] = {15, 8, 10, 13, 10};
  const int row = (position >= 0 && position <= 4) ? position : 1;
  if (before) return space ? kBeforeSpaced[row] : kBeforeTight[row];
  return space ? kAfterSpaced[row] : kAfterTight[row];
}

// A decimal number as digits and the position of the point: the value is
// 0.d1d2d3... * 10^exponent, so `exponent` counts the whole digits.
struct DecimalDigits {
  std::string digits;  // no leading zeros, no trailing zeros; empty for 0
  int exponent = 0;
  bool negative = false;
};

// The value to 18 significant digits, then rounded half away from zero to at
// most `precision` significant digits and `decimals` digits after the point.
DecimalDigits toDecimal(double value, int precision, int decimals) {
  constexpr int kSignificant = 18;
  DecimalDigits d;
  d.negative = std::signbit(value);
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, std::fabs(value),
                                    std::chars_format::scientific, kSignificant - 1);
  const std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
  const std::size_t e = written.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (isDigit(written[i])) digits += written[i];
  }
  int exponent = 0;
  std::from_chars(written.data() + e + 1 + (written[e + 1] == '+'), written.data() + written.size(),
                  exponent);
  exponent += 1;
  if (digits.find_first_not_of('0') == std::string::npos) {
    d.negative = false;
    return d;
  }

  const int keep = std::min(precision, exponent + decimals);
  if (keep < 0) {
    d.negative = false;
    return d;
  }
  const bool roundUp = keep < static_cast<int>(digits.size()) && digits[keep] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (roundUp) {
    int i = keep - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits = "1";  // all nines: 9.99 becomes 10
      ++exponent;
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) {
    d.negative = false;
    return d;
  }
  d.digits = std::move(digits);
  d.exponent = exponent;
  return d;
}

std::string groupThousands(const std::string& whole, char separator) {
  std::string grouped;
  const std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) grouped += separator;
    grouped += whole[i];
  }
  return grouped;
}

// The general form with an exponent: "1.2345E+10".
std::string exponentForm(const DecimalDigits& d, char decimalSeparator) {
  std::string text;
  text += d.digits[0];
  if (d.digits.size() > 1) {
    text += decimalSeparator;
    text.append(d.digits, 1, std::string::npos);
  }
  const int exponent = d.exponent - 1;
  text += 'E';
  text += exponent < 0 ? '-' : '+';
  text += std::to_string(std::abs(exponent));
  return text;
}

std::string placeCurrency(const std::string& amount, bool negative, const RegionalSettings& s) {
  const std::string& c = s.currencyString;
  if (!negative) {
    switch (s.currencyFormat) {
      case 1: return amount + c;
      case 2: return c + " " + amount;
      case 3: return amount + " " + c;
      default: return c + amount;
    }
  }
  switch (s.negCurrFormat) {
    case 0: return "(" + c + amount + ")";
    case 2: return c + "-" + amount;
    case 3: return c + amount + "-";
    case 4: return "(" + amount + c + ")";
    case 5: return "-" + amount + c;
    case 6: return amount + "-" + c;
    case 7: return amount + c + "-";
    case 8: return "-" + amount + " " + c;
    case 9: return "-" + c + " " + amount;
    case 10: return amount + " " + c + "-";
    case 11: return c + " " + amount + "-";
    case 12: return c + " -" + amount;
    case 13: return amount + "- " + c;
    case 14: return "(" + c + " " + amount + ")";
    case 15: return "(" + amount + " " + c + ")";
    default: return "-" + c + amount;
  }
}

}  // namespace

// --- parsing

bool parseInteger(std::string_view token, std::int32_t& out) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  if (i == token.size()) return false;
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < token.size(); ++i) {
    if (!isDigit(token[i])) return false;
    value = value * 10 + (token[i] - '0');
    if (value > kLimit) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

bool parseReal(std::string_view token, double& out) {
  const char* const tokenEnd = token.data() + token.size();
  double shortValue = 0;
  // (An empty token may have no data at all, which the null pointer of a
  // failed conversion would match.)
  if (!token.empty() && parseShortDecimalPrefix(token.data(), tokenEnd, shortValue) == tokenEnd) {
    out = shortValue;
    return true;
  }
  std::size_t i = 0;
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    i = 1;
  }
  const std::size_t numberStart = i;
  if (skipDigits(token, i) == 0) return false;
  const std::size_t wholeEnd = i;
  std::size_t fractionStart = i;
  if (i < token.size() && token[i] == '.') {
    fractionStart = ++i;
    if (skipDigits(token, i) == 0) return false;
  }
  const std::size_t fractionEnd = i;
  long exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negativeExponent = token[i++] == '-';
    if (i == token.size() || !isDigit(token[i])) return false;
    for (; i < token.size() && isDigit(token[i]); ++i) {
      // Any exponent this large is out of range; capping keeps the sums sane.
      exponent = std::min(exponent * 10 + (token[i] - '0'), 100000L);
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != token.size()) return false;

  double value = 0;
  // from_chars never looks at the locale.
  const char* last = token.data() + token.size();
  const auto result = std::from_chars(token.data() + numberStart, last, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // The power of ten of the first significant digit tells an underflow,
    // which reads as 0, from an overflow, which is no number we can hold.
    const std::size_t whole = token.find_first_of("123456789", numberStart);
    long power = 0;
    if (whole < wholeEnd) {
      power = static_cast<long>(wholeEnd - whole) - 1;
    } else {
      const std::size_t fraction = token.find_first_of("123456789", fractionStart);
      power = -static_cast<long>(std::min(fraction, fractionEnd) - fractionStart) - 1;
    }
    if (power + exponent >= 0) return false;
    value = 0;
  } else if (result.ec != std::errc() || result.ptr != last) {
    return false;
  }
  out = negative ? -value : value;
  return true;
}

std::int32_t strToInt(std::string_view text) {
  std::string_view trimmed = text;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  std::int32_t value = 0;
  if (!parseInteger(trimmed, value)) {
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

std::string intToStr(std::int64_t value) { return std::to_string(value); }

// --- rounding

double roundHalfEven(double value) { return std::nearbyint(value); }

// --- regional settings

RegionalSettings regionalSettingsFromLocale() {
  RegionalSettings s;
  const std::lconv* lc = std::localeconv();
  if (lc == nullptr) return s;
  s.decimalSeparator = separatorFrom(lc->decimal_point, '.', '.');
  s.thousandSeparator = separatorFrom(lc->thousands_sep, ',', ' ');
  if (lc->currency_symbol != nullptr && lc->currency_symbol[0] != '\0') {
    s.currencyString = lc->currency_symbol;
  }
  s.currencyFormat = currencyFormatFrom(lc->p_cs_precedes, lc->p_sep_by_space);
  s.negCurrFormat = negCurrFormatFrom(lc->n_cs_precedes, lc->n_sep_by_space, lc->n_sign_posn);
  return s;
}

const RegionalSettings& regionalSettings() {
  std::optional<RegionalSettings>& settings = settingsInForce();
  if (!settings) settings = regionalSettingsFromLocale();
  return *settings;
}

void setRegionalSettings(const RegionalSettings& settings) { settingsInForce() = settings; }

// --- formatting

std::string floatToStrF(double value, FloatFormat format, int precision, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  precision = std::clamp(precision, 1, 18);
  digits = std::clamp(digits, 0, 18);
  const RegionalSettings& s = regionalSettings();
  const DecimalDigits d = toDecimal(value, precision, digits);

  if (d.exponent > precision) {
    const std::string text = exponentForm(d, s.decimalSeparator);
    return d.negative ? "-" + text : text;
  }

  std::string whole;
  if (d.exponent <= 0) {
    whole = "0";
  } else {
    for (int i = 0; i < d.exponent; ++i) {
      whole += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
    }
  }
  if (format != FloatFormat::Fixed) whole = groupThousands(whole, s.thousandSeparator);
  std::string amount = whole;
  if (digits > 0) {
    amount += s.decimalSeparator;
    for (int i = 0; i < digits; ++i) {
      const int index = d.exponent + i;
      amount += (index >= 0 && index < static_cast<int>(d.digits.size())) ? d.digits[index] : '0';
    }
  }
  if (format == FloatFormat::Currency) return placeCurrency(amount, d.negative, s);
  return d.negative ? "-" + amount : amount;
}

std::string formatFixed(double value, int decimals, int width) {
  std::string text;
  appendFixed(text, value, decimals, width);
  return text;
}

void appendFixed(std::string& out, double value, int decimals, int width) {
  decimals = std::clamp(decimals, 0, 30);
  std::string_view text;
  char buffer[400];
  if (shortFixed(value, decimals, buffer, text)) {
    // done
  } else if (!std::isfinite(value)) {
    text = std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  } else {
    // to_chars ignores the locale, so the point is always ".".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    text = std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
    if (text[0] == '-' && text.find_first_of("123456789") == std::string_view::npos) {
      text.remove_prefix(1);
    }
  }
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  }
  out.append(text);
}

}  // namespace plat
