// The chart window: one stock drawn full-screen on black as one high-low bar
// per trading day with a red close mark, over a dotted price grid labelled on
// both sides, with month and year under the base line and a one-line summary
// of the stock in the title bar. Esc, the Down key or a click brings the main
// window back.
//
// The window holds no controls; every painting redraws the whole chart from
// the stock file onto the window's image. The painting steps are plain
// routines over the state record and a canvas, so that they can be run on any
// window's image.
//
// Geometry: the chart is laid out in client pixels for the outer window size
// that activation gives it (the screen's width, its height less 28). The
// frame of a fixed single border with a title bar takes 6 pixels of the
// width and 25 of the height, so on an 800 x 600 screen the client area is
// 794 x 547. "Window width" and "window height" below are the outer size.
#pragma once

#include <cstdint>
#include <string>

#include "state/state.h"
#include "platform/gui/canvas.h"
#include "platform/gui/form.h"
#include "platform/gui/types.h"

// The frame around the client area: border and title bar.
inline constexpr int kChartFrameWidth = 6;
inline constexpr int kChartFrameHeight = 25;

// The chart window's outer size as its activation sets it on the present
// screen: the screen's width, its height less 28.
int ChartWindowWidth();
int ChartWindowHeight();

// The chart window's font: texts are silver on the black brush.
inline const plat::Font kChartFont{"Times New Roman", 9, false, false, plat::kSilver};

class TForm2 : public plat::Form {
 public:
  // Sets up the hidden window (fixed single border with a title bar and no
  // border icons, black, the chart font), wires its events and makes itself
  // the state's Form2. state.MainLink must be set before any event arrives.
  explicit TForm2(State& state);

  // Each time the window becomes the active window: places it at the top
  // left corner, sized from the screen, sets StockTitle to one blank,
  // chooses the scale, looks up the company name, closes any open trade and
  // asks for a fresh painting.
  void FormActivate();

  // Paints the whole chart: clears it, draws the grid, the bars and the
  // layers chosen over them, then the readout of the day under the
  // pointer (DrawReadout); narrows
  // BarStep for the next painting and sets the title, or draws the marks of
  // a practice trade with their title. A stock file that
  // can't be opened or read raises plat::InOutError: what was drawn stays
  // and the title keeps its text.
  void FormPaint();

  // Esc (27) and the Down key (40) leave the chart: the TC box is unticked,
  // the trade closed and its marks cleared, Detail disabled and Graph
  // enabled, and the main window comes back. The layers' and the practice
  // mode's keys and F1 act as ChartKeyDown says; every other key does
  // nothing.
  // A close request of the window system (Alt+F4) leaves the chart as Esc
  // does.
  void FormKeyDown(int& key, plat::ShiftState shift);

  // With the TC box unticked, a press of any button leaves the chart: the
  // range boxes "100", "200" and "All" are unticked, the trade marks cleared,
  // Graph enabled (Detail keeps its state) and the main window comes back.
  // With the TC box ticked the press is a practice-trading click
  // (PracticeClick): the next day, a buy with Ctrl, a sale with Alt. After
  // either, a closed trade leaves the chart.
  void FormMouseDown(plat::MouseButton button, plat::ShiftState shift, int x, int y);

  // The outer size the window was given, frame included.
  int windowWidth() const { return clientWidth() + kChartFrameWidth; }
  int windowHeight() const { return clientHeight() + kChartFrameHeight; }

  State& S;
};

// --- painting steps

// What activation sets for a chart window of the given outer size:
// StockTitle one blank, the window's size, the scale, the company name, the
// trade closed and no pointer over the chart.
void ActivateChart(State& state, int windowWidth, int windowHeight);

// The whole chart on `canvas` for a window of the given outer size: cleared,
// the grid, the bars and the layers chosen over them (each step as below),
// and BarStep narrowed for the next painting. Leaves the title and the
// readout to the caller: the window's title depends on its practice trade.
void PaintChart(State& state, plat::Canvas& canvas, int windowWidth, int windowHeight);

// The readout of the day under the pointer after `title` (DrawReadout),
// kept left of the practice mode's hint where that shows.
void DrawChartReadout(const State& state, plat::Canvas& canvas, const std::string& title,
                      int windowWidth);

// Blanks the chart area, from (0, 0) up to (windowWidth - 7,
// windowHeight - 28) excluded, in black. Leaves a black pen of width 2.
void ClearChart(plat::Canvas& canvas, int windowWidth, int windowHeight);

// Sets BaseY to the base line of the chart's area (ChartAreaFor: 515 on an
// 800 x 600 screen) and draws one dotted grid line for each price p from
// ScaleBottom to ScaleTop (cents, both included) that is a whole multiple of
// GridStep: the first one about (p - ScaleBottom) * PixelsPerUnit pixels above
// the base line, each next one GridSpacing higher; GridY ends one spacing
// above the last line. The line runs across the area's grid (x = 30 to
// windowWidth - 39, end excluded, for labels of up to six characters) on row
// GridY + 1, silver for 10-cent prices, white for half dollars, aqua for
// whole dollars and gray otherwise, and is labelled p / 100 (GridLabel) at
// the area's label positions, 11 pixels above GridY (3 above when GridY is
// 8 or less). Draws nothing when GridStep is not positive.
// With the log scale on, the log scale's grid (DrawLogGrid) instead.
void DrawGrid(State& state, plat::Canvas& canvas, int windowWidth);

// Draws the lines n of the stock file CurrentFileName with FirstLine <= n <
// LastLine (counted from 1), taken from the table of the chosen stock
// (LoadStockDays, which reads the file only when it changed), as bars BarStep
// wide from ChartX = the grid's left end (ChartAreaFor) on: gray for odd n,
// silver for even n, lime with the month and year written under the base
// line for the first day of each month drawn, aqua for the first day after
// the 14th that follows such a month start; each with a red close mark
// CloseTickLength long. Where bars one pixel wide stand too close for a label
// at every month, the labels are thinned (WriteMonthStart). HighText,
// LowText and CloseText are left with the texts of the last day drawn. With
// the TC box ticked it also writes the practice-mode hint at the top.
//
// A range of more days than the grid is pixels wide is drawn combined
// (ChooseBarLayout, DrawCombinedBars) and BarNote names its bars; with the
// TC box ticked it is not combined, but only its newest days that fit at
// BarStep are drawn. BarNote is left empty for a bar a day.
//
// Afterwards the fields of the line read last (DayText, MonthText,
// YearText, HighPrice, LowPrice, ClosePrice, Volume) hold the last day drawn,
// so that the title reports one day throughout; with no day drawn they are
// empty or 0, as are the three texts. StockCode is left alone. When the last
// day drawn reaches within 35 rows of the top or 45 rows of the base line,
// the range is scanned and the scale chosen again, for the next painting.
//
// A file that can't be opened, a line that doesn't read as numbers or a day
// that is no whole number (read only when the mid-month bar is pending)
// raises: what was drawn stays, and InFile is closed again. A faulty line
// ends the drawing there, as it ends a reading of the file, wherever it lies.
void DrawBars(State& state, plat::Canvas& canvas, int windowWidth, int windowHeight);

// Narrows BarStep as DaysShown has grown past its step's bounds (on the grid
// of an 800 x 600 screen 99, 119, 145, 180, 245, 368; BarWidthFor for the
// grid's width GridWidthOf), as many steps as apply; it never widens.
void NarrowBarStep(State& state);

// Looks the company name of StockCode up in the stock list file
// StockListFileName (5 characters of code, 30 of name per line) through
// OutFile: the first 20 characters of the name of the last line whose code
// equals StockCode exactly become StockTitle. A missing list changes nothing.
void LookUpStockTitle(State& state);

// --- title pieces

// The dollar value of one TradeSizeFactor-th of an average day's volume at
// the close: AverageVolume / TradeSizeFactor * ClosePrice rounded once to the
// nearest whole number, halves to even. 0 when AverageVolume or
// TradeSizeFactor is 0; held within the 64-bit range.
std::int64_t TradeSize(const State& state);

// Volume as a whole percentage of AverageVolume, the quotient rounded to
// single precision and then to the nearest whole number, halves to even.
// 0 when AverageVolume is 0.
std::int64_t VolumePercent(const State& state);

// The band a trade size falls in: "100.000+" from 100,000 on, "90.000" from
// 90,000, ... "10.000" from 10,000, "5.000", "3.000", "2.000" and "1.000"
// from 5,000, 3,000, 2,000 and 1,000, and "1.000-" below 1,000. A size on a
// bound belongs to the band that starts there.
std::string TradeSizeBand(std::int64_t tradeSize);

// The title of the chart: code, company name, days shown (with BarNote in
// brackets after them for combined bars, "Days=7830 (monthly)"; then "+"
// when the "All" box is unticked and the file holds more than a year), the
// average volume, the day's volume percentage, the trade size band, the date
// and the day's high, low and close texts.
std::string ChartTitle(const State& state, bool allBoxTicked);

// The title of the chart in practice trading: code, company name, days
// shown, the date and the day's high, low and close texts.
std::string PracticeTitle(const State& state);
