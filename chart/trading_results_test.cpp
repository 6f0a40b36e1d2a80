/*
 * Checks the trade summary from file to file: a test writes a results file, runs SummariseTrades
 * on the fixture's State and compares what the file holds afterwards with the input plus the
 * expected block. The fixture sets the file name and the costs per trade, on which the expected
 * figures rest. Long and oddly formed inputs make the whole-line, buffered and field-by-field ways
 * of reading agree. The conversion from hundredths is tested alone, without a file, and the last
 * test goes through the menu entry instead of calling the function.
 */
#include "chart/trading_results.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart/main_window_stand_in.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

// The figures are text already padded to ten characters, because the block is compared byte for
// byte, including its CR LF line ends.
std::string summary(const char* count, const char* total, const char* costs,
                    const char* average) {
  return std::string("     Number of Trades  = ") + count + "\r\n" +
         "     Total Gain / Loss = " + total + "\r\n" + "     Brokerage + Tax   = " + costs +
         "\r\n" + "     Everage Gain/Loss = " + average + "\r\n";
}

class TradingResultsTest : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    s.ResultsFileName = "Kelvanto.res";
    // Costs come to 14.95 + 15.00 = 29.95 per trade. Three trades cost 89.85, so a total of 750.50
    // leaves (750.50 - 89.85) / 3 = 220.22 on average.
    s.Brokerage = 14.95f;
    s.StampDuty = 15.00f;
  }
  // Googletest builds a new fixture object for each test, so changes to the costs don't carry over
  // to another test.
  State s;
};

TEST_F(TradingResultsTest, SumsUpTheTradesNetOfCosts) {
  struct Case {
    const char* what;
    std::string file;
    std::string block;
  };
  const Case cases[] = {
      {"three trades",
       "BHP   10000.00   11000.00   1000.00\r\n"
       "NAB   10000.00    9500.00   -500.00\r\n"
       "CBA    9999.00   10249.50    250.50\r\n",
       summary("         3", "    750.50", "    -89.85", "    220.22")},
      {"one trade", "RIO   10000.00   10516.00    516.00\r\n",
       summary("         1", "    516.00", "    -29.95", "    486.05")},
      {"headings, earlier summaries and short lines are no trades",
       "Stock  Buy value  Sell value  Gain\r\n"
       "RIO   10000.00   10516.00    516.00\r\n"
       "\r\n"
       "abc\r\n" +
           summary("         9", "   9999.00", "   -269.55", "   1081.05") +
           "RIO   10000.00   10516.00    516.00\r\n"
           "\r\n",
       summary("         2", "   1032.00", "    -59.90", "    486.05")},
      {"no trade", "", summary("         0", "      0.00", "      0.00", "      0.00")},
      {"a byte order mark before the first trade",
       "\xEF\xBB\xBFRIO   10000.00   10516.00    516.00\r\n",
       summary("         1", "    516.00", "    -29.95", "    486.05")},
      {"lines ended by LF alone or CR alone",
       "RIO   10000.00   10516.00    516.00\n"
       "RIO   10000.00   10516.00    516.00\r"
       "RIO   10000.00   10516.00    516.00\n",
       summary("         3", "   1548.00", "    -89.85", "    486.05")},
  };
  // All cases run on the same State, so its two text files must be reusable after each summary.
  // Comparing the whole file also shows that the lines already there are left as they were.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("Kelvanto.res", c.file);
    SummariseTrades(s);
    EXPECT_EQ(readFile("Kelvanto.res"), c.file + c.block);
    EXPECT_FALSE(s.InFile.isOpen());
  }
}

// An end-of-file mark ends the results for the summary and for its append
// alike: the summary lines go where the mark was, not behind text that no
// reader would see.
TEST_F(TradingResultsTest, TheSummaryIsAppendedAtAnEndOfFileMark) {
  const std::string trade = "RIO   10000.00   10516.00    516.00\r\n";
  // The mark is a literal of its own: written together with "BHP", the B would be read as another
  // hex digit of the escape.
  writeFile("Kelvanto.res", trade + "\x1a" + "BHP   10000.00   11000.00   1000.00\r\n");
  SummariseTrades(s);
  EXPECT_EQ(readFile("Kelvanto.res"),
            trade + summary("         1", "    516.00", "    -29.95", "    486.05"));
}

// Years of trades, over many reads of the buffer, with headings and every
// kind of line end among them: each trade is summed once, in file order.
TEST_F(TradingResultsTest, SumsALongFileLineByLine) {
  std::string file;
  float total = 0;
  int count = 0;
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (int i = 0; i < 6000; ++i) {
    if (i % 997 == 0) file += std::string("Stock  heading") + ends[i % 3];
    char gain[32];
    // Gains run from -1000.00 to 999.99 in a scattered order: i = 0 gives -1000.00, i = 1 gives
    // -920.81.
    std::snprintf(gain, sizeof gain, "%10.2f", (i * 7919 % 200000 - 100000) / 100.0);
    file += std::string("BHP   10000.00   10516.00") + gain + ends[i % 3];
    // Added in single precision and in file order, as SummariseTrades does. Rounding depends on
    // the order of the additions, so a sum in double could print other decimals.
    total = total + static_cast<float>(std::strtod(gain, nullptr));
    ++count;
  }
  file += "\r\n";
  writeFile("Kelvanto.res", file);
  SummariseTrades(s);
  const std::string written = readFile("Kelvanto.res");
  // Must stop the test on failure, since the substr calls below throw if the file came back
  // shorter than it was written.
  ASSERT_EQ(written.compare(0, file.size(), file), 0);
  char expected[64];
  std::snprintf(expected, sizeof expected, "     Number of Trades  = %10d\r\n", count);
  EXPECT_EQ(written.substr(file.size()).rfind(expected, 0), 0u) << written.substr(file.size());
  std::snprintf(expected, sizeof expected, "     Total Gain / Loss = %10.2f\r\n", total);
  EXPECT_NE(written.find(expected, file.size()), std::string::npos) << written.substr(file.size());
}

// A trade line as the program writes it is summed from one look at its
// figure; followed by a blank, the same line goes the general way. Both
// must sum alike, or fail alike, for every form of figure.
TEST_F(TradingResultsTest, WrittenAndOtherLinesSumAlike) {
  const char* const figures[] = {
      "    516.00", "   -500.00", "      0.00", "     -0.00", "      7.05", "     -0.01",
      "999999.99", " 999999.99", "-999999.99", "1234567.00", "   +12.50", "  - 12.50",
      "  --12.50", "   12.5 0", "   1 2.50", "   12.500", "  -  12.50", "  12,50   ", "    12.50x",
      "-12345.67 ", "       .50", "   -.50   ", "12345678.90"};
  // Gives the appended block, or the error's text, for one trade line. Cutting off the line and
  // its CR LF lets results for lines of different length be compared.
  const auto summarise = [&](const std::string& line) -> std::string {
    writeFile("Kelvanto.res", line + "\r\n");
    try {
      SummariseTrades(s);
    } catch (const plat::InOutError& error) {
      return std::string("fault: ") + error.what();
    }
    return readFile("Kelvanto.res").substr(line.size() + 2);
  };
  for (const std::string figure : figures) {
    SCOPED_TRACE("\"" + figure + "\"");
    const std::string line = "BHP   10000.00   10516.00" + figure;
    // With a ten-character figure the line has 5 + 20 + 10 = 35 characters, the one length
    // WrittenFigure accepts; the added blank makes it 36. A figure such as "  -  12.50" has the
    // right length but is still refused there, because a minus sign stands before the blank next
    // to the digits.
    EXPECT_EQ(summarise(line), summarise(line + " "));
  }
}

// Figures with two decimals are summed from their hundredths: each comes out
// as the number reader's conversion of its text would give it, for every
// figure below a million dollars.
TEST(GainOrLossFigure, HundredthsGiveTheReadersValueForEveryFigure) {
  // Differences are counted and checked once, as a check per value would report up to 100 million
  // failures. Values from zero up are enough, because the callers convert the amount first and
  // apply the sign afterwards.
  int differing = 0;
  for (std::int32_t hundredths = 0; hundredths < 100000000; ++hundredths) {
    const float quotient = static_cast<float>(hundredths / 100.0);
    if (HundredthsAsSingle(hundredths) != quotient) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

// Both costs are read from the State at each summary: 2 * (10 + 0) = 20, and (2000 - 20) / 2 =
// 990.
TEST_F(TradingResultsTest, CostsFollowTheConfiguration) {
  s.Brokerage = 10;
  s.StampDuty = 0;
  writeFile("Kelvanto.res",
            "BHP   10000.00   11000.00   1000.00\r\n"
            "BHP   10000.00   11000.00   1000.00\r\n");
  SummariseTrades(s);
  EXPECT_NE(readFile("Kelvanto.res").find(summary("         2", "   2000.00", "    -20.00",
                                                  "    990.00")),
            std::string::npos);
}

// "BHP  " is exactly five characters long, so it counts as a trade line although no figure
// follows.
TEST_F(TradingResultsTest, AFaultyTradeLineStopsTheSummaryBeforeAnythingIsWritten) {
  for (const std::string bad : {"BHP   10000.00   11000.00   abc\r\n",
                                // No gain or loss on the line: the next line's
                                // code is not taken for it.
                                "BHP   10000.00   11000.00\r\nNAB   10000.00   11000.00   1.00\r\n",
                                "BHP  \r\n"}) {
    SCOPED_TRACE(bad);
    writeFile("Kelvanto.res", bad);
    try {
      SummariseTrades(s);
      ADD_FAILURE() << "no error";
    } catch (const plat::InOutError& e) {
      EXPECT_EQ(e.code(), plat::kInvalidNumericInput);
      EXPECT_NE(std::string(e.what()).find("Kelvanto.res"), std::string::npos) << e.what();
    }
    // The file is unchanged because the reading pass ends before the file is opened for appending.
    EXPECT_EQ(readFile("Kelvanto.res"), bad);
    EXPECT_FALSE(s.InFile.isOpen());
  }
}

// Appending could create the file, so SummariseTrades has to return before it opens anything.
TEST_F(TradingResultsTest, NoResultsFileNoSummary) {
  SummariseTrades(s);
  EXPECT_FALSE(plat::fileExists("Kelvanto.res"));
}

TEST_F(TradingResultsTest, TheEntrySumsUpAndShowsTheFileInTheTextView) {
  MainWindowStandIn main(s);
  writeFile("Kelvanto.res", "RIO   10000.00   10516.00    516.00\r\n");
  main.Tradingresults1.click();
  EXPECT_EQ(readFile("Kelvanto.res"), "RIO   10000.00   10516.00    516.00\r\n" +
                                          summary("         1", "    516.00", "    -29.95",
                                                  "    486.05"));
  // Exactly one text is shown, under the right caption; the position and size passed with it are
  // not compared.
  EXPECT_EQ(main.shownTexts, std::vector<std::string>{"Kelvanto.res as Trading results"});
}

}  // namespace
