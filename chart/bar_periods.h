// How the days of a charted range lie along the time axis. While the days
// fit the grid at a pixel each, every day is a bar of its own; a longer
// range is combined: a bar a calendar week where the weeks fit, else a bar a
// calendar month, else a bar for each run of as many days as it takes. A
// combined bar spans the highest high and lowest low of its days and closes
// at its last day's close, so the whole range, first day to last, lies
// within the grid. Also the width of a bar for a number of bars on a grid,
// and how much room the month and year labels under the bars leave each
// other.
//
// Plain functions of their arguments; may be called from several threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/stock_date.h"
#include "data/stock_days.h"

// The grid's width on an 800 x 600 screen, for which the bar-width table
// was made.
inline constexpr int kStandardGridWidth = 731;

// Pixels a bar for `bars` bars on a grid `gridWidth` pixels wide. On the
// 731-pixel grid the bar-width table: 7 up to 99 bars, 6 to 119, 5 to 145,
// 4 to 180, 3 to 245, 2 to 368, 1 beyond. On any other grid as many whole
// pixels as `bars` bars fit into, at least 1, at most 7 or 7 times the
// grid's growth over 731 pixels, whichever is more; so a year of days spans
// a wider grid as it spans the 731 pixels. 0 for no bars or fewer.
int BarWidthFor(std::int64_t bars, int gridWidth);

// The widest bar for `bars` bars, at most BarWidthFor, whose pixels (a line
// of that pen width on each bar's x, the first on x = 0) all lie left of
// x = gridWidth; at least 1.
int FittingBarWidth(std::int64_t bars, int gridWidth);

enum class BarPeriod : std::uint8_t {
  Day,    // a bar a day
  Week,   // a bar a calendar week, Monday to Sunday
  Month,  // a bar a calendar month
  Run,    // a bar a run of runLength lines, counted from the range's start
};

struct BarLayout {
  BarPeriod period = BarPeriod::Day;
  std::int64_t runLength = 1;  // lines a bar, for BarPeriod::Run
};

// How the lines first to last of `table` (counted from 1, both included;
// no faulty line among them), a range of daysShown days, lie on a grid of
// gridWidth pixels: a bar a day when daysShown is at most gridWidth; else a
// bar a week when the weeks that the range's trading days touch are at most
// gridWidth, else a month when the months are, else runs of
// ceil(lines / gridWidth) lines. Reads the dates only for a range too long
// for a bar a day.
BarLayout ChooseBarLayout(const StockDays& table, std::int64_t first, std::int64_t last,
                          std::int64_t daysShown, int gridWidth);

// One bar of combined days.
struct CombinedBar {
  std::int64_t firstLine = 0;  // its first and last line in the file, from 1
  std::int64_t lastLine = 0;
  float high = 0;   // the highest high of its days
  float low = 0;    // the lowest low
  float close = 0;  // its last day's close
};

// The bars of the lines first to last of `table` (counted from 1, both
// included; no faulty line among them) in `layout`, oldest first. Only
// trading days (IsTradingDayHead) take part. A day whose date does not read
// joins the bar before it (or starts the first). A range that starts or
// ends in the middle of a week or month gives a shorter first or last bar.
std::vector<CombinedBar> CombineDays(const StockDays& table, std::int64_t first,
                                     std::int64_t last, const BarLayout& layout);

// The title's word for the bars shown: "weekly", "monthly", "N days a bar",
// and empty for a bar a day.
std::string BarLayoutNote(const BarLayout& layout);

// The day number of a stock line's head ("BHP    03Jun2024"), 0 when its
// date does not read.
DayNumber HeadDay(const StockDay& day);

// Which labels the time axis writes under the base line: every month start
// with its year (the axis of day bars other than 1 pixel wide on the
// 731-pixel grid, where they always stood, also where a month's first days
// at the range's start leave its label too little room), the month starts
// that leave room after the label before them, or, where months would
// crowd, the year starts that do.
enum class AxisLabels : std::uint8_t { EveryMonth, Months, Years };

// The labels for bars `barWidth` pixels wide in `layout` on a grid
// gridWidth pixels wide, where a month's label and its gap take
// monthLabelRoom pixels.
AxisLabels ChooseAxisLabels(const BarLayout& layout, int barWidth, int gridWidth,
                            int monthLabelRoom);

// The room taken by the labels written so far along the axis.
struct LabelRoom {
  int freeFromX = -(1 << 30);  // the first x where the next label may start

  // Whether a label `width` pixels wide fits at x; when it does, takes its
  // room and a gap of 3 pixels after it.
  bool take(int x, int width);
};
