/*
 * Stateless steps on descriptors and paths, used when files are opened, read and written. Failure
 * is told in different ways: readAt leaves -1 and errno to its caller, writeWhole and openForScan
 * throw under the name they were given, and cutBackAppend gives up silently.
 */
#include "platform/runtime/text_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/runtime/errors.h"

namespace plat::textio {

ssize_t readAt(int fd, char* into, std::size_t n, std::uint64_t offset) {
  ssize_t got;
  do {
    // pread leaves the descriptor's position alone, so skipByteOrderMark has to seek itself; fewer
    // than n bytes may come back.
    got = ::pread(fd, into, n, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

void writeWhole(int fd, std::string_view bytes, const std::string& name) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw inOutErrorFromErrno(errno, name);
    }
    if (written == 0) throw InOutError(kDiskFull, name);
    // A write may take only part: of 10 bytes, 6 taken leaves 4 for the next round.
    done += static_cast<std::size_t>(written);
  }
}

void cutBackAppend(const std::string& path, std::uint64_t from) noexcept {
  struct stat info;
  // Only a longer file is cut; truncate would pad a shorter one with zero bytes.
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) > from) {
    (void)::truncate(path.c_str(), static_cast<off_t>(from));
  }
}

bool folderOfExists(const std::string& path) {
  // A name without a folder, or one in the root, lies in a folder that is there.
  const std::string folder = containingFolderOf(path);
  if (folder.empty() || folder == std::string(1, kPathSeparator)) return true;
  struct stat info;
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}


int openForScan(const std::string& fileName) {
  std::string path;
  const int fd = openByName(
      fileName, false, path,
      [&](const std::string& p) {
        try {
          checkFileFault(FileOp::OpenRead, p);
        } catch (const InOutError& error) {
          // The seam is asked about the path tried, but the error carries the caller's name for
          // it.
          throw error.naming(fileName);
        }
      },
      [](const std::string& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) throw inOutErrorFromErrno(errno, fileName);
  return fd;
}

}  // namespace plat::textio
