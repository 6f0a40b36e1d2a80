/*
 * Builds repeatable sample data, runs work under two clocks and turns paired timings of a subject
 * and its floor into benchmark counters. The text builders draw their dates and prices from two
 * small generators that start afresh on each call. MeasureAgainstFloor drives a measurement: it
 * times both sides through Timed, or through callbacks that bring their own Took, and reports
 * medians. Failures in the helpers travel as exceptions up to that loop, which hands them to Fail.
 * The smoke flag, the failure flag and the message sink are shared by the whole process, so the
 * smoke flag must be set before sizes are asked for.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "data/stock_file.h"
#include "platform/runtime/messages.h"

// Handed to posix_spawnp, so a child inherits the environment as it stands at that moment, with
// whatever main() set by setenv.
extern char** environ;

namespace bench {

namespace {

bool smokeRun = false;
// Set by Fail and not cleared again, so one failed benchmark fails the whole run even when later
// ones succeed.
bool anyFailed = false;
plat::RecordingSink messages;

// The block size of the program's own reader, so that the floor makes the
// same system calls.
constexpr std::size_t kBlockSize = 64 * 1024;

// Stock files spell October "Okt" while downloaded histories spell it "Oct", hence two tables that
// must not be merged.
const char* const kStockMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
const char* const kHistoryMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Trading days (Monday to Friday) from Monday 2 January 1950 on.
class TradingDays {
 public:
  // Steps one calendar day at a time, at least once, until the weekday is below 5. From Friday 6
  // January 1950 (weekday 4) it passes 5 and 6 and stops at Monday 9 January (weekday 0). The date
  // and the weekday must advance together, or the weekends drift.
  void next() {
    do {
      weekday_ = (weekday_ + 1) % 7;
      if (++day_ > DaysIn(month_, year_)) {
        day_ = 1;
        if (++month_ > 12) {
          month_ = 1;
          ++year_;
        }
      }
    } while (weekday_ >= 5);
  }
  int day() const { return day_; }
  int month() const { return month_; }
  int year() const { return year_; }

 private:
  static int DaysIn(int month, int year) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
  }
  int day_ = 2, month_ = 1, year_ = 1950;
  int weekday_ = 0;  // Monday
};

// One day's prices: a random walk between about 5 and 25 dollars from a
// fixed seed.
class PriceWalk {
 public:
  // Moves the close by at most 2 percent, then mirrors it at the bounds: 4.90 becomes 5.10 and
  // 25.30 becomes 24.70. High and low are derived from the new close, so low <= close <= high
  // holds before rounding. Each day takes four draws in a fixed order; adding or moving one
  // changes all later sample data.
  void next() {
    close_ *= 1 + (Unit() - 0.5) * 0.04;
    if (close_ < 5) close_ = 10 - close_;
    if (close_ > 25) close_ = 50 - close_;
    high_ = close_ * (1 + Unit() * 0.02);
    low_ = close_ * (1 - Unit() * 0.02);
    volume_ = 100000 + static_cast<std::int64_t>(Unit() * 900000);
  }
  double high() const { return high_; }
  double low() const { return low_; }
  double close() const { return close_; }
  std::int64_t volume() const { return volume_; }

 private:
  // A linear congruential step that relies on unsigned 64-bit wraparound. The top 53 bits, as many
  // as a double holds exactly, are divided by 2^53, which gives a value from 0 up to but not
  // including 1.
  double Unit() {
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed_ >> 11) / static_cast<double>(1ULL << 53);
  }
  std::uint64_t seed_ = 20040102;
  double close_ = 12, high_ = 0, low_ = 0;
  std::int64_t volume_ = 0;
};

// The mode 0666, cut down by the umask, counts only when the flags include O_CREAT. O_CLOEXEC
// keeps the descriptor out of the processes that RunProcess starts.
int OpenOrThrow(const std::string& name, int flags) {
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot open " + name + ": " + std::strerror(errno));
  return fd;
}

// A write may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as an error, since retrying it could loop for
// ever.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw std::runtime_error(std::string("write: ") + std::strerror(errno));
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is returned: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// (Took: the time `work` took, on the clock, and on the processor for this
// thread alone, which other programs on a busy machine do not inflate.)

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor clock is read outermost and the wall clock next to the work. An exception from the
// work passes through, and no time is recorded.
Took Timed(const std::function<void()>& work) {
  const double cpuStart = ThreadSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  work();
  Took took;
  took.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  took.cpu = ThreadSeconds() - cpuStart;
  return took;
}

// A floor too short for the clock to register gives 0 instead of a division by zero.
double Ratio(const std::vector<double>& subject, const std::vector<double>& floor) {
  const double floorTime = Median(floor);
  return floorTime > 0 ? Median(subject) / floorTime : 0;
}

}  // namespace

// Does not throw or leave the caller, which must return by itself after calling it.
void Fail(benchmark::State& state, const std::string& why) {
  anyFailed = true;
  state.SkipWithError(why.c_str());
}

std::size_t MessagesShown() { return messages.records.size(); }

void SetSmokeRun(bool smoke) { smokeRun = smoke; }

bool SmokeRun() { return smokeRun; }

// In a smoke run 3000 becomes 30, while 150 would become 1 and is raised to 2.
int Scaled(int full) { return smokeRun ? std::max(2, full / 100) : full; }

TempWorkingFolder::TempWorkingFolder() {
  // Must be read before the working folder changes, as the destructor returns to it.
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvanto-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in the string's own buffer, so afterwards the pattern holds
  // the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempWorkingFolder::~TempWorkingFolder() {
  std::error_code ignored;
  // Leaves the folder before removing it, so that the process isn't left in a deleted working
  // folder. The error_code forms report failures without throwing, which a destructor must not do.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& name, std::string_view bytes) {
  // A new file each time: an old one emptied in place leaves the file
  // system writing its pages back during the rounds that follow, and that
  // work would be timed with whatever runs then.
  ::unlink(name.c_str());
  const int fd = OpenOrThrow(name, O_WRONLY | O_CREAT | O_TRUNC);
  WriteAll(fd, bytes.data(), bytes.size());
  ::close(fd);
}

std::string StockFileText(std::string_view code, int days) {
  std::string text;
  TradingDays date;
  PriceWalk walk;
  for (int i = 0; i < days; ++i, date.next()) {
    // Must come before the prices are read, since high, low and volume are 0 until the first step.
    // The date advances after the line instead, so the first line carries 02Jan1950.
    walk.next();
    char date9[32];
    std::snprintf(date9, sizeof date9, "%02d%s%04d", date.day(), kStockMonths[date.month() - 1],
                  date.year());
    text += FormatStockLine(MakeStockLineHead(code, date9), walk.high(), walk.low(), walk.close(),
                            walk.volume());
    text += "\r\n";
  }
  return text;
}

// Uses the same generators from the same start as StockFileText, so for equal `days` both texts
// describe the same days and prices, whatever the code.
std::string HistoryText(std::string_view code, int days) {
  std::string text = "\"Stock\",\"Date\",\"High\",\"Low\",\"Close\",\"Volume\"\r\n";
  TradingDays date;
  PriceWalk walk;
  for (int i = 0; i < days; ++i, date.next()) {
    walk.next();
    char line[128];
    // The code is a string_view and need not end in a null character, so its length is passed
    // along.
    std::snprintf(line, sizeof line, "%.*s,%02d %s %04d,%.2f,%.2f,%.2f,%lld\r\n",
                  static_cast<int>(code.size()), code.data(), date.day(),
                  kHistoryMonths[date.month() - 1], date.year(), walk.high(), walk.low(),
                  walk.close(), static_cast<long long>(walk.volume()));
    text += line;
  }
  return text;
}

std::string StockCodeOf(int index) {
  static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string code = "Q";  // a letter first, as real codes have
  // Writes the index in base 36, lowest digit first: 0 gives QAAAA and 37 gives QBBAA. From 36^4
  // on the codes repeat.
  for (int i = 0; i < 4; ++i) {
    code += kSymbols[index % 36];
    index /= 36;
  }
  return code;
}

std::string CompanyNameOf(int index) {
  // Letters only: in a daily file a digit in a name would read as a figure.
  std::string letters;
  // Base 26, lowest digit first: 27 gives BBAA. The full name is 20 characters long and so fits
  // the 30 columns of the stock list.
  for (int i = 0; i < 4; ++i) {
    letters += static_cast<char>('A' + index % 26);
    index /= 26;
  }
  return "COMPANY " + letters + " LIMITED";
}

std::string StockListText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string code = StockCodeOf(i);
    code.resize(5, ' ');
    std::string name = CompanyNameOf(i);
    // Fixed columns: the name starts at offset 5 and the volume at offset 36, so a name longer
    // than 30 would be cut rather than shift the volume.
    name.resize(30, ' ');
    text += code + name + " " + std::to_string(100000 + i) + "\r\n";
  }
  return text;
}

std::int64_t ReadAndSplitLines(const std::string& name) {
  // Kept between calls so that allocating it isn't timed in each round; two threads must not run
  // this function at once.
  static std::vector<char> block(kBlockSize);
  const int fd = OpenOrThrow(name, O_RDONLY);
  std::int64_t lines = 0;
  std::size_t lineLength = 0;
  std::size_t longest = 0;
  bool afterCr = false;
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::runtime_error(std::string("read: ") + std::strerror(errno));
    if (got == 0) break;
    const char* p = block.data();
    const char* const end = p + got;
    // Completes a CR LF split across two blocks: the CR ended the line in the previous block, so
    // an LF at the start of this one is skipped. A read of 0 bytes has already left the loop, so
    // there is a byte to look at.
    if (afterCr && *p == '\n') ++p;
    afterCr = false;
    while (p < end) {
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', end - p));
      if (cr == nullptr) {
        // The line goes on in the next block, so its length so far is carried over.
        lineLength += end - p;
        break;
      }
      lineLength += cr - p;
      longest = std::max(longest, lineLength);
      lineLength = 0;
      ++lines;
      p = cr + 1;
      if (p == end) {
        afterCr = true;
      } else if (*p == '\n') {
        ++p;
      }
    }
  }
  ::close(fd);
  // Text after the last CR counts as a line too: "a", CR, LF, "b" gives 2, while a file ending in
  // CR LF gains no extra line.
  if (lineLength > 0) ++lines;
  // Makes the line lengths count as used, so that the compiler can't drop the work of finding
  // them.
  benchmark::DoNotOptimize(longest);
  return lines;
}

void FlushOwnFiles(const std::vector<std::string>& names) {
  std::vector<int> files;
  for (const std::string& name : names) files.push_back(OpenOrThrow(name, O_RDONLY));
  bool flushed = true;
  // Begins the writes of all files before any is waited for, so the disk can work on them
  // together. The call stands before "&& flushed" so that a failure on one file doesn't skip the
  // rest.
  for (int fd : files) flushed = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 && flushed;
  for (int fd : files) {
    flushed = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                              SYNC_FILE_RANGE_WAIT_AFTER) == 0 &&
              flushed;
  }
  // A change of the last file's time puts it in the journal's newest commit.
  const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  if (!files.empty()) {
    flushed = ::futimens(files.back(), times) == 0 && ::fsync(files.back()) == 0 && flushed;
  }
  for (int fd : files) ::close(fd);
  if (!flushed) throw std::runtime_error(std::string("flush: ") + std::strerror(errno));
}

void CopyBytes(const std::string& from, const std::string& to) {
  static std::vector<char> block(kBlockSize);
  const int in = OpenOrThrow(from, O_RDONLY);
  const int out = OpenOrThrow(to, O_WRONLY | O_CREAT | O_TRUNC);
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::runtime_error(std::string("read: ") + std::strerror(errno));
    if (got == 0) break;
    WriteAll(out, block.data(), static_cast<std::size_t>(got));
  }
  ::close(in);
  // A close can report a write error that no earlier call did, so its result is checked on the
  // written file.
  if (::close(out) != 0) throw std::runtime_error(std::string("close: ") + std::strerror(errno));
}

void AppendBytes(const std::string& name, std::string_view line) {
  // Without O_CREAT a missing file raises an error instead of being created. Nothing is flushed to
  // the disk here; that is left to FlushOwnFiles.
  const int fd = OpenOrThrow(name, O_WRONLY | O_APPEND);
  WriteAll(fd, line.data(), line.size());
  if (::close(fd) != 0) throw std::runtime_error(std::string("close: ") + std::strerror(errno));
}

Took RunProcess(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers refer to the caller's strings, which must outlive the spawn. The list must not be
  // empty, because its first entry names the program.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "child.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "child.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto wallStart = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so the message below is built from that and not
  // from errno.
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
  }
  int status = 0;
  rusage usage{};
  // Waits for this one child and collects its resource usage in the same call; a wait broken off
  // by a signal is repeated. The wall time therefore runs from before the start of the process to
  // after its end.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  Took took;
  took.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  took.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // A child ended by a signal counts as failed as well. If child.err can't be read or is empty,
  // the error simply carries no detail.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::FILE* err = std::fopen("child.err", "r");
    char line[256] = "";
    if (err != nullptr) {
      if (std::fgets(line, sizeof line, err) == nullptr) line[0] = 0;
      std::fclose(err);
    }
    throw std::runtime_error(arguments[0] + " failed: " + line);
  }
  return took;
}

bool AnyBenchmarkFailed() { return anyFailed; }

// Hands over the address of a file-level object, which stays valid until the program ends.
void InstallMessageSink() { plat::setMessageSink(&messages); }

void MeasureAgainstFloor(benchmark::State& state, const Pairing& pairing) {
  std::vector<double> subjectWall, subjectCpu, floorWall, floorCpu;
  // Drops the messages of earlier benchmarks, so that the check after the loop sees this one's
  // alone.
  messages.clear();
  try {
    bool floorFirst = true;
    for (auto _ : state) {
      // Runs once for the pair, in either order, so neither side may use up what the other still
      // needs.
      if (pairing.prepare) pairing.prepare();
      Took subject, floor;
      const auto runSubject = [&] {
        subject = pairing.timedSubject ? pairing.timedSubject() : Timed(pairing.subject);
      };
      const auto runFloor = [&] {
        floor = pairing.timedFloor ? pairing.timedFloor() : Timed(pairing.floor);
        // Only the wall time of the flush is added, so the processor ratio compares the work
        // without it.
        if (pairing.floorFlush) floor.wall += Timed(pairing.floorFlush).wall;
      };
      if (floorFirst) {
        runFloor();
        runSubject();
      } else {
        runSubject();
        runFloor();
      }
      subjectWall.push_back(subject.wall);
      subjectCpu.push_back(subject.cpu);
      floorWall.push_back(floor.wall);
      floorCpu.push_back(floor.cpu);
      // The benchmark library is given the subject's processor time, so its reported time leaves
      // out the floor and the preparation.
      state.SetIterationTime(subject.cpu);
      // Swapping the order each time spreads the effect of running second, such as warm caches,
      // over both sides.
      floorFirst = !floorFirst;
    }
  } catch (const std::exception& error) {
    Fail(state, error.what());
    return;
  }
  // Checked before the counters are set, so a run that showed a message reports an error and no
  // ratio.
  if (!messages.records.empty()) {
    Fail(state, "a message box was shown: " + messages.records.front().text);
    return;
  }
  state.counters["floor_ms"] = Median(floorCpu) * 1e3;
  state.counters["ratio"] = Ratio(subjectCpu, floorCpu);
  state.counters["wall_ratio"] = Ratio(subjectWall, floorWall);
  state.counters["goal"] = pairing.goal;
}

}  // namespace bench
