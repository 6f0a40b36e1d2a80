// How the batch import grows with the batch: `Kelvanto --import` of 3,000
// and of 30,000 new histories, each a process of its own in a folder of its
// own, and the cost per history of the larger against the smaller, on the
// clock and on the processor time of the process (user and system, threads
// included, as wait4 reports it). A batch whose every step costs the same
// whatever the folder's size gives 1; the goal is at most 1.3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/runtime/file_system.h"

namespace {

constexpr int kSmallBatch = 3000;
constexpr int kLargeBatch = 30000;
// Short histories: what grows with the folder is the cost of each file's
// steps, which longer histories would only hide.
constexpr int kDays = 40;

// One side's folder with its histories and the command that imports them.
struct Batch {
  std::string folder;
  std::vector<std::string> codes;
  std::vector<std::string> arguments;
};

Batch MakeBatch(const std::string& folder, int histories) {
  Batch batch;
  batch.folder = folder;
  std::filesystem::create_directory(folder);
  batch.arguments = {KELVANTO_PROGRAM, "--import"};
  for (int i = 0; i < histories; ++i) {
    batch.codes.push_back(bench::StockCodeOf(i));
    batch.arguments.push_back(batch.codes.back() + ".csv");
  }
  return batch;
}

// The histories written again and the stock files gone, then flushed, so
// that no run writes out what another left.
void PutBack(const Batch& batch, const std::string& root) {
  for (const std::string& code : batch.codes) {
    const std::string base = root + "/" + batch.folder + "/" + code;
    bench::WriteBytes(base + ".csv", bench::HistoryText(code, kDays));
    plat::deleteFile(base + ".stk");
  }
  if (!plat::flushFileSystemToDisk(root)) throw std::runtime_error("the flush failed");
}

bench::Took Import(const Batch& batch, const std::string& root) {
  std::filesystem::current_path(root + "/" + batch.folder);
  bench::Took took = bench::RunProcess(batch.arguments);
  std::filesystem::current_path(root);
  if (plat::fileExists(root + "/" + batch.folder + "/" + batch.arguments.back())) {
    throw std::runtime_error("a history was not imported");
  }
  const double histories = static_cast<double>(batch.codes.size());
  return {took.wall / histories, took.cpu / histories};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_BatchImportGrowth(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const std::string root = plat::currentFolder();
  const Batch small = MakeBatch("small", bench::Scaled(kSmallBatch));
  const Batch large = MakeBatch("large", bench::Scaled(kLargeBatch));
  std::vector<double> smallWall, smallCpu, largeWall, largeCpu;
  try {
    for (auto _ : state) {
      PutBack(small, root);
      PutBack(large, root);
      // The two sizes in turn, the order alternating, so that a change of
      // the machine's load falls on both alike.
      const bool smallFirst = smallWall.size() % 2 == 0;
      bench::Took first = Import(smallFirst ? small : large, root);
      bench::Took second = Import(smallFirst ? large : small, root);
      if (!smallFirst) std::swap(first, second);
      smallWall.push_back(first.wall);
      smallCpu.push_back(first.cpu);
      largeWall.push_back(second.wall);
      largeCpu.push_back(second.cpu);
      state.SetIterationTime(second.wall * static_cast<double>(large.codes.size()));
    }
  } catch (const std::exception& error) {
    bench::Fail(state, error.what());
    return;
  }
  state.counters["small_us"] = Median(smallWall) * 1e6;
  state.counters["large_us"] = Median(largeWall) * 1e6;
  state.counters["small_cpu_us"] = Median(smallCpu) * 1e6;
  state.counters["large_cpu_us"] = Median(largeCpu) * 1e6;
  state.counters["wall_ratio"] = Median(largeWall) / Median(smallWall);
  state.counters["ratio"] = Median(largeCpu) / Median(smallCpu);
  state.counters["goal"] = 1.3;
  state.SetLabel(std::to_string(large.codes.size()) + " against " +
                 std::to_string(small.codes.size()) + " histories of " + std::to_string(kDays) +
                 " days, per history");
}
BENCHMARK(BM_BatchImportGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
