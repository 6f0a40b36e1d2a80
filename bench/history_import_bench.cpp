// The history import of a downloaded price history (read once, a new stock
// file written, the history gone) against reading the history's bytes and
// writing them to another file: on the processor as they stand, on the
// clock with the new file flushed to the disk once.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "data/history_import.h"
#include "state/state.h"
#include "platform/runtime/file_system.h"

namespace {

// Fifty years of trading days.
constexpr int kDays = 12600;

void BM_HistoryImport(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int days = bench::Scaled(kDays);
  const std::string history = bench::HistoryText("BHP", days);
  // The floor copies its own copy of the history, as the import deletes
  // the one it reads.
  bench::WriteBytes("floor.csv", history);
  State s;
  s.StockExt = ".stk";
  s.ReverseOption = "Noreverse";

  bench::Pairing pairing;
  pairing.goal = 3;
  pairing.prepare = [&] {
    // The import deletes the history and makes the stock file: put the one
    // back and take the other away, so that every round makes a new file.
    bench::WriteBytes("BHP.csv", history);
    plat::deleteFile("BHP.stk");
    // Like the import, the floor writes a new file rather than refill an
    // old one, which the file system may flush at once.
    plat::deleteFile("copy.csv");
  };
  pairing.subject = [&] {
    s.CurrentFileName = "BHP.csv";
    ImportHistoryFile(s, [](const std::string&) {});
    if (s.LineCount != days) throw std::runtime_error("the import lost lines");
  };
  pairing.floor = [&] { bench::CopyBytes("floor.csv", "copy.csv"); };
  // On the clock, the floor also puts its new file on the disk, as the
  // import must before the history goes.
  pairing.floorFlush = [] {
    if (!plat::flushToDisk("copy.csv")) throw std::runtime_error("the flush failed");
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(days) + " lines");
}
BENCHMARK(BM_HistoryImport)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
