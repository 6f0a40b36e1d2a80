/*
 * Checks the fake clock's arithmetic and the switch between it and the system clock.
 */
#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"

namespace plat {
namespace {

using ClockTest = testing::WorkingFolderTest;

TEST_F(ClockTest, FakeClockMovesOnlyWhenToldAndCountsSleeps) {
  EXPECT_EQ(&clock(), &fakeClock);
  const std::uint32_t start = clock().tickCount();
  clock().sleep(250);
  // A sleep of 0 adds no time but is still counted: 250 + 0 + 50 gives 300 with two sleeps.
  clock().sleep(0);
  fakeClock.advance(50);
  EXPECT_EQ(clock().tickCount() - start, 300u);
  EXPECT_EQ(fakeClock.sleeps(), 2u);

  FakeClock nearWrap(0xFFFFFFF0u);
  nearWrap.advance(0x20);
  EXPECT_EQ(nearWrap.tickCount(), 0x10u);  // wraps like the real tick count
}

TEST_F(ClockTest, SystemClockReturnsWhenNoneIsInstalled) {
  setClock(nullptr);
  Clock& system = clock();
  EXPECT_NE(&system, &fakeClock);
  const std::uint32_t before = system.tickCount();
  system.sleep(0);
  // Unsigned subtraction stays right even if the tick count wraps between the two readings.
  EXPECT_LT(system.tickCount() - before, 60000u);
  setClock(&fakeClock);
  EXPECT_EQ(&clock(), &fakeClock);
}

}  // namespace
}  // namespace plat
