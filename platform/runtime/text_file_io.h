// The steps on open file descriptors that the text file's own files share
// (text_file, text_read, text_write, text_append, text_scan, save_file):
// the one retrying positioned read, whole writes, the scan block, and the
// opening of a file by the name the look-up gives it. Not for use outside
// platform/runtime.
//
// Each may be called from several threads, on different descriptors.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/file_system.h"

namespace plat::textio {

// Stock files are read whole many times over; one read call per 64 KiB keeps
// that cheap.
inline constexpr std::size_t kBlockSize = 64 * 1024;

// Reads up to `n` bytes at `offset` of `fd` into `into`, again where a
// signal cut the read short: how many, 0 at the end, -1 on an error (errno
// tells).
ssize_t readAt(int fd, char* into, std::size_t n, std::uint64_t offset);

// Writes all of `bytes` to `fd`; raises InOutError naming `name`.
void writeWhole(int fd, std::string_view bytes, const std::string& name);

// Takes back an append to the plain file `path` that ended at `from` when
// it was opened. Straight to the file system: this takes back a failure, it
// is none.
void cutBackAppend(const std::string& path, std::uint64_t from) noexcept;

// Whether the folder that `path` names a file in exists.
bool folderOfExists(const std::string& path);


// A block of the file read with readAt, for the scans that look at a whole
// file: left unfilled, as every byte is read before it is looked at.
struct ScanBlock {
  ScanBlock()
      : bytes(spare() ? std::move(spare()) : std::make_unique_for_overwrite<char[]>(kBlockSize)) {}
  // The block serves the next scan of this thread: a top-up scans thousands
  // of files one after the other.
  ~ScanBlock() { spare() = std::move(bytes); }
  ScanBlock(const ScanBlock&) = delete;
  ScanBlock& operator=(const ScanBlock&) = delete;
  static std::unique_ptr<char[]>& spare() {
    thread_local std::unique_ptr<char[]> block;
    return block;
  }
  // Reads up to kBlockSize bytes at `offset`, as readAt.
  ssize_t read(int fd, std::uint64_t offset) { return readAt(fd, bytes.get(), kBlockSize, offset); }
  std::unique_ptr<char[]> bytes;
};

// Opens the file `name` by the name that resolveName gives it, passing the
// fault seam `check` before the descriptor is handed out; `path` is left
// with the path opened or tried. A file that exists under its exact name is
// opened at once, which is what looking its name up first would find; only a
// missing one is looked for in other letter cases. With `lookFirst` (a file
// to be made) the name is looked up, and the seam passed, before anything is
// opened, so that no new file is made beside one that differs in case.
// Returns the descriptor, or -1 with errno telling why.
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

// Opens `fileName` for reading by its resolved name, through the fault
// seam, for a scan of the whole file; errors name the file.
int openForScan(const std::string& fileName);

// --- scans of an open file (text_scan.cpp), shared by the appends and the
// whole-file scans

// Line ends, blanks, tabs and characters 26: what may follow a final
// character 26 without the file counting as damaged.
bool isFiller(char c);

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
std::optional<TextExtent> scanText(int fd, std::uint64_t size);

// The first character 26 of a file, the line it stands in, and whether
// anything but filler follows it.
struct EndMark {
  std::uint64_t offset = 0;
  std::uint64_t line = 1;
  bool textAfter = false;
};

// Finds the first character 26 among the first `size` bytes of the file;
// nothing when there is none, or (with errno telling why) when the file
// cannot be read, which `failed` then tells.
std::optional<EndMark> scanEndMark(int fd, std::uint64_t size, bool& failed);

// Appends bytes [from, to) of the open file `fd` to `asidePath`, made when
// missing and never through a link, ended with CR LF when they do not end
// with a line end, and flushed to the disk. Errors name `asideName`.
void copyBytesAside(int fd, std::uint64_t from, std::uint64_t to, const std::string& asidePath,
                    const std::string& asideName);

}  // namespace plat::textio
