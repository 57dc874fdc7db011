#include "parser/block_cache.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "korvidan/support/huge_pages.h"

namespace orvane::parser {
namespace {

// Every block starts 16 bytes after its header, so blocks keep the 16-byte alignment of
// operator new wherever the header lies on a 16-byte boundary.
constexpr std::size_t kHeaderBytes = 16;
constexpr std::size_t kClassStep = 16;
constexpr std::size_t kClassCount = kLargestCachedBlock / kClassStep;  // class c: (c + 1) * 16 bytes
constexpr uint32_t kLargeBlock = UINT32_MAX;
// Blocks move between a thread and the shared list of their class this many at a time; a thread
// keeps at most twice as many of a class.
constexpr uint32_t kBatch = 32;
constexpr uint32_t kMostCached = 2 * kBatch;

struct alignas(16) Header {
  uint32_t size_class;
};
static_assert(sizeof(Header) == kHeaderBytes);

// A free block's payload holds the link to the next free block.
struct FreeNode {
  FreeNode* next;
};

struct SharedList {
  SRWLOCK lock = SRWLOCK_INIT;
  FreeNode* head = nullptr;
};

struct ThreadCache {
  FreeNode* head[kClassCount];
  uint32_t count[kClassCount];
};

SharedList g_shared[kClassCount];

// The slab that new blocks are cut from.
SRWLOCK g_slab_lock = SRWLOCK_INIT;
std::byte* g_slab_next = nullptr;
std::byte* g_slab_end = nullptr;

std::atomic<DWORD> g_cache_index{FLS_OUT_OF_INDEXES};
INIT_ONCE g_cache_index_once = INIT_ONCE_STATIC_INIT;

std::size_t class_of(std::size_t bytes) {
  return bytes == 0 ? 0 : (bytes - 1) / kClassStep;
}

std::size_t stride_of(std::size_t size_class) {
  return kHeaderBytes + (size_class + 1) * kClassStep;
}

void* payload(Header* header) {
  return reinterpret_cast<std::byte*>(header) + kHeaderBytes;
}

Header* header_of(void* block) {
  return reinterpret_cast<Header*>(static_cast<std::byte*>(block) - kHeaderBytes);
}

// Puts the list [first .. last] in front of the shared list of its class.
void give_back(std::size_t size_class, FreeNode* first, FreeNode* last) {
  SharedList& shared = g_shared[size_class];
  AcquireSRWLockExclusive(&shared.lock);
  last->next = shared.head;
  shared.head = first;
  ReleaseSRWLockExclusive(&shared.lock);
}

// Up to kBatch free blocks of the class as a list: from the shared list, else cut from the slab.
// Null when no memory is left.
FreeNode* take_batch(std::size_t size_class) {
  SharedList& shared = g_shared[size_class];
  AcquireSRWLockExclusive(&shared.lock);
  FreeNode* first = shared.head;
  if (first != nullptr) {
    FreeNode* last = first;
    for (uint32_t n = 1; n < kBatch && last->next != nullptr; ++n) last = last->next;
    shared.head = last->next;
    last->next = nullptr;
  }
  ReleaseSRWLockExclusive(&shared.lock);
  if (first != nullptr) return first;

  const std::size_t stride = stride_of(size_class);
  AcquireSRWLockExclusive(&g_slab_lock);
  if (static_cast<std::size_t>(g_slab_end - g_slab_next) < stride) {
    // The rest of the old slab, less than one block, is left unused.
    std::byte* slab = korvidan::map_huge_block();
    if (slab == nullptr) {
      ReleaseSRWLockExclusive(&g_slab_lock);
      return nullptr;
    }
    g_slab_next = slab;
    g_slab_end = slab + korvidan::kHugePageBytes;
  }
  FreeNode* head = nullptr;
  for (uint32_t n = 0; n < kBatch && static_cast<std::size_t>(g_slab_end - g_slab_next) >= stride; ++n) {
    auto* header = reinterpret_cast<Header*>(g_slab_next);
    header->size_class = static_cast<uint32_t>(size_class);
    auto* node = static_cast<FreeNode*>(payload(header));
    node->next = head;
    head = node;
    g_slab_next += stride;
  }
  ReleaseSRWLockExclusive(&g_slab_lock);
  return head;
}

// A thread that ends hands back every block it holds. The shared lists are only tried for a while:
// at the end of the process the other threads are gone, one of them perhaps holding a list's lock,
// and a block left behind then is no loss.
void WINAPI release_thread_cache(void* data) {
  auto* cache = static_cast<ThreadCache*>(data);
  if (cache == nullptr) return;
  for (std::size_t c = 0; c < kClassCount; ++c) {
    FreeNode* first = cache->head[c];
    if (first == nullptr) continue;
    FreeNode* last = first;
    while (last->next != nullptr) last = last->next;
    SharedList& shared = g_shared[c];
    bool locked = false;
    for (int attempt = 0; attempt < 1000 && !locked; ++attempt) {
      locked = TryAcquireSRWLockExclusive(&shared.lock) != FALSE;
      if (!locked) SwitchToThread();
    }
    if (!locked) continue;
    last->next = shared.head;
    shared.head = first;
    ReleaseSRWLockExclusive(&shared.lock);
  }
  HeapFree(GetProcessHeap(), 0, cache);
}

BOOL CALLBACK make_cache_index(INIT_ONCE*, void*, void**) {
  g_cache_index.store(FlsAlloc(release_thread_cache), std::memory_order_release);
  return TRUE;
}

// The calling thread's cache, made on its first call; null when there is none (no fiber-local
// slot or no memory for it): the thread then goes to the shared lists directly. Leaves the
// thread's last-error value as it was, as the runtime's own allocation does.
ThreadCache* thread_cache() {
  DWORD index = g_cache_index.load(std::memory_order_acquire);
  if (index == FLS_OUT_OF_INDEXES) {
    InitOnceExecuteOnce(&g_cache_index_once, make_cache_index, nullptr, nullptr);
    index = g_cache_index.load(std::memory_order_acquire);
    if (index == FLS_OUT_OF_INDEXES) return nullptr;
  }
  const DWORD last_error = GetLastError();
  auto* cache = static_cast<ThreadCache*>(FlsGetValue(index));
  if (cache == nullptr) {
    cache = static_cast<ThreadCache*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadCache)));
    if (cache != nullptr && !FlsSetValue(index, cache)) {
      HeapFree(GetProcessHeap(), 0, cache);
      cache = nullptr;
    }
  }
  SetLastError(last_error);
  return cache;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) noexcept {
  if (bytes > kLargestCachedBlock) {
    if (bytes > SIZE_MAX - kHeaderBytes) return nullptr;
    auto* header = static_cast<Header*>(std::malloc(bytes + kHeaderBytes));
    if (header == nullptr) return nullptr;
    header->size_class = kLargeBlock;
    return payload(header);
  }
  const std::size_t size_class = class_of(bytes);
  ThreadCache* cache = thread_cache();
  if (cache == nullptr) {
    FreeNode* batch = take_batch(size_class);
    if (batch == nullptr) return nullptr;
    if (batch->next != nullptr) {
      FreeNode* last = batch->next;
      while (last->next != nullptr) last = last->next;
      give_back(size_class, batch->next, last);
    }
    return batch;
  }
  FreeNode* node = cache->head[size_class];
  if (node == nullptr) {
    node = take_batch(size_class);
    if (node == nullptr) return nullptr;
    uint32_t n = 0;
    for (FreeNode* p = node; p != nullptr; p = p->next) ++n;
    cache->count[size_class] = n;
  }
  cache->head[size_class] = node->next;
  --cache->count[size_class];
  return node;
}

void FreeBlock(void* block) noexcept {
  if (block == nullptr) return;
  Header* header = header_of(block);
  const uint32_t size_class = header->size_class;
  if (size_class == kLargeBlock) {
    std::free(header);
    return;
  }
  auto* node = static_cast<FreeNode*>(block);
  ThreadCache* cache = thread_cache();
  if (cache == nullptr) {
    node->next = nullptr;
    give_back(size_class, node, node);
    return;
  }
  node->next = cache->head[size_class];
  cache->head[size_class] = node;
  if (++cache->count[size_class] <= kMostCached) return;
  // Too many of one class: the oldest kBatch of them (at the back of the list) go to the shared list.
  FreeNode* keep_last = node;
  for (uint32_t n = 1; n < kMostCached - kBatch + 1; ++n) keep_last = keep_last->next;
  FreeNode* first = keep_last->next;
  FreeNode* last = first;
  while (last->next != nullptr) last = last->next;
  keep_last->next = nullptr;
  cache->count[size_class] = kMostCached - kBatch + 1;
  give_back(size_class, first, last);
}

}  // namespace orvane::parser
