/*
 * Replaces global operator new so that each call adds to two running totals; deletes never lower
 * them, so a caller measures a stretch of work by subtracting two readings.
 */
#include "bench/allocated_bytes.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_allocated_bytes{0};

}  // namespace

namespace orvane::bench {

uint64_t allocations_so_far() {
  return g_allocations.load(std::memory_order_relaxed);
}

uint64_t allocated_bytes_so_far() {
  return g_allocated_bytes.load(std::memory_order_relaxed);
}

}  // namespace orvane::bench

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhaustion here, so an empty request takes 1
  // byte while adding 0 to the byte total.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
