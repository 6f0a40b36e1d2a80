#include "platform/runtime/text_file.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/numbers.h"

namespace plat {

namespace {

// Stock files are read whole many times over; one read call per 64 KiB keeps
// that cheap.
constexpr std::size_t kBufferSize = 64 * 1024;

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = 26;
constexpr int kLastBlank = 32;

bool isLineEnd(int c) { return c == kCarriageReturn || c == kLineFeed; }


// Spreadsheets often save text with a UTF-8 byte order mark; it is no part
// of the first line. A file that cannot be read from its start (a pipe) is
// read as it comes.
void skipByteOrderMark(int fd) {
  constexpr char kMark[] = {'\xEF', '\xBB', '\xBF'};
  char start[sizeof kMark];
  if (::pread(fd, start, sizeof start, 0) == static_cast<ssize_t>(sizeof start) &&
      std::equal(start, start + sizeof start, kMark)) {
    ::lseek(fd, sizeof start, SEEK_SET);
  }
}

// A block of the file read with pread, for the scans that look at a whole
// file before it is appended to: left unfilled, as every byte is read
// before it is looked at.
struct ScanBlock {
  ScanBlock()
      : bytes(spare() ? std::move(spare()) : std::make_unique_for_overwrite<char[]>(kBufferSize)) {}
  // The block serves the next scan of this thread: a top-up scans thousands
  // of files one after the other.
  ~ScanBlock() { spare() = std::move(bytes); }
  ScanBlock(const ScanBlock&) = delete;
  ScanBlock& operator=(const ScanBlock&) = delete;
  static std::unique_ptr<char[]>& spare() {
    thread_local std::unique_ptr<char[]> block;
    return block;
  }
  std::unique_ptr<char[]> bytes;
  // Reads up to kBufferSize bytes at `offset`: how many, 0 at the end, -1
  // on an error (errno tells).
  ssize_t read(int fd, off_t offset) {
    ssize_t got;
    do {
      got = ::pread(fd, bytes.get(), kBufferSize, offset);
    } while (got < 0 && errno == EINTR);
    return got;
  }
};

// Where the text of a file ends and where its last line begins, from one
// pass over the file a block at a time.
struct TextExtent {
  std::uint64_t textEnd = 0;    // the first character 26, or the end of the file
  std::uint64_t lineStart = 0;  // where the last line of that text begins
  bool marked = false;          // the text ends at a character 26
  // The text's last line without its line end, when the scan saw it whole
  // in one block; lastLineSeen is false when it ran across two.
  std::string lastLine;
  bool lastLineSeen = true;
  // The text does not end with a line end (nor is it empty).
  bool unended() const { return lineStart < textEnd; }
};

// The extent of the first `size` bytes of the file (a byte order mark at its
// start belongs to no line); nothing, with errno telling why, when the file
// cannot be read.
std::optional<TextExtent> scanText(int fd, std::uint64_t size) {
  ScanBlock block;
  TextExtent extent;
  while (extent.textEnd < size) {
    const ssize_t got = block.read(fd, static_cast<off_t>(extent.textEnd));
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const char* const bytes = block.bytes.get();
    std::size_t from = 0;
    if (extent.textEnd == 0 && got >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
      from = 3;
      extent.lineStart = 3;
    }
    const char* const marker =
        static_cast<const char*>(std::memchr(bytes, kEndOfFile, static_cast<std::size_t>(got)));
    const std::size_t text = marker != nullptr ? static_cast<std::size_t>(marker - bytes)
                                               : static_cast<std::size_t>(got);
    for (std::size_t i = text; i > from; --i) {
      if (isLineEnd(bytes[i - 1])) {
        extent.lineStart = extent.textEnd + i;
        break;
      }
    }
    // The last line of this block, for writers that compare a new line with
    // the last one; a block of line ends alone leaves the one before.
    std::size_t lineEnd = text;
    while (lineEnd > from && isLineEnd(bytes[lineEnd - 1])) --lineEnd;
    if (lineEnd > from) {
      std::size_t lineBegin = lineEnd;
      while (lineBegin > from && !isLineEnd(bytes[lineBegin - 1])) --lineBegin;
      extent.lastLineSeen = lineBegin > from || extent.textEnd == 0;
      if (extent.lastLineSeen) extent.lastLine.assign(bytes + lineBegin, lineEnd - lineBegin);
    }
    extent.textEnd += text;
    if (marker != nullptr) {
      extent.marked = true;
      break;
    }
  }
  return extent;
}

// The last line of the text that `extent` describes, without its line end,
// read from the few bytes before the text's end (the scan has just read them,
// so they come from the cache); empty when it is longer than
// TextFile::kLastLineChars or cannot be read.
std::string readLastLine(int fd, const TextExtent& extent) {
  constexpr std::size_t kTail = TextFile::kLastLineChars + 3;  // the line, CR LF and one more
  const std::uint64_t from = extent.textEnd > kTail ? extent.textEnd - kTail : 0;
  char tail[kTail];
  const std::size_t want = static_cast<std::size_t>(extent.textEnd - from);
  ssize_t got;
  do {
    got = ::pread(fd, tail, want, static_cast<off_t>(from));
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(want)) return {};
  std::size_t end = want;
  while (end > 0 && isLineEnd(tail[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !isLineEnd(tail[start - 1])) --start;
  if (start == 0 && from > 0) return {};
  // A byte order mark at the start of the file belongs to no line.
  if (from == 0 && start == 0 && end >= 3 && std::memcmp(tail, "\xEF\xBB\xBF", 3) == 0) start = 3;
  return std::string(tail + start, end - start);
}

bool isFiller(char c) { return isLineEnd(c) || c == ' ' || c == '\t' || c == kEndOfFile; }

// The first character 26 of a file, the line it stands in, and whether
// anything but filler (line ends, blanks, tabs, further marks) follows it.
struct EndMark {
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  bool textAfter = false;
};

// Finds the first character 26 among the first `size` bytes of the file;
// nothing when there is none, or (with errno telling why) when the file
// cannot be read, which `failed` then tells.
std::optional<EndMark> scanEndMark(int fd, std::uint64_t size, bool& failed) {
  ScanBlock block;
  EndMark mark;
  bool found = false;
  failed = false;
  for (std::uint64_t at = 0; at < size;) {
    const ssize_t got = block.read(fd, static_cast<off_t>(at));
    if (got < 0) {
      failed = true;
      return std::nullopt;
    }
    if (got == 0) break;
    const char* const bytes = block.bytes.get();
    ssize_t i = 0;
    if (!found) {
      // Nearly every file holds no mark: each block is searched for one at
      // once, and the lines are counted only once one is found.
      const void* at26 = std::memchr(bytes, kEndOfFile, static_cast<std::size_t>(got));
      if (at26 == nullptr) {
        at += static_cast<std::uint64_t>(got);
        continue;
      }
      i = static_cast<const char*>(at26) - bytes;
      found = true;
      mark.offset = at + static_cast<std::uint64_t>(i);
      ++i;
    }
    for (; i < got; ++i) {
      if (!isFiller(bytes[i])) {
        mark.textAfter = true;
        break;
      }
    }
    if (mark.textAfter) break;
    at += static_cast<std::uint64_t>(got);
  }
  if (!found) return std::nullopt;
  // The line the mark stands in: the line ends before it, read again.
  bool afterCarriageReturn = false;
  for (std::uint64_t at = 0; at < mark.offset;) {
    const ssize_t got = block.read(fd, static_cast<off_t>(at));
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    const std::uint64_t upTo = std::min<std::uint64_t>(static_cast<std::uint64_t>(got), mark.offset - at);
    const char* const bytes = block.bytes.get();
    for (std::uint64_t k = 0; k < upTo; ++k) {
      const char c = bytes[k];
      if (c == kCarriageReturn || (c == kLineFeed && !afterCarriageReturn)) ++mark.line;
      afterCarriageReturn = c == kCarriageReturn;
    }
    at += upTo;
  }
  if (failed) return std::nullopt;
  return mark;
}

// Appends bytes [from, to) of the open file `fd` to `asidePath`, made when
// missing and never through a link, ended with CR LF when they do not end
// with a line end, and flushed to the disk. Errors name `asideName`.
void copyBytesAside(int fd, std::uint64_t from, std::uint64_t to, const std::string& asidePath,
                    const std::string& asideName) {
  const auto raise = [&](int err) { throw inOutErrorFromErrno(err, asideName); };
  const auto seam = [&](FileOp op) {
    try {
      checkFileFault(op, asidePath);
    } catch (const InOutError& error) {
      throw error.naming(asideName);
    }
  };
  seam(FileOp::Append);
  const int out =
      ::open(asidePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    if (errno == EISDIR) throw InOutError::folder(asideName);
    raise(errno);
  }
  try {
    ScanBlock block;
    char last = kLineFeed;
    for (std::uint64_t at = from; at < to;) {
      ssize_t got = block.read(fd, static_cast<off_t>(at));
      if (got < 0) raise(errno);
      if (got == 0) break;
      got = static_cast<ssize_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(got), to - at));
      seam(FileOp::Write);
      for (ssize_t done = 0; done < got;) {
        const ssize_t written = ::write(out, block.bytes.get() + done,
                                        static_cast<std::size_t>(got - done));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) raise(errno);
        done += written;
      }
      last = block.bytes[static_cast<std::size_t>(got - 1)];
      at += static_cast<std::uint64_t>(got);
    }
    if (!isLineEnd(last)) {
      seam(FileOp::Write);
      if (::write(out, "\r\n", 2) != 2) raise(errno == 0 ? ENOSPC : errno);
    }
    seam(FileOp::Flush);
    if (::fsync(out) != 0) raise(errno);
  } catch (...) {
    ::close(out);
    throw;
  }
  if (::close(out) != 0) raise(errno);
}

// The first line of text after the mark at `from` (filler skipped), as far
// as a message can show it.
std::string textAfterMark(int fd, std::uint64_t from) {
  constexpr std::size_t kShown = 80;
  char bytes[256];
  ssize_t got;
  do {
    got = ::pread(fd, bytes, sizeof bytes, static_cast<off_t>(from));
  } while (got < 0 && errno == EINTR);
  const std::string_view read(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
  std::size_t start = 0;
  while (start < read.size() && isFiller(read[start])) ++start;
  std::size_t end = start;
  while (end < read.size() && end - start < kShown && !isLineEnd(read[end])) ++end;
  return std::string(read.substr(start, end - start));
}

std::string_view baseName(std::string_view path) {
  const std::size_t slash = path.rfind(kPathSeparator);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Opens the file `name` by the name that resolveName gives it, passing the
// fault seam `check` before the descriptor is handed out; `path` is left
// with the path opened or tried. A file that exists under its exact name is
// opened at once, which is what looking its name up first would find; only a
// missing one is looked for in other letter cases. With `lookFirst` (a file
// to be made) the name is looked up before anything is opened, so that no
// new file is made beside one that differs in case. Returns the descriptor,
// or -1 with errno telling why.
template <class Check, class Open>
int openByName(const std::string& name, bool lookFirst, std::string& path, Check check,
               Open open) {
  if (!lookFirst && !name.empty()) {
    path = name;
    const int fd = open(path);
    if (fd >= 0) {
      try {
        check(path);
      } catch (...) {
        ::close(fd);
        throw;
      }
      return fd;
    }
    if (errno != ENOENT) {
      const int err = errno;
      check(path);
      errno = err;
      return -1;
    }
  }
  path = resolveName(name);
  check(path);
  return open(path);
}

bool folderOfExists(const std::string& path) {
  const std::size_t slash = path.rfind(kPathSeparator);
  if (slash == std::string::npos) return true;
  if (slash == 0) return true;
  struct stat info;
  return ::stat(path.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes all of `bytes` to `fd`; raises InOutError naming `name`.
void writeWhole(int fd, std::string_view bytes, const std::string& name) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw inOutErrorFromErrno(errno, name);
    }
    if (written == 0) throw InOutError(kDiskFull, name);
    done += static_cast<std::size_t>(written);
  }
}

// Takes back an append to the plain file `path` that ended at `from` when
// it was opened. Straight to the file system: this takes back a failure, it
// is none.
void cutBackAppend(const std::string& path, std::uint64_t from) noexcept {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) > from) {
    (void)::truncate(path.c_str(), static_cast<off_t>(from));
  }
}

}  // namespace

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
  const auto seam = [&](FileOp op) {
    try {
      checkFileFault(op, path_);
    } catch (const InOutError& error) {
      throw error.naming(name_);
    }
  };
  try {
    seam(FileOp::Write);
    writeWhole(fd_, text, name_);
    seam(FileOp::Close);
  } catch (...) {
    closeQuietly();
    cutBackAppend(path_, from_);
    throw;
  }
  const int result = ::close(std::exchange(fd_, -1));
  if (result != 0 && errno != EINTR) {
    const int err = errno;
    cutBackAppend(path_, from_);
    throw inOutErrorFromErrno(err, name_);
  }
}

TextFile::TextFile() = default;

TextFile::~TextFile() { closeQuietly(); }

void TextFile::assign(std::string_view name) {
  closeQuietly();
  forgetAppend();
  name_.assign(name);
}

void TextFile::open(Mode mode, int flags, int missingCode, bool own, bool asNamed) {
  closeQuietly();
  forgetAppend();
  const FileOp op = mode == Mode::Reading ? FileOp::OpenRead
                    : (flags & O_TRUNC)   ? FileOp::Create
                                          : FileOp::Append;
  const auto openPath = [&](const std::string& path) {
    if (own && op == FileOp::Create) {
      // Made anew: nothing that stands in the name's place is ever followed.
      // Nearly always nothing does, and the name is made at once.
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
    // The scan before an append reads the whole file; marking it read would
    // cost a second change of the file's record for each one, on top of the
    // append's (only the file's owner may ask for that: others open it as
    // it comes).
    const int noAccessTime = op == FileOp::Append && (flags & O_RDWR) ? O_NOATIME : 0;
    int fd = ::open(path.c_str(), flags | noAccessTime | (own ? O_NOFOLLOW : 0) | O_CLOEXEC, 0666);
    if (fd < 0 && noAccessTime != 0 && errno == EPERM) {
      fd = ::open(path.c_str(), flags | (own ? O_NOFOLLOW : 0) | O_CLOEXEC, 0666);
    }
    if (fd < 0 && own && errno == ELOOP) {
      // A link in place of one of the program's own files is removed, so
      // that the file is made anew instead of written through it.
      if (::unlink(path.c_str()) != 0) return -1;
      errno = ENOENT;
      return -1;
    }
    if (fd < 0 && errno == EACCES && op == FileOp::Append) {
      // Reading the end marker is a courtesy; a write-only file still appends.
      fd = ::open(path.c_str(), (flags & ~O_RDWR) | O_WRONLY | O_CLOEXEC);
    }
    return fd;
  };
  std::string path;
  int fd;
  if (op == FileOp::Create && asNamed) {
    // Made under the name as it stands: the seam goes first, as making the
    // file is no step to take back.
    path = name_;
    checkFault(op, path);
    fd = openPath(path);
  } else {
    fd = openByName(name_, op == FileOp::Create, path,
                    [&](const std::string& p) { checkFault(op, p); }, openPath);
  }
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) {
      throw InOutError(folderOfExists(path) ? missingCode : kPathNotFound, name_);
    }
    if (err == EISDIR) throw InOutError::folder(name_);
    throw inOutErrorFromErrno(err, name_);
  }
  try {
    struct stat info;
    if (::fstat(fd, &info) != 0) throw inOutErrorFromErrno(errno, name_);
    if (S_ISDIR(info.st_mode)) throw InOutError::folder(name_);
    device_ = static_cast<std::uint64_t>(info.st_dev);
    inode_ = static_cast<std::uint64_t>(info.st_ino);
    if (mode == Mode::Reading) skipByteOrderMark(fd);
    if (op == FileOp::Append) {
      appendFrom_ = static_cast<std::uint64_t>(info.st_size);
      // A write-only file is appended to as it is.
      if (std::optional<TextExtent> extent =
              scanText(fd, static_cast<std::uint64_t>(info.st_size))) {
        // Nothing after the first character 26 can ever be read; lines
        // written behind it would be lost to every reader, so the file is
        // cut there, once what follows the mark is kept aside.
        if (extent->marked) {
          cutAtFirstEndMark(fd, path, extent->textEnd, static_cast<std::uint64_t>(info.st_size));
          appendFrom_ = extent->textEnd;
        }
        if (extent->unended()) unendedFrom_ = extent->lineStart;
        lastLine_ = extent->lastLineSeen ? std::move(extent->lastLine) : readLastLine(fd, *extent);
        if (lastLine_.size() > kLastLineChars) lastLine_.clear();
      }
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  // A file made here is known at once to the look-up of names; one made as
  // named goes before any look-up (see rewriteOwnAsNamed).
  if (op == FileOp::Create && !asNamed) noteNameChange(path, true);
  startUsing(fd, path, mode);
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
    buffer_.resize(kBufferSize);
  } else {
    buffer_.clear();
    buffer_.reserve(kBufferSize);
  }
}

void TextFile::cutAtFirstEndMark(int fd, const std::string& path, std::uint64_t markAt,
                                 std::uint64_t size) {
  bool failed = false;
  const std::optional<EndMark> mark = scanEndMark(fd, size, failed);
  if (failed) throw inOutErrorFromErrno(errno, name_);
  // Named as the file stands on the disk, whatever spelling found it: the
  // bytes of one stock file all go to one ".bad" file.
  const std::string_view given = name_;
  const std::string asideName = std::string(given.substr(0, given.size() - baseName(given).size())) +
                                asideNameOf(baseName(path));
  std::string shown;
  if (mark && mark->textAfter) {
    copyBytesAside(fd, markAt + 1, size, asideNameOf(path), asideName);
    shown = textAfterMark(fd, markAt + 1);
  }
  checkFault(FileOp::Write, path);
  if (::ftruncate(fd, static_cast<off_t>(markAt)) != 0) throw inOutErrorFromErrno(errno, name_);
  cutAtMark_ = true;
  if (mark && mark->textAfter) {
    showMessage(std::string(baseName(path)) + " held an end-of-file mark in line " +
                std::to_string(mark->line) + ", before its end; the mark was removed and the " +
                std::to_string(size - markAt - 1) + " bytes after it were moved to " +
                std::string(baseName(asideName)) + ":\r" + shown);
  }
}

void TextFile::checkFault(FileOp op, const std::string& path) {
  try {
    checkFileFault(op, path);
  } catch (const InOutError& error) {
    throw error.naming(name_);
  }
}

void TextFile::reset() { open(Mode::Reading, O_RDONLY, kFileNotFound); }

void TextFile::rewrite() { open(Mode::Writing, O_WRONLY | O_CREAT | O_TRUNC, kPathNotFound); }

void TextFile::rewriteOwn() {
  open(Mode::Writing, O_WRONLY | O_CREAT | O_TRUNC, kPathNotFound, true);
}

void TextFile::rewriteOwnAsNamed() {
  open(Mode::Writing, O_WRONLY | O_CREAT | O_TRUNC, kPathNotFound, true, true);
}

bool TextFile::rewriteUnnamed() {
  closeQuietly();
  forgetAppend();
  // The unnamed file gets its name through the system's list of this
  // process's files.
  static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
  if (!canName || !unnamedFilesAllowed()) return false;
  checkFault(FileOp::Create, name_);
  const std::string_view given = name_;
  std::string folder(given.substr(0, given.size() - baseName(given).size()));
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
    ::close(fd_);
    fd_ = -1;
    mode_ = Mode::Closed;
    throw;
  }
  noteNameChange(target, true);
  // Its bytes were all written before it took its name; what the close of
  // a written file could still report came through the writes.
  ::close(fd_);
  fd_ = -1;
  mode_ = Mode::Closed;
}

void TextFile::appendOwn() { open(Mode::Writing, O_RDWR | O_APPEND, kFileNotFound, true); }

void TextFile::append() {
  // Every write goes to the end, wherever the scan for character 26 left off.
  open(Mode::Writing, O_RDWR | O_APPEND, kFileNotFound);
}

void TextFile::appendUnscanned() {
  // Opened for writing only, the file is not read for its end marker.
  open(Mode::Writing, O_WRONLY | O_APPEND, kFileNotFound);
}

void TextFile::forgetAppend() {
  appendFrom_.reset();
  unendedFrom_.reset();
  lastLine_.clear();
  created_ = false;
  cutAtMark_ = false;
}

bool TextFile::appendOrCreateOwn() {
  try {
    open(Mode::Writing, O_RDWR | O_APPEND, kFileNotFound, true);
    return false;
  } catch (const InOutError& error) {
    if (error.code() != kFileNotFound) throw;
  }
  rewriteOwn();
  appendFrom_ = 0;
  created_ = true;
  return true;
}

bool TextFile::appendOrCreate() {
  try {
    append();
    return false;
  } catch (const InOutError& error) {
    if (error.code() != kFileNotFound) throw;
  }
  rewrite();
  appendFrom_ = 0;
  created_ = true;
  return true;
}

void TextFile::discardAppended() noexcept {
  closeQuietly();
  if (!appendFrom_) return;
  // Straight to the file system: this takes back a failure, it is none.
  if (created_) {
    if (::unlink(openPath_.c_str()) == 0) noteNameChange(openPath_, false);
  } else {
    cutBackAppend(openPath_, *appendFrom_);
  }
  forgetAppend();
}

HeldAppend TextFile::holdAppend() {
  if (mode_ != Mode::Writing || !appendFrom_ || created_ || !buffer_.empty()) {
    throw InOutError(kFileNotOpen, name_);
  }
  HeldAppend held;
  held.fd_ = std::exchange(fd_, -1);
  held.name_ = name_;
  held.path_ = openPath_;
  held.from_ = *appendFrom_;
  held.device_ = device_;
  held.inode_ = inode_;
  mode_ = Mode::Closed;
  forgetAppend();
  return held;
}

void TextFile::close() {
  if (mode_ == Mode::Closed) return;
  const bool writing = mode_ == Mode::Writing;
  try {
    if (writing) flushBuffer();
    checkFault(FileOp::Close, openPath_);
  } catch (...) {
    ::close(fd_);
    fd_ = -1;
    mode_ = Mode::Closed;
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

// --- reading

void TextFile::notOpenForReading() {
  if (mode_ == Mode::Closed) throw InOutError(kFileNotOpen, name_);
  throw InOutError(kNotOpenForInput, name_);
}

bool TextFile::fillBuffer() {
  if (atEnd_) return false;
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.data(), buffer_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw inOutErrorFromErrno(errno, name_);
  pos_ = 0;
  end_ = static_cast<std::size_t>(got);
  if (got == 0) atEnd_ = true;
  return got > 0;
}

int TextFile::peek() {
  if (pos_ == end_ && !fillBuffer()) return -1;
  const char c = buffer_[pos_];
  if (c == kEndOfFile) {
    end_ = pos_;
    atEnd_ = true;
    markMet_ = true;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

void TextFile::advance() { ++pos_; }

bool TextFile::eofOutsideBuffer() {
  requireReading();
  return peek() < 0;
}

bool TextFile::eoln() {
  requireReading();
  const int c = peek();
  return c < 0 || isLineEnd(c);
}

std::string_view TextFile::readField(std::size_t maxChars) {
  requireReading();
  if (pos_ == end_) fillBuffer();
  // Nearly always the field lies within the buffer and is handed out as it
  // stands there.
  const char* from = buffer_.data() + pos_;
  const std::size_t room = std::min(end_ - pos_, maxChars);
  const std::size_t taken = findLineStop(from, room);
  pos_ += taken;
  if (taken < room) {
    peek();  // marks the end at a character 26
    return {from, taken};
  }
  if (taken == maxChars) return {from, taken};
  // The field runs on past the end of the buffer.
  spill_.assign(from, taken);
  while (spill_.size() < maxChars) {
    if (pos_ == end_ && !fillBuffer()) break;
    const std::size_t more = std::min(end_ - pos_, maxChars - spill_.size());
    const char* next = buffer_.data() + pos_;
    const std::size_t got = findLineStop(next, more);
    spill_.append(next, got);
    pos_ += got;
    if (got < more) {
      peek();
      break;
    }
  }
  return spill_;
}

std::string TextFile::readString(std::size_t maxChars) { return std::string(readField(maxChars)); }

void TextFile::readln() {
  requireReading();
  for (;;) {
    if (pos_ == end_ && !fillBuffer()) return;
    const std::size_t stop = findLineStop(buffer_.data() + pos_, end_ - pos_);
    pos_ += stop;
    if (pos_ < end_) break;
  }
  const int c = peek();
  if (c < 0) return;  // character 26
  advance();
  if (c == kCarriageReturn && peek() == kLineFeed) advance();
}

std::optional<std::string_view> TextFile::bufferedLineAfterRefill() {
  requireReading();
  if (pos_ == end_ && !fillBuffer()) return std::nullopt;
  return bufferedLine();
}

std::string_view TextFile::bufferedTextAfterRefill() {
  requireReading();
  if (pos_ == end_ && !fillBuffer()) return {};
  return std::string_view(buffer_.data() + pos_, end_ - pos_);
}

void TextFile::skipLineFeedAfterBuffer() {
  if (peek() == kLineFeed) advance();
}

std::string TextFile::readLine() {
  std::string line = readString();
  readln();
  return line;
}

void TextFile::readLine(std::string& line) {
  line.assign(readField(SIZE_MAX));
  readln();
}

std::string_view TextFile::readToken(std::size_t maxChars) {
  // Blanks and control characters before the token, up to a line end or a
  // character 26, which ends the file.
  for (;;) {
    if (pos_ == end_ && !fillBuffer()) return {};
    const char* p = buffer_.data() + pos_;
    const char* const stop = buffer_.data() + end_;
    while (p < stop && static_cast<unsigned char>(*p) <= kLastBlank && *p != kEndOfFile &&
           !isLineEnd(*p)) {
      ++p;
    }
    pos_ = static_cast<std::size_t>(p - buffer_.data());
    if (p < stop) break;
  }
  if (peek() < 0) return {};
  // Nearly always the token lies within the buffer and is handed out as it
  // stands there.
  const char* from = buffer_.data() + pos_;
  const std::size_t room = std::min(end_ - pos_, maxChars);
  std::size_t n = 0;
  while (n < room && static_cast<unsigned char>(from[n]) > kLastBlank) ++n;
  pos_ += n;
  if (n < room || n == maxChars) return {from, n};
  // The token runs on past the end of the buffer.
  spill_.assign(from, n);
  int c = peek();
  while (c > kLastBlank && spill_.size() < maxChars) {
    spill_ += static_cast<char>(c);
    advance();
    c = peek();
  }
  return spill_;
}

std::int32_t TextFile::readInteger() {
  requireReading();
  const std::string_view token = readToken(kIntegerTokenChars);
  std::int32_t value = 0;
  if (!parseInteger(token, value)) throw InOutError::badNumber(name_, token);
  return value;
}

double TextFile::readReal() {
  requireReading();
  const std::string_view token = readToken(kRealTokenChars);
  double value = 0;
  if (!parseReal(token, value)) throw InOutError::badNumber(name_, token);
  return value;
}

float TextFile::readSingle() {
  requireReading();
  const std::string_view token = readToken(kRealTokenChars);
  double value = 0;
  if (!parseReal(token, value) || std::fabs(value) > FLT_MAX) {
    throw InOutError::badNumber(name_, token);
  }
  return static_cast<float>(value);
}

// --- writing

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
  writeWhole(fd_, pending, name_);
}

void TextFile::write(std::string_view text) {
  requireWriting();
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) flushBuffer();
}

void TextFile::writeLine(std::string_view text) {
  requireWriting();
  buffer_.append(text);
  buffer_ += "\r\n";
  if (buffer_.size() >= kBufferSize) flushBuffer();
}

namespace {

// Opens `name` for reading by its resolved name, through the fault seam;
// errors name the file.
int openForScan(const std::string& fileName) {
  std::string path;
  const int fd = openByName(
      fileName, false, path,
      [&](const std::string& p) {
        try {
          checkFileFault(FileOp::OpenRead, p);
        } catch (const InOutError& error) {
          throw error.naming(fileName);
        }
      },
      [](const std::string& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) throw inOutErrorFromErrno(errno, fileName);
  return fd;
}

}  // namespace

std::optional<UnendedLine> findUnendedLastLine(std::string_view name) {
  const std::string fileName(name);
  const int fd = openForScan(fileName);
  const auto fail = [&] {
    const int err = errno;
    ::close(fd);
    throw inOutErrorFromErrno(err, fileName);
  };
  struct stat info;
  if (::fstat(fd, &info) != 0) fail();
  const std::optional<TextExtent> extent = scanText(fd, static_cast<std::uint64_t>(info.st_size));
  if (!extent) fail();
  if (!extent->unended()) {
    ::close(fd);
    return std::nullopt;
  }
  const std::uint64_t lineStart = extent->lineStart;
  const std::uint64_t textEnd = extent->textEnd;
  UnendedLine line;
  line.start = lineStart;
  line.end = textEnd;
  line.text.resize(static_cast<std::size_t>(
      std::min<std::uint64_t>(textEnd - lineStart, UnendedLine::kShownChars)));
  ssize_t got;
  do {
    got = ::pread(fd, line.text.data(), line.text.size(), static_cast<off_t>(lineStart));
  } while (got < 0 && errno == EINTR);
  if (got < 0) fail();
  line.text.resize(static_cast<std::size_t>(got));
  ::close(fd);
  return line;
}


std::optional<EarlyEndMark> findEarlyEndMarkIn(std::string_view bytes) {
  const std::size_t at = bytes.find(kEndOfFile);
  if (at == std::string_view::npos) return std::nullopt;
  if (std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1, bytes.end(), isFiller)) {
    return std::nullopt;
  }
  EarlyEndMark mark{at, 1};
  bool afterCarriageReturn = false;
  for (std::size_t i = 0; i < at; ++i) {
    const char c = bytes[i];
    if (c == kCarriageReturn || (c == kLineFeed && !afterCarriageReturn)) ++mark.line;
    afterCarriageReturn = c == kCarriageReturn;
  }
  return mark;
}

std::string readFileBytes(std::string_view name) {
  std::string bytes;
  readFileBytes(name, bytes);
  return bytes;
}

void readFileBytes(std::string_view name, std::string& bytes) {
  const std::string fileName(name);
  const int fd = openForScan(fileName);
  bytes.clear();
  const auto fail = [&](int err) {
    ::close(fd);
    throw inOutErrorFromErrno(err, fileName);
  };
  struct stat info;
  if (::fstat(fd, &info) != 0) fail(errno);
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw InOutError::folder(fileName);
  }
  // Sized as the file says, and read on to its true end should it grow.
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
}

std::optional<EarlyEndMark> findEarlyEndMark(std::string_view name) {
  const std::string fileName(name);
  const int fd = openForScan(fileName);
  struct stat info;
  bool failed = ::fstat(fd, &info) != 0;
  if (!failed && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw InOutError::folder(fileName);
  }
  std::optional<EndMark> mark;
  if (!failed) mark = scanEndMark(fd, static_cast<std::uint64_t>(info.st_size), failed);
  const int err = errno;
  ::close(fd);
  if (failed) throw inOutErrorFromErrno(err, fileName);
  if (!mark || !mark->textAfter) return std::nullopt;
  return EarlyEndMark{mark->offset, mark->line};
}

void keepBytesAside(std::string_view name, std::uint64_t from, std::uint64_t to,
                    std::string_view asideName) {
  const std::string fileName(name);
  const int fd = openForScan(fileName);
  try {
    copyBytesAside(fd, from, to, std::string(asideName), std::string(asideName));
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

std::string asideNameOf(std::string_view name) { return std::string(name) + ".bad"; }

std::vector<std::string> readAllLines(std::string_view name) {
  std::vector<std::string> lines;
  TextFile in;
  in.assign(name);
  in.reset();
  while (!in.eof()) lines.push_back(in.readLine());
  in.close();
  return lines;
}

}  // namespace plat
