#include "data/daily_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace {

TEST(CleanLine, KeepsBlanksAndCharactersAboveTheMinusSign) {
  struct Case {
    std::string line;
    std::string cleaned;
  };
  const Case cases[] = {
      {"BHP 12.40 1,500,000", "BHP 12.40 1500000"},
      {"-0.05 +1.5 (2.5) 30% $4 #5 &6 'x' \"y\" !*", "0.05 1.5 2.5 30 4 5 6 x y "},
      // Tabs and other control characters go; blanks stay.
      {"BHP\t12.40\r\x01 x", "BHP12.40 x"},
      // The point, the slash and everything from code 46 up stay, also the
      // characters of Windows-1252 above 127.
      {"./:;<=>?@[\\]^_`{|}~\x7f\xa9\xe9", "./:;<=>?@[\\]^_`{|}~\x7f\xa9\xe9"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CleanedLine(c.line), c.cleaned);
  }
  State s;
  s.LineBuffer = "A,B";
  CleanLine(s);
  EXPECT_EQ(s.LineBuffer, "AB");
}

TEST(FindNameEnd, EndsTheLeadingTextBeforeTheBlanksOfTheFirstNumber) {
  struct Case {
    const char* line;
    std::size_t end;
  };
  const Case cases[] = {
      {"BHP LIMITED   12.34", 13},
      {"BHP    20011005  12.34  12.50", 16},
      {"BHP 12.3", 3},
      // A digit and a point in different words still make a number.
      {"AB 1 X.", 0},  // the letter between them clears both
      {"AB 1 .5", 4},
      {"NAB 2 LTD  .50", 10},
      // A letter after the digit starts over; so do signs from ";" on.
      {"A1B .C 7.5", 6},
      {"Q;1.5 x", 0},
      // No number, or no blank before it: no usable figures.
      {"BHP LIMITED", 0},
      {"12.34 BHP", 0},
      {" 12.34", 0},
      {"", 0},
      // Code 175 and above do not clear the flags; 174 does.
      {"X 1\xaf. y", 1},
      {"X 1\xae. y", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FindNameEnd(std::string_view(c.line)), c.end);
  }
}

TEST(DailyLineText, TrimsPadsAndSplitsFigures) {
  EXPECT_EQ(TrimLeadingBlanks(" \t\x01 BHP  "), "BHP  ");
  EXPECT_EQ(TrimBlanks(" \tBHP \r"), "BHP");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(PadRight("BHP", 5), "BHP  ");
  EXPECT_EQ(PadRight("ABCDEFG", 5), "ABCDEFG");
  EXPECT_EQ(FigureTokens("  1.5\t2 x\x01y ", 9),
            (std::vector<std::string_view>{"1.5", "2", "x", "y"}));
  EXPECT_EQ(FigureTokens("1 2 3", 2), (std::vector<std::string_view>{"1", "2"}));

  float price = 0;
  EXPECT_TRUE(ParsePrice("-12.5", price));
  EXPECT_EQ(price, -12.5f);
  EXPECT_TRUE(ParsePrice("1e3", price));
  EXPECT_EQ(price, 1000.0f);
  for (const char* bad : {"12,5", "x", "", "1e39", "."}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParsePrice(bad, price));
  }
}

}  // namespace
