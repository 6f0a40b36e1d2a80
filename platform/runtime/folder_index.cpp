#include "platform/runtime/folder_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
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

namespace {

// The names of the folder looked in last, by their spelling in lower case,
// kept for as long as the folder is unchanged: a batch of thousands of files
// looks up names that do not exist (yet) thousands of times, and reading a
// folder of thousands of names each time would cost more than the work.
// "Unchanged" is the folder's identity and its change and modification
// times, to the nanosecond, as they stood when it was read or when this
// program last made or removed a name in it (noteNameChange).
struct FolderIndex {
  bool valid = false;
  struct stat stamp {};
  // Each name by its spelling in lower case, then as spelt, in byte order:
  // built at once from a folder of thousands, with no storage of its own
  // for a short name.
  using Name = std::pair<std::string, std::string>;
  std::vector<Name> names;
  // The first spelling of `lower` in byte order; nothing when there is none.
  const std::string* firstSpelling(const std::string& lower) const {
    const auto at = std::lower_bound(names.begin(), names.end(), Name(lower, std::string()));
    return at != names.end() && at->first == lower ? &at->second : nullptr;
  }
};

FolderIndex& folderIndex() {
  static FolderIndex index;
  return index;
}

std::mutex& folderIndexLock() {
  static std::mutex lock;
  return lock;
}

bool sameFolderState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool sameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folderOfPath(std::string_view path) { return std::string(folderPartOf(path)); }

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

  const std::string folderPath = folder.empty() ? "." : folder;
  struct stat now;
  if (!statPath(folderPath, now)) return exact;
  const std::lock_guard<std::mutex> guard(folderIndexLock());
  FolderIndex& index = folderIndex();
  // Where the file system keeps a folder's times in steps of the kernel's
  // clock tick (a memory file system; disk file systems on older kernels), a
  // change made by another program within the tick of the last stamp leaves
  // the folder looking unchanged: a spelling the remembered names give is
  // taken only when it is on the disk, and one that is gone has the folder
  // read again.
  for (int reading = 0; reading < 2; ++reading) {
    if (reading > 0 && !statPath(folderPath, now)) return exact;
    if (reading > 0 || !index.valid || !sameFolderState(index.stamp, now)) {
      DirHandle dir = openFolder(folder);
      if (!dir) return exact;
      index.valid = false;
      index.names.clear();
      while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view candidate(entry->d_name);
        index.names.emplace_back(lowerCased(candidate), candidate);
      }
      std::sort(index.names.begin(), index.names.end());
      // Stamped as it stood before the reading: a change while it was read
      // makes the next look-up read it again.
      index.stamp = now;
      index.valid = true;
    }
    // Among several spellings take the first in byte order, so the choice
    // does not depend on the order the folder happens to list them in.
    const std::string* const found = index.firstSpelling(lowerCased(base));
    if (found == nullptr) return exact;
    const std::string path = folder + *found;
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) return path;
  }
  return exact;
}

}  // namespace nameindex

namespace {

// The names of `changes` (a path, and whether it is there now) made true in
// the index, with one look at their folder when they share it.
void noteNameChanges(std::initializer_list<std::pair<std::string_view, bool>> changes) {
  const std::lock_guard<std::mutex> guard(folderIndexLock());
  FolderIndex& index = folderIndex();
  if (!index.valid) return;
  std::string stamped;
  bool stampedValid = false;
  struct stat now;
  for (const auto& [path, present] : changes) {
    const std::string folder = folderOfPath(path);
    if (!stampedValid || folder != stamped) {
      stamped = folder;
      stampedValid = statPath(folder.empty() ? "." : folder, now);
      if (!stampedValid) continue;
    }
    if (!sameFolder(index.stamp, now)) continue;
    const std::string_view base = path.substr(folder.size());
    FolderIndex::Name name(lowerCased(base), base);
    const auto at = std::lower_bound(index.names.begin(), index.names.end(), name);
    const bool listed = at != index.names.end() && *at == name;
    if (present && !listed) index.names.insert(at, std::move(name));
    if (!present && listed) index.names.erase(at);
    index.stamp = now;
  }
}

}  // namespace

void noteNameChange(std::string_view path, bool present) { noteNameChanges({{path, present}}); }

void noteRename(std::string_view from, std::string_view to) {
  noteNameChanges({{from, false}, {to, true}});
}

namespace nameindex {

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
