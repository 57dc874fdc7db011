#pragma once

// EntityArena: the memory of the shared entity records a reader adds to a document, taken in slabs
// instead of one heap allocation per entity. Reading a drawing of 200,000 entities then asks the
// heap for a few hundred slabs, not 200,000 blocks, which is most of what a first read in a fresh
// process pays for its entities. A record's memory is given back with the arena, once the document
// and every record made from it are gone; a record replaced by copy-on-write keeps its slot until
// then.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace korvidan {

class EntityArena {
 public:
  EntityArena() = default;
  EntityArena(const EntityArena&) = delete;
  EntityArena& operator=(const EntityArena&) = delete;

  // `bytes` aligned to `alignment` (at most alignof(std::max_align_t)). Safe from several threads.
  void* allocate(std::size_t bytes, std::size_t alignment);

  // Bytes of slabs taken so far.
  std::size_t reserved_bytes() const;

 private:
  struct SlabRelease {
    bool huge;  // a block of map_huge_block, else a slab of the heap
    void operator()(std::byte* slab) const noexcept;
  };
  using Slab = std::unique_ptr<std::byte, SlabRelease>;

  std::byte* new_slab(std::size_t slab_bytes);  // with the mutex held

  mutable std::mutex mutex_;
  std::vector<Slab> slabs_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_slab_bytes_ = 16 * 1024;  // slabs double up to their largest size
  std::size_t reserved_ = 0;
};

// A std allocator over a shared arena; each record made with it keeps the arena alive.
template <class T>
struct EntityArenaAllocator {
  using value_type = T;

  explicit EntityArenaAllocator(std::shared_ptr<EntityArena> a) : arena(std::move(a)) {}
  template <class U>
  EntityArenaAllocator(const EntityArenaAllocator<U>& other) : arena(other.arena) {}  // NOLINT

  T* allocate(std::size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T*, std::size_t) noexcept {}  // the arena frees its slabs as a whole

  template <class U>
  friend bool operator==(const EntityArenaAllocator& a, const EntityArenaAllocator<U>& b) {
    return a.arena == b.arena;
  }

  std::shared_ptr<EntityArena> arena;
};

}  // namespace korvidan
