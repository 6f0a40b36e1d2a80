// The daily top-up of a whole market: 2,000 stocks, each with a stock file of
// a year of days and a line in a 2,000-line stock list.
//
// - The CW top-up (codes on every line) against opening, appending one line
//   to and closing each of the 2,000 stock files, then putting those files on
//   the disk, as storing the day safely must.
// - The CT and CP top-ups (company names only, each looked up in the stock
//   list) against the CW top-up of the same stocks.
// - The peak memory of a 5,000-stock top-up against a 500-stock one, each in
//   a fresh process of its own: the top-up holds one line at a time, so the
//   peak does not grow with the market.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <utime.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "data/daily_topup.h"
#include "data/stock_file.h"
#include "state/state.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"

extern char** environ;

namespace {

constexpr int kStocks = 2000;
// A year of trading days in every stock file.
constexpr int kStoredDays = 250;
constexpr int kSmallMarket = 500;
constexpr int kLargeMarket = 5000;
constexpr const char* kStockList = "Kelvanto.lst";

// A price with two decimals, as the daily files give them.
std::string Price(int cents) {
  return std::to_string(cents / 100) + "." + std::to_string(100 + cents % 100).substr(1);
}

// `count` stocks (numbers 0 to count - 1) with their stock files and the
// stock list, in the working folder.
void WriteMarket(int count) {
  // Every stock file holds the same days under its own code: the code fills
  // the first five columns of each line.
  const std::string model = bench::StockFileText(bench::StockCodeOf(0), kStoredDays);
  for (int i = 0; i < count; ++i) {
    std::string text = model;
    const std::string code = bench::StockCodeOf(i);
    for (std::size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
      text.replace(line, code.size(), code);
    }
    bench::WriteBytes(code + ".stk", text);
  }
  bench::WriteBytes(kStockList, bench::StockListText(count));
}

// A watch list (CW) of stocks 0 to count - 1: code, last, bid, ask, change,
// open, high, low and volume with thousands separators, under a heading.
std::string WatchFileText(int count) {
  std::string text = "Stock  Last  Bid  Ask  Chg  Open  High  Low  Volume\r\n";
  for (int i = 0; i < count; ++i) {
    text += bench::StockCodeOf(i) + "  12.40 12.45 " + Price(1200 + i % 500) + " 0.05 12.35 " +
            Price(1250 + i % 500) + " " + Price(1150 + i % 500) + " 1,500,000\r\n";
  }
  return text;
}

// A Top 50 price list (CT) of the same stocks by company name: a figure that
// is not used, the high, the low and the close.
std::string Top50FileText(int count) {
  std::string text = "Securities   Last  High  Low  Close\r\n";
  for (int i = 0; i < count; ++i) {
    text += bench::CompanyNameOf(i) + "   12.35 " + Price(1250 + i % 500) + " " +
            Price(1150 + i % 500) + " " + Price(1200 + i % 500) + "\r\n";
  }
  return text;
}

// The same as name blocks (CP): each name alone on a line that begins with
// one blank, the figures on the next.
std::string NameBlockFileText(int count) {
  std::string text = "Company prices\r\n";
  for (int i = 0; i < count; ++i) {
    text += " " + bench::CompanyNameOf(i) + "\r\n   12.35 " + Price(1250 + i % 500) + " " +
            Price(1150 + i % 500) + " " + Price(1200 + i % 500) + "\r\n";
  }
  return text;
}

// Dates the daily file `name` a day after the one dated before it, so that
// every measured run brings a new day that each stock appends. The days
// begin in 2010, after the stored days, and stay behind today: a file
// dated after tomorrow is refused. One system call, next to thousands of the
// top-up's own.
void DateNextDay(const std::string& name) {
  static std::time_t day = 1262347200;  // noon, 1 January 2010
  day += 24 * 60 * 60;
  const utimbuf times{day, day};
  if (::utime(name.c_str(), &times) != 0) throw std::runtime_error("can't date " + name);
}

void WriteNextDailyFile(const std::string& name, std::string_view text) {
  bench::WriteBytes(name, text);
  DateNextDay(name);
}

// The program's settings for a top-up in the working folder.
void SetUpTopUp(State& s) {
  s.StockExt = ".stk";
  s.DailyPrefix = "C";
  s.HeaderWord = "Stock";
  s.StockListFileName = kStockList;
}

// Tops up the stocks from the daily file `name`, which the top-up gives its
// back-up name.
void TopUp(State& s, const std::string& name) {
  s.CurrentFileName = std::filesystem::absolute(name).string();
  TopUpDailyFile(s);
  // The name as written, looked up as it stands: a lookup in any letter
  // case would list the whole folder inside the measured time.
  if (std::filesystem::exists(name)) {
    throw std::runtime_error("the top-up of " + name + " did not finish");
  }
}

void BM_TopUpCW(benchmark::State& state) {
  bench::TempWorkingFolder folder;
  const int stocks = bench::Scaled(kStocks);
  WriteMarket(stocks);
  const std::string watch = WatchFileText(stocks);
  // One day's line of the length that the top-up writes.
  const std::string line =
      FormatStockLine(MakeStockLineHead(bench::StockCodeOf(0), "02Jan2004"), 12.5, 11.5, 12.4,
                      1500000) +
      "\r\n";
  std::vector<std::string> stockFiles;
  for (int i = 0; i < stocks; ++i) stockFiles.push_back(bench::StockCodeOf(i) + ".stk");
  State s;
  SetUpTopUp(s);

  bench::Pairing pairing;
  pairing.goal = 2;
  pairing.prepare = [&] { WriteNextDailyFile("cw1.txt", watch); };
  pairing.subject = [&] { TopUp(s, "cw1.txt"); };
  pairing.floor = [&] {
    for (const std::string& name : stockFiles) bench::AppendBytes(name, line);
    bench::FlushOwnFiles(stockFiles);
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(stocks) + " stocks");
}
BENCHMARK(BM_TopUpCW)->UseManualTime()->Unit(benchmark::kMillisecond);

// A top-up by company names against the CW top-up of the same stocks.
void MeasureNamedTopUp(benchmark::State& state, const std::string& name, const std::string& text) {
  bench::TempWorkingFolder folder;
  const int stocks = bench::Scaled(kStocks);
  WriteMarket(stocks);
  const std::string watch = WatchFileText(stocks);
  State s;
  SetUpTopUp(s);

  bench::Pairing pairing;
  pairing.goal = 1.5;
  pairing.prepare = [&] {
    bench::WriteBytes(name, text);
    bench::WriteBytes("cw1.txt", watch);
  };
  // Whichever runs second must bring the later day.
  pairing.subject = [&] {
    DateNextDay(name);
    TopUp(s, name);
  };
  pairing.floor = [&] {
    DateNextDay("cw1.txt");
    TopUp(s, "cw1.txt");
  };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(stocks) + " names, " + std::to_string(stocks) + " listed");
}

void BM_TopUpCT(benchmark::State& state) {
  MeasureNamedTopUp(state, "ct.txt", Top50FileText(bench::Scaled(kStocks)));
}
BENCHMARK(BM_TopUpCT)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TopUpCP(benchmark::State& state) {
  MeasureNamedTopUp(state, "cp.txt", NameBlockFileText(bench::Scaled(kStocks)));
}
BENCHMARK(BM_TopUpCP)->UseManualTime()->Unit(benchmark::kMillisecond);

// The file in which the child process leaves its peak memory.
constexpr const char* kPeakFile = "peak.kib";

// The peak resident memory, in KiB, of a fresh process of this program that
// tops up a market of `stocks` stocks from the daily file `daily` (made by
// `makeDaily`) and nothing else.
//
// The child reports its own peak: the figure that getrusage or wait4 give
// for a child includes, on Linux, the peak of the process it was started
// from (kept through the exec), which here is the benchmark's own.
long PeakMemoryOfTopUp(int stocks, const std::string& daily, std::string (*makeDaily)(int)) {
  bench::TempWorkingFolder folder;
  WriteMarket(stocks);
  bench::WriteBytes(daily, makeDaily(stocks));
  std::string program = "/proc/self/exe";
  std::string flag = bench::kTopUpChildFlag;
  std::vector<char*> argv = {program.data(), flag.data(), const_cast<char*>(daily.c_str()), nullptr};
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(error));
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the top-up of " + std::to_string(stocks) + " stocks failed");
  }
  return std::stol(plat::readAllLines(kPeakFile).at(0));
}

// This process's peak resident memory in KiB (VmHWM), which starts afresh
// at the exec.
long OwnPeakMemory() {
  for (const std::string& line : plat::readAllLines("/proc/self/status")) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmHWM in /proc/self/status");
}

void MeasurePeakMemory(benchmark::State& state, const std::string& daily,
                       std::string (*makeDaily)(int)) {
  const int small = bench::Scaled(kSmallMarket);
  const int large = bench::Scaled(kLargeMarket);
  long smallPeak = 0, largePeak = 0;
  try {
    for (auto _ : state) {
      smallPeak = PeakMemoryOfTopUp(small, daily, makeDaily);
      largePeak = PeakMemoryOfTopUp(large, daily, makeDaily);
    }
  } catch (const std::exception& error) {
    bench::Fail(state, error.what());
    return;
  }
  state.counters["small_kib"] = static_cast<double>(smallPeak);
  state.counters["large_kib"] = static_cast<double>(largePeak);
  state.counters["ratio"] = smallPeak > 0 ? static_cast<double>(largePeak) / smallPeak : 0;
  state.counters["goal"] = 1.1;
  state.SetLabel(std::to_string(large) + " against " + std::to_string(small) + " stocks");
}

void BM_TopUpPeakMemoryCW(benchmark::State& state) {
  MeasurePeakMemory(state, "cw1.txt", WatchFileText);
}
BENCHMARK(BM_TopUpPeakMemoryCW)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TopUpPeakMemoryCT(benchmark::State& state) {
  MeasurePeakMemory(state, "ct.txt", Top50FileText);
}
BENCHMARK(BM_TopUpPeakMemoryCT)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace bench {

int RunTopUpChild(const std::string& daily) {
  InstallMessageSink();
  State s;
  SetUpTopUp(s);
  try {
    TopUp(s, daily);
    if (MessagesShown() != 0) return EXIT_FAILURE;
    WriteBytes(kPeakFile, std::to_string(OwnPeakMemory()) + "\r\n");
  } catch (const std::exception&) {
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace bench
