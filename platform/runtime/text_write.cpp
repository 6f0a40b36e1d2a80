#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_file_io.h"

namespace plat {

namespace {

constexpr std::size_t kBufferSize = textio::kBlockSize;

}  // namespace

void TextFile::requireWriting() {
  if (mode_ == Mode::Closed) throw InOutError(kFileNotOpen, name_);
  if (mode_ != Mode::Writing) throw InOutError(kNotOpenForOutput, name_);
}

void TextFile::flushBuffer() {
  if (buffer_.empty()) return;
  // What fails to reach the disk is dropped, so a later close does not try
  // to write it a second time.
  std::string pending;
  pending.swap(buffer_);
  buffer_.reserve(kBufferSize);
  checkFault(FileOp::Write, openPath_);
  textio::writeWhole(fd_, pending, name_);
}

void TextFile::write(std::string_view text) {
  requireWriting();
  if (buffer_.empty() && text.size() >= kBufferSize) {
    // Written as it stands: held first, it would be copied whole into a
    // buffer of its size only to be written out at once.
    checkFault(FileOp::Write, openPath_);
    textio::writeWhole(fd_, text, name_);
    return;
  }
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) flushBuffer();
}

void TextFile::writeLine(std::string_view text) {
  requireWriting();
  buffer_.append(text);
  buffer_ += "\r\n";
  if (buffer_.size() >= kBufferSize) flushBuffer();
}

bool TextFile::rewriteUnnamed() {
  closeQuietly();
  forgetAppend();
  // The unnamed file gets its name through the system's list of this
  // process's files.
  static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
  if (!canName || !unnamedFilesAllowed()) return false;
  checkFault(FileOp::Create, name_);
  std::string folder(folderPartOf(name_));
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return false;
    if (errno == ENOENT) throw InOutError(kPathNotFound, name_);
    throw inOutErrorFromErrno(errno, name_);
  }
  startUsing(fd, name_, Mode::Writing);
  return true;
}

void TextFile::closeNaming(std::string_view as, bool flush) {
  requireWriting();
  const std::string target(as);
  try {
    flushBuffer();
    if (flush) {
      checkFault(FileOp::Flush, name_);
      if (::fsync(fd_) != 0) throw InOutError(kGeneralFailure, target);
    }
    checkFault(FileOp::Close, name_);
    // Named as a rename names a file, and refused as one is (renameFile):
    // a fault of the seam, like a name taken meanwhile, is access denied.
    try {
      checkFileFault(FileOp::Rename, target);
    } catch (const InOutError&) {
      throw InOutError(kAccessDenied, target);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) throw InOutError(kAccessDenied, target);
      throw inOutErrorFromErrno(errno, target);
    }
  } catch (...) {
    dropDescriptor();
    throw;
  }
  // Its bytes were all written before it took its name; what the close of
  // a written file could still report came through the writes.
  dropDescriptor();
}

}  // namespace plat
