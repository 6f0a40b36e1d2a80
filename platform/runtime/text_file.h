// Text files read and written the way every file of the program expects.
//
// Reading rules: a line ends at CR LF, at CR alone or at LF alone, so files
// saved on any system read alike (an LF right after a CR belongs to the same
// line end); a UTF-8 byte order mark at the start of the file is skipped;
// character 26 ends the file. A fixed-width text field stops at the line end.
// A number token first skips blanks, tabs and other characters of code 32 or
// below, but never a line end, and then runs to the next such character: a
// line's numbers come from that line alone. Where the line or the file ends
// before the token, the number is missing, and that raises InOutError(106)
// like a token that is not a number; the line end is left for readln, so a
// reader that reports the fault and skips the line goes on with the next line
// on its own. Numbers always use "." as decimal point.
// Writing: writeLine ends each line with CR LF.
//
// Names are looked up like the original file system: an exact match first,
// then any name in the same folder that differs only in letter case.
// Every open, physical write, close, rename and delete passes the fault seam
// of file_system.h, so tests can make any of them fail.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/file_system.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {

inline std::size_t findLineStop(const char* p, std::size_t n);

// A file opened by TextFile::append (scanned for character 26 and its last
// line) and handed over by TextFile::holdAppend, without a write buffer of
// its own: a writer that must note where many files end before any of them
// grows holds them all open, notes their ends, then writes each. Closes the
// file without raising when it goes.
class HeldAppend {
 public:
  HeldAppend() = default;
  HeldAppend(HeldAppend&& other) noexcept { *this = std::move(other); }
  HeldAppend& operator=(HeldAppend&& other) noexcept;
  ~HeldAppend() { closeQuietly(); }

  const std::string& name() const { return name_; }
  // Where the file ended when it was opened (after the cut at a character
  // 26): what a roll-back cuts it back to.
  std::uint64_t from() const { return from_; }
  // Which file it is on the disk, under any name.
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }
  // Writes `text` at the file's end and closes it, through the fault seam.
  // A failed write is taken back (the file cut back to from()) and raises
  // InOutError naming the file; the file is closed in any case.
  void writeAndClose(std::string_view text);
  void closeQuietly() noexcept;

 private:
  friend class TextFile;
  int fd_ = -1;
  std::string name_;
  std::string path_;
  std::uint64_t from_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

class TextFile {
 public:
  TextFile();
  ~TextFile();  // closes an open file without raising
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Names the file for the next reset, rewrite or append. A file still open
  // (left so by an error) is closed first without raising.
  void assign(std::string_view name);
  const std::string& name() const { return name_; }

  // Each open first closes the file without raising if it is still open.
  // Opens the assigned file for reading. Raises InOutError 2 (not found),
  // 3 (folder not found) or 5.
  void reset();
  // Creates the file, or empties an existing one, for writing (InOutError 3
  // when the folder does not exist, 5 when access is denied).
  void rewrite();
  // Creates the file anew and exclusively, for a file that only the program
  // makes (a temporary, work or journal file): whatever stands under its
  // name (an older file, or a symbolic link, which is never followed) is
  // removed first, and the new file is made so that no link can take its
  // place in between. A folder of that name raises InOutError.
  void rewriteOwn();
  // append for a file that only the program makes: a symbolic link in its
  // place is removed, never followed, and the file is then missing.
  void appendOwn();
  // Opens an existing file for writing at its end (InOutError 2 if missing).
  // A character 26 anywhere in the file marks its end for every reader: the
  // file is cut at the first one, so appended lines stay readable. What
  // stands after that mark, when it is more than line ends, blanks and
  // further marks, is first appended to the file's name + ".bad" (never
  // replacing what that file holds), with a message that names both files.
  void append();
  // Opens an existing file for writing at its end without looking for a
  // character 26: for a writer that has just read the whole file and met
  // none (endedAtMark() false), which a second look would not find either.
  // unendedLastLine() then tells nothing.
  void appendUnscanned();
  // Opens the assigned file like append when it exists (in any letter case),
  // else creates it like rewrite. True when it was created.
  bool appendOrCreate();
  // appendOrCreate for a file that only the program makes: a symbolic link
  // in its place is removed, never followed, and a missing file is made as
  // rewriteOwn makes it.
  bool appendOrCreateOwn();
  // After append: the file was cut at a character 26 when it was opened, so
  // it is now shorter than it was.
  bool cutAtEndMark() const { return cutAtMark_; }
  // After append: where the file's last line begins when its text does not
  // end with a line end (a run killed in the middle of a write, a hand
  // edit); nothing when it does, or when the file is empty or write-only.
  std::optional<std::uint64_t> unendedLastLine() const { return unendedFrom_; }
  // After append: the text's last line (ended or not) without its line end,
  // at most kLastLineChars characters of it; empty when the file holds no
  // text, its last line is longer, or it is write-only. Writers that keep
  // lines in order compare a new line with it.
  const std::string& lastLine() const { return lastLine_; }
  static constexpr std::size_t kLastLineChars = 256;
  // Takes back what was written since append or appendOrCreate opened the
  // file, for clean-up after a failed write: closes the file without
  // raising, then cuts it back to where it ended when it was opened (after
  // the cut at a character 26), or removes it when appendOrCreate made it.
  // Does nothing after any other open. Never raises; what it cannot take
  // back stays.
  void discardAppended() noexcept;
  // After append (not a file that appendOrCreate made): hands the open file
  // over, as it was scanned and nothing written yet, and is closed itself.
  HeldAppend holdAppend();
  // Writes out what is buffered and closes. Closing a closed file does
  // nothing. A failing final write raises InOutError and still closes.
  void close();
  // Closes without raising, for clean-up after another error: that first
  // error is the one worth reporting.
  void closeQuietly() noexcept;
  bool isOpen() const { return mode_ != Mode::Closed; }

  // --- reading (the file must be open for reading, else InOutError 104)

  // True when reading has met a character 26, which ends the file's text.
  bool endedAtMark() const { return markMet_; }
  // True at the end of the data or at character 26. (Inline where the
  // buffer holds the next character: readers ask before every line.)
  bool eof() {
    if (mode_ == Mode::Reading && pos_ < end_ && buffer_[pos_] != kEndOfFileChar) return false;
    return eofOutsideBuffer();
  }
  // True at a line end (CR or LF), or at the end of the file.
  bool eoln();
  // Reads up to maxChars characters, stopping before the line end.
  std::string readString(std::size_t maxChars = SIZE_MAX);
  // readString without a string of its own, for readers that go through
  // many lines: the text is valid until the next call on this file.
  std::string_view readField(std::size_t maxChars);
  // Reads one number token as a 32-bit signed integer. A missing or faulty
  // token raises InOutError(106) naming the file and the token; a faulty
  // token is used up, a missing one leaves the line end unread.
  std::int32_t readInteger();
  // Reads one number token as a decimal number ("." point, optional exponent).
  // The caller stores it in a float where the program keeps single precision.
  double readReal();
  // readReal for a value kept in single precision (a price): a token beyond
  // its range is no number either.
  float readSingle();
  // Skips the rest of the line and its line end (CR LF, CR or LF).
  void readln();
  // The rest of the current line, up to its line end, when the read buffer
  // holds all of it; nothing when the line runs past the buffer, or the file
  // ends on it (character 26 or the end of the data), and at the end of the
  // file. A reader that goes through many lines takes their fields from it in
  // one pass, then calls skipBufferedLine; where the line does not suit it,
  // it reads the line field by field as if it had never looked. The text is
  // valid until the next call on this file.
  // (Inline where the buffer holds the line: readers ask for every line.)
  std::optional<std::string_view> bufferedLine() {
    if (mode_ != Mode::Reading || pos_ == end_) return bufferedLineAfterRefill();
    const char* const from = buffer_.data() + pos_;
    const std::size_t n = findLineStop(from, end_ - pos_);
    if (n == end_ - pos_ || from[n] == kEndOfFileChar) return std::nullopt;
    return std::string_view(from, n);
  }
  // Moves past the line that bufferedLine just gave and its line end.
  void skipBufferedLine(std::string_view line) {
    pos_ = static_cast<std::size_t>(line.data() + line.size() - buffer_.data());
    // bufferedLine saw the line's CR or LF in the buffer; only an LF after a
    // CR may lie beyond it.
    const char stop = buffer_[pos_++];
    if (stop != '\r') return;
    if (pos_ == end_) {
      skipLineFeedAfterBuffer();
    } else if (buffer_[pos_] == '\n') {
      ++pos_;
    }
  }
  // The text that the read buffer holds from the current position, filled
  // first when it is used up; empty at the end of the data. It may hold a
  // character 26, behind which nothing is the file's. For readers that take
  // many whole lines at once and then move past them with skipBuffered; the
  // text is valid until the next call on this file.
  std::string_view bufferedText() {
    if (mode_ != Mode::Reading || pos_ == end_) return bufferedTextAfterRefill();
    return std::string_view(buffer_.data() + pos_, end_ - pos_);
  }
  // Moves `count` characters on within the text that bufferedText gave.
  void skipBuffered(std::size_t count) { pos_ += count; }
  // readString() followed by readln().
  std::string readLine();
  // The same into `line`, which keeps its storage: for readers that go
  // through thousands of lines.
  void readLine(std::string& line);

  // --- writing (the file must be open for writing, else InOutError 105)

  void write(std::string_view text);
  // Writes text followed by CR LF.
  void writeLine(std::string_view text = {});

 private:
  // For SaveFile, which alone makes a file under a name it vouches for, or
  // an unnamed one.
  friend class SaveFile;
  // rewriteOwn under the name exactly as assigned, not looked up in other
  // letter cases, nor noted for the look-up (noteNameChange): for a
  // temporary name that the caller knows stands in no other spelling and
  // renames or removes through this layer before anything looks names up.
  void rewriteOwnAsNamed();
  // Makes an unnamed file in the folder of the name assigned, for writing:
  // it takes a name only at closeNaming(), whole, and a kill before then
  // leaves nothing behind. False, with nothing made, where the system makes
  // no unnamed files (or the fault seam says so).
  bool rewriteUnnamed();
  // Writes out what is buffered (with `flush`, on to the disk), gives the
  // unnamed file of rewriteUnnamed the name `as`, as written, where nothing
  // stands under it (never replacing anything), and closes it. Raises
  // InOutError naming `as` when it can't (File access denied where a file
  // took the name meanwhile); the unnamed file is closed and gone then.
  void closeNaming(std::string_view as, bool flush);

  enum class Mode { Closed, Reading, Writing };
  static constexpr char kEndOfFileChar = 26;

  bool eofOutsideBuffer();
  std::optional<std::string_view> bufferedLineAfterRefill();
  std::string_view bufferedTextAfterRefill();
  void skipLineFeedAfterBuffer();

  void open(Mode mode, int flags, int missingCode, bool own = false, bool asNamed = false);
  // Takes the open file `fd` (at `path`) into use in `mode`, its buffer empty.
  void startUsing(int fd, const std::string& path, Mode mode);
  void cutAtFirstEndMark(int fd, const std::string& path, std::uint64_t markAt,
                         std::uint64_t size);
  void forgetAppend();
  // The fault seam, with this file named in the error it raises.
  void checkFault(FileOp op, const std::string& path);
  int peek();   // next character or -1 at the end (character 26 included)
  void advance();
  // The next number token, valid until the next call on this file; empty
  // at a line end or at the end of the file.
  std::string_view readToken(std::size_t maxChars);
  bool fillBuffer();  // false at the end of the data
  void flushBuffer();
  void requireReading() {
    if (mode_ != Mode::Reading) notOpenForReading();
  }
  [[noreturn]] void notOpenForReading();
  void requireWriting();

  std::string name_;
  std::string openPath_;
  Mode mode_ = Mode::Closed;
  int fd_ = -1;
  std::string buffer_;
  std::size_t pos_ = 0;  // reading: next character in buffer_
  std::size_t end_ = 0;  // reading: end of the valid data in buffer_
  bool atEnd_ = false;
  bool markMet_ = false;  // reading: a character 26 was met
  std::optional<std::uint64_t> appendFrom_;   // opened for appending: the end then
  std::optional<std::uint64_t> unendedFrom_;  // see unendedLastLine
  bool created_ = false;                      // made by appendOrCreate
  std::string lastLine_;                      // see lastLine
  bool cutAtMark_ = false;                    // see cutAtEndMark
  std::uint64_t device_ = 0, inode_ = 0;      // the file opened, by fstat
  std::string spill_;  // reading: a field or token that ran past the buffer's end
};

// The next number token of `line`, a line held whole (from bufferedLine),
// taken by the reader's rules: blanks and control characters skipped, then
// up to the next one; `line` keeps what follows. Empty when no token is left,
// or when it runs to `maxChars` characters or more, which a reader of
// numbers leaves to readInteger or readReal. Inline for the readers that go
// through thousands of lines.
inline std::string_view takeNumberToken(std::string_view& line, std::size_t maxChars) {
  constexpr unsigned char kLastBlank = ' ';
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && static_cast<unsigned char>(*p) <= kLastBlank) ++p;
  const char* const start = p;
  while (p < end && static_cast<unsigned char>(*p) > kLastBlank) ++p;
  if (static_cast<std::size_t>(p - start) >= maxChars) return {};
  line = std::string_view(p, static_cast<std::size_t>(end - p));
  return std::string_view(start, static_cast<std::size_t>(p - start));
}

// Index of the first CR, LF or character 26 in [p, p + n), or n. Inline:
// readers call it for every line. Nearly every character of a text lies
// above all three, which sixteen or eight characters at a time tell: only a
// run holding a character of code 26 or below is looked at character by
// character.
inline std::size_t findLineStop(const char* p, std::size_t n) {
  constexpr char kEndOfFileCode = 26;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr std::uint64_t kBelow = kOnes * (kEndOfFileCode + 1);
  auto isStop = [](char c) { return c == '\r' || c == '\n' || c == kEndOfFileCode; };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen characters at a time where the processor compares them at once:
  // a stock line is found in three or four steps.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i eof = _mm_set1_epi8(kEndOfFileCode);
  for (; i + sizeof(__m128i) <= n; i += sizeof(__m128i)) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                       _mm_cmpeq_epi8(v, eof));
    const int mask = _mm_movemask_epi8(stops);
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
#endif
  for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    // Some high bit is set when a character lies below code 27.
    if (((word - kBelow) & ~word & kHighBits) == 0) continue;
    for (std::size_t j = i; j < i + sizeof word; ++j) {
      if (isStop(p[j])) return j;
    }
  }
  for (; i < n; ++i) {
    if (isStop(p[i])) return i;
  }
  return n;
}

// Hands the whole lines at the start of `text` (a buffer-full from
// TextFile::bufferedText) to `take`, each without its line end, for as long
// as its line end lies in `text` with the character after it (to tell CR LF
// from CR) and `take` returns true; a line that `take` refuses is left
// unused. Stops before a character 26 and before a line that `text` does
// not hold whole, which the file's own reader then reads. Returns the
// characters used, line ends included.
template <class Take>
std::size_t takeWholeLines(std::string_view text, Take take) {
  const char* const start = text.data();
  const char* p = start;
  const char* const end = start + text.size();
  while (p < end) {
    const std::size_t n = findLineStop(p, static_cast<std::size_t>(end - p));
    const char* stop = p + n;
    if (stop + 1 >= end || (*stop != '\r' && *stop != '\n')) break;
    if (!take(std::string_view(p, n))) break;
    p = stop + (*stop == '\r' && stop[1] == '\n' ? 2 : 1);
  }
  return static_cast<std::size_t>(p - start);
}

// The lines of a text file's bytes held whole in memory, as TextFile reads
// them: each ends at CR LF, CR or LF, and the text ends at the first
// character 26; a byte order mark is left to the caller. `take` gets each
// line without its line end and returns whether to go on.
template <class Take>
void forEachTextLine(std::string_view bytes, Take take) {
  std::string_view text = bytes.substr(0, bytes.find(static_cast<char>(26)));
  while (!text.empty()) {
    const std::size_t n = findLineStop(text.data(), text.size());
    if (!take(text.substr(0, n))) break;
    if (n == text.size()) break;
    const std::size_t end = text[n] == '\r' && n + 1 < text.size() && text[n + 1] == '\n' ? 2 : 1;
    text.remove_prefix(n + end);
  }
}

// The longest number tokens readInteger and readReal take at once.
inline constexpr std::size_t kIntegerTokenChars = 32;
inline constexpr std::size_t kRealTokenChars = 64;

// The last line of a file whose text (up to its first character 26) does not
// end with a line end: a run killed in the middle of a write, or a hand edit.
struct UnendedLine {
  std::uint64_t start = 0;  // where the line begins in the file
  std::uint64_t end = 0;    // where it ends: the first character 26, or the file's end
  std::string text;         // its first characters, at most kShownChars
  static constexpr std::size_t kShownChars = 80;
};

// The unended last line of the file `name`, or nothing when the file's text
// ends with a line end or is empty (a byte order mark alone counts as
// empty). Raises InOutError naming the file.
std::optional<UnendedLine> findUnendedLastLine(std::string_view name);

// Where a file holds a character 26 before its end. A reader stops at the
// first one, so anything after it other than line ends, blanks, tabs and
// further characters 26 would be lost to it: the file is damaged. A mark
// followed by nothing else is only the old way of ending a text.
struct EarlyEndMark {
  std::uint64_t offset = 0;  // where the mark stands in the file
  std::uint64_t line = 0;    // the line that holds it, counted from 1
};

// The first character 26 of the file `name` when something other than line
// ends, blanks, tabs and further characters 26 follows it; nothing when the
// file holds no such mark. Raises InOutError naming the file when it cannot
// be read.
std::optional<EarlyEndMark> findEarlyEndMark(std::string_view name);

// The same for the bytes of a file held in memory (readFileBytes).
std::optional<EarlyEndMark> findEarlyEndMarkIn(std::string_view bytes);

// The whole of the file `name`, byte for byte (a byte order mark and
// characters 26 included), in one read: for a reader that goes through a
// file in memory. Raises InOutError naming the file.
std::string readFileBytes(std::string_view name);
// The same into `bytes`, whose storage serves again.
void readFileBytes(std::string_view name, std::string& bytes);

// Appends the bytes from `from` to `to` of the file `name` to the file
// `asideName` (made when missing, never through a symbolic link, and never
// emptied), ended with CR LF when they do not end with a line end, and writes
// them out to the disk: so that bytes cut from a file are kept where the user
// can find them. Raises InOutError naming the file that failed; `name` itself
// is left unchanged in any case.
void keepBytesAside(std::string_view name, std::uint64_t from, std::uint64_t to,
                    std::string_view asideName);

// The name under which the bytes cut from `name` are kept: "AAA.stk.bad".
std::string asideNameOf(std::string_view name);

// All lines of a text file, read by the rules above. Raises InOutError.
std::vector<std::string> readAllLines(std::string_view name);

}  // namespace plat
