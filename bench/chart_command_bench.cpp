// Charts drawn into pictures as a user scripts them, each program a process
// of its own, against gnuplot's png terminal drawing the same days as high,
// low and close bars (a title, a grid, one bar a day), the plotting tool a
// user would script instead:
//
// - `Kelvanto --chart STOCK --all --png OUT.png` of 760 days (the days that
//   fit the chart) against one gnuplot process drawing them;
// - `Kelvanto --chart --all-stocks --all --png-dir DIR` of a market of
//   2,000 such stocks in one process against 2,000 gnuplot processes, one
//   a chart, run four at a time.
//
// Both on the processor time of the processes (user and system, from wait4
// of each child); the wall ratio of the market counts each gnuplot process's
// own time, as if they had run one after the other. Where gnuplot is not
// installed the two benchmarks say so and measure nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/runtime/file_system.h"

extern char** environ;

namespace {

constexpr int kStocks = 2000;
// The days that the chart of an 800 x 600 screen shows a bar each.
constexpr int kDays = 760;
// gnuplot's processes run side by side: the machine's processors are shared.
constexpr int kGnuplotLanes = 4;
constexpr const char* kGnuplot = "/usr/bin/gnuplot";

// The chart as gnuplot draws it: the picture of Kelvanto's size, black, a
// grid, the days' high-low bars with their close ticks, the code as title.
// A stock file's columns: code, date, high, low, close, volume.
constexpr const char* kGnuplotScript =
    "set terminal png size 794,547 background '#000000'\n"
    "set output out\n"
    "set title code textcolor rgb '#ffffff'\n"
    "set border lc rgb '#c0c0c0'\n"
    "set grid lc rgb '#808080'\n"
    "unset key\n"
    "plot file using 0:5:4:3:5 with financebars lc rgb '#00ff00'\n";

bool GnuplotInstalled() { return ::access(kGnuplot, X_OK) == 0; }

std::vector<std::string> GnuplotArguments(const std::string& code, const std::string& picture) {
  return {kGnuplot, "-e",
          "file='" + code + ".stk'; out='" + picture + "'; code='" + code + "'", "chart.gp"};
}

// Runs each command line as a process of its own, `lanes` at a time, their
// output thrown away; the processor time is the sum of the children's, the
// clock the sum of each child's own time. Raises std::runtime_error when
// one fails.
bench::Took RunProcesses(const std::vector<std::vector<std::string>>& commands, int lanes) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::map<pid_t, std::chrono::steady_clock::time_point> running;
  bench::Took took;
  std::string failed;
  const auto waitOne = [&] {
    int status = 0;
    rusage usage{};
    pid_t pid;
    while ((pid = wait4(-1, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    if (pid < 0) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
    const auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    took.cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    took.wall +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - running[pid]).count();
    running.erase(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = "a child process failed";
  };
  for (const std::vector<std::string>& command : commands) {
    if (static_cast<int>(running.size()) >= lanes) waitOne();
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (error != 0) {
      failed = "cannot start " + command[0] + ": " + std::strerror(error);
      break;
    }
    running[pid] = start;
  }
  while (!running.empty()) waitOne();
  posix_spawn_file_actions_destroy(&actions);
  if (!failed.empty()) throw std::runtime_error(failed);
  return took;
}

// The market in the working folder: `stocks` stock files of kDays days,
// their stock list, gnuplot's script, and a folder for each side's
// pictures.
std::vector<std::string> MakeMarket(int stocks) {
  std::vector<std::string> codes;
  for (int i = 0; i < stocks; ++i) {
    codes.push_back(bench::StockCodeOf(i));
    bench::WriteBytes(codes.back() + ".stk", bench::StockFileText(codes.back(), kDays));
  }
  // The market's stock list, where each chart finds its company's name.
  bench::WriteBytes("Kelvanto.lst", bench::StockListText(stocks));
  bench::WriteBytes("chart.gp", kGnuplotScript);
  std::filesystem::create_directory("program");
  std::filesystem::create_directory("gnuplot");
  return codes;
}

void BM_ChartCommandAgainstGnuplot(benchmark::State& state) {
  if (!GnuplotInstalled()) {
    state.SkipWithError("gnuplot is not installed (apt-get install gnuplot-nox): nothing measured");
    return;
  }
  bench::TempWorkingFolder folder;
  const std::string code = MakeMarket(1).front();
  bench::Pairing pairing;
  pairing.goal = 1.0;
  pairing.timedSubject = [&] {
    const bench::Took took = bench::RunProcess(
        {KELVANTO_PROGRAM, "--chart", code, "--all", "--png", "program/" + code + ".png"});
    if (!plat::fileExists("program/" + code + ".png")) {
      throw std::runtime_error("the chart was not drawn");
    }
    return took;
  };
  pairing.timedFloor = [&] { return bench::RunProcess(GnuplotArguments(code, "gnuplot/chart.png")); };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(kDays) + " days, processor time of the processes");
}
BENCHMARK(BM_ChartCommandAgainstGnuplot)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChartFolderAgainstGnuplot(benchmark::State& state) {
  if (!GnuplotInstalled()) {
    state.SkipWithError("gnuplot is not installed (apt-get install gnuplot-nox): nothing measured");
    return;
  }
  bench::TempWorkingFolder folder;
  const int stocks = bench::Scaled(kStocks);
  const std::vector<std::string> codes = MakeMarket(stocks);
  std::vector<std::vector<std::string>> gnuplots;
  for (const std::string& code : codes) {
    gnuplots.push_back(GnuplotArguments(code, "gnuplot/" + code + ".png"));
  }
  bench::Pairing pairing;
  pairing.goal = 0.3;
  pairing.timedSubject = [&] {
    const bench::Took took = bench::RunProcess(
        {KELVANTO_PROGRAM, "--chart", "--all-stocks", "--all", "--png-dir", "program"});
    if (!plat::fileExists("program/" + codes.back() + ".png")) {
      throw std::runtime_error("a chart was not drawn");
    }
    return took;
  };
  pairing.timedFloor = [&] { return RunProcesses(gnuplots, kGnuplotLanes); };
  bench::MeasureAgainstFloor(state, pairing);
  state.SetLabel(std::to_string(stocks) + " stocks of " + std::to_string(kDays) +
                 " days, processor time of the processes");
}
BENCHMARK(BM_ChartFolderAgainstGnuplot)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
