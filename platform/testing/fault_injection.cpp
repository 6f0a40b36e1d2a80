/*
 * Drives an operation under test through failures and sudden deaths by way of the one process-wide
 * file fault hook. The in-process routines install a counting hook around the run and clear it
 * afterwards, so preparation and checks meet no faults. The kill routines fork instead: the child
 * arms its own death, runs the operation and leaves by _exit, while the parent waits and reads
 * from the exit status how it ended.
 */
#include "platform/testing/fault_injection.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>

#include "platform/runtime/errors.h"

namespace plat::testing {

namespace {

// A run that never gets through would loop for ever.
constexpr int kMostRuns = 100000;

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::OpenRead: return "OpenRead";
    case FileOp::Create: return "Create";
    case FileOp::Append: return "Append";
    case FileOp::Write: return "Write";
    case FileOp::Close: return "Close";
    case FileOp::Rename: return "Rename";
    case FileOp::Delete: return "Delete";
    case FileOp::MakeFolder: return "MakeFolder";
    case FileOp::Flush: return "Flush";
  }
  return "?";
}

}  // namespace

std::string FaultRun::describe() const {
  if (!met) return "operation " + std::to_string(failing) + " (never reached)";
  return "operation " + std::to_string(failing) + " (" + OpName(op) + " of " + path + ")";
}

int ForEachFailingOperation(const std::function<void()>& prepare, const std::function<void()>& run,
                            const std::function<void(const FaultRun&)>& check, int code) {
  for (int failing = 1; failing <= kMostRuns; ++failing) {
    setFileFaultHook({});
    prepare();
    FaultRun result;
    result.failing = failing;
    // Counted from every thread that makes them: exactly one operation fails.
    std::atomic<int> seen{0};
    setFileFaultHook([&](FileOp op, const std::string& path) {
      // Equality, not "at least": with failing = 3, operations 1 and 2 pass, the third throws, and
      // the fourth passes again, so clean-up after the error can work.
      if (++seen != failing) return;
      result.met = true;
      result.op = op;
      result.path = path;
      throw InOutError(code);
    });
    try {
      run();
    } catch (const PlatformError& error) {
      result.raised = true;
      result.error = error.what();
    }
    // The hook refers to this round's locals, so it must go before they do.
    setFileFaultHook({});
    check(result);
    // The unfaulted round is checked and counted too: a run of 4 operations returns 5.
    if (!result.met) return failing;
  }
  ADD_FAILURE() << "the operation never got through";
  return kMostRuns;
}

int CountFileOperations(const std::function<void()>& run) {
  // Counted as they come, from every thread that makes them.
  std::atomic<int> seen{0};
  setFileFaultHook([&seen](FileOp, const std::string&) { ++seen; });
  run();
  setFileFaultHook({});
  return seen;
}

namespace {

// Runs `run` in a child after `arm` (in the child) has set up its death;
// true when the child died by a signal.
bool RunInChild(const std::function<void()>& arm, const std::function<void()>& run) {
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return false;
  }
  if (child == 0) {
    arm();
    // An exception must not unwind into the parent's code copied by fork; exit code 2 makes the
    // parent's expectation fail.
    try {
      run();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  // A signal caught by the parent may interrupt the wait, which is then begun again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return true;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child failed without being killed";
  return false;
}

}  // namespace

bool RunKilledAt(int killAt, const std::function<void()>& run) {
  return RunInChild(
      [killAt] {
        // The hook outlives this arming function, so it shares ownership of the counter.
        auto seen = std::make_shared<std::atomic<int>>(0);
        setFileFaultHook([seen, killAt](FileOp, const std::string&) {
          if (++*seen == killAt) ::raise(SIGKILL);
        });
      },
      run);
}

bool RunKilledAtFileSize(long bytes, const std::function<void()>& run) {
  return RunInChild(
      [bytes] {
        setFileFaultHook({});
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Lowers only the soft limit; the hard one stays as read.
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
      },
      run);
}

bool RunKilledAfter(long microseconds, const std::function<void()>& run) {
  return RunInChild(
      [microseconds] {
        setFileFaultHook({});
        // SIGALRM ends the process like a kill: no handler, no clean-up.
        ::signal(SIGALRM, SIG_DFL);
        itimerval timer{};
        // The microseconds part must stay below a million: 2500000 becomes 2 s and 500000 us.
        timer.it_value.tv_sec = microseconds / 1000000;
        timer.it_value.tv_usec = microseconds % 1000000;
        // A zero timer value would disarm the timer, so the child dies here instead.
        if (microseconds <= 0) ::raise(SIGKILL);
        ::setitimer(ITIMER_REAL, &timer, nullptr);
      },
      run);
}

}  // namespace plat::testing
