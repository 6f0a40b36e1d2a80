#include "platform/runtime/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace plat {

void giveBackPages(const void* begin, const void* end) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  if (page == 0 || begin == nullptr || end <= begin) return;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) / page * page;
  if (last <= first) return;
  // Only a hint: where it fails the memory simply stays in use.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace plat
