#include "main/stock_selection.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_scale.h"
#include "chart/chart_window.h"
#include "data/stock_file.h"
#include "main/main_window.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/numbers.h"

namespace {

// The highest high and lowest low of the range that the chart will draw,
// gathered while the stock file is read for its line count, so that it need
// not be read again: the range is the last `days` lines of the file (0: all
// of them), which only the count's end tells; the lines of a possible range
// are kept, at most a year's.
class RangeExtremes {
 public:
  explicit RangeExtremes(std::int32_t days) : days_(days) {
    if (days_ > 0) lines_.resize(static_cast<std::size_t>(days_));
  }

  // One more line; `takesPart` when the range scan would count it.
  void add(bool takesPart, float high, float low) {
    if (days_ > 0) {
      lines_[static_cast<std::size_t>(read_ % days_)] = Line{takesPart, high, low};
    } else if (takesPart) {
      take(high, low);
    }
    ++read_;
  }

  // Leaves the range scan's results, by its rules, in HighestHigh and
  // LowestLow and rounds the scale from them.
  void finish(State& s) {
    if (days_ > 0) {
      const std::int64_t kept = std::min<std::int64_t>(read_, days_);
      for (std::int64_t i = 0; i < kept; ++i) {
        const Line& line = lines_[static_cast<std::size_t>(i)];
        if (line.takesPart) take(line.high, line.low);
      }
    }
    SetScannedRange(s, highest_, lowest_);
  }

 private:
  struct Line {
    bool takesPart = false;
    float high = 0;
    float low = 0;
  };
  void take(float high, float low) {
    if (high > highest_) highest_ = high;
    if (low < lowest_) lowest_ = low;
  }
  std::int32_t days_;
  std::int64_t read_ = 0;
  std::vector<Line> lines_;
  float highest_ = kScanStartHigh;
  float lowest_ = kScanStartLow;
};

// How many of the file's last days the range boxes chart; 0 for all.
std::int32_t RangeDays(const TForm1& f) {
  if (f.CheckB70.checked()) return 100;
  if (f.CheckB140.checked()) return 200;
  if (!f.CheckBAll.checked()) return 366;
  return 0;
}

void showChart(State& s) {
  s.Form1->hide();
  if (s.Form2 != nullptr) s.Form2->show();
}

}  // namespace

void FLBox3MouseDown(State& s) {
  TForm1& f = *s.Form1;
  if (f.FLBox3.itemIndex() < 0) return;
  s.CurrentFileName = f.FLBox3.fileName();
  plat::TextFile& in = s.InFile;
  in.assign(s.CurrentFileName);
  in.reset();

  std::int32_t counter = 0;
  float highestHigh = 0;
  s.LowestLow = 999;
  std::int64_t volumeTotal = 0;
  s.StockChosen = true;
  f.RefineGraph1.setEnabled(true);

  plat::FaultMessages faults;
  RangeExtremes range(RangeDays(f));
  bool anyFault = false;
  std::string date;
  while (!in.eof()) {
    ++counter;
    try {
      date = ReadStockLineCodeAndDate(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
      // A faulty line counts as a line but its figures are not trusted.
      faults.show("A fault found in Stock: " + s.StockCode + " line No: " +
                      plat::intToStr(counter),
                  plat::intToStr(counter));
      anyFault = true;
      continue;
    }
    // The code is the start of the line's head, so it tells a trading day
    // just as the range scan's head does.
    const bool tradingDay = s.StockCode.str() > std::string(" ");
    if (tradingDay) {
      if (s.HighPrice > highestHigh) highestHigh = s.HighPrice;
      if (s.LowPrice < s.LowestLow) s.LowestLow = s.LowPrice;
      volumeTotal += s.Volume;
    }
    range.add(tradingDay, s.HighPrice, s.LowPrice);
  }
  in.close();
  faults.finish();
  s.LineCount = counter;

  if (s.LineCount < 2) {
    plat::showMessage("The file \"" + s.CurrentFileName + "\" is empty!");
    return;
  }

  s.MoreThanYear = s.LineCount > 366;
  RoundScaleTop(s, highestHigh);
  RoundScaleBottom(s, s.LowestLow);
  f.Edit1.setText("1");
  f.Edit2.setText(plat::intToStr(s.LineCount));
  f.ButRefine.setEnabled(true);

  s.FirstLine = 1;
  s.LastLine = s.LineCount + 1;
  if (!f.CheckBAll.checked() && s.LastLine > 366) s.FirstLine = s.LastLine - 366;
  if (f.CheckB140.checked() && s.LastLine > 200) s.FirstLine = s.LastLine - 200;
  if (f.CheckB70.checked() && s.LastLine > 100) s.FirstLine = s.LastLine - 100;

  if (anyFault) {
    // The scan reports a faulty line as an error, which ends the press.
    ScanPriceRange(s);
  } else {
    // As the scan would leave it: the head of the last line.
    s.LineHead = s.StockCode + date;
    range.finish(s);
  }
  s.DaysShown = s.LastLine - s.FirstLine;
  s.AverageVolume = static_cast<std::int32_t>(volumeTotal / s.LineCount);

  f.FLBox3.setItemIndex(f.FLBox3.itemIndex() + 1);
  showChart(s);
}

void Edit1Enter(State& s) {
  s.Form1->Label3.setCaption("Enter the \"from line No\" in the \"from\" editbox and press Enter.");
}

void Edit1KeyPress(State& s, char& key) {
  if (key != plat::kCharEnter) return;
  key = 0;
  TForm1& f = *s.Form1;
  s.FirstLine = plat::strToInt(f.Edit1.text());
  if (s.FirstLine < 1) {
    s.FirstLine = 1;
    f.Edit1.setText("1");
  }
  if (s.FirstLine > s.LineCount) {
    s.FirstLine = s.LineCount - 1;
    f.Edit1.setText(plat::intToStr(s.FirstLine));
  }
  f.Edit2.setFocus();
}

void Edit2Enter(State& s) {
  s.Form1->Label3.setCaption("Enter the \"to line No\" in the \"to\" editbox and press Enter.");
}

void Edit2KeyPress(State& s, char& key) {
  if (key != plat::kCharEnter) return;
  key = 0;
  // Until a stock file has been chosen there is nothing to chart.
  if (s.CurrentFileName.empty()) return;
  TForm1& f = *s.Form1;
  const std::int64_t to = plat::strToInt(f.Edit2.text());
  if (to + 1 > s.LineCount) {
    s.LastLine = s.LineCount + 1;
    f.Edit2.setText(plat::intToStr(s.LineCount));
  } else {
    s.LastLine = static_cast<std::int32_t>(to + 1);
  }
  // A To number below the From number charts no days; the From box keeps
  // showing the From number in use.
  if (s.LastLine < s.FirstLine) f.Edit1.setText(plat::intToStr(s.FirstLine));
  s.DaysShown = s.LastLine - s.FirstLine;
  ScanPriceRange(s);
  f.Label3.setCaption("Refine more or press the Graph button.");
  showChart(s);
}

void Edit2Exit(State& s) { plat::strToInt(s.Form1->Edit2.text()); }

void RangeBoxClick(State& s) {
  plat::FileListBox& list = s.Form1->FLBox3;
  list.setItemIndex(list.itemIndex() - 1);
}

void WireStockSelection(State& s) {
  TForm1& f = *s.Form1;
  f.FLBox3.onMouseDown = [&s](plat::MouseButton, plat::ShiftState, int, int) {
    FLBox3MouseDown(s);
  };
  f.Edit1.onEnter = [&s] { Edit1Enter(s); };
  f.Edit1.onKeyPress = [&s](char& key) { Edit1KeyPress(s, key); };
  f.Edit2.onEnter = [&s] { Edit2Enter(s); };
  f.Edit2.onKeyPress = [&s](char& key) { Edit2KeyPress(s, key); };
  f.Edit2.onExit = [&s] { Edit2Exit(s); };
  f.CheckBAll.onClick = [&s] { RangeBoxClick(s); };
  f.CheckB140.onClick = [&s] { RangeBoxClick(s); };
  f.CheckB70.onClick = [&s] { RangeBoxClick(s); };
}
