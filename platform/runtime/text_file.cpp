#include "platform/runtime/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file_io.h"
#include "platform/runtime/text_lines.h"

namespace plat {

namespace {

// Spreadsheets often save text with a UTF-8 byte order mark; it is no part
// of the first line. A file that cannot be read from its start (a pipe) is
// read as it comes.
void skipByteOrderMark(int fd) {
  char start[kByteOrderMark.size()];
  if (textio::readAt(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
      std::string_view(start, sizeof start) == kByteOrderMark) {
    ::lseek(fd, sizeof start, SEEK_SET);
  }
}

struct Access {
  int flags;        // for open(2)
  FileOp op;        // as the fault seam sees it
  int missingCode;  // the error where the file (or, to make one, its folder) is missing
};

Access accessFor(textio::OpenPurpose purpose) {
  switch (purpose) {
    case textio::OpenPurpose::Make:
      return {O_WRONLY | O_CREAT | O_TRUNC, FileOp::Create, kPathNotFound};
    case textio::OpenPurpose::Append:
      // Every write goes to the end, wherever the scan for character 26
      // left off.
      return {O_RDWR | O_APPEND, FileOp::Append, kFileNotFound};
    case textio::OpenPurpose::AppendUnscanned:
      // Opened for writing only, the file is not read for its end marker.
      return {O_WRONLY | O_APPEND, FileOp::Append, kFileNotFound};
    case textio::OpenPurpose::Read:
      break;
  }
  return {O_RDONLY, FileOp::OpenRead, kFileNotFound};
}

// Makes the program's own file `path` anew: nothing that stands in the
// name's place is ever followed. Nearly always nothing does, and the name is
// made at once. -1 with errno telling why when it can't.
int makeAnew(const std::string& path) {
  constexpr int kMadeAnew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  const int made = ::open(path.c_str(), kMadeAnew, 0666);
  if (made >= 0 || errno != EEXIST) return made;
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    if (::unlink(path.c_str()) != 0) return -1;
  }
  return ::open(path.c_str(), kMadeAnew, 0666);
}

// Opens `path` with `access`; a file of the program's own (`own`), and any
// with `refuseLinks`, is never opened through a link. -1 with errno telling
// why when it can't.
int openWith(const std::string& path, const Access& access, bool own, bool refuseLinks,
             bool exclusive) {
  if (own && access.op == FileOp::Create) return makeAnew(path);
  if (exclusive && access.op == FileOp::Create) {
    // Made only where nothing stands, a link included: never emptying a
    // file that another program made under the name a moment ago.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  const int flags = access.flags | (own || refuseLinks ? O_NOFOLLOW : 0) | O_CLOEXEC;
  // The scan before an append reads the whole file; marking it read would
  // cost a second change of the file's record for each one, on top of the
  // append's (only the file's owner may ask for that: others open it as it
  // comes).
  const bool scanned = access.op == FileOp::Append && (access.flags & O_RDWR);
  int fd = ::open(path.c_str(), flags | (scanned ? O_NOATIME : 0), 0666);
  if (fd < 0 && scanned && errno == EPERM) fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0 && own && errno == ELOOP) {
    // A link in place of one of the program's own files is removed, so
    // that the file is made anew instead of written through it.
    if (::unlink(path.c_str()) != 0) return -1;
    errno = ENOENT;
    return -1;
  }
  if (fd < 0 && errno == EACCES && access.op == FileOp::Append) {
    // Reading the end marker is a courtesy; a write-only file still appends.
    fd = ::open(path.c_str(), (flags & ~O_RDWR) | O_WRONLY);
  }
  return fd;
}

}  // namespace

TextFile::TextFile() = default;

TextFile::~TextFile() { closeQuietly(); }

void TextFile::assign(std::string_view name) {
  closeQuietly();
  forgetAppend();
  name_.assign(name);
}

void TextFile::open(const OpenRequest& request) {
  closeQuietly();
  forgetAppend();
  std::string path;
  const int fd = openDescriptor(request, path);
  if (fd < 0) raiseOpenError(errno, path, request);
  try {
    takeRecord(fd, request, path);
  } catch (...) {
    ::close(fd);
    throw;
  }
  startUsing(fd, path, request.purpose == Purpose::Read ? Mode::Reading : Mode::Writing);
}

int TextFile::openDescriptor(const OpenRequest& request, std::string& path) {
  const Access access = accessFor(request.purpose);
  const auto openPath = [&](const std::string& p) {
    return openWith(p, access, request.programsOwn, request.refuseLinks, request.exclusive);
  };
  if (request.purpose == Purpose::Make && request.asNamed) {
    // Made under the name as it stands: the seam goes first, as making the
    // file is no step to take back.
    path = name_;
    checkFault(access.op, path);
    return openPath(path);
  }
  return textio::openByName(name_, request.purpose == Purpose::Make, path,
                            [&](const std::string& p) { checkFault(access.op, p); }, openPath);
}

void TextFile::raiseOpenError(int err, const std::string& path, const OpenRequest& request) {
  if (err == ENOENT) {
    const int missing = accessFor(request.purpose).missingCode;
    throw InOutError(textio::folderOfExists(path) ? missing : kPathNotFound, name_);
  }
  if (err == EISDIR) throw InOutError::folder(name_);
  throw inOutErrorFromErrno(err, name_);
}

void TextFile::takeRecord(int fd, const OpenRequest& request, const std::string& path) {
  struct stat info;
  if (::fstat(fd, &info) != 0) throw inOutErrorFromErrno(errno, name_);
  if (S_ISDIR(info.st_mode)) throw InOutError::folder(name_);
  device_ = static_cast<std::uint64_t>(info.st_dev);
  inode_ = static_cast<std::uint64_t>(info.st_ino);
  if (request.purpose == Purpose::Read) skipByteOrderMark(fd);
  if (request.purpose == Purpose::Append || request.purpose == Purpose::AppendUnscanned) {
    scanBeforeAppend(fd, path, static_cast<std::uint64_t>(info.st_size));
  }
}

void TextFile::startUsing(int fd, const std::string& path, Mode mode) {
  fd_ = fd;
  openPath_ = path;
  mode_ = mode;
  pos_ = 0;
  end_ = 0;
  atEnd_ = false;
  markMet_ = false;
  if (mode == Mode::Reading) {
    buffer_.resize(textio::kBlockSize);
  } else {
    buffer_.clear();
    buffer_.reserve(textio::kBlockSize);
  }
}

void TextFile::checkFault(FileOp op, const std::string& path) {
  try {
    checkFileFault(op, path);
  } catch (const InOutError& error) {
    throw error.naming(name_);
  }
}

void TextFile::reset() { open({.purpose = Purpose::Read}); }

void TextFile::rewrite() { open({.purpose = Purpose::Make}); }

void TextFile::rewriteOwn() { open({.purpose = Purpose::Make, .programsOwn = true}); }

void TextFile::rewriteOwnAsNamed() {
  open({.purpose = Purpose::Make, .programsOwn = true, .asNamed = true});
}

void TextFile::close() {
  if (mode_ == Mode::Closed) return;
  const bool writing = mode_ == Mode::Writing;
  try {
    if (writing) flushBuffer();
    checkFault(FileOp::Close, openPath_);
  } catch (...) {
    dropDescriptor();
    throw;
  }
  const int result = ::close(fd_);
  const int err = errno;
  fd_ = -1;
  mode_ = Mode::Closed;
  if (result != 0 && writing && err != EINTR) throw inOutErrorFromErrno(err, name_);
}

void TextFile::closeQuietly() noexcept {
  try {
    close();
  } catch (...) {
    // The file is closed in any case; the error has nowhere to go.
  }
}

void TextFile::dropDescriptor() noexcept {
  ::close(fd_);
  fd_ = -1;
  mode_ = Mode::Closed;
}

}  // namespace plat
