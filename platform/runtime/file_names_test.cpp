/*
 * Runs the path functions over one table of paths, each row holding the expected result of every
 * function, edge cases such as a root file, a trailing separator and an empty path included.
 */
#include "platform/runtime/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNames, TakeAPathApartAtItsLastSeparator) {
  struct Case {
    const char* path;
    const char* name;
    const char* folderPart;
    const char* folder;
    const char* withoutExtension;
  } const cases[] = {
      {"/w/BHP.csv", "BHP.csv", "/w/", "/w", "/w/BHP"},
      {"BHP.csv", "BHP.csv", "", "", "BHP"},
      {"/BHP.csv", "BHP.csv", "/", "/", "/BHP"},
      // A dot in a folder's name is no extension; only the name's last dot is.
      {"/w.d/BHP", "BHP", "/w.d/", "/w.d", "/w.d/BHP"},
      {"/w/BHP.2004.csv", "BHP.2004.csv", "/w/", "/w", "/w/BHP.2004"},
      {"/w/.hidden", ".hidden", "/w/", "/w", "/w/"},
      {"a/b/", "", "a/b/", "a/b", "a/b/"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // Names the path in a failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::fileNameOf(c.path), c.name);
    EXPECT_EQ(plat::folderPartOf(c.path), c.folderPart);
    EXPECT_EQ(plat::containingFolderOf(c.path), c.folder);
    EXPECT_EQ(plat::withoutExtension(c.path), c.withoutExtension);
    // Whatever the row, the two parts must give the path back with nothing lost or doubled.
    EXPECT_EQ(std::string(plat::folderPartOf(c.path)) + std::string(plat::fileNameOf(c.path)),
              c.path);
  }
}

}  // namespace
