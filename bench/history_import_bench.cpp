// The history import of a downloaded price history (read once, a new stock
// file written, the history gone) against reading the history's bytes and
// writing them to another file: on the processor as they stand, on the
// clock with the new file flushed to the disk once. Beside it, the file
// operations alone that an import must make to keep the days safe, with no
// line read, against the same floor: what they cost bounds what is left for
// reading and writing the lines.
#include <benchmark/benchmark.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "data/history_import.h"
#include "state/state.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"

namespace {

// Fifty years of trading days.
constexpr int kDays = 12600;

// The history of `days` lines in the working folder as "BHP.csv", put back
// before every round, with `subject` measured against reading the same bytes
// and writing them to a new file.
using HistorySubject = std::function<void(const std::string& history)>;

void MeasureAgainstHistoryCopy(benchmark::State& state, const std::string& history,
                               const HistorySubject& subject) {
  // The floor copies its own copy of the history, as the import deletes
  // the one it reads.
  bench::WriteBytes("floor.csv", history);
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
  pairing.subject = [&] { subject(history); };
  pairing.floor = [&] { bench::CopyBytes("floor.csv", "copy.csv"); };
  // On the clock, the floor also puts its new file on the disk, as the
  // import must before the history goes.
  pairing.floorFlush = [] {
    if (!plat::flushToDisk("copy.csv")) throw std::runtime_error("the flush failed");
  };
  bench::MeasureAgainstFloor(state, pairing);
}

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
  MeasureAgainstHistoryCopy(state, bench::HistoryText("BHP", days), [&](const std::string&) {
    if (!ImportBhp(days)) throw std::runtime_error("the import lost lines");
  });
  state.SetLabel(std::to_string(days) + " lines");
}
BENCHMARK(BM_HistoryImport)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a safe import of the same history does to its files, and nothing
// else: read the history, write the stock file's bytes under a temporary
// name, flush that file, give it the stock file's name, flush the folder and
// delete the history. Its ratio is the part of the import's goal that these
// operations take by themselves.
void BM_HistoryImportFileOperations(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int days = bench::Scaled(kDays);
  const std::string history = bench::HistoryText("BHP", days);
  // The stock file's bytes, as the import writes them.
  bench::WriteBytes("BHP.csv", history);
  if (!ImportBhp(days)) throw std::runtime_error("the import lost lines");
  const std::string stockBytes = plat::readFileBytes("BHP.stk");

  MeasureAgainstHistoryCopy(state, history, [&](const std::string& text) {
    std::string bytes;
    plat::readFileBytes("BHP.csv", bytes);
    if (bytes.size() != text.size()) throw std::runtime_error("the history was not read");
    bench::WriteBytes("zh2.$$$", stockBytes);
    if (!plat::flushToDisk("zh2.$$$") || !plat::renameFile("zh2.$$$", "BHP.stk") ||
        !plat::flushToDisk(folder.path()) || !plat::deleteFile("BHP.csv")) {
      throw std::runtime_error("a file operation failed");
    }
  });
  state.SetLabel(std::to_string(days) + " lines, file operations alone");
}
BENCHMARK(BM_HistoryImportFileOperations)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
