#include "chart/practice_trading.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "chart/chart_area.h"
#include "chart/chart_scale.h"
#include "chart/main_window_link.h"
#include "chart/price_rows.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_scan.h"

namespace {

// What one trade is worth at the buy, in dollars.
constexpr double kTradeAmount = 10000;
// The stop-loss and target levels end this far left of the grid's end
// (at x = 760 on an 800 x 600 screen).
constexpr int kLevelEndInset = 1;
// A target level this close to the window top is not drawn.
constexpr int kTopMargin = 20;
constexpr const char* kNoShareMessage = "10000 dollars do not buy one share at this price!";

// Fixed-point with 2 decimals after rounding to `precision` significant
// digits, in the regional settings.
std::string FixedText(double value, int precision) {
  return plat::floatToStrF(value, plat::FloatFormat::Fixed, precision, 2);
}

// A fixed-point text as the results file holds it: with "." as the decimal
// point whatever the regional settings.
std::string FileNumber(std::string text) {
  const char separator = plat::regionalSettings().decimalSeparator;
  if (separator != '.') std::replace(text.begin(), text.end(), separator, '.');
  return text;
}

void Line(plat::Canvas& canvas, plat::Color colour, int width, int x0, int x1, int y) {
  canvas.pen = plat::Pen{colour, width, plat::PenStyle::Solid};
  canvas.moveTo(x0, y);
  canvas.lineTo(x1, y);
}

// Adds the trade line of the sale just made to the results file, creating
// the file when it is missing. The file is written anew beside the old one,
// which it then replaces: a failed write leaves the old trades as they were,
// and a last line that a hand edit left without its line end still gets one,
// so the new line never runs on from it.
void AppendTradeLine(State& s) {
  std::vector<std::string> lines;
  if (plat::fileExists(s.ResultsFileName)) lines = plat::readAllLines(s.ResultsFileName);
  lines.push_back(TradeLine(s));
  plat::writeLinesReplacing(s.ResultsFileName, lines);
}

void Sell(State& s, double price, int x, int y) {
  // A buy made in this same click has not been painted yet: its shares and
  // value are worked out here, so the line carries this buy's figures.
  WorkOutBuy(s);
  s.TradeClosed = true;
  s.Sold = true;
  s.SellX = x;
  s.SellY = y;
  s.SellPriceText = TradePriceText(price, 7);
  s.SellValueText = FixedText(s.Shares * price, 9);
  s.GainLossText = FixedText(s.Shares * (price - s.BuyPrice), 9);
  AppendTradeLine(s);
}

// The results file is made empty when missing, never emptied when present.
void CreateResultsFile(State& s) {
  if (plat::fileExists(s.ResultsFileName)) return;
  plat::TextFile& out = s.OutFile;
  out.assign(s.ResultsFileName);
  out.rewrite();
  out.close();
}

}  // namespace

bool PracticeModeOn(const State& s) {
  return s.MainLink != nullptr && s.MainLink->checkBTC().checked();
}

bool CanBuyAt(double price) { return price > 0 && kTradeAmount / price >= 1; }

void PracticeClick(State& s, plat::Form& chart, plat::ShiftState shift, int x, int y) {
  double price = 0;
  if (shift.ctrl || shift.alt) price = RowToPrice(s, y);
  PracticeStep(s, chart, shift, x, y, price);
}

void PracticeKey(State& s, plat::Form& chart, plat::ShiftState shift) {
  // The newest bar stands last among the bars drawn.
  const int newest = static_cast<int>(s.Drawn.bars.size()) - 1;
  const int x = s.Drawn.left + std::max(newest, 0) * s.Drawn.step;
  const double close = s.ClosePrice;
  PracticeStep(s, chart, shift, x, PriceToRow(s, close), close);
}

void PracticeStep(State& s, plat::Form& chart, plat::ShiftState shift, int x, int y,
                  double price) {
  const bool buys = shift.ctrl && CanBuyAt(price);
  if (shift.ctrl && !buys) plat::showMessage(kNoShareMessage);
  if (buys) {
    s.Bought = true;
    s.TradeClosed = false;
    s.BuyX = x;
    s.BuyY = y;
    s.BuyPrice = price;
  }
  if (shift.alt && s.Bought) {
    if (s.TradeClosed) {
      plat::showMessage("You must first buy before you can sell!");
    } else {
      Sell(s, price, x, y);
    }
  }
  if (s.LastLine < s.LineCount + 1) {
    ++s.LastLine;
    ++s.DaysShown;
  } else {
    plat::showMessage("End of Stockdata!");
  }
  if (chart.onPaint) chart.onPaint();
}

void EndOfChartClick(State& s) {
  if (s.TradeClosed) {
    s.Bought = false;
    s.Sold = false;
  }
}

void WorkOutBuy(State& s) {
  s.StopLossPrice = (100 - static_cast<double>(s.StopLossPercent)) * (s.BuyPrice / 100);
  s.BuyPriceText = TradePriceText(s.BuyPrice, 5);
  s.StopLossText = TradePriceText(s.StopLossPrice, 5);
  double shares = s.BuyPrice > 0 ? std::trunc(kTradeAmount / s.BuyPrice) : 0;
  shares = std::min(shares, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  s.Shares = static_cast<std::int32_t>(shares);
  s.SharesText = plat::intToStr(s.Shares);
  s.BuyValueText = FixedText(s.Shares * s.BuyPrice, 9);
}

void DrawBuyMarks(State& s, plat::Canvas& canvas, plat::Form& chart) {
  Line(canvas, plat::kYellow, 2, s.BuyX - 30, s.BuyX + 70, PriceToRow(s, s.BuyPrice));
  WorkOutBuy(s);
  const int levelEnd = ChartAreaOf(s).gridRight - kLevelEndInset;
  const int stopLossRow = PriceToRow(s, s.StopLossPrice);
  if (stopLossRow < s.BaseY) Line(canvas, plat::kRed, 1, s.BuyX, levelEnd, stopLossRow);
  const double target = (100 + static_cast<double>(s.WinPercent)) * (s.BuyPrice / 100);
  const int targetRow = PriceToRow(s, target);
  if (targetRow > kTopMargin) Line(canvas, plat::kGreen, 1, s.BuyX, levelEnd, targetRow);
  chart.setCaption(BuyTitle(s));
  CreateResultsFile(s);
}

void DrawSellMarks(State& s, plat::Canvas& canvas, plat::Form& chart) {
  Line(canvas, plat::kYellow, 1, s.BuyX - 50, s.BuyX + 50, s.BuyY);
  Line(canvas, plat::kFuchsia, 1, s.SellX - 50, s.SellX + 50, s.SellY);
  s.TradeClosed = true;
  chart.setCaption(SaleTitle(s));
}

std::string BuyTitle(const State& s) {
  return s.StockCode + " " + s.StockTitle.str() + "      Buy # " + s.SharesText + "  at $" +
         s.BuyPriceText + "  = $" + s.BuyValueText + "     ***      StopLoss " +
         plat::floatToStrF(s.StopLossPercent, plat::FloatFormat::Fixed, 4, 1) + "% =  $" +
         s.StopLossText;
}

std::string SaleTitle(const State& s) {
  return s.StockCode + " " + s.StockTitle.str() + "    ***    Buy # " + s.SharesText + " x  $" +
         s.BuyPriceText + " = $" + s.BuyValueText + "    ***    Sell at $" + s.SellPriceText +
         " = $" + s.SellValueText + "   ***   G/L = $" + s.GainLossText;
}

void PadLineBuffer(State& s, std::size_t width) {
  if (s.LineBuffer.size() < width) s.LineBuffer.insert(0, width - s.LineBuffer.size(), ' ');
}

std::string TradeLine(State& s) {
  std::string line = s.StockCode.str();
  s.LineBuffer = FileNumber(s.BuyValueText);
  PadLineBuffer(s, 9);
  line += s.LineBuffer;
  s.LineBuffer = FileNumber(s.SellValueText);
  PadLineBuffer(s, 11);
  line += s.LineBuffer;
  s.LineBuffer = FileNumber(s.GainLossText);
  PadLineBuffer(s, 10);
  line += s.LineBuffer;
  return line;
}

void CheckBTCClick(State& s) {
  s.ResultsFileName = kResultsFileName;
  MainWindowLink& main = *s.MainLink;
  if (main.form1().visible()) main.edit1().setFocus();
}

void WirePracticeTrading(State& s) {
  s.MainLink->checkBTC().onClick = [&s] { CheckBTCClick(s); };
}
