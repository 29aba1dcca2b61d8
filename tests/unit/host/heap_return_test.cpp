#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/glibc_heap_return.h"

namespace sonorix::platform {
namespace {

// The process's anonymous memory, as the kernel counts it.
long anonymous_kib() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  for (std::string line; std::getline(rollup, line);)
    if (line.starts_with("Anonymous:")) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

TEST(HeapReturn, HandsBackFreedBlocksThatABlockInUseKeepsInsideTheHeapOnce) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
#endif
  // 4 MiB of written blocks, freed below one still in use: the heap's top cannot shrink past
  // it, so only handing the free pages back returns them.
  std::vector<void*> blocks;
  for (int i = 0; i < 512; ++i) {
    blocks.push_back(std::malloc(8 << 10));
    std::memset(blocks.back(), 1, 8 << 10);
  }
  void* in_use = std::malloc(64);
  for (void* block : blocks) std::free(block);

  const long before = anonymous_kib();
  EXPECT_TRUE(return_free_heap_pages());
  EXPECT_LT(anonymous_kib(), before - 2048);
  // What was handed back still counts as free in the allocator: nothing new to give back.
  EXPECT_FALSE(return_free_heap_pages());
  std::free(in_use);
}

}  // namespace
}  // namespace sonorix::platform
