/*
 * Appends text to a file held open, and after a failed write or close cuts the file back to its
 * length before the append. The descriptor has one owner at a time: it is swapped for -1 whenever
 * it is closed or moved on.
 */
#include "platform/runtime/held_append.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file_io.h"

namespace plat {

HeldAppend& HeldAppend::operator=(HeldAppend&& other) noexcept {
  if (this == &other) return *this;
  closeQuietly();
  fd_ = std::exchange(other.fd_, -1);
  name_ = std::move(other.name_);
  path_ = std::move(other.path_);
  from_ = other.from_;
  device_ = other.device_;
  inode_ = other.inode_;
  return *this;
}

void HeldAppend::closeQuietly() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void HeldAppend::writeAndClose(std::string_view text) {
  write(text);
  close();
}

void HeldAppend::write(std::string_view text) {
  const auto seam = [&](FileOp op) {
    try {
      checkFileFault(op, path_);
    } catch (const InOutError& error) {
      throw error.naming(name_);
    }
  };
  // The fault seam for the close is passed here, while the descriptor is still open; close()
  // itself passes none.
  try {
    seam(FileOp::Write);
    textio::writeWhole(fd_, text, name_);
    seam(FileOp::Close);
  } catch (...) {
    closeQuietly();
    textio::cutBackAppend(path_, from_);
    throw;
  }
}

void HeldAppend::close() {
  if (fd_ < 0) return;
  const int result = ::close(std::exchange(fd_, -1));
  // On Linux an interrupted close has still given up the descriptor, so it counts as done. errno
  // is saved before the cut can change it.
  if (result != 0 && errno != EINTR) {
    const int err = errno;
    textio::cutBackAppend(path_, from_);
    throw inOutErrorFromErrno(err, name_);
  }
}

}  // namespace plat
