#include "platform/runtime/folder_index.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/file_names.h"
#include "platform/runtime/folder_reading.h"

namespace plat {

namespace nameindex {

bool statPath(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

bool pathExists(const std::string& path) {
  struct stat info;
  return statPath(path, info);
}

DirHandle openFolder(const std::string& folder) {
  return DirHandle(::opendir(folder.empty() ? "." : folder.c_str()));
}

}  // namespace nameindex

using nameindex::DirHandle;
using nameindex::lowerAscii;
using nameindex::openFolder;
using nameindex::pathExists;
using nameindex::statPath;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string lowerCased(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = lowerAscii(c);
  return lower;
}

// --- FolderNames

namespace {

std::string folderPathOf(const std::string& folder) { return folder.empty() ? "." : folder; }

// Every change of a folder's list of names, and the folder itself going.
constexpr std::uint32_t kNoticesWanted = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kNoticesLost = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF |
                                       IN_MOVE_SELF | IN_UNMOUNT;

// The time a change as recent as this may share with the folder's stamp: the
// coarsest step in which file systems keep times (two seconds), and more
// than the kernel's clock tick on any of them.
constexpr std::int64_t kStampStepSeconds = 2;

std::atomic<bool> noticesAllowed{true};

bool folderNoticesAllowed() { return noticesAllowed.load(std::memory_order_relaxed); }

}  // namespace

void setFolderNoticesAllowed(bool allowed) {
  noticesAllowed.store(allowed, std::memory_order_relaxed);
}

FolderNames::~FolderNames() { close(); }

void FolderNames::close() noexcept {
  // A descriptor inherited through fork() is the parent's too: closing this
  // copy leaves its notices to the parent.
  if (notices_ >= 0) ::close(notices_);
  notices_ = -1;
  open_ = false;
  names_.clear();
}

bool FolderNames::open(std::string_view folder) {
  close();
  folder_.assign(folder);
  owner_ = ::getpid();
  // Watched before it is read: a change while it is read is then among the
  // notices, and applying it to what was read leaves the names as they are.
  notices_ = folderNoticesAllowed() ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
  if (notices_ >= 0 && ::inotify_add_watch(notices_, folderPathOf(folder_).c_str(),
                                           kNoticesWanted) < 0) {
    ::close(notices_);
    notices_ = -1;
  }
  open_ = readFolder();
  if (!open_) close();
  return open_;
}

bool FolderNames::holds(std::string_view folder) const {
  if (!open_ || folder != folder_) return false;
  // The working folder may have become another, and another folder may
  // stand under a path that has no notices.
  struct stat now;
  return statPath(folderPathOf(folder_), now) && static_cast<std::uint64_t>(now.st_dev) == device_ &&
         static_cast<std::uint64_t>(now.st_ino) == inode_;
}

bool FolderNames::readFolder() {
  names_.clear();
  const std::string path = folderPathOf(folder_);
  struct stat before;
  if (!statPath(path, before)) return false;
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);
  device_ = static_cast<std::uint64_t>(before.st_dev);
  inode_ = static_cast<std::uint64_t>(before.st_ino);
  changed_[0] = before.st_mtim.tv_sec;
  changed_[1] = before.st_mtim.tv_nsec;
  changed_[2] = before.st_ctim.tv_sec;
  changed_[3] = before.st_ctim.tv_nsec;
  readAt_[0] = clock.tv_sec;
  readAt_[1] = clock.tv_nsec;
  DirHandle dir = openFolder(folder_);
  if (!dir) return false;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    add(entry->d_name);
    errno = 0;
  }
  return errno == 0;
}

bool FolderNames::reread() {
  if (notices_ < 0 || owner_ != ::getpid()) return open(std::string(folder_));
  // The notices queued so far describe what this reading sees already.
  if (!readNotices()) return open(std::string(folder_));
  open_ = readFolder();
  return open_;
}

void FolderNames::add(std::string_view name) {
  std::vector<std::string>& spellings = names_[lowerCased(name)];
  if (std::find(spellings.begin(), spellings.end(), name) == spellings.end()) {
    spellings.emplace_back(name);
  }
}

void FolderNames::remove(std::string_view name) {
  const auto at = names_.find(lowerCased(name));
  if (at == names_.end()) return;
  std::vector<std::string>& spellings = at->second;
  spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
  if (spellings.empty()) names_.erase(at);
}

// Applies every notice queued so far; false when some were lost (the queue
// overflowed) or the folder went, so that only a fresh reading tells.
bool FolderNames::readNotices() {
  alignas(inotify_event) char buffer[16 * 1024];
  bool whole = true;
  for (;;) {
    const ssize_t got = ::read(notices_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return whole && (got == 0 || errno == EAGAIN || errno == EWOULDBLOCK);
    for (ssize_t at = 0; at < got;) {
      const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
      if ((notice->mask & kNoticesLost) != 0) whole = false;
      if (notice->len == 0) continue;
      const std::string_view name(notice->name, ::strnlen(notice->name, notice->len));
      if ((notice->mask & (IN_CREATE | IN_MOVED_TO)) != 0) add(name);
      if ((notice->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) remove(name);
    }
    // Room left for the longest notice: the queue was empty when it was
    // read, and a second read would only say so.
    if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
      return whole;
    }
  }
}

// Brings the names up to date. Without notices, the folder's times tell a
// change; but a file system keeps them in steps (of the kernel's clock tick,
// or of up to two seconds), and a change within the step of the reading
// leaves them as they were: names read less than a step after the last
// change are read again at every look-up, until the folder has been quiet
// for longer.
bool FolderNames::update() {
  if (!open_) return false;
  if (notices_ >= 0 && owner_ == ::getpid() && folderNoticesAllowed()) {
    if (readNotices()) return true;
    return open(std::string(folder_));
  }
  // A forked process, or notices no longer to be used.
  if (notices_ >= 0) return open(std::string(folder_));
  struct stat now;
  if (!statPath(folderPathOf(folder_), now)) return false;
  const bool same = static_cast<std::uint64_t>(now.st_dev) == device_ &&
                    static_cast<std::uint64_t>(now.st_ino) == inode_ &&
                    now.st_mtim.tv_sec == changed_[0] && now.st_mtim.tv_nsec == changed_[1] &&
                    now.st_ctim.tv_sec == changed_[2] && now.st_ctim.tv_nsec == changed_[3];
  const std::int64_t latest = std::max(changed_[0], changed_[2]);
  const bool settled = latest + kStampStepSeconds < readAt_[0];
  if (same && settled) return true;
  open_ = readFolder();
  return open_;
}

std::string FolderNames::spellingOf(std::string_view name, bool* known) {
  const bool upToDate = update();
  if (known != nullptr) *known = upToDate;
  if (!upToDate) return std::string();
  const auto at = names_.find(lowerCased(name));
  if (at == names_.end()) return std::string();
  // Among several spellings the first in byte order, so the choice does not
  // depend on the order the folder happens to list them in.
  return *std::min_element(at->second.begin(), at->second.end());
}

namespace {

// Names with more letters than this are not asked for spelling by spelling.
constexpr int kProbedLetters = 10;

// Whether any spelling of `name` stands in `folder` (a path ending in a
// separator, or empty), asked of the system for each spelling in turn: a
// cost that does not grow with the folder, for a name of few letters.
// Nothing when it has too many, or the system can't tell.
std::optional<bool> probeSpellings(const std::string& folder, std::string_view name) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = lowerAscii(name[i]);
    if (c >= 'a' && c <= 'z') letters.push_back(i);
  }
  if (letters.size() > static_cast<std::size_t>(kProbedLetters)) return std::nullopt;
  std::string path = folder + std::string(name);
  const std::size_t start = folder.size();
  for (std::uint32_t mix = 0; mix < (1u << letters.size()); ++mix) {
    for (std::size_t bit = 0; bit < letters.size(); ++bit) {
      char& c = path[start + letters[bit]];
      c = lowerAscii(c);
      if ((mix & (1u << bit)) != 0) c = static_cast<char>(c - 'a' + 'A');
    }
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) return true;
    if (errno != ENOENT) return std::nullopt;
  }
  return false;
}

}  // namespace

bool FolderNames::anySpelling(std::string_view name) {
  // Without notices the names would be read again after every change: a
  // batch's lanes, which change the folder between any two looks, ask the
  // system instead.
  if (open_ && !watched() && name.find(kPathSeparator) == std::string_view::npos) {
    const std::string folder =
        folder_.empty() || folder_.back() == kPathSeparator ? folder_ : folder_ + kPathSeparator;
    if (const std::optional<bool> found = probeSpellings(folder, name)) return *found;
  }
  bool known = false;
  const std::string found = spellingOf(name, &known);
  return !known || !found.empty();
}

// --- the index behind resolveName

namespace {

// The names of the folder looked in last: a batch of thousands of files
// looks up names that do not exist (yet) thousands of times, and reading a
// folder of thousands of names each time would cost more than the work.
struct FolderIndex {
  std::mutex lock;
  FolderNames names;
};

FolderIndex& folderIndex() {
  static FolderIndex index;
  return index;
}

}  // namespace

std::string resolveName(std::string_view name) {
  std::string exact(name);
  if (exact.empty() || pathExists(exact)) return exact;
  return nameindex::resolveMissingName(name);
}

namespace nameindex {

std::string resolveMissingName(std::string_view name) {
  std::string exact(name);
  if (exact.empty()) return exact;
  const std::string folder(folderPartOf(exact));
  const std::string_view base = fileNameOf(name);
  if (base.empty()) return exact;

  FolderIndex& index = folderIndex();
  const std::lock_guard<std::mutex> guard(index.lock);
  if (!index.names.holds(folder) && !index.names.open(folder)) return exact;
  for (int reading = 0; reading < 2; ++reading) {
    // A spelling given out stands on the disk: should the names have gone
    // wrong in any way (a file system whose changes come from elsewhere),
    // one that is gone has the folder read again.
    if (reading > 0 && !index.names.reread()) return exact;
    const std::string found = index.names.spellingOf(base);
    if (found.empty()) return exact;
    const std::string path = folder + found;
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) return path;
  }
  return exact;
}

std::string statResolvedPath(std::string_view name, struct stat& info) {
  std::string exact(name);
  if (exact.empty()) return exact;
  if (statPath(exact, info)) return exact;
  // The exact spelling names nothing: only the folder's other spellings
  // are left to look at.
  std::string path = resolveMissingName(name);
  return path != exact && statPath(path, info) ? path : std::string();
}

bool statResolved(std::string_view name, struct stat& info) {
  return !statResolvedPath(name, info).empty();
}

}  // namespace nameindex

}  // namespace plat
