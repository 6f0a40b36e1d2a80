#include "main/chart_command.h"

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "chart/chart_window.h"
#include "main/command_files.h"
#include "main/stock_selection.h"
#include "platform/gui/application.h"
#include "platform/gui/picture.h"
#include "platform/gui/screen.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/folder_index.h"
#include "platform/runtime/numbers.h"
#include "state/state.h"

namespace {

// The stock file that `name` stands for in the stock file list, named with
// or without its extension; empty when there is none.
std::string ListedStock(const State& s, const ListedFiles& stocks, const std::string& name) {
  const std::string stock = stocks.find(name);
  return stock.empty() ? stocks.find(name + s.StockExt) : stock;
}

// The picture of `stock` in the folder of --png-dir: the stock file's name
// with .png for its extension.
std::string PictureOf(const State& s, const std::string& folder, const std::string& stock) {
  std::string base = stock;
  const std::size_t ext = s.StockExt.size();
  if (ext > 0 && base.size() > ext &&
      plat::equalsIgnoringCase(std::string_view(base).substr(base.size() - ext), s.StockExt.str())) {
    base.resize(base.size() - ext);
  }
  return plat::joinPath(folder, base + ".png");
}

// Charts `stock` as a press on it in the stock file list would, by the
// press's and the chart window's own steps but on `chart`, a blank picture
// of the chart window's client area, saves the picture as `picture` and prints
// the title: kExitDone, or kExitMessages once the sink has said why not.
int PaintOneChart(State& s, const CommandLine& line, const std::string& stock,
                  plat::Picture& chart, const std::string& picture, std::ostream& out,
                  PrintingSink& sink) {
  sink.subject = stock;
  const int countBefore = sink.count;
  const std::size_t heldBefore = sink.held != nullptr ? sink.held->size() : 0;
  const auto said = [&] {
    return sink.count > countBefore || (sink.held != nullptr && sink.held->size() > heldBefore);
  };
  // Only the options choose the layers: the window's choice stays the window's.
  s.Layers = line.layers;
  const RangeBoxes boxes{line.range == ChartRange::All, line.range == ChartRange::Last200,
                         line.range == ChartRange::Last100};
  bool pressed = false;
  plat::dispatch([&] {
    ReadPressedStock(s, plat::joinPath(plat::currentFolder(), stock));
    if (!CountPressedStock(s)) return;
    RangePressedStock(s, boxes);
    pressed = true;
  });
  if (!said() && line.range == ChartRange::FromTo) {
    plat::dispatch([&] { TakeFromNumber(s, line.fromLine); });
    plat::dispatch([&] {
      TakeToNumber(s, line.toLine);
      ScanTakenRange(s);
    });
  }
  // A stock file that the window would not chart, or charts with a fault.
  if (said() || !pressed) return kExitMessages;

  const int windowWidth = ChartWindowWidth();
  const int windowHeight = ChartWindowHeight();
  std::string title;
  plat::dispatch([&] { ActivateChart(s, windowWidth, windowHeight); });
  if (!said()) {
    plat::dispatch([&] {
      PaintChart(s, chart.canvas(), windowWidth, windowHeight);
      title = ChartTitle(s, boxes.all);
      DrawChartReadout(s, chart.canvas(), title, windowWidth);
    });
  }
  if (said()) return kExitMessages;

  if (!chart.canvas().saveAsPng(picture)) {
    sink.subject = picture;
    sink.say(sink.held != nullptr ? "can't write the picture " + picture + "."
                                  : "can't write the picture.");
    return kExitMessages;
  }
  out << plat::toLocalText(title);
  // A range past the file's end was cut as Detail cuts it: say which lines
  // the picture holds.
  if (line.range == ChartRange::FromTo) {
    out << "   Lines=" << s.FirstLine << '-' << s.LastLine - 1;
  }
  out << '\n';
  return kExitDone;
}

}  // namespace

int PaintChartCommand(State& s, const CommandLine& line, std::ostream& out, PrintingSink& sink) {
  const bool many = !line.pictureFolder.empty();
  if (many && !plat::directoryExists(line.pictureFolder)) {
    sink.subject = line.pictureFolder;
    sink.say("no such folder for the pictures.");
    return kExitUsage;
  }
  const std::vector<std::string> listed = plat::listFiles("", "*" + s.StockExt);
  // Every name is looked up before any chart is drawn: a mistyped one stops
  // the command as it stops --check.
  std::vector<std::string> stocks;
  if (line.allStocks) {
    stocks = listed;
  } else {
    std::vector<std::string> names = {line.stock};
    names.insert(names.end(), line.files.begin(), line.files.end());
    const ListedFiles listedFiles(listed);
    std::unordered_set<std::string> named;
    for (const std::string& name : names) {
      const std::string stock = ListedStock(s, listedFiles, name);
      if (stock.empty()) {
        sink.subject = name;
        sink.say("no such stock file (*" + s.StockExt + ") in " + plat::currentFolder() + ".");
        return kExitUsage;
      }
      // A stock named twice has one picture.
      if (named.insert(stock).second) stocks.push_back(stock);
    }
  }

  // The chart is drawn for the screen asked for, whatever screen there is.
  struct ScreenSize {
    ScreenSize(int width, int height) { plat::setScreenSize(width, height); }
    ~ScreenSize() { plat::setScreenSize(oldWidth, oldHeight); }
    int oldWidth = plat::screenWidth();
    int oldHeight = plat::screenHeight();
  } screen(line.screenWidth, line.screenHeight);

  // One picture for every chart, blank in the chart window's colour.
  plat::Picture chart(ChartWindowWidth() - kChartFrameWidth,
                      ChartWindowHeight() - kChartFrameHeight, plat::kBlack);
  if (!many) return PaintOneChart(s, line, stocks.front(), chart, line.picture, out, sink);
  // Each chart starts from the settings alone, as a command of its own
  // would: nothing that one stock's chart leaves behind reaches the next.
  // A stock that can't be charted is said on one line, all its messages
  // in turn.
  int status = kExitDone;
  for (const std::string& stock : stocks) {
    State each = s;
    // Each chart on a picture blank again, as a new window's image is.
    if (&stock != &stocks.front()) chart.blank(plat::kBlack);
    std::vector<std::string> lines;
    sink.held = &lines;
    const int charted =
        PaintOneChart(each, line, stock, chart, PictureOf(s, line.pictureFolder, stock), out, sink);
    sink.held = nullptr;
    if (charted == kExitDone && lines.empty()) continue;
    status = kExitMessages;
    std::string joined;
    for (const std::string& text : lines) joined += (joined.empty() ? "" : " ") + text;
    sink.subject = stock;
    sink.say(joined.empty() ? "can't be charted." : joined);
  }
  return status;
}
