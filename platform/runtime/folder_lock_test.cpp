/*
 * Checks who gets the folder lock and how long a refused caller waits, using a fake clock to count
 * the sleeps.
 */
#include "platform/runtime/folder_lock.h"

#include <gtest/gtest.h>

#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

using FolderLockTest = plat::testing::WorkingFolderTest;
using Result = plat::FolderLock::Result;

TEST_F(FolderLockTest, HoldersExcludeEachOtherUntilReleased) {
  plat::FolderLock first;
  plat::FolderLock second;
  ASSERT_EQ(first.acquire(0), Result::Held);
  EXPECT_TRUE(plat::fileExists(plat::kFolderLockFileName));
  EXPECT_EQ(first.acquire(0), Result::Held);  // already held

  // Tries at 0, 100, 200 and 250 ms; the last sleep is cut to the 50 ms left.
  EXPECT_EQ(second.acquire(250), Result::Busy);
  EXPECT_EQ(fakeClock.sleeps(), 3u);  // 100 + 100 + 50 ms
  EXPECT_FALSE(second.held());

  first.release();
  EXPECT_EQ(second.acquire(0), Result::Held);
  {
    // A wait of 0 still tries once. Its end leaves the lock of `second` untouched.
    plat::FolderLock third;
    EXPECT_EQ(third.acquire(0), Result::Busy);
  }
  second.release();
  // The lock file stays; it never blocks anyone by itself.
  EXPECT_TRUE(plat::fileExists(plat::kFolderLockFileName));
  EXPECT_EQ(first.acquire(0), Result::Held);
}

TEST_F(FolderLockTest, AFolderThatCantHoldTheLockFileRefuses) {
  plat::FolderLock lock("no-such-folder");
  // Opening fails at once, so the 1000 ms are not waited.
  EXPECT_EQ(lock.acquire(1000), Result::Unavailable);
  EXPECT_FALSE(lock.held());
}

}  // namespace
