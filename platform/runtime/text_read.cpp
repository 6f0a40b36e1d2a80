/*
 * Reads typed text through one buffer, in which pos_ to end_ marks the bytes not yet consumed.
 * fillBuffer brings in the next block once that range is empty, and the readers above it work on
 * whatever stretch is buffered. The first character 26 ends the text: peek cuts end_ back to it
 * and sets atEnd_, after which fillBuffer reads nothing more. Fields and tokens are returned as
 * views into buffer_ or spill_, so a caller must use or copy them before reading on.
 */
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <unistd.h>

#include <algorithm>

#include "platform/runtime/errors.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_lines.h"

namespace plat {

namespace {

constexpr int kLastBlank = 32;

}  // namespace

void TextFile::notOpenForReading() {
  if (mode_ == Mode::Closed) throw InOutError(kFileNotOpen, name_);
  throw InOutError(kNotOpenForInput, name_);
}

// Overwrites the buffer from its start, so call it only when pos_ has reached end_. A read of zero
// bytes sets atEnd_, and later calls then return false without touching the descriptor.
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
  // With end_ cut to pos_ and atEnd_ set, each later peek goes to fillBuffer, gets false and
  // returns -1 again; the bytes after the mark are dropped.
  if (c == kEndOfTextChar) {
    end_ = pos_;
    atEnd_ = true;
    markMet_ = true;
    return -1;
  }
  // Unsigned, so that a byte 0xFF gives 255 and not the -1 that means the end.
  return static_cast<unsigned char>(c);
}

// Checks no bounds: call it only after peek has returned a character.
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

// Stops before a line end without consuming it, so further calls there return an empty field until
// readln moves on.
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
  // With maxChars 5, "ab" left in the buffer and "cdef" in the next block, spill_ starts as "ab",
  // more is 3, and the result is "abcde" with "f" unread.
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
  // peek may refill here, so a CR LF pair split between two blocks still counts as one line end.
  if (c == '\r' && peek() == '\n') advance();
}

std::optional<std::string_view> TextFile::bufferedLineAfterRefill() {
  requireReading();
  if (pos_ == end_ && !fillBuffer()) return std::nullopt;
  return bufferedLine();
}

std::string_view TextFile::bufferedTextAfterRefill() {
  requireReading();
  if (pos_ == end_ && !fillBuffer()) return {};
  // Nothing is consumed, and the view may hold line ends and a character 26.
  return std::string_view(buffer_.data() + pos_, end_ - pos_);
}

void TextFile::skipLineFeedAfterBuffer() {
  if (peek() == '\n') advance();
}

std::string TextFile::readLine() {
  std::string line = readString();
  readln();
  return line;
}

void TextFile::readLine(std::string& line) {
  // Copied before readln, whose refill could overwrite the bytes the view points at.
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
    // Compared unsigned, so that bytes from 128 up belong to a token and are not skipped as
    // negative values.
    while (p < stop && static_cast<unsigned char>(*p) <= kLastBlank && *p != kEndOfTextChar &&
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
  // At a line end n is 0 and the token is empty; the line end stays unread.
  if (n < room || n == maxChars) return {from, n};
  // The token runs on past the end of the buffer.
  spill_.assign(from, n);
  int c = peek();
  // The -1 of the end also fails this comparison.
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
  // A value such as 1e39 parses as a double but lies beyond float's range, where the conversion
  // would be undefined.
  if (!parseReal(token, value) || std::fabs(value) > FLT_MAX) {
    throw InOutError::badNumber(name_, token);
  }
  return static_cast<float>(value);
}

}  // namespace plat
