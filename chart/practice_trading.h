// Practice trading (the Ruvavar Ezeveze): with the main window's TC box
// ticked, every click in the chart reveals one more trading day; a Ctrl-click
// buys at the price under the pointer, an Alt-click sells there. A buy shows
// its level with the stop-loss and profit-target lines, a sale both prices
// and the gain or loss, and every sale is appended as one trade line to the
// trading results file, the only lasting record of the practice.
//
// A trade always buys as many whole shares as 10,000 dollars pay for.
//
// Trade state, by Bought, Sold and TradeClosed:
//   no trade    Bought false, Sold false
//   open trade  Bought, not Sold, not TradeClosed: buy marks and buy title
//   sold        Bought, Sold, TradeClosed: buy and sale marks, sale title;
//               lasts from the sale to the end of the same click
//   closed buy  Bought, not Sold, TradeClosed: buy marks and title until the
//               end of the next click (an open trade becomes one whenever
//               the chart window is activated again, above all after a
//               message box over it closed)
//
// Trade line of the results file, columns from 1: the stock code in 1-5, the
// buy value right-aligned in 6-14, the sell value in 15-25 and the gain or
// loss in 26-35, each with 2 decimals and always "." as the decimal point, so
// that the summary reads every line back whatever the regional settings; a
// wider value is written whole and moves the later ones right. Lines end with
// CR LF. The texts in the window titles follow the regional settings.
#pragma once

#include <string>

#include "state/state.h"
#include "platform/gui/canvas.h"
#include "platform/gui/form.h"
#include "platform/gui/types.h"


// The trading results file, in the working folder.
inline constexpr const char* kResultsFileName = "Kelvanto.res";

// A click in the chart with the TC box ticked, at client position (x, y):
// Ctrl buys at the price of row y (moving an open buy there, writing
// nothing); Alt sells an open trade there and appends its trade line,
// creating the results file when it is missing, or shows "You must first buy
// before you can sell!" after a closed buy, or does nothing without a buy.
// Both held buy and sell at the same price. Then the range grows by one day
// ("End of Stockdata!" at the end of the file) and the chart is painted at
// once, by the chart window's paint handler. A Ctrl-click at a price that 10,000 dollars do not buy one share at
// (CanBuyAt) buys nothing and shows "10000 dollars do not buy one share at
// this price!"; an open trade stays as it was.
// A results file that can't be written raises plat::InOutError before the
// day advances.
void PracticeClick(State& state, plat::Form& chart, plat::ShiftState shift, int x, int y);

// A key of the practice mode, as a click with `shift` (Ctrl buys, Alt
// sells) on the newest day's close mark: the trade is made at that close
// (ClosePrice, as the last painting left it).
void PracticeKey(State& state, plat::Form& chart, plat::ShiftState shift);

// The step of a click or key: the buy or sale at `price`, its marks at
// (x, y), then the next day, as PracticeClick says.
void PracticeStep(State& state, plat::Form& chart, plat::ShiftState shift, int x, int y,
                  double price);

// Whether the chart is in the practice mode: the main window's TC box is
// ticked (false before the main window is linked).
bool PracticeModeOn(const State& state);

// Whether 10,000 dollars buy at least one share at `price`: it is above 0
// and no more than 10,000.
bool CanBuyAt(double price);

// End of every click in the chart, practice or not: a closed trade leaves
// the chart (Bought and Sold cleared).
void EndOfChartClick(State& state);

// Works out the buy from BuyPrice: StopLossPrice, BuyPriceText,
// StopLossText, Shares (10,000 / BuyPrice cut toward zero), SharesText and
// BuyValueText. A price of 0 or below gives 0 shares.
void WorkOutBuy(State& state);

// Draws the buy level (yellow, 2 pixels, from BuyX - 30 to BuyX + 70 on the
// row of BuyPrice), the stop-loss level in red when its row lies above
// BaseY and the target level in green when its row lies below row 20, both
// from BuyX to one pixel left of the grid's end (x = 760 on an 800 x 600
// screen); works out the buy (WorkOutBuy), sets the buy title
// and creates an empty results file when there is none.
void DrawBuyMarks(State& state, plat::Canvas& canvas, plat::Form& chart);

// Draws the sale marks: yellow at the row clicked to buy and fuchsia at the
// row clicked to sell, each 100 pixels long around its click; sets
// TradeClosed and the sale title.
void DrawSellMarks(State& state, plat::Canvas& canvas, plat::Form& chart);

// The window titles of an open trade and of a sale.
std::string BuyTitle(const State& state);
std::string SaleTitle(const State& state);

// Puts blanks in front of LineBuffer until it is at least `width` long.
void PadLineBuffer(State& state, std::size_t width);

// The trade line of the sale just made, without its line end.
std::string TradeLine(State& state);

// The TC box changed state: names the results file and, while the main
// window is shown, moves the focus to the From box.
void CheckBTCClick(State& state);

// Wires the TC box.
void WirePracticeTrading(State& state);
