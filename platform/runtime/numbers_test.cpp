/*
 * Checks the conversions between numbers and text in both directions, along with rounding. The
 * parse functions report bad input through a bool, while strToInt throws ConvertError. Most tests
 * walk a table of cases and name the current row with SCOPED_TRACE; the checks are nonfatal, so
 * one failing row does not hide the rest. floatToStrF takes its separators and currency layout
 * from what setRegionalSettings last installed, not from its arguments, so its expected texts hold
 * only under the settings in force.
 */
#include "platform/runtime/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <clocale>
#include <limits>
#include <string>

#include "platform/runtime/errors.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

using NumbersTest = testing::WorkingFolderTest;

TEST_F(NumbersTest, ParseInteger) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  // The 32-bit limits are tried on both sides: 2147483647 passes and 2147483648 fails. The whole
  // text must be a decimal number, so blanks on either side, hex prefixes and a second sign are
  // refused, while leading zeros are not.
  const Case cases[] = {
      {"0", true, 0},           {"+12", true, 12},          {"-7", true, -7},
      {"007", true, 7},         {"2147483647", true, 2147483647},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"2147483648", false, 0}, {"-2147483649", false, 0},  {"99999999999999999999", false, 0},
      {"", false, 0},           {"-", false, 0},            {" 1", false, 0},
      {"1 ", false, 0},         {"1.0", false, 0},          {"1e3", false, 0},
      {"$1F", false, 0},        {"0x1F", false, 0},         {"+-1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 42, so a parse that returns true without storing a result is caught. After a
    // failure the value is not checked.
    std::int32_t value = 42;
    EXPECT_EQ(parseInteger(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST_F(NumbersTest, ParseRealIgnoresTheLocaleDecimalPoint) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // Overflow and underflow differ: 1e400 is refused, but 1e-400 is accepted as 0. A zero mantissa
  // stays 0 whatever its exponent. A point needs digits on both sides, so ".5" and "5." both fail.
  const Case cases[] = {
      {"7.5", true, 7.5},      {"-0.25", true, -0.25},   {"+3", true, 3},
      {"1e3", true, 1000},     {"1E+3", true, 1000},     {"2.5e-2", true, 0.025},
      {"12.340", true, 12.34}, {"1e-400", true, 0},      {"0.000e999999", true, 0},
      {"7,5", false, 0},       {"7.5%", false, 0},       {".5", false, 0},
      {"5.", false, 0},        {"1e", false, 0},         {"1e+", false, 0},
      {"", false, 0},          {"-", false, 0},          {"inf", false, 0},
      {"nan", false, 0},       {"0x1p3", false, 0},      {"1e400", false, 0},
      {" 1", false, 0},        {"1.2.3", false, 0},      {"++1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = 42;
    EXPECT_EQ(parseReal(c.text, value), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
  }
}

TEST_F(NumbersTest, StrToInt) {
  EXPECT_EQ(strToInt("  42"), 42);
  EXPECT_EQ(strToInt("-3"), -3);
  // Blanks are accepted before the number, as in "  42", but not after it.
  for (const char* bad : {"", "  ", "4 2", "12 ", " 12 ", "abc", "1.5", "2147483648"}) {
    SCOPED_TRACE(bad);
    try {
      strToInt(bad);
      ADD_FAILURE() << "converted";
    } catch (const ConvertError& error) {
      // The message quotes the input untrimmed: " 12 " must appear with both of its blanks.
      EXPECT_EQ(error.what(), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
  EXPECT_EQ(intToStr(-1234567), "-1234567");
}

TEST_F(NumbersTest, RoundHalfEven) {
  // Each .5 here is exact in binary, so these are true ties: 1234.5 goes down to 1234 and 1235.5
  // up to 1236. The comparison treats 0 and -0 as equal, so the sign of a zero result is not
  // tested.
  const double cases[][2] = {{0.5, 0},   {1.5, 2},   {2.5, 2},     {-0.5, -0},  {-1.5, -2},
                             {-2.5, -2}, {2.49, 2},  {2.51, 3},    {1234.5, 1234}, {1235.5, 1236}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(roundHalfEven(c[0]), c[1]);
  }
}

TEST_F(NumbersTest, FloatToStrF) {
  struct Case {
    double value;
    FloatFormat format;
    int precision;
    int digits;
    const char* text;
  };
  const auto F = FloatFormat::Fixed;
  const auto N = FloatFormat::Number;
  const auto C = FloatFormat::Currency;
  // Precision counts significant digits and is applied before the decimals are laid out: 1234.5678
  // at precision 4 becomes 1235, then "1235.000". When the whole part needs more digits than the
  // precision, the result turns to scientific form, as with the 11 digits of 12345678901 at
  // precision 5. Ties go away from zero, unlike in roundHalfEven.
  const Case cases[] = {
      {1.2, F, 5, 2, "1.20"},
      {1234.5678, F, 4, 3, "1235.000"},
      {-3.5, F, 15, 2, "-3.50"},
      {0, F, 15, 2, "0.00"},
      {-0.001, F, 15, 2, "0.00"},             // no minus on a zero
      {0.006, F, 15, 2, "0.01"},
      {0.125, F, 15, 2, "0.13"},              // halves away from zero
      {2.5, F, 15, 0, "3"},
      {-2.5, F, 15, 0, "-3"},
      {9.999, F, 3, 2, "10.00"},
      {99999.6, F, 5, 0, "1E+5"},             // rounding adds a whole digit
      {12345678901.0, F, 5, 2, "1.2346E+10"},
      {-12345678901.0, F, 5, 2, "-1.2346E+10"},
      {0.1, F, 18, 18, "0.100000000000000006"},
      {1234567.891, N, 15, 2, "1,234,567.89"},
      {-1234567.891, N, 15, 0, "-1,234,568"},
      {123.4, N, 15, 1, "123.4"},
      {1234, N, 15, 0, "1,234"},
      {12.345678, C, 4, 3, "$12.350"},
      {-12.5, C, 15, 2, "-$12.50"},
      {1234.5, C, 15, 2, "$1,234.50"},
      {1.5, F, 0, 30, "2.000000000000000000"},  // precision and digits clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.value) + " " + std::to_string(c.precision) + " " +
                 std::to_string(c.digits) + " " + c.text);
    EXPECT_EQ(floatToStrF(c.value, c.format, c.precision, c.digits), c.text);
  }
  EXPECT_EQ(floatToStrF(std::numeric_limits<double>::infinity(), F, 15, 2), "INF");
}

TEST_F(NumbersTest, FloatToStrFFollowsTheRegionalSettings) {
  RegionalSettings german;
  german.decimalSeparator = ',';
  german.thousandSeparator = '.';
  german.currencyString = "EUR";
  // Format 3 puts the symbol after the number with a blank between; negative format 8 does the
  // same behind a leading minus.
  german.currencyFormat = 3;
  german.negCurrFormat = 8;
  setRegionalSettings(german);
  EXPECT_EQ(floatToStrF(1234567.891, FloatFormat::Number, 15, 2), "1.234.567,89");
  EXPECT_EQ(floatToStrF(1234.5, FloatFormat::Fixed, 15, 1), "1234,5");
  EXPECT_EQ(floatToStrF(12345678901.0, FloatFormat::Fixed, 5, 2), "1,2346E+10");
  EXPECT_EQ(floatToStrF(1234.5, FloatFormat::Currency, 15, 2), "1.234,50 EUR");
  EXPECT_EQ(floatToStrF(-1234.5, FloatFormat::Currency, 15, 2), "-1.234,50 EUR");

  struct Case {
    int currencyFormat;
    int negCurrFormat;
    const char* positive;
    const char* negative;
  };
  // The negative layout is chosen on its own and does not follow the positive one: the pair 3 and
  // 6 gives "1.00 $" but "1.00-$".
  const Case placements[] = {
      {0, 0, "$1.00", "($1.00)"}, {1, 3, "1.00$", "$1.00-"},   {2, 4, "$ 1.00", "(1.00$)"},
      {3, 6, "1.00 $", "1.00-$"}, {0, 9, "$1.00", "-$ 1.00"},  {0, 12, "$1.00", "$ -1.00"},
      {0, 13, "$1.00", "1.00- $"}, {0, 15, "$1.00", "(1.00 $)"},
  };
  for (const Case& c : placements) {
    SCOPED_TRACE(std::to_string(c.currencyFormat) + "/" + std::to_string(c.negCurrFormat));
    // Starting from fresh settings in each round drops the German separators and symbol set above.
    RegionalSettings s;
    s.currencyFormat = c.currencyFormat;
    s.negCurrFormat = c.negCurrFormat;
    setRegionalSettings(s);
    EXPECT_EQ(floatToStrF(1, FloatFormat::Currency, 15, 2), c.positive);
    EXPECT_EQ(floatToStrF(-1, FloatFormat::Currency, 15, 2), c.negative);
  }
}

TEST_F(NumbersTest, RegionalSettingsOfTheCLocaleAreTheDefaults) {
  // A null locale only queries the current one. The name is copied because the next setlocale call
  // may overwrite the string it points to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "C");
  const RegionalSettings s = regionalSettingsFromLocale();
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(s.decimalSeparator, '.');
  // The C locale defines neither a thousands separator nor a currency symbol, so these two values
  // have to come from the defaults.
  EXPECT_EQ(s.thousandSeparator, ',');
  EXPECT_EQ(s.currencyString, "$");
  EXPECT_EQ(s.currencyFormat, 0);
  EXPECT_EQ(s.negCurrFormat, 1);
}

TEST_F(NumbersTest, FormatFixed) {
  struct Case {
    double value;
    int decimals;
    int width;
    const char* text;
  };
  // Width is a minimum, padded with blanks on the left: "12.500" gains one to reach 7, while
  // "1234.568" keeps its 8 characters. A value that rounds to zero loses its minus, and large
  // values get neither an exponent nor thousands separators.
  const Case cases[] = {
      {12.5, 3, 7, " 12.500"},   {1234.5678, 3, 7, "1234.568"}, {0.5, 3, 7, "  0.500"},
      {12.34f, 3, 7, " 12.340"}, {-3.25, 2, 0, "-3.25"},        {-0.0001, 3, 0, "0.000"},
      {7, 0, 3, "  7"},          {1e10, 1, 0, "10000000000.0"}, {0.0005, 3, 6, " 0.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatFixed(c.value, c.decimals, c.width), c.text);
  }
}

}  // namespace
}  // namespace plat
