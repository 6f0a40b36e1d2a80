// The reading of folders and the look-up of names in them that
// file_system.cpp and folder_index.cpp share. Not for use outside
// platform/runtime.
//
// Threads: every function here may be called from several threads at once;
// the index of names is kept under one lock.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

namespace plat::nameindex {

inline char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool statPath(const std::string& path, struct stat& info);
bool pathExists(const std::string& path);

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The folder (empty: the working folder) opened for reading its names.
DirHandle openFolder(const std::string& folder);

// resolveName for a name whose exact spelling is known to name nothing.
std::string resolveMissingName(std::string_view name);

// The name resolveName(name) gives, with what stat tells of the file there
// in `info`; empty when there is none. One call where the exact name
// exists, as it nearly always does.
std::string statResolvedPath(std::string_view name, struct stat& info);
bool statResolved(std::string_view name, struct stat& info);

}  // namespace plat::nameindex
