#include "platform/runtime/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/runtime/clock.h"
#include "platform/runtime/file_system.h"

namespace plat {

namespace {

constexpr std::uint32_t kRetryMilliseconds = 100;

// True when the lock was taken; false when someone else holds it.
bool tryLock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

FolderLock::FolderLock(std::string folder) : path_(joinPath(folder, kFolderLockFileName)) {}

FolderLock::~FolderLock() { release(); }

FolderLock::Result FolderLock::acquire(std::uint32_t waitMilliseconds) {
  if (held()) return Result::Held;
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Result::Unavailable;
  Clock& clock = plat::clock();
  const std::uint32_t start = clock.tickCount();
  for (;;) {
    if (tryLock(fd)) {
      fd_ = fd;
      return Result::Held;
    }
    // Unsigned difference: a tick count that wraps meanwhile still measures
    // the time waited.
    const std::uint32_t waited = clock.tickCount() - start;
    if (waited >= waitMilliseconds) break;
    clock.sleep(std::min(kRetryMilliseconds, waitMilliseconds - waited));
  }
  ::close(fd);
  return Result::Busy;
}

void FolderLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace plat
