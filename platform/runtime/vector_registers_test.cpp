#include "platform/runtime/vector_registers.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace plat {
namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// Whether the processor can tell which register states are in use
// (xgetbv with 1), as well as run AVX.
bool CanTellRegistersInUse() {
  if (__builtin_cpu_supports("avx") == 0) return false;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (eax & (1u << 2)) != 0;
}

// Whether the upper halves of the AVX registers are in use.
bool UpperHalvesInUse() {
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  constexpr unsigned kUpperHalves = 1u << 2;
  return (low & kUpperHalves) != 0;
}

// Leaves a wide register's upper half in use, as library code may. Not
// compiled as an AVX function: an optimising compiler ends those with a
// vzeroupper of its own, which would release the halves before the test looks.
void UseUpperHalf() {
  __asm__ volatile("vpcmpeqd %%ymm15, %%ymm15, %%ymm15" ::: "xmm15");
}

TEST(VectorRegistersTest, ReleasingFreesTheUpperHalvesLeftInUse) {
  if (!CanTellRegistersInUse()) GTEST_SKIP() << "the processor can't tell";
  UseUpperHalf();
  ASSERT_TRUE(UpperHalvesInUse());
  releaseWideRegisters();
  EXPECT_FALSE(UpperHalvesInUse());
  // Released already: nothing to do, and nothing goes wrong.
  releaseWideRegisters();
  EXPECT_FALSE(UpperHalvesInUse());
}

#else

TEST(VectorRegistersTest, ReleasingDoesNothingWithoutWideRegisters) { releaseWideRegisters(); }

#endif

}  // namespace
}  // namespace plat
