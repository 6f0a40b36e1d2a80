// Paths taken apart: the file's name after the folder, the folder before it,
// and the extension of a name. Every routine that splits a path goes through
// these, so that a folder name with a dot, a name without a folder and a
// file in the root all come apart the same way everywhere. Pure functions
// of their arguments: they may be called from several threads at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The separator that joins a folder and a name on this platform.
inline constexpr char kPathSeparator = '/';

// Where the file's name begins in `path`: just after its last separator, or
// 0 when it has none.
std::size_t fileNameStart(std::string_view path);

// The file's name: "BHP.csv" of "/w/BHP.csv"; the whole of a path without a
// separator.
std::string_view fileNameOf(std::string_view path);

// The folder part with its separator: "/w/" of "/w/BHP.csv", "/" of "/BHP";
// empty for a path without a separator.
std::string_view folderPartOf(std::string_view path);

// The folder that holds `path`, as a path of its own: "/w" of "/w/BHP.csv",
// "/" of "/BHP"; empty for a path without a separator.
std::string containingFolderOf(std::string_view path);

// `path` without the extension of its file name (the last dot in the name
// and what follows it): "/w/BHP" of "/w/BHP.csv", "/w.d/BHP" as it is.
std::string_view withoutExtension(std::string_view path);

}  // namespace plat
