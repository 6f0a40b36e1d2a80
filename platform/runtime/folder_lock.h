// An advisory lock on the working folder, so that two Kelvanto processes
// (the window and a scheduled command, or two commands) never write the same
// stock files at once.
//
// The lock is a lock on the file "Kelvanto.lck" in the folder, taken with the
// system's advisory file lock: it is released when the holder ends, even when
// it crashes, so a lock file left behind never blocks anyone. The file
// itself stays. Holders in one process exclude each other too.
//
// Threads: one FolderLock object serves one thread; locks held by several
// threads of one process exclude each other like those of two processes.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// The lock file's name in the working folder.
inline constexpr const char* kFolderLockFileName = "Kelvanto.lck";

class FolderLock {
 public:
  // A lock on `folder` (empty: the current working folder), not yet taken.
  explicit FolderLock(std::string folder = {});
  ~FolderLock();  // releases the lock when held
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Result {
    Held,        // the lock is ours (also when it already was)
    Busy,        // another holder kept it for the whole wait
    Unavailable  // the lock file can't be opened or made (a read-only folder)
  };
  // Takes the lock, trying again every 100 ms of the layer's clock for up to
  // `waitMilliseconds`. Only Held lets the caller write under the lock; a
  // folder that can't hold the lock file can't take the caller's writes
  // either, so such a caller may go on and meet its own errors.
  Result acquire(std::uint32_t waitMilliseconds);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace plat
