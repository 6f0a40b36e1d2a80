// The flush of the files that one run of the program wrote (see
// flushFilesToDisk in file_system.h): it waits for these files' writes
// alone, never for what other programs wrote to the same disk, and makes
// thousands of files safe in about the time of one flush where the file
// system's journal allows it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/folder_index.h"

namespace plat {

namespace {

// Whether the folder open as `fd` lies on a file system whose journal
// commits every change made before in one step, so that one file's flush
// also puts every other file's size and every folder's names on the disk
// (ext3 and ext4; ext2, with the same signature, has no journal). Told by
// the mount table's entry for the folder's device.
bool CommitsInOneJournal(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return false;
  std::FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
  if (mounts == nullptr) return false;
  const std::string device =
      std::to_string(major(info.st_dev)) + ":" + std::to_string(minor(info.st_dev));
  bool journaled = false;
  char line[4096];
  while (std::fgets(line, sizeof line, mounts) != nullptr) {
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext4 /dev/root rw,errors=continue"
    const std::string_view text(line);
    std::size_t at = text.find(' ');
    at = at == std::string_view::npos ? at : text.find(' ', at + 1);
    if (at == std::string_view::npos || text.substr(at + 1, device.size() + 1) != device + " ") {
      continue;
    }
    const std::size_t dash = text.find(" - ");
    if (dash == std::string_view::npos) continue;
    const std::string_view type = text.substr(dash + 3, 5);
    journaled = type == "ext4 " || type == "ext3 ";
    break;
  }
  std::fclose(mounts);
  return journaled;
}

// Waits for the writes of a file begun before, and writes and waits for
// any of its pages that those left.
constexpr unsigned kWaitForWrites =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

}  // namespace

bool flushFilesToDisk(const std::vector<std::string>& names) {
  std::vector<FileToFlush> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back({name});
  return flushOpenFilesToDisk(files);
}

bool flushOpenFilesToDisk(const std::vector<FileToFlush>& toFlush) {
  if (toFlush.empty()) return true;
  // The files' paths as they stand, and their folders.
  std::vector<std::string> paths;
  paths.reserve(toFlush.size());
  std::vector<std::string> folders;
  for (const FileToFlush& file : toFlush) {
    // A held file needs no look-up of its spelling: only its folder counts.
    paths.push_back(file.fd >= 0 ? std::string(file.name) : resolveName(file.name));
    const std::string folder(folderPartOf(paths.back()));
    const std::string folderPath = folder.empty() ? std::string(".") : folder;
    if (folders.empty()) {
      try {
        checkFileFault(FileOp::Flush, folderPath);
      } catch (const InOutError&) {
        return false;
      }
    }
    if (std::find(folders.begin(), folders.end(), folderPath) == folders.end()) {
      folders.push_back(folderPath);
    }
  }
  std::vector<int> folderFiles;
  bool flushed = true;
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) flushed = false;
    if (fd >= 0) folderFiles.push_back(fd);
  }
  // A flush of each of thousands of files would wait for the disk
  // thousands of times: where one journal commits them all, all their
  // writes are begun, then waited for (the wait covers the journal's
  // changes that each write brings), then one file's time of change is set
  // anew, which puts it in the journal's newest commit, after every change
  // made before, and its flush commits them all.
  const bool oneJournal =
      flushed && toFlush.size() > 1 && CommitsInOneJournal(folderFiles.front());
  // The files are taken as many at a time as the system lets this process
  // hold open: the descriptors the caller holds, and those opened here,
  // closed once their writes are done with.
  std::vector<int> files;
  std::vector<int> opened;
  const auto settle = [&] {
    if (oneJournal) {
      for (int fd : files) {
        flushed = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 && flushed;
      }
      for (int fd : files) flushed = ::sync_file_range(fd, 0, 0, kWaitForWrites) == 0 && flushed;
    } else {
      for (int fd : files) flushed = ::fsync(fd) == 0 && flushed;
    }
  };
  const auto closeOpened = [&] {
    for (int fd : opened) ::close(fd);
    opened.clear();
    files.clear();
  };
  for (std::size_t i = 0; i < toFlush.size(); ++i) {
    if (toFlush[i].fd >= 0) {
      files.push_back(toFlush[i].fd);
      continue;
    }
    int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && !opened.empty()) {
      settle();
      closeOpened();
      fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0) {
      closeOpened();
      for (int folder : folderFiles) ::close(folder);
      return false;
    }
    files.push_back(fd);
    opened.push_back(fd);
  }
  settle();
  if (oneJournal && flushed) {
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (!files.empty() && ::futimens(files.back(), times) == 0) {
      flushed = ::fsync(files.back()) == 0;
    } else {
      // Each file is flushed by itself after all (also when the files held
      // last are gone), those let go of opened again.
      closeOpened();
      for (std::size_t i = 0; i < toFlush.size(); ++i) {
        const int fd =
            toFlush[i].fd >= 0 ? toFlush[i].fd : ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) continue;
        flushed = fd >= 0 && ::fsync(fd) == 0 && flushed;
        if (fd >= 0 && toFlush[i].fd < 0) ::close(fd);
      }
    }
  }
  for (int fd : folderFiles) {
    flushed = ::fsync(fd) == 0 && flushed;
    ::close(fd);
  }
  closeOpened();
  return flushed;
}

}  // namespace plat
