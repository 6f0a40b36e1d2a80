// Reading a stock file with the program's own line reader, as the range scan,
// the stock selection and every painting of the chart do, against reading
// the same bytes and cutting them into lines.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "data/stock_line_read.h"
#include "state/state.h"

namespace {

// Twenty thousand trading days: eighty years of one stock.
constexpr int kDays = 20000;

void BM_StockFileReader(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int days = bench::Scaled(kDays);
  const std::string name = "BHP.stk";
  bench::WriteBytes(name, bench::StockFileText("BHP", days));
  State s;

  bench::Pairing pairing;
  pairing.goal = 3;
  pairing.subject = [&] {
    int lines = 0;
    double highs = 0;
    s.InFile.assign(name);
    s.InFile.reset();
    while (!s.InFile.eof()) {
      ReadStockLineWholeHead(s);
      highs += s.HighPrice;
      ++lines;
    }
    s.InFile.close();
    benchmark::DoNotOptimize(highs);
    if (lines != days) throw std::runtime_error("the reader lost lines");
  };
  pairing.floor = [&] {
    if (bench::ReadAndSplitLines(name) != days) throw std::runtime_error("the floor lost lines");
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(days) + " days");
}
BENCHMARK(BM_StockFileReader)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
