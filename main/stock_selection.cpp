#include "main/stock_selection.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/chart_scale.h"
#include "chart/chart_window.h"
#include "data/stock_days.h"
#include "data/stock_line_read.h"
#include "main/main_window.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/numbers.h"

namespace {

void showChart(State& s) {
  s.Form1->hide();
  if (s.Form2 != nullptr) s.Form2->show();
}

}  // namespace

void ReadPressedStock(State& s, const std::string& fileName) {
  s.CurrentFileName = fileName;
  // The file is read once, into the table that the range scan, the painting
  // and the practice clicks work from; a file chosen again unchanged is not
  // read again.
  LoadStockDays(s);
  s.StockChosen = true;
}

bool CountPressedStock(State& s) {
  const std::vector<StockDay>& days = s.ChartDays.days;
  // A faulty line counts as a line but its figures are not trusted: the
  // whole file's extremes and volume total leave it out, and the range scan
  // stops at it, so that nothing is charted.
  plat::FaultMessages faults("faulty lines were found and the stock was not charted");
  if (s.ChartDays.fault) {
    for (std::size_t i = s.ChartDays.firstFault; i < days.size(); ++i) {
      if (!days[i].faulty) continue;
      faults.show("A fault found in Stock: " + std::string(StockLineCode(days[i].headText())) +
                      " line No: " + plat::intToStr(static_cast<std::int64_t>(i) + 1),
                  plat::intToStr(static_cast<std::int64_t>(i) + 1));
    }
  }
  const auto counter = static_cast<std::int32_t>(days.size());
  faults.finish();
  s.LineCount = counter;
  // The fields of the line read last; the code, which titles the chart,
  // is the last day's where the file ends in a line that is no day's (an
  // empty line an editor left).
  if (!days.empty()) {
    s.StockCode = StockLineCode(days.back().headText());
    s.HighPrice = days.back().high;
    s.LowPrice = days.back().low;
    s.ClosePrice = days.back().close;
    s.Volume = days.back().volume;
    const auto lastDay = std::find_if(days.rbegin(), days.rend(), [](const StockDay& day) {
      return IsTradingDayHead(day.headText());
    });
    if (lastDay != days.rend()) s.StockCode = StockLineCode(lastDay->headText());
  }

  if (s.LineCount < 2) {
    plat::showMessage("The file \"" + s.CurrentFileName + "\" is empty!");
    return false;
  }

  s.MoreThanYear = s.LineCount > 366;
  SetScannedRange(s, s.ChartDays.highestHigh, s.ChartDays.lowestLow);
  return true;
}

void RangePressedStock(State& s, const RangeBoxes& boxes) {
  const std::int64_t volumeTotal = s.ChartDays.volumeTotal;
  s.FirstLine = 1;
  s.LastLine = s.LineCount + 1;
  if (!boxes.all && s.LastLine > 366) s.FirstLine = s.LastLine - 366;
  if (boxes.last200 && s.LastLine > 200) s.FirstLine = s.LastLine - 200;
  if (boxes.last100 && s.LastLine > 100) s.FirstLine = s.LastLine - 100;

  // A faulty line ends the scan with its error, which ends the press.
  ScanPriceRange(s);
  s.DaysShown = s.LastLine - s.FirstLine;
  s.AverageVolume = static_cast<std::int32_t>(volumeTotal / s.LineCount);
}

void FLBox3MouseDown(State& s) {
  TForm1& f = *s.Form1;
  if (f.FLBox3.itemIndex() < 0) return;
  ReadPressedStock(s, f.FLBox3.fileName());
  f.RefineGraph1.setEnabled(true);
  if (!CountPressedStock(s)) return;
  f.Edit1.setText("1");
  f.Edit2.setText(plat::intToStr(s.LineCount));
  f.ButRefine.setEnabled(true);
  RangePressedStock(s, {f.CheckBAll.checked(), f.CheckB140.checked(), f.CheckB70.checked()});
  f.FLBox3.setItemIndex(f.FLBox3.itemIndex() + 1);
  showChart(s);
}

void Edit1Enter(State& s) {
  s.Form1->Label3.setCaption("Enter the \"from line No\" in the \"from\" editbox and press Enter.");
}

bool TakeFromNumber(State& s, std::int32_t from) {
  s.FirstLine = from;
  bool cut = false;
  if (s.FirstLine < 1) {
    s.FirstLine = 1;
    cut = true;
  }
  if (s.FirstLine > s.LineCount) {
    s.FirstLine = s.LineCount - 1;
    cut = true;
  }
  return cut;
}

bool TakeToNumber(State& s, std::int64_t to) {
  if (to + 1 > s.LineCount) {
    s.LastLine = s.LineCount + 1;
    return true;
  }
  s.LastLine = static_cast<std::int32_t>(to + 1);
  return false;
}

void ScanTakenRange(State& s) {
  s.DaysShown = s.LastLine - s.FirstLine;
  ScanPriceRange(s);
}

void Edit1KeyPress(State& s, char& key) {
  if (key != plat::kCharEnter) return;
  key = 0;
  TForm1& f = *s.Form1;
  if (TakeFromNumber(s, plat::strToInt(f.Edit1.text()))) {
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
  if (TakeToNumber(s, plat::strToInt(f.Edit2.text()))) f.Edit2.setText(plat::intToStr(s.LineCount));
  // A To number below the From number charts no days; the From box keeps
  // showing the From number in use.
  if (s.LastLine < s.FirstLine) f.Edit1.setText(plat::intToStr(s.FirstLine));
  ScanTakenRange(s);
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
  // Enter charts the highlighted stock, as a click on it does.
  f.FLBox3.onKeyPress = [&s](char& key) {
    if (key != plat::kCharEnter) return;
    key = 0;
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
