/*
 * Reads and writes whole blocks through a bare file descriptor and turns system errors into
 * InOutError codes. reset and rewrite both go through open, which fixes the direction until the
 * next opening; blockRead and blockWrite refuse the other one. The fault seam is asked before the
 * system call, so a test can make a step fail without a real fault.
 */
#include "platform/runtime/block_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"

namespace plat {

namespace {

bool isDiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

}  // namespace

BlockFile::BlockFile() = default;

BlockFile::~BlockFile() { closeQuietly(); }

void BlockFile::assign(std::string_view name) {
  closeQuietly();
  name_.assign(name);
}

// The members are set only at the end, so an opening that raises leaves the object closed.
void BlockFile::open(int flags, int missingCode, bool reading) {
  closeQuietly();
  const std::string path = resolveName(name_);
  checkFileFault(reading ? FileOp::OpenRead : FileOp::Create, path);
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    // ENOENT does not tell a missing file from a missing folder, so the folder is looked up to
    // choose the code.
    if (err == ENOENT) {
      const std::string folder = containingFolderOf(path);
      const bool folderThere = folder.empty() || folder.size() == 1 || directoryExists(folder);
      throw InOutError(folderThere ? missingCode : kPathNotFound);
    }
    throw inOutErrorFromErrno(err);
  }
  struct stat info;
  // A folder can be opened for reading without an error, so the kind is checked here, and the
  // descriptor closed before raising.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw InOutError(kAccessDenied);
  }
  fd_ = fd;
  openPath_ = path;
  writing_ = !reading;
}

void BlockFile::reset() { open(O_RDONLY, kFileNotFound, true); }

void BlockFile::rewrite() { open(O_WRONLY | O_CREAT | O_TRUNC, kPathNotFound, false); }

void BlockFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // Cleared before anything can raise, so that no later close, the destructor's included, closes
  // the same descriptor number again.
  fd_ = -1;
  try {
    checkFileFault(FileOp::Close, openPath_);
  } catch (...) {
    ::close(fd);
    throw;
  }
  const int result = ::close(fd);
  const int err = errno;
  // Only a written file can lose data here, so a failing close after reading is ignored.
  if (result != 0 && writing_ && err != EINTR) throw inOutErrorFromErrno(err);
}

void BlockFile::closeQuietly() noexcept {
  try {
    close();
  } catch (...) {
    // The file is closed in any case; an earlier error is the one to report.
  }
}

std::size_t BlockFile::blockRead(char* buffer, std::size_t count) {
  if (fd_ < 0) throw InOutError(kFileNotOpen);
  if (writing_) throw InOutError(kNotOpenForInput);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw inOutErrorFromErrno(errno);
  }
}

std::size_t BlockFile::blockWrite(const char* buffer, std::size_t count) {
  if (fd_ < 0) throw InOutError(kFileNotOpen);
  if (!writing_) throw InOutError(kNotOpenForOutput);
  try {
    checkFileFault(FileOp::Write, openPath_);
  } catch (const InOutError& error) {
    // A pretended full disk must look like a real one: a short count, not an error.
    if (error.code() == kDiskFull) return 0;
    throw;
  }
  std::size_t done = 0;
  // The system may store less than asked, so the rest is offered again. Of 10 bytes with 6 stored
  // before the disk is full, the result is 6.
  while (done < count) {
    const ssize_t written = ::write(fd_, buffer + done, count - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (isDiskFull(errno)) break;
      throw inOutErrorFromErrno(errno);
    }
    if (written == 0) break;
    done += static_cast<std::size_t>(written);
  }
  return done;
}

}  // namespace plat
