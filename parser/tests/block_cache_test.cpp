#include "parser/block_cache.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::parser {
namespace block_cache_test {

// Fills a block with a pattern made from its tag, and checks it.
void Fill(void* block, std::size_t bytes, uint32_t tag) {
  auto* p = static_cast<uint8_t*>(block);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(tag * 31 + i);
}
bool Holds(const void* block, std::size_t bytes, uint32_t tag) {
  const auto* p = static_cast<const uint8_t*>(block);
  for (std::size_t i = 0; i < bytes; ++i) {
    if (p[i] != static_cast<uint8_t>(tag * 31 + i)) return false;
  }
  return true;
}

struct Block {
  void* at;
  std::size_t bytes;
  uint32_t tag;
};

TEST(BlockCache, BlocksOfEverySizeAreAlignedDistinctAndKeepTheirBytesAcrossThreads) {
  // Class edges, the largest cached size and the first one past it, and a large block.
  const std::size_t sizes[] = {0, 1, 15, 16, 17, 100, 1023, 1024, 1025, 4096, std::size_t{3} << 20};
  std::vector<Block> blocks;
  uint32_t tag = 0;
  for (int round = 0; round < 50; ++round) {
    for (std::size_t bytes : sizes) {
      void* at = AllocateBlock(bytes);
      ASSERT_NE(at, nullptr) << bytes;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % 16, 0u) << bytes;
      Fill(at, bytes, ++tag);
      blocks.push_back({at, bytes, tag});
    }
  }
  std::set<void*> distinct;
  for (const Block& b : blocks) distinct.insert(b.at);
  EXPECT_EQ(distinct.size(), blocks.size()) << "every block is a block of its own, those of 0 bytes too";
  // Another thread checks them and frees them.
  std::thread([&] {
    for (const Block& b : blocks) {
      EXPECT_TRUE(Holds(b.at, b.bytes, b.tag)) << b.bytes;
      FreeBlock(b.at);
    }
  }).join();
  FreeBlock(nullptr);
}

TEST(BlockCache, BlocksFreedByAThreadThatEndedAreHandedOutAgain) {
  constexpr std::size_t kBytes = 200;
  constexpr int kCount = 5000;
  std::vector<void*> made(kCount);
  std::thread([&] {
    for (void*& p : made) p = AllocateBlock(kBytes);
  }).join();
  // The freeing thread keeps some of them in its own cache until it ends.
  std::thread([&] {
    for (void* p : made) FreeBlock(p);
  }).join();
  const std::set<void*> freed(made.begin(), made.end());
  // What this thread holds in its own cache of that size (at most 64 blocks) comes first, then
  // every one of the freed blocks.
  std::vector<void*> again(kCount + 64);
  for (void*& p : again) p = AllocateBlock(kBytes);
  const auto reused = std::count_if(again.begin(), again.end(), [&](void* p) { return freed.count(p) != 0; });
  EXPECT_EQ(reused, kCount);
  for (void* p : again) FreeBlock(p);
}

TEST(BlockCache, ThreadsAllocatingAndFreeingEachOthersBlocks) {
  // Four threads allocate blocks of random sizes, free some of their own, and pass others on to be
  // freed by whichever thread takes them next: no block is handed out twice while in use, so every
  // pattern survives until its block is freed.
  std::mutex passed_lock;
  std::vector<Block> passed;
  std::atomic<int> damaged{0};
  std::atomic<uint32_t> next_tag{0};
  const auto work = [&](unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Block> own;
    for (int step = 0; step < 20000; ++step) {
      const std::size_t bytes = random() % 3 == 0 ? random() % 1500 : random() % 128;
      void* at = AllocateBlock(bytes);
      if (at == nullptr) {
        ++damaged;
        return;
      }
      const uint32_t tag = ++next_tag;
      Fill(at, bytes, tag);
      own.push_back({at, bytes, tag});
      if (random() % 4 == 0) {
        const std::lock_guard<std::mutex> hold(passed_lock);
        passed.push_back(own.back());
        own.pop_back();
      }
      if (!own.empty() && (own.size() > 64 || random() % 3 == 0)) {
        const std::size_t i = random() % own.size();
        if (!Holds(own[i].at, own[i].bytes, own[i].tag)) ++damaged;
        FreeBlock(own[i].at);
        own[i] = own.back();
        own.pop_back();
      }
      if (random() % 8 == 0) {
        const std::lock_guard<std::mutex> hold(passed_lock);
        for (const Block& b : passed) {
          if (!Holds(b.at, b.bytes, b.tag)) ++damaged;
          FreeBlock(b.at);
        }
        passed.clear();
      }
    }
    for (const Block& b : own) {
      if (!Holds(b.at, b.bytes, b.tag)) ++damaged;
      FreeBlock(b.at);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, 17 + t);
  for (std::thread& t : threads) t.join();
  for (const Block& b : passed) {
    if (!Holds(b.at, b.bytes, b.tag)) ++damaged;
    FreeBlock(b.at);
  }
  EXPECT_EQ(damaged.load(), 0);
}

TEST(BlockCache, AnAllocationLeavesTheLastErrorAsItWas) {
  // Code that allocates between a failing call and GetLastError must still see the failure.
  std::thread([] {
    SetLastError(ERROR_FILE_NOT_FOUND);
    void* first = AllocateBlock(32);  // the thread's first: its cache is made here
    FreeBlock(first);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }).join();
}

}  // namespace block_cache_test
}  // namespace orvane::parser
