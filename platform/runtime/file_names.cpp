/*
 * Splits paths by their characters alone, without asking the file system. The other functions all
 * rest on fileNameStart, so folder part and name join back to the path.
 */
#include "platform/runtime/file_names.h"

namespace plat {

std::size_t fileNameStart(std::string_view path) {
  const std::size_t slash = path.rfind(kPathSeparator);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string_view fileNameOf(std::string_view path) { return path.substr(fileNameStart(path)); }

std::string_view folderPartOf(std::string_view path) {
  return path.substr(0, fileNameStart(path));
}

std::string containingFolderOf(std::string_view path) {
  const std::size_t start = fileNameStart(path);
  // The root keeps its separator: without it the folder would be no path.
  return std::string(path.substr(0, start > 1 ? start - 1 : start));
}

std::string_view withoutExtension(std::string_view path) {
  const std::size_t start = fileNameStart(path);
  const std::size_t dot = path.rfind('.');
  // In "/w.d/BHP" the last dot is at 2 and the name starts at 5, so the path stays whole.
  return dot == std::string_view::npos || dot < start ? path : path.substr(0, dot);
}

}  // namespace plat
