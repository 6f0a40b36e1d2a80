#include "platform/runtime/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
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

// The longest number tokens the original reads; the rest of a longer token
// is left for the next read.
constexpr std::size_t kIntegerTokenLimit = 32;
constexpr std::size_t kRealTokenLimit = 64;



bool isLineEnd(int c) { return c == kCarriageReturn || c == kLineFeed; }

// Index of the first CR, LF or character 26 in [p, p + n), or n.
std::size_t findLineStop(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == kCarriageReturn || p[i] == kLineFeed || p[i] == kEndOfFile) return i;
  }
  return n;
}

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

// The offset of the first character 26 in the first `size` bytes of the
// file, or -1 when there is none (or the file cannot be read: a write-only
// file is appended to as it is).
off_t findEndMarker(int fd, off_t size) {
  std::string chunk(kBufferSize, '\0');
  for (off_t offset = 0; offset < size;) {
    const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return -1;
    const void* marker = std::memchr(chunk.data(), kEndOfFile, static_cast<std::size_t>(got));
    if (marker != nullptr) return offset + (static_cast<const char*>(marker) - chunk.data());
    offset += got;
  }
  return -1;
}

bool folderOfExists(const std::string& path) {
  const std::size_t slash = path.rfind(kPathSeparator);
  if (slash == std::string::npos) return true;
  if (slash == 0) return true;
  struct stat info;
  return ::stat(path.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TextFile::TextFile() = default;

TextFile::~TextFile() { closeQuietly(); }

void TextFile::assign(std::string_view name) {
  closeQuietly();
  name_.assign(name);
}

void TextFile::open(Mode mode, int flags, int missingCode) {
  closeQuietly();
  const std::string path = resolveName(name_);
  const FileOp op = mode == Mode::Reading ? FileOp::OpenRead
                    : (flags & O_TRUNC)   ? FileOp::Create
                                          : FileOp::Append;
  checkFault(op, path);
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EACCES && op == FileOp::Append) {
    // Reading the end marker is a courtesy; a write-only file still appends.
    fd = ::open(path.c_str(), (flags & ~O_RDWR) | O_WRONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) {
      throw InOutError(folderOfExists(path) ? missingCode : kPathNotFound, name_);
    }
    throw inOutErrorFromErrno(err, name_);
  }
  try {
    struct stat info;
    if (::fstat(fd, &info) != 0) throw inOutErrorFromErrno(errno, name_);
    if (S_ISDIR(info.st_mode)) throw InOutError(kAccessDenied, name_);
    if (mode == Mode::Reading) skipByteOrderMark(fd);
    if (op == FileOp::Append) {
      // Nothing after the first character 26 can ever be read; lines written
      // behind it would be lost to every reader, so the file is cut there.
      const off_t marker = findEndMarker(fd, info.st_size);
      if (marker >= 0 && ::ftruncate(fd, marker) != 0) {
        throw inOutErrorFromErrno(errno, name_);
      }
      if (::lseek(fd, 0, SEEK_END) < 0) throw inOutErrorFromErrno(errno, name_);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  fd_ = fd;
  openPath_ = path;
  mode_ = mode;
  pos_ = 0;
  end_ = 0;
  atEnd_ = false;
  if (mode == Mode::Reading) {
    buffer_.resize(kBufferSize);
  } else {
    buffer_.clear();
    buffer_.reserve(kBufferSize);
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

void TextFile::append() { open(Mode::Writing, O_RDWR, kFileNotFound); }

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

void TextFile::requireReading() {
  if (mode_ == Mode::Closed) throw InOutError(kFileNotOpen, name_);
  if (mode_ != Mode::Reading) throw InOutError(kNotOpenForInput, name_);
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
    return -1;
  }
  return static_cast<unsigned char>(c);
}

void TextFile::advance() { ++pos_; }

bool TextFile::eof() {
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

std::string TextFile::readLine() {
  std::string line = readString();
  readln();
  return line;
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
  const std::string_view token = readToken(kIntegerTokenLimit);
  std::int32_t value = 0;
  if (!parseInteger(token, value)) throw InOutError::badNumber(name_, token);
  return value;
}

double TextFile::readReal() {
  requireReading();
  const std::string_view token = readToken(kRealTokenLimit);
  double value = 0;
  if (!parseReal(token, value)) throw InOutError::badNumber(name_, token);
  return value;
}

float TextFile::readSingle() {
  requireReading();
  const std::string_view token = readToken(kRealTokenLimit);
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
  std::size_t done = 0;
  while (done < pending.size()) {
    const ssize_t written = ::write(fd_, pending.data() + done, pending.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw inOutErrorFromErrno(errno, name_);
    }
    if (written == 0) throw InOutError(kDiskFull, name_);
    done += static_cast<std::size_t>(written);
  }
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

std::optional<UnendedLine> findUnendedLastLine(std::string_view name) {
  const std::string fileName(name);
  const std::string path = resolveName(name);
  try {
    checkFileFault(FileOp::OpenRead, path);
  } catch (const InOutError& error) {
    throw error.naming(fileName);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw inOutErrorFromErrno(errno, fileName);
  UnendedLine line;
  std::uint64_t offset = 0;
  std::string chunk(kBufferSize, '\0');
  bool first = true;
  for (bool more = true; more;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      throw inOutErrorFromErrno(err, fileName);
    }
    std::size_t i = 0;
    if (first && got >= 3 && chunk.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      i = 3;
      line.start = 3;
    }
    first = false;
    more = got > 0;
    for (; i < static_cast<std::size_t>(got); ++i) {
      const char c = chunk[i];
      if (c == kEndOfFile) {
        more = false;
        break;
      }
      if (c == kCarriageReturn || c == kLineFeed) {
        line.start = offset + i + 1;
        line.text.clear();
      } else if (line.text.size() < UnendedLine::kShownChars) {
        line.text += c;
      }
    }
    offset += i;
  }
  ::close(fd);
  if (line.start == offset) return std::nullopt;
  return line;
}

std::vector<std::string> readAllLines(std::string_view name) {
  std::vector<std::string> lines;
  TextFile in;
  in.assign(name);
  in.reset();
  while (!in.eof()) lines.push_back(in.readLine());
  in.close();
  return lines;
}

void writeLinesReplacing(std::string_view name, const std::vector<std::string>& lines) {
  const std::string target = resolveName(name);
  const std::string fresh = target + ".~new";
  TextFile out;
  out.assign(fresh);
  try {
    out.rewrite();
    for (const auto& line : lines) out.writeLine(line);
    out.close();
    // On the disk before it takes the old file's place, so that a power cut
    // leaves one whole file or the other.
    if (!flushToDisk(fresh)) throw InOutError(kGeneralFailure, fresh);
  } catch (const InOutError& error) {
    out.closeQuietly();
    deleteFile(fresh);
    // The user knows the file by its own name, not by the new file's.
    throw InOutError(error.code(), name);
  }
  if (!replaceFile(fresh, target)) {
    deleteFile(fresh);
    throw InOutError(kAccessDenied, name);
  }
}

}  // namespace plat
