// A counting replacement of the global allocator, so that the geometry benchmarks can show how
// many allocations an operation makes. Kept in its own file so that no caller inlines it.
#include <cstddef>
#include <cstdlib>
#include <new>

std::size_t g_allocations = 0;

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
