// Whole-market commands as a user runs them, each a process of its own:
//
// - `Kelvanto --topup` of a CW watch list of 2,000 stocks against a plain
//   Python script doing the same work (topup_script.py: reads the list,
//   appends each stock's day, flushes the file system once, renames the
//   list), both on the processor time of the child process.
// - `Kelvanto --import` of 2,000 price histories in one command against
//   the file operations that any safe import of them makes (each history
//   read and written to a new file that takes its name, one flush of the
//   file system, the histories deleted), on the processor time of the
//   processes, the child's threads included.
// - `Kelvanto --check` of a market of 2,000 stock files of 5,000 days
//   against `wc -l` of the same files, on the processor time of the
//   processes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/runtime/file_system.h"

namespace {

constexpr int kStocks = 2000;
// A year of trading days in every stock file and every history.
constexpr int kDays = 250;

// The stock file of every stock, made once: each holds the same days under
// its own code.
std::vector<std::string> StockFiles(int count) {
  const std::string model = bench::StockFileText(bench::StockCodeOf(0), kDays);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    std::string text = model;
    const std::string code = bench::StockCodeOf(i);
    for (std::size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
      text.replace(line, code.size(), code);
    }
    texts.push_back(text);
  }
  return texts;
}

// A CW watch list of stocks 0 to count - 1 under a heading: code, last, bid,
// ask, change, open, high, low and the volume with thousands separators.
std::string WatchList(int count) {
  std::string text = "Stock  Last  Bid  Ask  Chg  Open  High  Low  Volume\r\n";
  for (int i = 0; i < count; ++i) {
    const int cents = 1200 + i % 500;
    const auto price = [](int c) {
      return std::to_string(c / 100) + "." + std::to_string(100 + c % 100).substr(1);
    };
    text += bench::StockCodeOf(i) + "  12.40 12.45 " + price(cents) + " 0.05 12.35 " +
            price(cents + 50) + " " + price(cents - 50) + " 1,500,000\r\n";
  }
  return text;
}

void BM_TopUpCommandAgainstScript(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int stocks = bench::Scaled(kStocks);
  const std::vector<std::string> stockFiles = StockFiles(stocks);
  const std::string watch = WatchList(stocks);
  // Two copies of the market, one for each side, put back before each
  // round: each side appends one day to every stock file.
  for (const char* side : {"program", "script"}) std::filesystem::create_directory(side);
  const auto putBack = [&](const std::string& side) {
    for (int i = 0; i < stocks; ++i) {
      bench::WriteBytes(side + "/" + bench::StockCodeOf(i) + ".stk", stockFiles[i]);
    }
    bench::WriteBytes(side + "/cw1.txt", watch);
    plat::deleteFile(side + "/cw1.bak");
  };
  const std::string root = plat::currentFolder();

  bench::Pairing pairing;
  pairing.goal = 0.6;
  // The stock files on the disk before each round, as a user's are, so
  // that each side's flush writes out the day it appended, not the whole
  // files just put back.
  pairing.prepare = [&] {
    putBack("program");
    putBack("script");
    if (!plat::flushFileSystemToDisk("")) throw std::runtime_error("the flush failed");
  };
  pairing.timedSubject = [&] {
    std::filesystem::current_path(root + "/program");
    const bench::Took took = bench::RunProcess({KELVANTO_PROGRAM, "--topup", "cw1.txt"});
    std::filesystem::current_path(root);
    if (!plat::fileExists("program/cw1.bak")) throw std::runtime_error("the top-up did not finish");
    return took;
  };
  pairing.timedFloor = [&] {
    std::filesystem::current_path(root + "/script");
    const bench::Took took = bench::RunProcess({"/usr/bin/python3", KELVANTO_TOPUP_SCRIPT, "cw1.txt"});
    std::filesystem::current_path(root);
    return took;
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(stocks) + " stocks, processor time of the processes");
}
BENCHMARK(BM_TopUpCommandAgainstScript)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BatchImportCommand(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int stocks = bench::Scaled(kStocks);
  std::vector<std::string> histories;
  std::vector<std::string> arguments = {KELVANTO_PROGRAM, "--import"};
  for (int i = 0; i < stocks; ++i) {
    histories.push_back(bench::HistoryText(bench::StockCodeOf(i), kDays));
    arguments.push_back(bench::StockCodeOf(i) + ".csv");
  }
  std::filesystem::create_directory("floor");

  bench::Pairing pairing;
  pairing.goal = 3;
  pairing.prepare = [&] {
    // The import deletes each history and makes its stock file; the floor
    // makes new files too.
    for (int i = 0; i < stocks; ++i) {
      const std::string code = bench::StockCodeOf(i);
      bench::WriteBytes(code + ".csv", histories[i]);
      bench::WriteBytes("floor/" + code + ".csv", histories[i]);
      plat::deleteFile(code + ".stk");
      plat::deleteFile("floor/" + code + ".copy");
    }
    // Both sides flush the file system: neither is to write out the files
    // made here.
    if (!plat::flushFileSystemToDisk("")) throw std::runtime_error("the flush failed");
  };
  pairing.timedSubject = [&] {
    const bench::Took took = bench::RunProcess(arguments);
    if (plat::fileExists(arguments.back())) throw std::runtime_error("a history was not imported");
    return took;
  };
  // What any import of the batch must do to its files, on one thread: read
  // each history, write its bytes as a new file under a temporary name and
  // give it its own name, put them all on the disk, then delete the
  // histories.
  pairing.floor = [&] {
    for (int i = 0; i < stocks; ++i) {
      const std::string code = "floor/" + bench::StockCodeOf(i);
      bench::CopyBytes(code + ".csv", "floor/zf.$$$");
      if (::rename("floor/zf.$$$", (code + ".copy").c_str()) != 0) {
        throw std::runtime_error("the rename failed");
      }
    }
    if (!plat::flushFileSystemToDisk("floor")) throw std::runtime_error("the flush failed");
    for (int i = 0; i < stocks; ++i) {
      if (::unlink(("floor/" + bench::StockCodeOf(i) + ".csv").c_str()) != 0) {
        throw std::runtime_error("the deletion failed");
      }
    }
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(stocks) + " histories of " + std::to_string(kDays) +
                 " days, processor time of the process");
}
BENCHMARK(BM_BatchImportCommand)->UseManualTime()->Unit(benchmark::kMillisecond);

// Twenty years of trading days in every stock file of the checked market.
constexpr int kCheckedDays = 5000;

void BM_CheckCommandAgainstLineCount(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int stocks = bench::Scaled(kStocks);
  const std::string model = bench::StockFileText(bench::StockCodeOf(0), bench::Scaled(kCheckedDays));
  std::vector<std::string> count = {"/usr/bin/wc", "-l"};
  for (int i = 0; i < stocks; ++i) {
    const std::string code = bench::StockCodeOf(i);
    std::string text = model;
    for (std::size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
      text.replace(line, code.size(), code);
    }
    bench::WriteBytes(code + ".stk", text);
    count.push_back(code + ".stk");
  }
  // Neither side is to wait for the disk to take the files made here.
  if (!plat::flushFileSystemToDisk("")) throw std::runtime_error("the flush failed");

  bench::Pairing pairing;
  pairing.goal = 2;
  pairing.timedSubject = [&] {
    const bench::Took took = bench::RunProcess({KELVANTO_PROGRAM, "--check"});
    if (plat::fileSize("child.out").value_or(1) != 0) throw std::runtime_error("the check found problems");
    return took;
  };
  pairing.timedFloor = [&] { return bench::RunProcess(count); };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(stocks) + " stock files, processor time of the processes");
}
BENCHMARK(BM_CheckCommandAgainstLineCount)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- beside another program's unflushed writes

// Another program's large write that is not yet on the disk (a big copy on
// a desktop): 2 GiB written to `name` and left in the page cache.
void WriteUnflushed(const std::string& name) {
  const int mebibytes = bench::SmokeRun() ? 20 : 2048;
  bench::RunProcess({"/usr/bin/dd", "if=/dev/zero", "of=" + name, "bs=1M",
                     "count=" + std::to_string(mebibytes), "status=none"});
}

// Takes that write away again and waits for the disk to be quiet.
void QuietDisk(const std::string& name) {
  plat::deleteFile(name);
  if (!plat::flushFileSystemToDisk("")) throw std::runtime_error("the flush failed");
}

// Measures the command `arguments`, run in the folder "busy" right after
// another program wrote 2 GiB without a flush, against the same command in
// the folder "quiet" on a quiet disk, on the clock; `putBack(side)` makes
// each side's files anew before each round.
void MeasureBesideUnflushedWrites(benchmark::State& state, const std::vector<std::string>& arguments,
                                  const std::function<void(const std::string&)>& putBack) {
  for (const char* side : {"quiet", "busy"}) std::filesystem::create_directory(side);
  const std::string root = plat::currentFolder();
  const auto runIn = [&](const std::string& side) {
    std::filesystem::current_path(root + "/" + side);
    bench::Took took = bench::RunProcess(arguments);
    std::filesystem::current_path(root);
    took.cpu = took.wall;
    return took;
  };
  bench::Pairing pairing;
  pairing.goal = 1.5;
  pairing.prepare = [&] {
    putBack("quiet");
    putBack("busy");
    QuietDisk("unflushed.bin");
  };
  pairing.timedFloor = [&] {
    QuietDisk("unflushed.bin");
    return runIn("quiet");
  };
  pairing.timedSubject = [&] {
    WriteUnflushed("unflushed.bin");
    return runIn("busy");
  };
  bench::MeasureAgainstFloor(state, pairing);
  QuietDisk("unflushed.bin");
}

void BM_TopUpBesideUnflushedWrites(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int stocks = bench::Scaled(kStocks);
  const std::vector<std::string> stockFiles = StockFiles(stocks);
  const std::string watch = WatchList(stocks);
  MeasureBesideUnflushedWrites(state, {KELVANTO_PROGRAM, "--topup", "cw1.txt"},
                               [&](const std::string& side) {
                                 for (int i = 0; i < stocks; ++i) {
                                   bench::WriteBytes(side + "/" + bench::StockCodeOf(i) + ".stk",
                                                     stockFiles[i]);
                                 }
                                 bench::WriteBytes(side + "/cw1.txt", watch);
                                 plat::deleteFile(side + "/cw1.bak");
                               });
  state.SetLabel(std::to_string(stocks) + " stocks, on the clock");
}
BENCHMARK(BM_TopUpBesideUnflushedWrites)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Eight years of trading days.
constexpr int kImportedDays = 2000;

void BM_ImportBesideUnflushedWrites(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const std::string history = bench::HistoryText("BHP", bench::Scaled(kImportedDays));
  MeasureBesideUnflushedWrites(state, {KELVANTO_PROGRAM, "--import", "BHP.csv"},
                               [&](const std::string& side) {
                                 bench::WriteBytes(side + "/BHP.csv", history);
                                 plat::deleteFile(side + "/BHP.stk");
                               });
  state.SetLabel("one history, on the clock");
}
BENCHMARK(BM_ImportBesideUnflushedWrites)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
