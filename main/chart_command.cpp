#include "main/chart_command.h"

#include <ostream>
#include <string>
#include <vector>

#include "chart/chart_window.h"
#include "main/command_files.h"
#include "main/main_window.h"
#include "main/stock_selection.h"
#include "platform/gui/application.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "state/state.h"

int PaintChartCommand(State& s, const CommandLine& line, std::ostream& out, PrintingSink& sink) {
  const std::vector<std::string> stocks = plat::listFiles("", "*" + s.StockExt);
  const std::string stock = FindListed(stocks, line.stock);
  const std::string stockWithExt =
      stock.empty() ? FindListed(stocks, line.stock + s.StockExt) : stock;
  if (stockWithExt.empty()) {
    sink.subject = line.stock;
    sink.say("no such stock file (*" + s.StockExt + ") in " + plat::currentFolder() + ".");
    return kExitUsage;
  }
  sink.subject = stockWithExt;

  // The chart is drawn for the screen asked for, whatever screen there is.
  struct ScreenSize {
    ScreenSize(int width, int height) { plat::setScreenSize(width, height); }
    ~ScreenSize() { plat::setScreenSize(oldWidth, oldHeight); }
    int oldWidth = plat::screenWidth();
    int oldHeight = plat::screenHeight();
  } screen(line.screenWidth, line.screenHeight);

  // The windows are made but never shown on a screen: the stock is chosen
  // and the chart painted by the window's own handlers, as the clicks would.
  TForm1 form1(s);
  TForm2 form2(s);
  // Only the options choose the layers: the window's choice stays the window's.
  s.Layers = line.layers;
  form1.CheckBAll.setChecked(line.range == ChartRange::All);
  form1.CheckB140.setChecked(line.range == ChartRange::Last200);
  form1.CheckB70.setChecked(line.range == ChartRange::Last100);
  form1.FLBox3.setMask("*" + s.StockExt);
  form1.FLBox3.update();
  const std::vector<std::string>& items = form1.FLBox3.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == stockWithExt) form1.FLBox3.setItemIndex(static_cast<int>(i));
  }
  plat::dispatch([&s] { FLBox3MouseDown(s); });
  if (sink.count == 0 && line.range == ChartRange::FromTo) {
    char enter = plat::kCharEnter;
    form1.Edit1.setText(plat::intToStr(line.fromLine));
    plat::dispatch([&s, &enter] { Edit1KeyPress(s, enter); });
    enter = plat::kCharEnter;
    form1.Edit2.setText(plat::intToStr(line.toLine));
    plat::dispatch([&s, &enter] { Edit2KeyPress(s, enter); });
  }
  // A stock file that the window would not chart, or charts with a fault.
  if (sink.count > 0 || !form2.visible()) return kExitMessages;

  if (plat::Form::activeForm() != &form2) form2.runActivate();
  plat::dispatch([&form2] { form2.FormPaint(); });
  if (sink.count > 0) return kExitMessages;

  if (!form2.canvas().saveAsPng(line.picture)) {
    sink.subject = line.picture;
    sink.say("can't write the picture.");
    return kExitMessages;
  }
  out << plat::toLocalText(form2.caption());
  // A range past the file's end was cut as Detail cuts it: say which lines
  // the picture holds.
  if (line.range == ChartRange::FromTo) {
    out << "   Lines=" << s.FirstLine << '-' << s.LastLine - 1;
  }
  out << '\n';
  return kExitDone;
}
