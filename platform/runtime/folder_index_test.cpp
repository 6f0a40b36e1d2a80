// The look-up of names in any letter case finds what another program made
// at any moment before it, however close after one of the program's own
// changes of the folder, on a disk and in memory, with the system's notices
// of a folder's changes and without them; a forked process leaves its
// parent's notices to the parent.
#include "platform/runtime/folder_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "platform/runtime/file_system.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_file.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

// A file made as another program makes one: straight through the system,
// past this program's file layer.
void MadeByAnother(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
  ASSERT_GE(fd, 0) << path;
  ::close(fd);
}

class FolderIndexTest : public testing::WorkingFolderTest,
                        public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    if (!GetParam()) withoutNotices_ = std::make_unique<testing::WithoutFolderNotices>();
  }
  void TearDown() override {
    withoutNotices_.reset();
    WorkingFolderTest::TearDown();
  }

 private:
  std::unique_ptr<testing::WithoutFolderNotices> withoutNotices_;
};

// A folder in memory, whose times the file system keeps in clock ticks, or
// the working folder where there is none.
struct MemoryFolder {
  std::string path;
  explicit MemoryFolder(const std::string& fallback) {
    char pattern[] = "kelvanto-index-XXXXXX";
    path = fs::is_directory("/dev/shm") ? (fs::path("/dev/shm") / pattern).string()
                                        : fallback + "/" + pattern;
    if (::mkdtemp(path.data()) == nullptr) path.clear();
  }
  ~MemoryFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// Each of the program's own changes, then at once (within the same tick of
// the folder's clock) a file of another program: the next look-up finds it
// in any spelling, and finds the own change too.
TEST_P(FolderIndexTest, AnotherProgramsFileMadeRightAfterAnOwnChangeIsFound) {
  for (const std::string& where : {folder, MemoryFolder(folder).path}) {
    ASSERT_FALSE(where.empty());
    const auto at = [&where](const std::string& name) { return where + "/" + name; };
    struct Own {
      const char* what;
      std::function<void()> change;
      const char* name;    // looked up afterwards, in another spelling
      const char* onDisk;  // what the look-up gives
    };
    const Own changes[] = {
        {"a new file",
         [&] {
           TextFile file;
           file.assign(at("Own1.TXT"));
           file.rewrite();
           file.close();
         },
         "own1.txt", "Own1.TXT"},
        {"a saved file",
         [&] { writeTextReplacing(at("Own2.Txt"), "x"); }, "OWN2.TXT", "Own2.Txt"},
        {"a rename", [&] { ASSERT_TRUE(renameFile(at("own1.txt"), at("Own3.txt"))); },
         "own3.TXT", "Own3.txt"},
        {"a rename to a free name",
         [&] { ASSERT_TRUE(renameToFreeName(at("Own3.txt"), at("Own4.txt"))); }, "OWN4.txt",
         "Own4.txt"},
        {"a deletion", [&] { ASSERT_TRUE(deleteFile(at("own4.txt"))); }, "own4.txt", "own4.txt"},
    };
    int round = 0;
    for (const Own& own : changes) {
      SCOPED_TRACE(where + ": " + own.what);
      // The folder is looked in first, so that its names are known before
      // the changes.
      resolveName(at("nothing.txt"));
      own.change();
      const std::string other = "Other" + std::to_string(++round) + ".TXT";
      MadeByAnother(at(other));
      EXPECT_EQ(resolveName(at(lowerCased(other))), at(other));
      EXPECT_EQ(resolveName(at(own.name)), at(own.onDisk));
      // And one another program removes at once is not given out.
      ASSERT_EQ(::unlink(at(other).c_str()), 0);
      EXPECT_EQ(resolveName(at(lowerCased(other))), at(lowerCased(other)));
    }
  }
}

// A look-up that finds the name missing, then another program's file, then
// the look-up again: what was missing a moment ago is found now, however
// soon.
TEST_P(FolderIndexTest, ANameMissingAMomentAgoIsFoundOnceAnotherProgramMadeIt) {
  MemoryFolder memory(folder);
  for (const std::string& where : {folder, memory.path}) {
    SCOPED_TRACE(where);
    for (int i = 0; i < 50; ++i) {
      const std::string name = where + "/N" + std::to_string(i) + ".STK";
      const std::string asked = where + "/n" + std::to_string(i) + ".stk";
      ASSERT_EQ(resolveName(asked), asked);
      MadeByAnother(name);
      ASSERT_EQ(resolveName(asked), name);
    }
  }
}

// A look-up in a forked process (a test's child, a helper the program
// starts) takes none of its parent's notices: the parent still finds what
// another program made while the child looked.
TEST_P(FolderIndexTest, AForkedProcessLeavesItsParentsNoticesAlone) {
  ASSERT_EQ(resolveName("first.txt"), "first.txt");
  testing::RunKilledAt(1000, [] {
    MadeByAnother("Child.TXT");
    if (resolveName("child.txt") != "Child.TXT") std::_Exit(3);
    MadeByAnother("Later.TXT");
    if (resolveName("later.txt") != "Later.TXT") std::_Exit(3);
  });
  EXPECT_EQ(resolveName("child.txt"), "Child.TXT");
  EXPECT_EQ(resolveName("LATER.txt"), "Later.TXT");
  MadeByAnother("After.TXT");
  EXPECT_EQ(resolveName("after.txt"), "After.TXT");
}

// One folder's names kept apart (a batch's lane): any spelling of a name
// another program made since they were read is there, and one that went is
// not; without notices, a short name is asked of the system spelling by
// spelling.
TEST_P(FolderIndexTest, FolderNamesKeptApartFollowEveryChange) {
  FolderNames names;
  ASSERT_TRUE(names.open(""));
  EXPECT_EQ(names.watched(), GetParam());
  EXPECT_FALSE(names.anySpelling("xq000.stk"));
  MadeByAnother("XQ000.stk");
  EXPECT_TRUE(names.anySpelling("xq000.stk"));
  EXPECT_EQ(names.spellingOf("Xq000.STK"), "XQ000.stk");
  MadeByAnother("xq000.stk");
  EXPECT_EQ(names.spellingOf("xq000.stk"), "XQ000.stk");  // the first in byte order
  ASSERT_EQ(::unlink("XQ000.stk"), 0);
  EXPECT_EQ(names.spellingOf("XQ000.STK"), "xq000.stk");
  ASSERT_EQ(::rename("xq000.stk", "other.stk"), 0);
  EXPECT_FALSE(names.anySpelling("xq000.stk"));
  EXPECT_TRUE(names.anySpelling("OTHER.stk"));
  // A name of many letters, which is not asked for spelling by spelling.
  EXPECT_FALSE(names.anySpelling("manyletters.stk"));
  MadeByAnother("ManyLetters.STK");
  EXPECT_TRUE(names.anySpelling("manyletters.stk"));
  EXPECT_EQ(names.spellingOf("MANYLETTERS.stk"), "ManyLetters.STK");
  EXPECT_TRUE(names.holds(""));
  EXPECT_FALSE(names.holds("elsewhere/"));
  // Where the folder can no longer be read, a caller about to make a name
  // is told it may stand there.
  names.close();
  EXPECT_TRUE(names.anySpelling("free.stk"));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutNotices, FolderIndexTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithNotices" : "WithoutNotices";
                         });

}  // namespace
}  // namespace plat
