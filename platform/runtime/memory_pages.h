// Giving memory back to the system while the block that holds it lives on:
// a reader that goes through millions of records once, front to back, and
// writes what it makes of them elsewhere, so that the records already done
// and the output need not be held at once.
//
// May be called from several threads at once, each on memory of its own.
#pragma once

#include <cstddef>

namespace plat {

// Hands the whole pages of [begin, end) back to the system. The bytes there
// are no longer to be read: the caller has finished with them for good (a
// later read may give zeros). The block itself stays allocated and is freed
// as usual; the parts of pages at either end, which may hold the allocator's
// own bookkeeping, are left alone. Does nothing where the system can't.
void giveBackPages(const void* begin, const void* end);

}  // namespace plat
