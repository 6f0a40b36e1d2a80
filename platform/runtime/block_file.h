// Untyped files read and written in blocks of bytes, for copying files whole
// (the installer). Nothing is translated: a block holds the bytes as they
// lie on disk.
//
// Names are looked up like every other file of the layer (exact spelling
// first, then regardless of letter case), and every open, physical write and
// close passes the fault seam of file_system.h.
//
// Threads: one BlockFile serves one thread at a time; different ones may be
// used from several threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

class BlockFile {
 public:
  BlockFile();
  ~BlockFile();  // closes an open file without raising
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // Names the file for the next reset or rewrite; an open file is closed
  // first without raising.
  void assign(std::string_view name);
  const std::string& name() const { return name_; }

  // Opens the assigned file for reading only. Raises InOutError 2 (not
  // found), 3 (folder not found) or 5 (access denied, also for a folder).
  void reset();
  // Creates the file, or empties an existing one, for writing. Raises
  // InOutError 3 when the folder does not exist, 5 when access is denied.
  void rewrite();
  // Closes the file; closing a closed file does nothing. A failing close of a
  // written file raises InOutError and still closes.
  void close();
  void closeQuietly() noexcept;
  bool isOpen() const { return fd_ >= 0; }

  // Reads up to `count` bytes into `buffer`; the result is the number read,
  // 0 only at the end of the file. Raises InOutError on a read error.
  std::size_t blockRead(char* buffer, std::size_t count);
  // Writes `count` bytes and returns how many the disk stored: fewer when it
  // is full, which is not raised. Other write errors raise InOutError.
  std::size_t blockWrite(const char* buffer, std::size_t count);

 private:
  void open(int flags, int missingCode, bool reading);

  std::string name_;
  std::string openPath_;
  int fd_ = -1;
  bool writing_ = false;
};

}  // namespace plat
