#include "platform/runtime/memory_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace plat {
namespace {

// Only the whole pages inside the range go: the bytes before and after it,
// on the pages it shares with them, are as they were, and the block is
// freed as usual.
TEST(MemoryPagesTest, GivesBackOnlyTheWholePagesInsideTheRange) {
  for (const std::size_t start : {std::size_t{1}, std::size_t{4095}, std::size_t{10000}}) {
    std::vector<unsigned char> block(1 << 20, 0xA5);
    const std::size_t stop = block.size() - start;
    giveBackPages(block.data() + start, block.data() + stop);
    for (std::size_t i = 0; i < start; ++i) ASSERT_EQ(block[i], 0xA5) << start << " " << i;
    for (std::size_t i = stop; i < block.size(); ++i) ASSERT_EQ(block[i], 0xA5) << start << " " << i;
  }
  giveBackPages(nullptr, nullptr);  // nothing to give back
}

}  // namespace
}  // namespace plat
