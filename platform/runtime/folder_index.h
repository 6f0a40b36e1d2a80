// Names in any letter case: the names of a folder, kept for the look-ups in
// any letter case and kept true by the system's notices of every change made
// in the folder, by this program or any other, so that a name another
// program made a moment before a look-up is found by it. file_system.h
// includes this header, so its users have these functions too.
//
// Threads: the functions may be called from several threads at once (the
// index behind resolveName is kept under one lock); a FolderNames belongs to
// one thread at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

// The name under which `name` exists on disk (exact first, then regardless of
// letter case); `name` unchanged when neither exists.
std::string resolveName(std::string_view name);

// Whether two names are the same regardless of letter case (ASCII letters),
// as the file system matches them.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// `name` with its ASCII capitals made small: the key under which names equal
// regardless of letter case are one.
std::string lowerCased(std::string_view name);

// Whether FolderNames may ask the system for notices of a folder's changes;
// false makes it work as where the system gives none. Tests only (see
// testing::WithoutFolderNotices); may be called from several threads.
void setFolderNoticesAllowed(bool allowed);

// The names of one folder by their spelling in lower case, read once and
// then kept true by the system's notices of the folder's changes (inotify),
// which the kernel queues before the change that causes them returns: a
// look-up applies what was queued, so it sees every change made before it
// began, whoever made it, at a cost in proportion to the changes and not to
// the folder's size. Where the system gives no notices (none to be had, too
// many folders watched) the names are read again whenever the folder's
// times show a change, or are too recent to show one (see update()).
//
// Threads: one thread at a time; a process made by fork() reads the folder
// afresh rather than taking the notices meant for its parent.
class FolderNames {
 public:
  FolderNames() = default;
  ~FolderNames();
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  // Reads the names of `folder` (empty: the working folder) and watches it
  // from then on. False when it can't be read.
  bool open(std::string_view folder);
  void close() noexcept;
  // Whether the names are those of `folder` (as given to open), the folder
  // that stands under that path now.
  bool holds(std::string_view folder) const;
  // Whether the system's notices keep the names true.
  bool watched() const { return notices_ >= 0; }

  // The spelling of the file name `name` that stands in the folder now (the
  // first in byte order when there are several); empty when none does.
  // Brings the names up to date first; false in `known` when they can't be
  // (the folder can no longer be read).
  std::string spellingOf(std::string_view name, bool* known = nullptr);
  // Whether any spelling of `name` stands in the folder now; true also when
  // that can't be told, for a caller about to make the name.
  bool anySpelling(std::string_view name);

  // Reads the folder again; false when it can't be read.
  bool reread();

 private:
  bool update();
  bool readNotices();
  bool readFolder();
  void add(std::string_view name);
  void remove(std::string_view name);

  std::string folder_;
  bool open_ = false;
  int notices_ = -1;  // the inotify descriptor, or -1
  pid_t owner_ = 0;   // the process the descriptor's notices are for
  std::uint64_t device_ = 0, inode_ = 0;
  // Without notices: the folder's times as they stood before it was read,
  // and the clock then (see update()).
  std::int64_t changed_[4] = {};
  std::int64_t readAt_[2] = {};
  // Each spelling by its key in lower case; nearly every key has one.
  std::unordered_map<std::string, std::vector<std::string>> names_;
};

}  // namespace plat
