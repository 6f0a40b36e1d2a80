#include "platform/runtime/text_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_file_io.h"
#include "platform/runtime/text_lines.h"

namespace plat {

namespace textio {

bool isFiller(char c) { return isLineEnd(c) || c == ' ' || c == '\t' || c == kEndOfTextChar; }

// The extent of the first `size` bytes of the file (a byte order mark at its
// start belongs to no line); nothing, with errno telling why, when the file
// cannot be read.
std::optional<TextExtent> scanText(int fd, std::uint64_t size) {
  textio::ScanBlock block;
  TextExtent extent;
  while (extent.textEnd < size) {
    const ssize_t got = block.read(fd, extent.textEnd);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const char* const bytes = block.bytes.get();
    std::size_t from = 0;
    if (extent.textEnd == 0 && got >= 3 && std::string_view(bytes, 3) == kByteOrderMark) {
      from = 3;
      extent.lineStart = 3;
    }
    const char* const marker =
        static_cast<const char*>(std::memchr(bytes, kEndOfTextChar, static_cast<std::size_t>(got)));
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

// Finds the first character 26 among the first `size` bytes of the file;
// nothing when there is none, or (with errno telling why) when the file
// cannot be read, which `failed` then tells.
std::optional<EndMark> scanEndMark(int fd, std::uint64_t size, bool& failed) {
  textio::ScanBlock block;
  EndMark mark;
  bool found = false;
  failed = false;
  for (std::uint64_t at = 0; at < size;) {
    const ssize_t got = block.read(fd, at);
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
      const void* at26 = std::memchr(bytes, kEndOfTextChar, static_cast<std::size_t>(got));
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
    const ssize_t got = block.read(fd, at);
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    const std::uint64_t upTo = std::min<std::uint64_t>(static_cast<std::uint64_t>(got), mark.offset - at);
    mark.line += countLineEnds(std::string_view(block.bytes.get(), static_cast<std::size_t>(upTo)),
                               afterCarriageReturn);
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
    textio::ScanBlock block;
    char last = '\n';
    for (std::uint64_t at = from; at < to;) {
      ssize_t got = block.read(fd, at);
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

}  // namespace textio

std::optional<UnendedLine> findUnendedLastLine(std::string_view name) {
  const std::string fileName(name);
  const int fd = textio::openForScan(fileName);
  const auto fail = [&] {
    const int err = errno;
    ::close(fd);
    throw inOutErrorFromErrno(err, fileName);
  };
  struct stat info;
  if (::fstat(fd, &info) != 0) fail();
  const std::optional<textio::TextExtent> extent = textio::scanText(fd, static_cast<std::uint64_t>(info.st_size));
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
  const ssize_t got = textio::readAt(fd, line.text.data(), line.text.size(), lineStart);
  if (got < 0) fail();
  line.text.resize(static_cast<std::size_t>(got));
  ::close(fd);
  return line;
}


std::optional<EarlyEndMark> findEarlyEndMarkIn(std::string_view bytes) {
  const std::size_t at = bytes.find(kEndOfTextChar);
  if (at == std::string_view::npos) return std::nullopt;
  if (std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1, bytes.end(), textio::isFiller)) {
    return std::nullopt;
  }
  bool afterCarriageReturn = false;
  return EarlyEndMark{at, 1 + countLineEnds(bytes.substr(0, at), afterCarriageReturn)};
}

std::string readFileBytes(std::string_view name) {
  std::string bytes;
  readFileBytes(name, bytes);
  return bytes;
}

void readFileBytes(std::string_view name, std::string& bytes) {
  const std::string fileName(name);
  const int fd = textio::openForScan(fileName);
  const auto fail = [&](int err) {
    ::close(fd);
    bytes.clear();
    throw inOutErrorFromErrno(err, fileName);
  };
  struct stat info;
  if (::fstat(fd, &info) != 0) fail(errno);
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    bytes.clear();
    throw InOutError::folder(fileName);
  }
  // Sized as the file says, and read on to its true end should it grow.
  // The last file's bytes are not cleared first: they are read over, and
  // only room beyond them is zeroed, where a check of a market's files of
  // one size would otherwise zero every file's room before its read.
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
  const int fd = textio::openForScan(fileName);
  struct stat info;
  bool failed = ::fstat(fd, &info) != 0;
  if (!failed && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw InOutError::folder(fileName);
  }
  std::optional<textio::EndMark> mark;
  if (!failed) mark = textio::scanEndMark(fd, static_cast<std::uint64_t>(info.st_size), failed);
  const int err = errno;
  ::close(fd);
  if (failed) throw inOutErrorFromErrno(err, fileName);
  if (!mark || !mark->textAfter) return std::nullopt;
  return EarlyEndMark{mark->offset, mark->line};
}

void keepBytesAside(std::string_view name, std::uint64_t from, std::uint64_t to,
                    std::string_view asideName) {
  const std::string fileName(name);
  const int fd = textio::openForScan(fileName);
  try {
    textio::copyBytesAside(fd, from, to, std::string(asideName), std::string(asideName));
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
