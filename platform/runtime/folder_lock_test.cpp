#include "platform/runtime/folder_lock.h"

#include <gtest/gtest.h>

#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

using FolderLockTest = plat::testing::WorkingFolderTest;

TEST_F(FolderLockTest, HoldersExcludeEachOtherUntilReleased) {
  plat::FolderLock first;
  plat::FolderLock second;
  ASSERT_TRUE(first.acquire(0));
  EXPECT_TRUE(plat::fileExists(plat::kFolderLockFileName));
  EXPECT_TRUE(first.acquire(0));  // already held

  EXPECT_FALSE(second.acquire(250));
  EXPECT_EQ(fakeClock.sleeps(), 3u);  // 100 + 100 + 50 ms
  EXPECT_FALSE(second.held());

  first.release();
  EXPECT_TRUE(second.acquire(0));
  {
    plat::FolderLock third;
    EXPECT_FALSE(third.acquire(0));
  }
  second.release();
  // The lock file stays; it never blocks anyone by itself.
  EXPECT_TRUE(plat::fileExists(plat::kFolderLockFileName));
  EXPECT_TRUE(first.acquire(0));
}

TEST_F(FolderLockTest, AFolderThatCantHoldTheLockFileRefuses) {
  plat::FolderLock lock("no-such-folder");
  EXPECT_FALSE(lock.acquire(1000));
  EXPECT_FALSE(lock.held());
}

}  // namespace
