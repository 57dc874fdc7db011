// The parser's operator new and operator delete: every allocation of the program's C++ code goes
// through the per-thread block cache (block_cache.h) instead of the C runtime's locked heap. Only
// the forms that the standard library does not route to these ones are replaced; the aligned forms
// keep the runtime's own allocation, pairing with their own deletes.

#include <cstddef>
#include <new>

#include "parser/block_cache.h"

namespace {

void* allocate_or_throw(std::size_t bytes) {
  for (;;) {
    if (void* block = orvane::parser::AllocateBlock(bytes)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* allocate_or_null(std::size_t bytes) noexcept {
  try {
    return allocate_or_throw(bytes);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

void* operator new(std::size_t bytes) {
  return allocate_or_throw(bytes);
}
void* operator new[](std::size_t bytes) {
  return allocate_or_throw(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocate_or_null(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return allocate_or_null(bytes);
}

void operator delete(void* block) noexcept {
  orvane::parser::FreeBlock(block);
}
void operator delete[](void* block) noexcept {
  orvane::parser::FreeBlock(block);
}
void operator delete(void* block, std::size_t) noexcept {
  orvane::parser::FreeBlock(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  orvane::parser::FreeBlock(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  orvane::parser::FreeBlock(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  orvane::parser::FreeBlock(block);
}
