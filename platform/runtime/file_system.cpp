/*
 * Carries out the file and folder services by direct system calls. Most functions first turn the
 * given name into the spelling that stands on disk, while nameTaken, renameToFreeName,
 * plainFileStampAsNamed and deleteFileAsNamed take it exactly as written. Renames, deletes,
 * truncation, flushes, time copies and folder creation then pass checkFileFault before the system
 * call, and an InOutError thrown there becomes a false result. The shared state here is the fault
 * hook, which has no lock, and the atomic switch for unnamed files.
 */
#include "platform/runtime/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/folder_reading.h"

namespace plat {

using nameindex::DirHandle;
using nameindex::lowerAscii;
using nameindex::openFolder;
using nameindex::resolveMissingName;
using nameindex::statPath;
using nameindex::statResolved;
using nameindex::statResolvedPath;

namespace {

// A local static is built on first use, so the hook exists even when another file's static
// initialisation asks for it.
FileFaultHook& faultHook() {
  static FileFaultHook hook;
  return hook;
}


// Orders regardless of letter case; names that differ only in case keep a
// fixed order so listings never depend on the folder's own order.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
  // Compares the common length first, then puts the shorter name first, then falls back to the
  // plain byte order: "BHP.csv" comes before "bhp.csv" because 'B' is 66 and 'b' is 98.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = lowerAscii(a[i]);
    const char y = lowerAscii(b[i]);
    // Compared as unsigned, so that bytes above 127 sort after the ASCII letters even where char
    // is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Plain wildcard match; `n` and `m` are positions in name and mask.
bool wildcardMatch(std::string_view name, std::string_view mask) {
  // Only the latest '*' is remembered. On a mismatch it takes in one more character and matching
  // resumes just after it. For "abcb" and "*b" the first 'b' uses up the mask too early, so the
  // star grows over "abc" and the last 'b' matches.
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || lowerAscii(mask[m]) == lowerAscii(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool fileExists(std::string_view name) {
  struct stat info;
  // Whatever is not a folder counts as a file here, a device or a pipe too; isPlainFile is the
  // strict question.
  return statResolved(name, info) && !S_ISDIR(info.st_mode);
}

bool isPlainFile(std::string_view name) {
  struct stat info;
  return ::lstat(resolveName(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isSymbolicLink(std::string_view name) {
  struct stat info;
  return ::lstat(resolveName(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool nameTaken(std::string_view name) {
  struct stat info;
  return ::lstat(std::string(name).c_str(), &info) == 0 || errno != ENOENT;
}

EntryKind entryKind(std::string_view name) {
  std::string path(name);
  struct stat info;
  if (path.empty()) return EntryKind::None;
  if (::lstat(path.c_str(), &info) != 0) {
    // The other spellings are searched only after the exact name has failed. If the same name
    // comes back there is nothing new to look at, and the second lstat is spared.
    path = resolveMissingName(name);
    if (path == name || ::lstat(path.c_str(), &info) != 0) return EntryKind::None;
  }
  if (S_ISREG(info.st_mode)) return EntryKind::PlainFile;
  if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
  if (S_ISLNK(info.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

bool directoryExists(std::string_view name) {
  struct stat info;
  return statResolved(name, info) && S_ISDIR(info.st_mode);
}

bool renameFile(std::string_view oldName, std::string_view newName) {
  struct stat source, target;
  std::string from = statResolvedPath(oldName, source);
  const bool sourceFound = !from.empty();
  // A missing source still passes the fault hook, under the name as given, before the rename is
  // refused.
  if (!sourceFound) from = oldName;
  const std::string to(newName);
  try {
    checkFileFault(FileOp::Rename, from);
  } catch (const InOutError&) {
    return false;
  }
  if (!sourceFound) return false;
  // Like the original, an existing target (in any letter case) is never
  // replaced; only a change of case of the file itself is allowed.
  if (statResolved(to, target) &&
      !(target.st_dev == source.st_dev && target.st_ino == source.st_ino)) {
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  return true;
}

bool renameToFreeName(std::string_view from, std::string_view to) {
  const std::string source(from);
  const std::string target(to);
  try {
    checkFileFault(FileOp::Rename, source);
  } catch (const InOutError&) {
    return false;
  }
  // RENAME_NOREPLACE lets the kernel check and rename in one step, so a file that appears under
  // the target name in the meantime makes the call fail and is not overwritten.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    return false;
  }
  return true;
}

bool replaceFile(std::string_view from, std::string_view to) {
  const std::string source = resolveName(from);
  // An existing target is replaced under the spelling it has on disk; otherwise a second file
  // differing only in case would appear beside it.
  const std::string target = resolveName(to);
  try {
    checkFileFault(FileOp::Rename, source);
  } catch (const InOutError&) {
    return false;
  }
  if (std::rename(source.c_str(), target.c_str()) != 0) return false;
  return true;
}

bool deleteFile(std::string_view name) {
  const std::string path = resolveName(name);
  try {
    checkFileFault(FileOp::Delete, path);
  } catch (const InOutError&) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

std::optional<std::uintmax_t> fileSize(std::string_view name) {
  struct stat info;
  if (!statResolved(name, info) || S_ISDIR(info.st_mode)) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

bool truncateFile(std::string_view name, std::uint64_t size) {
  const std::string path = resolveName(name);
  struct stat info;
  if (!statPath(path, info) || S_ISDIR(info.st_mode)) return false;
  // Must come before the call: ::truncate would lengthen a shorter file with zero bytes. The fault
  // hook is not asked either, as nothing is written.
  if (static_cast<std::uint64_t>(info.st_size) <= size) return true;
  try {
    checkFileFault(FileOp::Write, path);
  } catch (const InOutError&) {
    return false;
  }
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

namespace {

// Opens `name` (empty: the working folder) and hands it to `flush`: fsync
// for the file itself, syncfs for the whole file system that holds it.
bool flushWith(std::string_view name, int (*flush)(int)) {
  const std::string path = resolveName(name.empty() ? std::string_view(".") : name);
  try {
    checkFileFault(FileOp::Flush, path);
  } catch (const InOutError&) {
    return false;
  }
  // Reading is enough for a flush, and a folder can't be opened for writing at all.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = flush(fd) == 0;
  ::close(fd);
  return flushed;
}

}  // namespace

bool flushToDisk(std::string_view name) { return flushWith(name, ::fsync); }

bool flushFileSystemToDisk(std::string_view folder) { return flushWith(folder, ::syncfs); }

std::size_t openFilesAllowed() {
  struct rlimit limit;
  // The limit read is the soft one, which the system enforces; 256 stands in when it can't be
  // read.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::optional<std::time_t> fileModificationTime(std::string_view name) {
  struct stat info;
  if (!statResolved(name, info) || S_ISDIR(info.st_mode)) return std::nullopt;
  return info.st_mtime;
}

bool copyModificationTime(std::string_view from, std::string_view to) {
  struct stat source;
  if (!statResolved(from, source)) return false;
  const std::string target = resolveName(to);
  try {
    checkFileFault(FileOp::Write, target);
  } catch (const InOutError&) {
    return false;
  }
  // The access time is left as it is.
  const struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
  return ::utimensat(AT_FDCWD, target.c_str(), times, 0) == 0;
}

namespace {

// Shared by every function that gives out a stamp, so that stamps taken by different routes
// compare equal for an unchanged file.
FileStamp stampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

}  // namespace

std::optional<FileStamp> fileStamp(std::string_view name) {
  struct stat info;
  if (!statResolved(name, info) || S_ISDIR(info.st_mode)) return std::nullopt;
  return stampOf(info);
}

std::optional<FileStamp> plainFileStampAsNamed(std::string_view name) {
  struct stat info;
  // lstat looks at the link itself, so a link put in the file's place gives nothing, even if it
  // leads to a plain file.
  if (::lstat(std::string(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return stampOf(info);
}

bool deleteFileAsNamed(std::string_view name) {
  const std::string path(name);
  try {
    checkFileFault(FileOp::Delete, path);
  } catch (const InOutError&) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

// The name and the stamp come from the same look-up and so describe the same file. When nothing is
// returned, `stamp` is left untouched.
std::optional<std::string> existingFileName(std::string_view name, FileStamp* stamp) {
  struct stat info;
  std::string path = statResolvedPath(name, info);
  if (path.empty() || S_ISDIR(info.st_mode)) return std::nullopt;
  if (stamp != nullptr) *stamp = stampOf(info);
  return path;
}

bool matchesMask(std::string_view name, std::string_view mask) {
  if (wildcardMatch(name, mask)) return true;
  // As in the original, a mask ending in ".*" also takes names without an
  // extension ("*.*" lists every file).
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return wildcardMatch(name, mask.substr(0, mask.size() - 2));
  }
  return false;
}

std::vector<std::string> listFiles(std::string_view folder, std::string_view mask) {
  std::vector<std::string> names;
  const std::string folderText(folder);
  DirHandle dir = openFolder(folderText);
  // A folder that can't be opened gives an empty list, the same as one without matches;
  // listAllNames tells the two apart.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string entryName(entry->d_name);
    // Hidden files stay out of the lists, like the original's normal files.
    if (entryName.empty() || entryName[0] == '.') continue;
    // The mask is tried before the kind, so that names which don't match never cost a stat.
    if (!matchesMask(entryName, mask)) continue;
    // The folder tells the kind of most entries: only a link, or an entry of
    // a file system that does not tell, needs a look of its own (a folder of
    // thousands of histories would otherwise cost as many calls).
    if (entry->d_type != DT_REG) {
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      struct stat info;
      if (!statPath(joinPath(folderText, entryName), info) || !S_ISREG(info.st_mode)) continue;
    }
    names.push_back(entryName);
  }
  std::sort(names.begin(), names.end(), lessIgnoringCase);
  return names;
}

std::optional<std::vector<std::string>> listAllNames(std::string_view folder) {
  const std::string folderText(folder);
  DirHandle dir = openFolder(folderText);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, and only errno tells which. It is cleared
  // before every call because storing a name may change it.
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  if (errno != 0) return std::nullopt;
  return names;
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // Without the test for an empty folder a bare name would become a path in the root.
  if (!path.empty() && path.back() != kPathSeparator) path += kPathSeparator;
  path += name;
  return path;
}

// `extension` must bring its own dot: "/w/BHP.csv" with ".man" gives "/w/BHP.man", and an empty
// one just removes the old extension.
std::string changeFileExtension(std::string_view name, std::string_view extension) {
  std::string changed(withoutExtension(name));
  changed += extension;
  return changed;
}

std::string currentFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      break;
    }
    // ERANGE means that the path did not fit, so the buffer doubles from 256 to 512 and so on; any
    // other failure gives ".", which still names the working folder.
    if (errno != ERANGE) return ".";
    buffer.assign(buffer.size() * 2, '\0');
  }
  // The root is a single separator and must keep it.
  if (buffer.size() > 1 && buffer.back() == kPathSeparator) buffer.pop_back();
  return buffer;
}

std::string programFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return currentFolder();
    // readlink cuts a long path without an error and adds no terminator. A length equal to the
    // buffer's may therefore be a cut path and is read again with twice the room; only a shorter
    // one is known to be whole.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      break;
    }
    buffer.assign(buffer.size() * 2, '\0');
  }
  const std::string folder = containingFolderOf(buffer);
  return folder.empty() ? currentFolder() : folder;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  std::string folder;
  // An empty HOME counts as unset. The user database comes next, and the working folder is the
  // last resort.
  if (home != nullptr && *home != '\0') {
    folder = home;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
    folder = entry->pw_dir;
  } else {
    return currentFolder();
  }
  if (folder.size() > 1 && folder.back() == kPathSeparator) folder.pop_back();
  return folder;
}

bool createDirectory(std::string_view name) {
  const std::string path(name);
  try {
    checkFileFault(FileOp::MakeFolder, path);
  } catch (const InOutError&) {
    return false;
  }
  // The process's umask takes its bits away from 0777. An existing folder makes mkdir fail, hence
  // the false result.
  return ::mkdir(path.c_str(), 0777) == 0;
}

bool makeExecutable(std::string_view name) {
  const std::string path = resolveName(name);
  struct stat info;
  if (!statPath(path, info)) return false;
  // Execute where read is allowed: the umask already chose the readers.
  const mode_t readers = info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  // Each read bit lies two places above the execute bit of the same class: mode 0644 has readers
  // 0444, shifted 0111, and becomes 0755, while 0600 becomes 0700. The mask 07777 drops the file
  // type bits that st_mode also carries.
  return ::chmod(path.c_str(), (info.st_mode & 07777) | (readers >> 2)) == 0;
}

void setFileFaultHook(FileFaultHook hook) { faultHook() = std::move(hook); }

// Whatever the hook throws passes through to the caller. The functions here catch InOutError
// alone, so a hook that throws another type breaks through their false results.
void checkFileFault(FileOp op, const std::string& path) {
  if (faultHook()) faultHook()(op, path);
}

namespace {
// Relaxed order is enough, because the flag stands alone and no other data is published through
// it.
std::atomic<bool> unnamedAllowed{true};
}  // namespace

void setUnnamedFilesAllowed(bool allowed) { unnamedAllowed.store(allowed, std::memory_order_relaxed); }

bool unnamedFilesAllowed() { return unnamedAllowed.load(std::memory_order_relaxed); }

}  // namespace plat
