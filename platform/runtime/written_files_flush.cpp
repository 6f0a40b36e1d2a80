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

}  // namespace

bool flushFilesToDisk(const std::vector<std::string>& names) {
  std::vector<FileToFlush> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back({name});
  return flushOpenFilesToDisk(files);
}

bool flushOpenFilesToDisk(const std::vector<FileToFlush>& toFlush) {
  if (toFlush.empty()) return true;
  std::vector<std::string> folders;
  std::vector<int> files;
  std::vector<int> opened;  // the descriptors this flush opened, closed at its end
  const auto closeAll = [&] {
    for (int fd : opened) ::close(fd);
  };
  for (const FileToFlush& file : toFlush) {
    // A held file needs no look-up of its spelling: only its folder counts.
    const std::string path = file.fd >= 0 ? std::string(file.name) : resolveName(file.name);
    const std::string folder(folderPartOf(path));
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
    if (file.fd >= 0) {
      files.push_back(file.fd);
      continue;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0) {
      closeAll();
      return false;
    }
    files.push_back(fd);
    opened.push_back(fd);
  }
  std::vector<int> folderFiles;
  bool flushed = true;
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) flushed = false;
    if (fd >= 0) folderFiles.push_back(fd);
  }
  bool eachFile = true;
  if (flushed && files.size() > 1 && CommitsInOneJournal(folderFiles.front())) {
    // A flush of each of thousands of files would wait for the disk
    // thousands of times: all their writes are begun, then waited for (the
    // wait covers the journal's changes that each write brings), then one
    // file's time of change is set anew, which puts it in the journal's
    // newest commit, after every change made before, and its flush commits
    // them all.
    constexpr unsigned kWait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                               SYNC_FILE_RANGE_WAIT_AFTER;
    for (int fd : files) flushed = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 && flushed;
    for (int fd : files) flushed = ::sync_file_range(fd, 0, 0, kWait) == 0 && flushed;
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    eachFile = !flushed || ::futimens(files.back(), times) != 0;
    if (!eachFile) flushed = ::fsync(files.back()) == 0;
  }
  if (eachFile) {
    for (int fd : files) flushed = ::fsync(fd) == 0 && flushed;
  }
  for (int fd : folderFiles) {
    flushed = ::fsync(fd) == 0 && flushed;
    ::close(fd);
  }
  closeAll();
  return flushed;
}

}  // namespace plat
