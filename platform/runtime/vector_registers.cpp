#include "platform/runtime/vector_registers.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

namespace {

// The one AVX instruction, compiled for AVX alone and run only where the
// processor and the system have it.
[[gnu::target("avx")]] void ZeroUpperHalves() { _mm256_zeroupper(); }

bool HasAvx() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return has;
}

}  // namespace

void plat::releaseWideRegisters() {
  if (HasAvx()) ZeroUpperHalves();
}

#else

void plat::releaseWideRegisters() {}

#endif
