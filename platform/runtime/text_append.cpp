// TextFile's appending: the scan of a file's end before an append, the cut
// at an early character 26, and taking back a failed append.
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
#include "platform/runtime/text_scan.h"

namespace plat {

namespace {

// The last line of the text that `extent` describes, without its line end,
// read from the few bytes before the text's end (the scan has just read them,
// so they come from the cache); empty when it is longer than
// TextFile::kLastLineChars or cannot be read.
std::string readLastLine(int fd, const textio::TextExtent& extent) {
  constexpr std::size_t kTail = TextFile::kLastLineChars + 3;  // the line, CR LF and one more
  const std::uint64_t from = extent.textEnd > kTail ? extent.textEnd - kTail : 0;
  char tail[kTail];
  const std::size_t want = static_cast<std::size_t>(extent.textEnd - from);
  if (textio::readAt(fd, tail, want, from) != static_cast<ssize_t>(want)) return {};
  std::size_t end = want;
  while (end > 0 && isLineEnd(tail[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !isLineEnd(tail[start - 1])) --start;
  if (start == 0 && from > 0) return {};
  // A byte order mark at the start of the file belongs to no line.
  if (from == 0 && start == 0 && end >= 3 && std::string_view(tail, 3) == kByteOrderMark) start = 3;
  return std::string(tail + start, end - start);
}

// The first line of text after the mark at `from` (filler skipped), as far
// as a message can show it.
std::string textAfterMark(int fd, std::uint64_t from) {
  constexpr std::size_t kShown = 80;
  char bytes[256];
  const ssize_t got = textio::readAt(fd, bytes, sizeof bytes, from);
  const std::string_view read(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
  std::size_t start = 0;
  while (start < read.size() && textio::isFiller(read[start])) ++start;
  std::size_t end = start;
  while (end < read.size() && end - start < kShown && !isLineEnd(read[end])) ++end;
  return std::string(read.substr(start, end - start));
}

}  // namespace

void TextFile::scanBeforeAppend(int fd, const std::string& path, std::uint64_t size) {
  appendFrom_ = size;
  // A write-only file (opened so, or where reading was denied) can't be
  // read, and is appended to as it is.
  std::optional<textio::TextExtent> extent = textio::scanText(fd, size);
  if (!extent) return;
  // Nothing after the first character 26 can ever be read; lines written
  // behind it would be lost to every reader, so the file is cut there, once
  // what follows the mark is kept aside.
  if (extent->marked) {
    cutAtFirstEndMark(fd, path, extent->textEnd, size);
    appendFrom_ = extent->textEnd;
  }
  if (extent->unended()) unendedFrom_ = extent->lineStart;
  lastLine_ = extent->lastLineSeen ? std::move(extent->lastLine) : readLastLine(fd, *extent);
  if (lastLine_.size() > kLastLineChars) lastLine_.clear();
}

void TextFile::cutAtFirstEndMark(int fd, const std::string& path, std::uint64_t markAt,
                                 std::uint64_t size) {
  bool failed = false;
  const std::optional<textio::EndMark> mark = textio::scanEndMark(fd, size, failed);
  if (failed) throw inOutErrorFromErrno(errno, name_);
  // Named as the file stands on the disk, whatever spelling found it: the
  // bytes of one stock file all go to one ".bad" file.
  const std::string asideName = std::string(folderPartOf(name_)) + asideNameOf(fileNameOf(path));
  std::string shown;
  if (mark && mark->textAfter) {
    textio::copyBytesAside(fd, markAt + 1, size, asideNameOf(path), asideName);
    shown = textAfterMark(fd, markAt + 1);
  }
  checkFault(FileOp::Write, path);
  if (::ftruncate(fd, static_cast<off_t>(markAt)) != 0) throw inOutErrorFromErrno(errno, name_);
  cutAtMark_ = true;
  if (mark && mark->textAfter) {
    movedAside_ = MovedAside{std::string(fileNameOf(path)), std::string(fileNameOf(asideName)),
                             mark->line, size - markAt - 1, std::move(shown)};
  }
}

void TextFile::appendOwn() { open({.purpose = Purpose::Append, .programsOwn = true}); }

void TextFile::append() { open({.purpose = Purpose::Append}); }

void TextFile::appendUnscanned() { open({.purpose = Purpose::AppendUnscanned}); }

void TextFile::forgetAppend() {
  appendFrom_.reset();
  unendedFrom_.reset();
  lastLine_.clear();
  created_ = false;
  cutAtMark_ = false;
  movedAside_.reset();
}

bool TextFile::appendOrMake(bool programsOwn, bool refuseLinks, bool exclusive) {
  // Another program may make the file between the look and the making, and
  // may remove it again; a few rounds settle which it is.
  constexpr int kRounds = 3;
  for (int round = 1;; ++round) {
    try {
      open({.purpose = Purpose::Append, .programsOwn = programsOwn, .refuseLinks = refuseLinks});
      return false;
    } catch (const InOutError& error) {
      if (error.code() != kFileNotFound) throw;
    }
    try {
      open({.purpose = Purpose::Make,
            .programsOwn = programsOwn,
            .refuseLinks = refuseLinks,
            .exclusive = exclusive});
    } catch (const InOutError&) {
      // Taken meanwhile: appended to as found.
      if (!exclusive || round == kRounds || !existingFileName(name_)) throw;
      continue;
    }
    appendFrom_ = 0;
    created_ = true;
    return true;
  }
}

bool TextFile::appendOrCreateOwn() { return appendOrMake(true); }

bool TextFile::appendOrCreate() { return appendOrMake(false); }

bool TextFile::appendOrCreateRefusingLinks() { return appendOrMake(false, true); }

bool TextFile::appendOrCreateExclusive() { return appendOrMake(false, false, true); }

void TextFile::discardAppended() noexcept {
  closeQuietly();
  if (!appendFrom_) return;
  // Straight to the file system: this takes back a failure, it is none.
  if (created_) {
    ::unlink(openPath_.c_str());
  } else {
    textio::cutBackAppend(openPath_, *appendFrom_);
  }
  forgetAppend();
}

HeldAppend TextFile::holdAppend() {
  if (mode_ != Mode::Writing || !appendFrom_ || !buffer_.empty()) {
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

}  // namespace plat
