#pragma once

// The largest heap block asked for while a probe lives, and the number of blocks asked for, seen
// through the allocation hooks of the AddressSanitizer runtime. Decoders must not size their output
// by a header before the data is there, and work repeated many times over (block copies) must not
// allocate each time; this is how the tests see it. Builds without the sanitizer have no hooks:
// there the probes are not available and the tests check the outcome alone.

#include <atomic>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_TEST_ALLOCATION_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ORVANE_TEST_ALLOCATION_HOOKS)
#define ORVANE_TEST_ALLOCATION_HOOKS 1
#endif

#ifdef ORVANE_TEST_ALLOCATION_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

namespace orvane::preview::testing {

class LargestAllocation {
 public:
  static bool available() {
#ifdef ORVANE_TEST_ALLOCATION_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    return installed;
#else
    return false;
#endif
  }

  LargestAllocation() {
    available();
    largest_.store(0);
    armed_.store(true);
  }
  ~LargestAllocation() {
    armed_.store(false);
  }
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  std::size_t bytes() const {
    return largest_.load();
  }

 private:
  // Called inside the allocator: no allocation and no lock here.
  static void on_malloc(const volatile void*, std::size_t size) {
    if (!armed_.load(std::memory_order_relaxed)) return;
    std::size_t seen = largest_.load(std::memory_order_relaxed);
    while (size > seen && !largest_.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
  }
  static void on_free(const volatile void*) {}

  static inline std::atomic<bool> armed_{false};
  static inline std::atomic<std::size_t> largest_{0};
};

class AllocationCount {
 public:
  static bool available() {
#ifdef ORVANE_TEST_ALLOCATION_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    return installed;
#else
    return false;
#endif
  }

  AllocationCount() {
    available();
    count_.store(0);
    armed_.store(true);
  }
  ~AllocationCount() {
    armed_.store(false);
  }
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  // The blocks asked for so far.
  std::size_t blocks() const {
    return count_.load();
  }

 private:
  static void on_malloc(const volatile void*, std::size_t) {
    if (armed_.load(std::memory_order_relaxed)) count_.fetch_add(1, std::memory_order_relaxed);
  }
  static void on_free(const volatile void*) {}

  static inline std::atomic<bool> armed_{false};
  static inline std::atomic<std::size_t> count_{0};
};

}  // namespace orvane::preview::testing
