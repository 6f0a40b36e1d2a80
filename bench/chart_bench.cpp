// The chart of a stock, measured against one read of its stock file:
// choosing it in the stock list up to the first painting (the selection's
// read for the line count, volume and price range, the chart window's
// activation with the company name from the stock list, and the painting
// into the window's image, which reads the file once more), and one click
// of practice trading, which reveals a day and paints again; and the
// painting with every layer on (averages, volume strip, log scale, week
// bars, the readout under the pointer) against the bars alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "chart/chart_window.h"
#include "chart/practice_trading.h"
#include "data/stock_days.h"
#include "main/main_window.h"
#include "state/state.h"
#include "main/stock_selection.h"
#include "platform/gui/application.h"

namespace {

constexpr int kDays = 20000;
// A whole market in the stock list, which the activation searches.
constexpr int kListedStocks = 2000;

// A stock file of `days` days in a stock list of `listed` stocks, with the
// main window and the chart window, set up as stock selection leaves them.
struct ChartSetup {
  ChartSetup(int days, int listed)
      : days(days), code(bench::StockCodeOf(listed / 2)), name(code + ".stk"), main(s), chart(s) {
    bench::WriteBytes(name, bench::StockFileText(code, days));
    bench::WriteBytes("Kelvanto.lst", bench::StockListText(listed));
    s.StockListFileName = "Kelvanto.lst";
    s.StockExt = ".stk";
    s.TradeSizeFactor = 20;
    // The window system's showing of the chart is not the program's work,
    // and would paint a second time once events run: the selection shows
    // nothing, and the activation and painting run here directly.
    s.Form2 = nullptr;
    main.FLBox3.setMask("*.stk");
  }

  // Presses the stock in the list; then the chart window's activation and
  // its first painting.
  void choose() {
    main.FLBox3.setItemIndex(0);
    FLBox3MouseDown(s);
    chart.FormActivate();
    chart.FormPaint();
    if (s.LineCount != days || chart.caption().empty()) {
      throw std::runtime_error("the stock was not charted");
    }
  }

  void readFloor() const {
    if (bench::ReadAndSplitLines(name) != days) throw std::runtime_error("the floor lost lines");
  }

  const int days;
  const std::string code;
  const std::string name;
  State s;
  TForm1 main;
  TForm2 chart;
};

void BM_ChooseStock(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  ChartSetup setup(bench::Scaled(kDays), bench::Scaled(kListedStocks));

  bench::Pairing pairing;
  pairing.goal = 4;
  pairing.prepare = [&] {
    plat::Application::processEvents();
    setup.chart.setCaption("");
    // Every choice reads the stock file, as choosing it the first time does.
    ForgetStockDays(setup.s);
  };
  pairing.subject = [&] { setup.choose(); };
  pairing.floor = [&] { setup.readFloor(); };
  bench::MeasureAgainstFloor(state, pairing);
  // The memory the chart holds the stock's days in.
  state.counters["table_kib"] = static_cast<double>(StockDaysBytes(setup.s.ChartDays)) / 1024;
  state.SetLabel(std::to_string(setup.days) + " days, " +
                 std::to_string(bench::Scaled(kListedStocks)) + " listed");
}
BENCHMARK(BM_ChooseStock)->UseManualTime()->Unit(benchmark::kMillisecond);

// One click of practice trading: a year of the stock's history charted up
// to its middle, and the click reveals the next day and paints the chart
// again, which reads the whole file.
void BM_PracticeClick(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  ChartSetup setup(bench::Scaled(kDays), bench::Scaled(kListedStocks));
  setup.choose();
  setup.main.CheckBTC.setChecked(true);
  const std::int32_t middle = setup.days / 2 + 1;

  bench::Pairing pairing;
  pairing.goal = 2;
  pairing.prepare = [&] {
    plat::Application::processEvents();
    // Every click starts from the same day, a year shown.
    setup.s.LastLine = middle;
    setup.s.FirstLine = std::max(1, middle - 366);
    setup.s.DaysShown = setup.s.LastLine - setup.s.FirstLine;
  };
  pairing.subject = [&] {
    PracticeClick(setup.s, setup.chart, plat::ShiftState{}, 400, 300);
    if (setup.s.LastLine != middle + 1) throw std::runtime_error("no day was revealed");
  };
  pairing.floor = [&] { setup.readFloor(); };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(setup.days) + " days");
}
BENCHMARK(BM_PracticeClick)->UseManualTime()->Unit(benchmark::kMillisecond);

// One painting of a year's chart with every layer on and the pointer over
// it, measured against the painting of the bars alone.
void BM_PaintLayers(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  ChartSetup setup(bench::Scaled(kDays), bench::Scaled(kListedStocks));
  setup.choose();
  ChartLayers all;
  all.averages = true;
  all.volume = true;
  all.logScale = true;
  all.bars = LayerBars::Week;

  bench::Pairing pairing;
  pairing.goal = 2;
  pairing.prepare = [&] { plat::Application::processEvents(); };
  pairing.subject = [&] {
    setup.s.Layers = all;
    setup.s.PointerX = 300;
    setup.s.PointerY = 300;
    setup.chart.FormPaint();
    if (setup.s.Drawn.bars.empty()) throw std::runtime_error("no bar was drawn");
  };
  pairing.floor = [&] {
    setup.s.Layers = ChartLayers{};
    setup.s.PointerX = -1;
    setup.s.PointerY = -1;
    setup.chart.FormPaint();
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(setup.days) + " days, a year shown");
}
BENCHMARK(BM_PaintLayers)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
