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
//
// A TextFile serves one thread at a time; different TextFiles may be used
// from several threads at once. Its parts live by subject: opening and
// closing in text_file.cpp, reading in text_read.cpp, writing in
// text_write.cpp, appending and the repair of a file's end in
// text_append.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/file_system.h"
#include "platform/runtime/held_append.h"
#include "platform/runtime/text_lines.h"

namespace plat {

namespace textio {
// What a TextFile is opened for (see TextFile's opening verbs).
enum class OpenPurpose { Read, Make, Append, AppendUnscanned };
}  // namespace textio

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
  // replacing what that file holds); movedAside() then tells what, for the
  // caller to tell the user.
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
  // appendOrCreate for a file kept beside one of the user's (a stock file's
  // ".bad"), which holds what the user must not lose: a symbolic link in its
  // place is never followed, nor removed; the open raises InOutError naming
  // the file, and nothing is written.
  bool appendOrCreateRefusingLinks();
  // appendOrCreate for a user's file that another program may make at any
  // moment under the same name (a stock file): a missing file is made only
  // where nothing stands under its name, and one that took the name (in
  // any letter case) after it was found missing is opened like append
  // instead, never emptied. A dangling link in its place raises
  // InOutError 5. True when it was made, and then device() and inode()
  // tell which file it is.
  bool appendOrCreateExclusive();
  // Which file on the disk the last open opened, under any name.
  std::uint64_t device() const { return device_; }
  std::uint64_t inode() const { return inode_; }
  // After append: the file was cut at a character 26 when it was opened, so
  // it is now shorter than it was.
  bool cutAtEndMark() const { return cutAtMark_; }
  // After append: what the cut at a character 26 moved to the ".bad" file;
  // nothing when it moved nothing.
  const std::optional<MovedAside>& movedAside() const { return movedAside_; }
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
  // After append or appendOrCreateExclusive: hands the open file over, as
  // it was scanned and nothing written yet, and is closed itself. A file
  // that was made is held from its start: a failed write leaves it empty,
  // for the caller's roll-back to remove.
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
    if (mode_ == Mode::Reading && pos_ < end_ && buffer_[pos_] != kEndOfTextChar) return false;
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
    if (n == end_ - pos_ || from[n] == kEndOfTextChar) return std::nullopt;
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
  // letter cases: for a temporary name that the caller knows stands in no
  // other spelling.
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

  // What an open is for, and how it treats what stands under the name.
  using Purpose = textio::OpenPurpose;
  struct OpenRequest {
    Purpose purpose = Purpose::Read;
    // A file that only the program makes: a symbolic link in its place is
    // removed, never followed, and a file to be made is made anew.
    bool programsOwn = false;
    // Under the name exactly as assigned (see rewriteOwnAsNamed).
    bool asNamed = false;
    // A symbolic link in the file's place makes the open fail.
    bool refuseLinks = false;
    // A file to be made is made only where nothing stands under its name.
    bool exclusive = false;
  };

  bool eofOutsideBuffer();
  std::optional<std::string_view> bufferedLineAfterRefill();
  std::string_view bufferedTextAfterRefill();
  void skipLineFeedAfterBuffer();

  // The steps of every open: the descriptor got by name through the seam,
  // an error raised as the user is told of it, the file's record taken,
  // and for an append the scan of its end.
  void open(const OpenRequest& request);
  int openDescriptor(const OpenRequest& request, std::string& path);
  [[noreturn]] void raiseOpenError(int err, const std::string& path, const OpenRequest& request);
  void takeRecord(int fd, const OpenRequest& request, const std::string& path);
  void scanBeforeAppend(int fd, const std::string& path, std::uint64_t size);
  // Takes the open file `fd` (at `path`) into use in `mode`, its buffer empty.
  void startUsing(int fd, const std::string& path, Mode mode);
  void cutAtFirstEndMark(int fd, const std::string& path, std::uint64_t markAt,
                         std::uint64_t size);
  void forgetAppend();
  // appendOrCreate, appendOrCreateOwn and appendOrCreateRefusingLinks.
  bool appendOrMake(bool programsOwn, bool refuseLinks = false, bool exclusive = false);
  // Closes the descriptor after a failed close or naming, without raising.
  void dropDescriptor() noexcept;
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
  std::optional<MovedAside> movedAside_;      // see movedAside
  std::uint64_t device_ = 0, inode_ = 0;      // the file opened, by fstat
  std::string spill_;  // reading: a field or token that ran past the buffer's end
};

}  // namespace plat
