// Choosing a stock in the stock list, up to the first painting of its chart:
// the selection's read for the line count and volume, the range scan, the
// chart window's activation (scale and company name from the stock list)
// and the painting into the window's image, which reads the file once more.
// Measured against one read of the stock file.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "chart/chart_window.h"
#include "main/main_window.h"
#include "main/state.h"
#include "main/stock_selection.h"
#include "platform/gui/application.h"

namespace {

constexpr int kDays = 20000;
// A whole market in the stock list, which the activation searches.
constexpr int kListedStocks = 2000;

void BM_ChooseStock(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int days = bench::Scaled(kDays);
  const int listed = bench::Scaled(kListedStocks);
  const std::string code = bench::StockCodeOf(listed / 2);
  const std::string name = code + ".stk";
  bench::WriteBytes(name, bench::StockFileText(code, days));
  bench::WriteBytes("Kelvanto.lst", bench::StockListText(listed));

  State s;
  s.StockListFileName = "Kelvanto.lst";
  s.StockExt = ".stk";
  s.TradeSizeFactor = 20;
  TForm1 main(s);
  TForm2 chart(s);
  // The window system's showing of the chart is not the program's work, and
  // would paint a second time once events run: the selection shows nothing,
  // and the activation and painting run here directly.
  s.Form2 = nullptr;
  main.FLBox3.setMask("*.stk");

  bench::Pairing pairing;
  pairing.goal = 4;
  pairing.prepare = [&] {
    plat::Application::processEvents();
    main.FLBox3.setItemIndex(0);
    chart.setCaption("");
  };
  pairing.subject = [&] {
    FLBox3MouseDown(s);
    chart.FormActivate();
    chart.FormPaint();
    if (s.LineCount != days || chart.caption().empty()) {
      throw std::runtime_error("the stock was not charted");
    }
  };
  pairing.floor = [&] {
    if (bench::ReadAndSplitLines(name) != days) throw std::runtime_error("the floor lost lines");
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(days) + " days, " + std::to_string(listed) + " listed");
}
BENCHMARK(BM_ChooseStock)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
