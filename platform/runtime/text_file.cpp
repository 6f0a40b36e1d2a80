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
  std::unique_ptr<char[]> bytes{new char[kBufferSize]};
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
    extent.textEnd += text;
    if (marker != nullptr) {
      extent.marked = true;
      break;
    }
  }
  return extent;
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

}  // namespace


TextFile::TextFile() = default;

TextFile::~TextFile() { closeQuietly(); }

void TextFile::assign(std::string_view name) {
  closeQuietly();
  forgetAppend();
  name_.assign(name);
}

void TextFile::open(Mode mode, int flags, int missingCode) {
  closeQuietly();
  forgetAppend();
  const FileOp op = mode == Mode::Reading ? FileOp::OpenRead
                    : (flags & O_TRUNC)   ? FileOp::Create
                                          : FileOp::Append;
  const auto openPath = [&](const std::string& path) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES && op == FileOp::Append) {
      // Reading the end marker is a courtesy; a write-only file still appends.
      fd = ::open(path.c_str(), (flags & ~O_RDWR) | O_WRONLY | O_CLOEXEC);
    }
    return fd;
  };
  std::string path;
  const int fd = openByName(name_, op == FileOp::Create, path,
                            [&](const std::string& p) { checkFault(op, p); }, openPath);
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
      appendFrom_ = static_cast<std::uint64_t>(info.st_size);
      // A write-only file is appended to as it is.
      if (const std::optional<TextExtent> extent =
              scanText(fd, static_cast<std::uint64_t>(info.st_size))) {
        // Nothing after the first character 26 can ever be read; lines
        // written behind it would be lost to every reader, so the file is
        // cut there.
        if (extent->marked) {
          if (::ftruncate(fd, static_cast<off_t>(extent->textEnd)) != 0) {
            throw inOutErrorFromErrno(errno, name_);
          }
          appendFrom_ = extent->textEnd;
        }
        if (extent->unended()) unendedFrom_ = extent->lineStart;
      }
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
  markMet_ = false;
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
  created_ = false;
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
    ::unlink(openPath_.c_str());
  } else {
    struct stat info;
    if (::stat(openPath_.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > *appendFrom_) {
      (void)::truncate(openPath_.c_str(), static_cast<off_t>(*appendFrom_));
    }
  }
  forgetAppend();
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

std::optional<std::string_view> TextFile::bufferedLine() {
  requireReading();
  if (pos_ == end_ && !fillBuffer()) return std::nullopt;
  const char* from = buffer_.data() + pos_;
  const std::size_t n = findLineStop(from, end_ - pos_);
  if (n == end_ - pos_ || from[n] == kEndOfFile) return std::nullopt;
  return std::string_view(from, n);
}

std::string_view TextFile::bufferedText() {
  requireReading();
  if (pos_ == end_ && !fillBuffer()) return {};
  return std::string_view(buffer_.data() + pos_, end_ - pos_);
}

void TextFile::skipBuffered(std::size_t count) { pos_ += count; }

void TextFile::skipBufferedLine(std::string_view line) {
  pos_ = static_cast<std::size_t>(line.data() + line.size() - buffer_.data());
  // bufferedLine saw the line's CR or LF in the buffer; only an LF after a
  // CR may lie beyond it.
  const char stop = buffer_[pos_++];
  if (stop != kCarriageReturn) return;
  if (pos_ < end_) {
    if (buffer_[pos_] == kLineFeed) ++pos_;
  } else if (peek() == kLineFeed) {
    advance();
  }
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
