// What an append to a text file leaves its caller: what TextFile::append
// found at a file's end and repaired there, and a file held open for an
// append to come. TextFile's appending itself is in text_append.cpp.
//
// Before an append the whole file is read once: a character 26 anywhere in
// it marks its end for every reader, so the file is cut at the first one,
// and what stood after the mark, when it is more than filler, is first kept
// aside in the file's name + ".bad" (see TextFile::append); what was moved
// is handed to the caller (TextFile::movedAside), whose subsystem tells the
// user.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace plat {

// What an append moved aside from behind an early character 26.
struct MovedAside {
  std::string file;       // the file appended to, named as it stands on the disk, no folder
  std::string asideFile;  // the file that took the bytes, likewise
  std::uint64_t line = 0;   // the line that held the mark, counted from 1
  std::uint64_t bytes = 0;  // how many bytes stood after the mark
  std::string firstText;  // the first text after the mark, at most 80 characters of it
};

// A file opened by TextFile::append (scanned for character 26 and its last
// line) and handed over by TextFile::holdAppend, without a write buffer of
// its own: a writer that must note where many files end before any of them
// grows holds them all open, notes their ends, then writes each. Closes the
// file without raising when it goes. One thread at a time uses a HeldAppend;
// different ones may be used from several threads at once.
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
  // writeAndClose's write alone: the file stays open (for a flush through
  // fd()) until close(), which may still fail.
  void write(std::string_view text);
  // Closes the file; a failure of the close (a write the system could not
  // make after all) takes the append back and raises InOutError naming the
  // file.
  void close();
  void closeQuietly() noexcept;
  // The open file, -1 once closed.
  int fd() const { return fd_; }

 private:
  friend class TextFile;
  int fd_ = -1;
  std::string name_;
  std::string path_;
  std::uint64_t from_ = 0;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

}  // namespace plat
