// Huge pages for large blocks: a block is fresh zeroed memory of its size, and preparing a range for
// huge pages (on Windows: bringing its pages in at once) changes nothing in it, whatever its start
// and length.
#include "korvidan/support/huge_pages.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace huge_pages_test {

TEST(HugePages, ABlockIsZeroedWritableMemoryOfItsSize) {
  std::byte* block = map_huge_block();
  if (block == nullptr) GTEST_SKIP() << "the platform maps no such block here";
  for (std::size_t i = 0; i < kHugePageBytes; i += 4096) ASSERT_EQ(block[i], std::byte{0}) << i;
  EXPECT_EQ(block[kHugePageBytes - 1], std::byte{0});
  block[0] = std::byte{1};
  block[kHugePageBytes - 1] = std::byte{2};
  EXPECT_EQ(block[0], std::byte{1});
  EXPECT_EQ(block[kHugePageBytes - 1], std::byte{2});
  release_huge_block(block);
  release_huge_block(nullptr);
}

TEST(HugePages, AdvisingARangeKeepsItsContents) {
  struct Case {
    std::size_t offset;
    std::size_t bytes;
    const char* why;
  };
  const Case cases[] = {
      {0, 3 * kHugePageBytes, "whole huge pages and more"},
      {1, 12'345, "a range that starts and ends inside pages"},
      {4096, 4096, "one page"},
      {100, 0, "an empty range"},
  };
  // Heap memory, as the scene's segment list is: it may share pages with other blocks.
  const std::size_t size = 4 * kHugePageBytes;
  std::vector<uint8_t> memory(size);
  for (std::size_t i = 0; i < size; ++i) memory[i] = static_cast<uint8_t>(i * 7 + 3);
  for (const Case& c : cases) {
    advise_huge_pages(memory.data() + c.offset, c.bytes);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(memory[i], static_cast<uint8_t>(i * 7 + 3)) << c.why;
  }
  advise_huge_pages(nullptr, 4096);  // no memory: nothing happens
}

}  // namespace huge_pages_test
}  // namespace korvidan
