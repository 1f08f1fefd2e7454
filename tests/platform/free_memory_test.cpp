// Handing the allocator's free memory back to the system: the call works over a heap with free
// space inside it (not only at its end) and leaves every block, kept or allocated after, usable.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace kelvarin::platform {
namespace {

TEST(ReleaseFreeMemory, RunsOverAHeapWithHolesAndLeavesItUsable) {
  std::vector<void*> blocks;
  for (int i = 0; i < 20000; ++i) {
    blocks.push_back(std::malloc(512));
    ASSERT_NE(blocks.back(), nullptr);
    std::memset(blocks.back(), i & 0xff, 512);
  }
  for (size_t i = 0; i < blocks.size(); i += 2) std::free(std::exchange(blocks[i], nullptr));
  release_free_memory();
  release_free_memory();  // again with nothing left to give
  for (size_t i = 1; i < blocks.size(); i += 2)
    ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[511], i & 0xff) << "a kept block changed";
  for (void*& block : blocks) {
    if (!block) block = std::malloc(512);
    ASSERT_NE(block, nullptr);
  }
  for (void* block : blocks) std::free(block);
}

}  // namespace
}  // namespace kelvarin::platform
