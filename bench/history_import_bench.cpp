// The history import of a downloaded price history (read once, a new stock
// file written and put on the disk, the history gone) against the file
// operations alone that any import must make to keep the days safe, with no
// line read or written: read the history, write the stock file's bytes as a
// new file under a temporary name, flush it, give it the stock file's name,
// flush the folder and delete the history. Both on the processor and on the
// clock.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "data/history_import.h"
#include "state/state.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_scan.h"

namespace {

// Fifty years of trading days.
constexpr int kDays = 12600;

// Imports "BHP.csv" into the new stock file "BHP.stk"; false if a line was
// lost.
bool ImportBhp(int days) {
  State s;
  s.StockExt = ".stk";
  s.ReverseOption = "Noreverse";
  s.CurrentFileName = "BHP.csv";
  ImportHistoryFile(s, [](const std::string&) {});
  return s.LineCount == days;
}

void BM_HistoryImport(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int days = bench::Scaled(kDays);
  const std::string history = bench::HistoryText("BHP", days);
  // The stock file's bytes, as the import writes them.
  bench::WriteBytes("BHP.csv", history);
  if (!ImportBhp(days)) throw std::runtime_error("the import lost lines");
  const std::string stockBytes = plat::readFileBytes("BHP.stk");

  bench::Pairing pairing;
  pairing.goal = 2;
  pairing.prepare = [&] {
    // Each side deletes its history and makes its stock file anew: put the
    // one back and take the other away.
    bench::WriteBytes("BHP.csv", history);
    bench::WriteBytes("FLOOR.csv", history);
    plat::deleteFile("BHP.stk");
    plat::deleteFile("FLOOR.stk");
  };
  pairing.subject = [&] {
    if (!ImportBhp(days)) throw std::runtime_error("the import lost lines");
  };
  pairing.floor = [&] {
    std::string bytes;
    plat::readFileBytes("FLOOR.csv", bytes);
    if (bytes.size() != history.size()) throw std::runtime_error("the history was not read");
    bench::WriteBytes("zf.$$$", stockBytes);
    if (!plat::flushToDisk("zf.$$$") || !plat::renameFile("zf.$$$", "FLOOR.stk") ||
        !plat::flushToDisk(folder.path()) || !plat::deleteFile("FLOOR.csv")) {
      throw std::runtime_error("a file operation failed");
    }
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(days) + " lines");
}
BENCHMARK(BM_HistoryImport)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
