#include "chart/trading_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/main_window.h"
#include "main/main_window_fixture.h"
#include "main/workflow.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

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
    s.Brokerage = 14.95f;
    s.StampDuty = 15.00f;
  }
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("Kelvanto.res", c.file);
    SummariseTrades(s);
    EXPECT_EQ(readFile("Kelvanto.res"), c.file + c.block);
    EXPECT_FALSE(s.InFile.isOpen());
  }
}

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
    EXPECT_EQ(readFile("Kelvanto.res"), bad);
    EXPECT_FALSE(s.InFile.isOpen());
  }
}

TEST_F(TradingResultsTest, NoResultsFileNoSummary) {
  SummariseTrades(s);
  EXPECT_FALSE(plat::fileExists("Kelvanto.res"));
}

class TradingResultsEntryTest : public MainWindowTest {};

TEST_F(TradingResultsEntryTest, EachChoiceAppendsABlockThatTheCleanUpRemoves) {
  // Repeated identical trades and an empty line are the user's and stay.
  const std::string trades =
      "BHP   10000.00   11000.00   1000.00\r\n"
      "BHP   10000.00   11000.00   1000.00\r\n"
      "NAB   10000.00    9500.00   -500.00\r\n"
      "\r\n"
      "CBA    9999.00   10249.50    250.50\r\n";
  writeFile("Kelvanto.res", trades);
  RunStart(s);
  form->ButGraph.click();
  ASSERT_TRUE(form->Tradingresults1.enabled());

  form->Tradingresults1.click();
  form->Tradingresults1.click();
  // 1750.50 less 119.80 is 1630.70 over 4 trades: 407.675 in single
  // precision lies just below the half.
  const std::string block = summary("         4", "   1750.50", "   -119.80", "    407.67");
  EXPECT_EQ(readFile("Kelvanto.res"), trades + block + block);
  EXPECT_EQ(form->Label9.caption(), "Trading results");
  EXPECT_EQ(form->Memo2.left(), 219);
  EXPECT_EQ(form->Memo2.width(), 339);
  const std::vector<std::string> shown = form->Memo2.lines();
  ASSERT_EQ(shown.size(), 13u);
  EXPECT_EQ(shown[5], "     Number of Trades  =          4");
  EXPECT_EQ(shown[12], "     Everage Gain/Loss =     407.67");

  char esc = 27;
  form->Memo2.onKeyPress(esc);
  EXPECT_EQ(readFile("Kelvanto.res"), trades);
  EXPECT_FALSE(plat::fileExists("Kelvanto.tem"));
  EXPECT_TRUE(sink.records.empty());
}

TEST_F(TradingResultsEntryTest, AFaultyTradeLineLeavesTheViewClosed) {
  writeFile("Kelvanto.res", "BHP   10000.00   11000.00   abc\r\n");
  RunStart(s);
  form->ButGraph.click();
  form->Tradingresults1.click();
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].kind, plat::MessageRecord::Kind::Error);
  EXPECT_FALSE(form->Memo2.visible());
  EXPECT_EQ(readFile("Kelvanto.res"), "BHP   10000.00   11000.00   abc\r\n");
}

}  // namespace
