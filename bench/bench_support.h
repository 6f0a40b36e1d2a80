// What every benchmark shares: a fresh temporary working folder, the sample
// files they work on (made at run time, never read from the source tree),
// the floors they are measured against, and the measuring of an action
// against its floor in the same run.
//
// Each benchmark times the program's own routine (the subject) and its floor
// (the least work that any program doing the same job must do, such as
// reading the same bytes) alternately, one of each per iteration, on the
// processor time of the benchmark's thread: on a machine shared with other
// work that figure stays steady where the clock does not. The subject's
// processor time is the iteration time; the counters add the floor's median
// time, the ratio of the two medians, the same ratio on the clock
// (wall_ratio, which agrees on a quiet machine) and the goal for the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// --- sizes

// Selects the smoke run: every size shrinks a hundredfold, so that a run
// with a minimal time only proves that each benchmark still works.
void SetSmokeRun(bool smoke);
bool SmokeRun();
// `full` in a measuring run, full / 100 (at least 2) in a smoke run.
int Scaled(int full);

// --- working folder

// Makes a fresh temporary folder the working folder for its lifetime; the
// previous working folder comes back and the folder is removed afterwards.
class TempWorkingFolder {
 public:
  TempWorkingFolder();
  ~TempWorkingFolder();
  TempWorkingFolder(const TempWorkingFolder&) = delete;
  TempWorkingFolder& operator=(const TempWorkingFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// --- sample files

// Writes `bytes` to `name` byte for byte, as a new file in place of what
// was there.
void WriteBytes(const std::string& name, std::string_view bytes);

// The text of a stock file of `days` lines for `code`, oldest day first:
// well-formed lines with CR LF, trading days in date order, prices
// wandering between about 5 and 25 dollars, volumes in the hundred
// thousands. The same every run.
std::string StockFileText(std::string_view code, int days);

// The text of a downloaded price history of `days` lines for `code`: a
// quoted header line, then code, date ("02 Jan 2004"), high, low, close
// and volume separated by commas, oldest day first, lines ending in CR LF.
std::string HistoryText(std::string_view code, int days);

// The stock code of stock number `index` (0, 1, ...): up to five capital
// letters and digits, distinct for every index below 36^4.
std::string StockCodeOf(int index);

// The company name of stock number `index`: capital letters and blanks,
// distinct for every index below 26^4, at most 30 characters.
std::string CompanyNameOf(int index);

// The text of a stock list of `count` stocks, numbers 0 to count - 1: code
// padded to 5, name padded to 30, a blank and the list volume, CR LF.
std::string StockListText(int count);

// --- floors

// Reads the file `name` in blocks of 64 KiB and cuts it into lines at each
// CR, an LF after it belonging to the line end, the way the program's
// reader does; each line is looked at once. Returns the number of lines.
std::int64_t ReadAndSplitLines(const std::string& name);

// Reads the file `from` in blocks of 64 KiB and writes the same bytes to
// the new file `to`.
void CopyBytes(const std::string& from, const std::string& to);

// Opens the existing file `name`, appends `line` and closes it again.
void AppendBytes(const std::string& name, std::string_view line);

// Puts the files `names`, changed by the floor, on the disk with the least
// work that waits for their writes alone (not for every file of the disk, as
// a flush of the file system does): on this machine's journalled file
// system each file's writes are begun, then each is waited for, then one
// flush commits the journal that holds their sizes.
void FlushOwnFiles(const std::vector<std::string>& names);

// --- measuring

// Installs the sink that records message boxes instead of showing them;
// main() calls it once before the benchmarks run.
void InstallMessageSink();

// The time a piece of work took: on the clock, and on the processor.
struct Took {
  double wall = 0;
  double cpu = 0;
};

struct Pairing {
  // Runs before each iteration, untimed: puts back what the subject used up
  // (a history file that the import deletes, say).
  std::function<void()> prepare;
  // The program's own work, and the floor it is measured against.
  std::function<void()> subject;
  std::function<void()> floor;
  // Where set, runs after each floor and counts on its clock only, not on
  // the processor: the flush to the disk that a safe subject must make, and
  // a floor that stands for the same safety makes too.
  std::function<void()> floorFlush;
  // The goal: the subject takes at most this many times the floor.
  double goal = 1;
  // Where set, they replace subject and floor and time themselves (work
  // done by child processes, which the benchmark thread's processor clock
  // does not see).
  std::function<Took()> timedSubject;
  std::function<Took()> timedFloor;
};

// Runs the benchmark loop of `state` (which must use manual time): per
// iteration prepare, then floor and subject in alternating order. Sets the
// counters floor_ms, ratio (median subject time / median floor time, on
// the processor), wall_ratio (the same on the clock) and goal. A message box shown by the subject, or an error it raises, ends the
// benchmark with an error, because the figure would then be of the wrong
// work.
void MeasureAgainstFloor(benchmark::State& state, const Pairing& pairing);

// Ends the benchmark of `state` with the error `why` and fails the run.
void Fail(benchmark::State& state, const std::string& why);

// True once any benchmark has ended with an error, so that the program can
// fail the run.
bool AnyBenchmarkFailed();

// How many message boxes were recorded since the sink was installed or the
// last benchmark began.
std::size_t MessagesShown();

// --- child processes

// Runs the program `arguments[0]` with the other arguments in the working
// folder, its output sent to "child.out" and "child.err", and waits for it.
// Returns its times: the clock, and the processor time (user and system) of
// the child alone. Raises std::runtime_error when it can't be started or
// ends with another status than 0 (naming the first line of its errors).
Took RunProcess(const std::vector<std::string>& arguments);

// The first argument that makes the program a child process that tops up
// the market in its working folder from the daily file named by the next
// argument, and does nothing else, so that its peak memory is the top-up's.
inline constexpr const char* kTopUpChildFlag = "--top-up-child";

// The child's work: the exit status, 0 when the top-up finished without a
// message.
int RunTopUpChild(const std::string& daily);

}  // namespace bench
