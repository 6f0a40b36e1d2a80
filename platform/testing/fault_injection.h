// Fault injection for tests: runs an operation again and again, each time
// with one more of its file operations failing, until it gets through, and
// kills a child process running an operation at a chosen file operation.
//
// Both count the operations that pass the fault seam of file_system.h
// (opens, physical writes and truncations, closes, renames, deletes, folder
// creations, flushes to disk).
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace plat::testing {

// One run of an operation under fault injection.
struct FaultRun {
  int failing = 0;         // which file operation failed (counted from 1)
  FileOp op{};             // that operation...
  std::string path;        // ...and its file
  bool met = false;        // false: the run made fewer operations and got through
  bool raised = false;     // the run ended with a platform error
  std::string error;       // its text
  // "operation 3 (Write of /tmp/x/BHP.stk)", for failure messages.
  std::string describe() const;
};

// For failing = 1, 2, ...: `prepare()` (no faults) sets the files up; then
// `run()` is called with the failing-th file operation raising
// InOutError(`code`); then `check(run)` (no faults) looks at what was left.
// Stops after the first run that makes fewer operations than `failing`, and
// returns the number of runs. A platform error raised by `run` is caught and
// recorded, as the event dispatch would show it; other exceptions pass.
int ForEachFailingOperation(const std::function<void()>& prepare, const std::function<void()>& run,
                            const std::function<void(const FaultRun&)>& check,
                            int code = kDiskFull);

// The number of file operations `run()` makes without faults.
int CountFileOperations(const std::function<void()>& run);

// Runs `run()` in a child process that is killed (SIGKILL) just before its
// `killAt`-th file operation; a child that makes fewer operations ends
// normally. Returns true when the child was killed.
bool RunKilledAt(int killAt, const std::function<void()>& run);

// Runs `run()` in a child process that may not make any file larger than
// `bytes`: the write that crosses the limit stores what fits and the child
// is killed at once (SIGXFSZ), leaving a file torn where the limit fell, as a
// power cut in the middle of a write does. Returns true when it was killed.
bool RunKilledAtFileSize(long bytes, const std::function<void()>& run);

// Runs `run()` in a child process that is killed `microseconds` after it
// began, wherever it then is (unless it ended before). Returns true when the
// child was killed.
bool RunKilledAfter(long microseconds, const std::function<void()>& run);

// While it lives, the file layer works as on a file system that makes no
// unnamed files, so that the way it takes there is tested too.
class WithoutUnnamedFiles {
 public:
  WithoutUnnamedFiles() { setUnnamedFilesAllowed(false); }
  ~WithoutUnnamedFiles() { setUnnamedFilesAllowed(true); }
  WithoutUnnamedFiles(const WithoutUnnamedFiles&) = delete;
  WithoutUnnamedFiles& operator=(const WithoutUnnamedFiles&) = delete;
};

// While it lives, the look-up of names works as where the system gives no
// notices of a folder's changes, so that the way it takes there is tested too.
class WithoutFolderNotices {
 public:
  WithoutFolderNotices() { setFolderNoticesAllowed(false); }
  ~WithoutFolderNotices() { setFolderNoticesAllowed(true); }
  WithoutFolderNotices(const WithoutFolderNotices&) = delete;
  WithoutFolderNotices& operator=(const WithoutFolderNotices&) = delete;
};

}  // namespace plat::testing
