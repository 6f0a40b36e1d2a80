// The summary of the trading results (every trade line read, one block of
// summary lines appended) against one read of the results file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "chart/practice_trading.h"
#include "chart/trading_results.h"
#include "state/state.h"

namespace {

// Years of practice trading.
constexpr int kTrades = 10000;

// Trade lines: code in 5 columns, buy value in 9, sell value in 11 and the
// gain or loss in 10, with 2 decimals.
std::string ResultsText(int trades) {
  std::string text;
  for (int i = 0; i < trades; ++i) {
    const double bought = 9990 + i % 10;
    const double sold = bought + (i * 37 % 1000 - 500) * 0.5;
    char line[64];
    std::snprintf(line, sizeof line, "%-5s%9.2f%11.2f%10.2f\r\n", bench::StockCodeOf(i % 2000).c_str(),
                  bought, sold, sold - bought);
    text += line;
  }
  return text;
}

void BM_TradingResultsSummary(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int trades = bench::Scaled(kTrades);
  const std::string results = ResultsText(trades);
  State s;
  s.ResultsFileName = kResultsFileName;
  s.Brokerage = 30;
  s.StampDuty = 15;

  bench::Pairing pairing;
  pairing.goal = 2;
  // The summary appends its lines: every round starts from the trades alone.
  pairing.prepare = [&] { bench::WriteBytes(s.ResultsFileName, results); };
  pairing.subject = [&] { SummariseTrades(s); };
  pairing.floor = [&] {
    if (bench::ReadAndSplitLines(s.ResultsFileName) < trades) {
      throw std::runtime_error("the floor lost lines");
    }
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(trades) + " trades");
}
BENCHMARK(BM_TradingResultsSummary)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
