#include "chart/practice_trading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chart/chart_scale.h"
#include "chart/chart_window.h"
#include "chart/chart_window_fixture.h"
#include "chart/main_window_stand_in.h"
#include "data/stock_file.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "platform/testing/test_support.h"

namespace {

using plat::Color;

// Five days of BHP. The first day spans 2.05 to 6.55, so the scale runs from
// 2.00 (ChartBottom) to 6.60 at one pixel per cent: price(row) is
// 2 + (515 - row) / 100. The later days lie in the middle of the chart, so
// no painting rescales.
std::string fiveDays() {
  const char* dates[] = {"05Jan2004", "06Jan2004", "07Jan2004", "08Jan2004", "09Jan2004"};
  std::string text = FormatStockLine(MakeStockLineHead("BHP", dates[0]), 6.55, 2.05, 4, 1000) +
                     "\r\n";
  for (int i = 1; i < 5; ++i) {
    text += FormatStockLine(MakeStockLineHead("BHP", dates[i]), 4.0, 3.5, 3.8, 1000 + i) + "\r\n";
  }
  return text;
}

class PracticeTradingTest : public ChartWindowFixture {
 protected:
  void SetUp() override {
    ChartWindowFixture::SetUp();
    s.StopLossPercent = 7.5f;
    s.WinPercent = 10.0f;
    s.ResultsFileName = "Kelvanto.res";
    writeFile("BHP.stk", fiveDays());
    s.CurrentFileName = "BHP.stk";
    s.StockCode = "BHP  ";
    s.LineCount = 5;
    s.FirstLine = 1;
    s.LastLine = 3;
    s.DaysShown = 2;
    ScanPriceRange(s);
    OpenPracticeChart();
  }

  void click(int x, int y, bool ctrl = false, bool alt = false) {
    plat::ShiftState shift;
    shift.ctrl = ctrl;
    shift.alt = alt;
    shift.left = true;
    chart->FormMouseDown(plat::MouseButton::Left, shift, x, y);
  }
  void buy(int x, int y) { click(x, y, true, false); }
  void sell(int x, int y) { click(x, y, false, true); }

  Color pixel(int x, int y) { return chart->canvas().pixel(x, y); }

  // True when every pixel of row y from x0 to x1 (end excluded) is `colour`.
  bool rowIs(int y, int x0, int x1, Color colour) {
    for (int x = x0; x < x1; ++x)
      if (pixel(x, y) != colour) return false;
    return true;
  }
  // True when no pixel of row y from x0 to x1 (end excluded) is `colour`.
  bool rowLacks(int y, int x0, int x1, Color colour) {
    for (int x = x0; x < x1; ++x)
      if (pixel(x, y) == colour) return false;
    return true;
  }
};

TEST_F(PracticeTradingTest, TheScaleOfTheseTestsIsOnePixelPerCentFromTwoDollars) {
  EXPECT_FLOAT_EQ(s.ChartBottom, 2.0f);
  EXPECT_EQ(s.PixelsPerUnit, 1.0);
  EXPECT_EQ(s.BaseY, 515);
  EXPECT_DOUBLE_EQ(RowToPrice(s, 465), 2.5);
}

TEST_F(PracticeTradingTest, ACtrlClickBuysWithItsLevelsAndTitle) {
  buy(200, 465);
  EXPECT_TRUE(s.Bought);
  EXPECT_FALSE(s.Sold);
  EXPECT_FALSE(s.TradeClosed);
  EXPECT_DOUBLE_EQ(s.BuyPrice, 2.5);
  EXPECT_EQ(s.Shares, 4000);
  EXPECT_EQ(s.BuyPriceText, "2.50");
  EXPECT_EQ(s.BuyValueText, "10000.00");
  EXPECT_NEAR(s.StopLossPrice, 2.3125, 1e-12);
  EXPECT_EQ(s.StopLossText, "2.31");
  // Code, a blank and the company name (one blank without a stock list).
  EXPECT_EQ(chart->caption(), std::string("BHP    ") +
                                  "      Buy # 4000  at $2.50  = $10000.00     ***      StopLoss "
                                  "7.5% =  $2.31");
  // The day advanced and the chart shows it.
  EXPECT_EQ(s.LastLine, 4);
  EXPECT_EQ(s.DaysShown, 3);
  EXPECT_EQ(s.ChartX, 30 + 3 * 7);
  // The buy makes an empty results file ready for the sale.
  EXPECT_TRUE(plat::fileExists("Kelvanto.res"));
  EXPECT_EQ(readFile("Kelvanto.res"), "");
  EXPECT_TRUE(sink.records.empty());

  // The buy level: yellow, two pixels high, from 30 left of the click to 70
  // right of it; the stop-loss (2.3125) in red and the target (2.75) in
  // green from the click to x = 760.
  EXPECT_TRUE(rowIs(465, 170, 270, plat::kYellow));
  EXPECT_TRUE(rowIs(464, 170, 270, plat::kYellow));
  EXPECT_TRUE(rowLacks(466, 150, 290, plat::kYellow));
  EXPECT_TRUE(rowLacks(463, 150, 290, plat::kYellow));
  EXPECT_NE(pixel(166, 465), plat::kYellow);
  EXPECT_NE(pixel(273, 465), plat::kYellow);
  EXPECT_TRUE(rowIs(484, 271, 760, plat::kRed));
  EXPECT_NE(pixel(760, 484), plat::kRed);
  EXPECT_NE(pixel(199, 484), plat::kRed);
  EXPECT_TRUE(rowIs(440, 200, 760, plat::kGreen));
  EXPECT_NE(pixel(760, 440), plat::kGreen);
  EXPECT_NE(pixel(199, 440), plat::kGreen);
}

TEST_F(PracticeTradingTest, SalesWriteTheirTradeLine) {
  struct Case {
    const char* what;
    int sellRow;
    const char* sellValue;
    const char* gainOrLoss;
    const char* line;
  };
  const Case cases[] = {
      {"gain", 440, "11000.00", "1000.00", "BHP   10000.00   11000.00   1000.00"},
      {"loss", 490, "9000.00", "-1000.00", "BHP   10000.00    9000.00  -1000.00"},
      {"at the buy price", 465, "10000.00", "0.00", "BHP   10000.00   10000.00      0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("Kelvanto.res");
    s.LastLine = 3;
    s.DaysShown = 2;
    buy(200, 465);
    sell(300, c.sellRow);
    EXPECT_EQ(s.SellValueText, c.sellValue);
    EXPECT_EQ(s.GainLossText, c.gainOrLoss);
    EXPECT_EQ(readFile("Kelvanto.res"), std::string(c.line) + "\r\n");
    EXPECT_EQ(chart->caption(), std::string("BHP    ") + "    ***    Buy # 4000 x  $2.50 = $10000.00" +
                                    "    ***    Sell at $" +
                                    plat::floatToStrF(RowToPrice(s, c.sellRow),
                                                      plat::FloatFormat::Fixed, 7, 2) +
                                    " = $" + c.sellValue + "   ***   G/L = $" + c.gainOrLoss);
    // The trade is over at the end of the click; the marks stay on screen.
    EXPECT_FALSE(s.Bought);
    EXPECT_FALSE(s.Sold);
    EXPECT_TRUE(s.TradeClosed);
    EXPECT_EQ(s.LastLine, 5);
    EXPECT_TRUE(sink.records.empty());
  }
}

TEST_F(PracticeTradingTest, SaleMarksAtTheClickedRows) {
  buy(200, 465);
  sell(400, 440);
  // Yellow at the row clicked to buy, fuchsia at the row clicked to sell,
  // one pixel high, 50 either side of the click, end point left out.
  EXPECT_TRUE(rowIs(465, 150, 250, plat::kYellow));
  EXPECT_NE(pixel(149, 465), plat::kYellow);
  EXPECT_TRUE(rowIs(440, 350, 450, plat::kFuchsia));
  EXPECT_NE(pixel(349, 440), plat::kFuchsia);
  EXPECT_NE(pixel(450, 440), plat::kFuchsia);
  EXPECT_TRUE(rowLacks(439, 300, 500, plat::kFuchsia));
  EXPECT_TRUE(rowLacks(441, 300, 500, plat::kFuchsia));
  // The target level goes on beside the sale mark.
  EXPECT_EQ(pixel(500, 440), plat::kGreen);

  // The next painting shows the chart without the trade.
  chart->FormPaint();
  EXPECT_TRUE(rowLacks(440, 30, 790, plat::kFuchsia));
  EXPECT_TRUE(rowLacks(465, 30, 790, plat::kYellow));
  EXPECT_EQ(chart->caption().find("Buy #"), std::string::npos);
}

TEST_F(PracticeTradingTest, CtrlAndAltTogetherBuyAndSellAtOnce) {
  // No painting has made the results file yet: the sale makes it.
  std::remove("Kelvanto.res");
  s.BuyPrice = 1.0;  // an older buy, whose figures must not be used
  s.Shares = 10000;
  s.BuyValueText = "10000.00";
  plat::ShiftState both;
  both.ctrl = true;
  both.alt = true;
  chart->FormMouseDown(plat::MouseButton::Right, both, 200, 465);
  EXPECT_EQ(s.Shares, 4000);
  EXPECT_EQ(readFile("Kelvanto.res"), "BHP   10000.00   10000.00      0.00\r\n");
  EXPECT_FALSE(s.Bought);
}

TEST_F(PracticeTradingTest, ASecondBuyMovesTheOpenTradeAndWritesNothing) {
  buy(200, 465);
  buy(250, 415);
  EXPECT_DOUBLE_EQ(s.BuyPrice, 3.0);
  EXPECT_EQ(s.BuyX, 250);
  EXPECT_EQ(s.BuyY, 415);
  EXPECT_EQ(s.Shares, 3333);
  EXPECT_EQ(s.BuyValueText, "9999.00");
  EXPECT_TRUE(s.Bought);
  EXPECT_FALSE(s.TradeClosed);
  EXPECT_EQ(readFile("Kelvanto.res"), "");
  // Only the new buy level shows.
  EXPECT_TRUE(rowLacks(465, 150, 300, plat::kYellow));
  EXPECT_TRUE(rowIs(415, 220, 320, plat::kYellow));
  // A plain click keeps the trade open.
  click(300, 300);
  EXPECT_TRUE(s.Bought);
  EXPECT_FALSE(s.TradeClosed);
}

TEST_F(PracticeTradingTest, ASaleWithoutAnOpenTradeOnlyAdvances) {
  // Nothing bought: no message, no line, just the next day.
  sell(300, 440);
  EXPECT_TRUE(sink.records.empty());
  EXPECT_FALSE(plat::fileExists("Kelvanto.res"));
  EXPECT_EQ(s.LastLine, 4);
  EXPECT_FALSE(s.Sold);

  // A buy closed by an activation of the window (after any message box):
  // the sale is refused.
  buy(200, 465);
  chart->runActivate();
  EXPECT_TRUE(s.Bought);
  EXPECT_TRUE(s.TradeClosed);
  sell(300, 440);
  EXPECT_EQ(messages(), std::vector<std::string>{"You must first buy before you can sell!"});
  EXPECT_EQ(readFile("Kelvanto.res"), "");
  EXPECT_EQ(s.LastLine, 6);
  EXPECT_FALSE(s.Bought);
}

TEST_F(PracticeTradingTest, TheEndOfTheDataDropsAnOpenTrade) {
  s.LastLine = 6;  // every day shown
  s.DaysShown = 5;
  buy(200, 465);
  EXPECT_EQ(messages(), std::vector<std::string>{"End of Stockdata!"});
  EXPECT_EQ(s.LastLine, 6);
  EXPECT_EQ(s.DaysShown, 5);
  // The box closing closed the buy, and the click's end dropped it.
  EXPECT_FALSE(s.Bought);
  sell(300, 440);
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_EQ(readFile("Kelvanto.res"), "");
}

TEST_F(PracticeTradingTest, LevelsOutsideTheChartAreNotDrawn) {
  struct Case {
    const char* what;
    int buyRow;
    int levelRow;
    Color colour;
    bool drawn;
  };
  const Case cases[] = {
      // Stop-loss 2.00725 lands on the base line itself; 2.0165 one above.
      {"stop-loss on the base line", 498, 515, plat::kRed, false},
      {"stop-loss above the base line", 497, 514, plat::kRed, true},
      // Target 6.952 lands on row 20; 6.941 on row 21.
      {"target on row 20", 83, 20, plat::kGreen, false},
      {"target on row 21", 84, 21, plat::kGreen, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.LastLine = 3;
    buy(600, c.buyRow);
    EXPECT_EQ(PriceToRow(s, c.colour == plat::kRed
                                ? s.StopLossPrice
                                : (100 + static_cast<double>(s.WinPercent)) * (s.BuyPrice / 100)),
              c.levelRow);
    if (c.drawn) {
      EXPECT_TRUE(rowIs(c.levelRow, 600, 760, c.colour));
    } else {
      EXPECT_TRUE(rowLacks(c.levelRow, 600, 790, c.colour));
    }
  }
}

TEST_F(PracticeTradingTest, NoBuyAtAPriceOfZeroOrBelow) {
  s.ScaleBottom = 0;
  s.ChartBottom = 0;
  s.ScaleTop = 460;
  ChooseScale(s);
  buy(200, 520);  // below the base line: a negative price
  buy(200, 515);  // on it: 0
  EXPECT_FALSE(s.Bought);
  EXPECT_EQ(s.LastLine, 5);  // each click still showed the next day
  const std::string refused = "10000 dollars do not buy one share at this price!";
  EXPECT_EQ(messages(), (std::vector<std::string>{refused, refused}));
}

TEST_F(PracticeTradingTest, TheResultsFileKeepsThePointWhateverTheRegion) {
  plat::RegionalSettings comma;
  comma.decimalSeparator = ',';
  comma.thousandSeparator = '.';
  plat::setRegionalSettings(comma);
  buy(200, 465);
  EXPECT_NE(chart->caption().find("at $2,50  = $10000,00"), std::string::npos)
      << chart->caption();
  sell(300, 440);
  EXPECT_NE(chart->caption().find("G/L = $1000,00"), std::string::npos) << chart->caption();
  EXPECT_EQ(readFile("Kelvanto.res"), "BHP   10000.00   11000.00   1000.00\r\n");
}

TEST_F(PracticeTradingTest, TradeLinesAreAppendedToEarlierOnes) {
  const std::string earlier = "OLD   10000.00   10100.00    100.00\r\n\r\n     Total\r\n";
  writeFile("Kelvanto.res", earlier);
  buy(200, 465);
  sell(300, 440);
  buy(200, 465);
  sell(300, 440);
  EXPECT_EQ(readFile("Kelvanto.res"), earlier + "BHP   10000.00   11000.00   1000.00\r\n" +
                                          "BHP   10000.00   11000.00   1000.00\r\n");

  // A last line left without its line end by a hand edit stays a line of
  // its own.
  writeFile("Kelvanto.res", "OLD   10000.00   10100.00    100.00");
  s.LastLine = 3;
  buy(200, 465);
  sell(300, 440);
  EXPECT_EQ(readFile("Kelvanto.res"),
            "OLD   10000.00   10100.00    100.00\r\nBHP   10000.00   11000.00   1000.00\r\n");
}

TEST_F(PracticeTradingTest, TradeLineColumns) {
  struct Case {
    const char* code;
    const char* buy;
    const char* sell;
    const char* gain;
    const char* line;
  };
  const Case cases[] = {
      {"BHP  ", "10000.00", "11000.00", "1000.00", "BHP   10000.00   11000.00   1000.00"},
      {"A    ", "9999.99", "1.00", "-9998.99", "A      9999.99       1.00  -9998.99"},
      // Wider values are written whole and push the later ones right.
      {"WIDE ", "1234567.89", "12345678901.00", "12345666333.11",
       "WIDE 1234567.8912345678901.0012345666333.11"},
      // The code as held, short or not.
      {"XY", "1.00", "2.00", "1.00", "XY     1.00       2.00      1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    s.StockCode = c.code;
    s.BuyValueText = c.buy;
    s.SellValueText = c.sell;
    s.GainLossText = c.gain;
    EXPECT_EQ(TradeLine(s), c.line);
  }
}

TEST_F(PracticeTradingTest, AResultsFileThatCantBeWrittenStopsTheClickBeforeTheNextDay) {
  writeFile("Kelvanto.res", "OLD   10000.00   10100.00    100.00\r\n");
  buy(200, 465);
  plat::setFileFaultHook([](plat::FileOp op, const std::string&) {
    if (op == plat::FileOp::Write) throw plat::InOutError(101);
  });
  plat::ShiftState alt;
  alt.alt = true;
  EXPECT_THROW(PracticeClick(s, *chart, alt, 300, 440), plat::InOutError);
  plat::setFileFaultHook({});
  EXPECT_EQ(s.LastLine, 4);
  EXPECT_FALSE(s.OutFile.isOpen());
  EXPECT_EQ(readFile("Kelvanto.res"), "OLD   10000.00   10100.00    100.00\r\n");
}

TEST_F(PracticeTradingTest, LeavingByKeyClearsTheTrade) {
  buy(200, 465);
  int esc = plat::kVkEscape;
  chart->FormKeyDown(esc, plat::ShiftState{});
  EXPECT_FALSE(s.Bought);
  EXPECT_FALSE(s.Sold);
  EXPECT_FALSE(main->CheckBTC.checked());
  // The next chart shows no trade.
  chart->show();
  chart->runActivate();
  chart->FormPaint();
  EXPECT_EQ(chart->caption().find("Buy #"), std::string::npos);
}

TEST_F(PracticeTradingTest, TheTCBoxNamesTheResultsFileAndFocusesFrom) {
  s.ResultsFileName.clear();
  main->CheckBTC.setChecked(false);  // main window hidden: the focus stays
  EXPECT_EQ(s.ResultsFileName, "Kelvanto.res");
  chart->hide();
  main->show();
  plat::Application::processEvents();
  main->Edit2.setFocus();
  main->CheckBTC.setChecked(true);
  EXPECT_TRUE(main->Edit1.focused());
}

}  // namespace
