#pragma once

// The library's work-stealing pool for data-parallel jobs (page decompression, record decoding).
// A call hands a list of jobs to the pool and blocks until all of them are done; results come
// back in list order whichever thread ran them, so output does not depend on the thread count.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvidan {

class WorkPool {
 public:
  // A pool of `thread_count` threads (at least 1): the calling thread takes part in its own
  // calls, so thread_count - 1 worker threads are started. A pool of 1 runs every job inline.
  explicit WorkPool(std::size_t thread_count);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  std::size_t thread_count() const { return thread_count_; }

  // Runs body(i) for every i in [0, count) and returns when all have finished. An exception
  // thrown by a job is caught on the thread that ran it; the other jobs still run, and the
  // exception of the lowest failing index is rethrown here, on the calling thread.
  template <class F>
  void for_each_index(std::size_t count, F&& body) {
    void* ctx = const_cast<void*>(static_cast<const void*>(&body));
    run(count, ctx, [](void* c, std::size_t i) { (*static_cast<std::remove_reference_t<F>*>(c))(i); });
  }

  // fn(item) for every item, the results in item order; fn is called from several threads at once.
  template <class T, class F>
  auto ordered_map(std::span<T> items, F&& fn) -> std::vector<std::invoke_result_t<F&, T&>> {
    using R = std::invoke_result_t<F&, T&>;
    std::vector<std::optional<R>> slots(items.size());
    for_each_index(items.size(), [&](std::size_t i) { slots[i].emplace(fn(items[i])); });
    std::vector<R> results;
    results.reserve(slots.size());
    for (std::optional<R>& slot : slots) results.push_back(std::move(*slot));
    return results;
  }

  // fn(chunk, chunk_index) for consecutive chunks of `chunk_size` items (the last may be shorter).
  template <class T, class F>
  void for_each_chunk(std::span<T> items, std::size_t chunk_size, F&& fn) {
    if (chunk_size == 0) chunk_size = 1;
    const std::size_t chunks = (items.size() + chunk_size - 1) / chunk_size;
    for_each_index(chunks, [&](std::size_t c) {
      const std::size_t first = c * chunk_size;
      const std::size_t n = items.size() - first < chunk_size ? items.size() - first : chunk_size;
      fn(items.subspan(first, n), c);
    });
  }

 private:
  struct Batch;
  using IndexCall = void (*)(void*, std::size_t);

  void run(std::size_t count, void* ctx, IndexCall call);
  void work(Batch& batch, std::size_t slot);
  void worker_main();

  std::size_t thread_count_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable batch_left_;
  std::vector<Batch*> batches_;  // batches that may still have unclaimed jobs
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The process-wide pool, one thread per core the process may use (its affinity mask when it is
// first used); created on first use and kept for the life of the process.
WorkPool& shared_work_pool();

// The pool that calls on this thread use: the one installed by the innermost ScopedWorkPool, the
// pool a worker thread belongs to, or the shared pool.
WorkPool& current_work_pool();

// Makes `pool` the current pool of this thread for the scope (tests run reads with 1 thread).
class ScopedWorkPool {
 public:
  explicit ScopedWorkPool(WorkPool& pool);
  ~ScopedWorkPool();
  ScopedWorkPool(const ScopedWorkPool&) = delete;
  ScopedWorkPool& operator=(const ScopedWorkPool&) = delete;

 private:
  WorkPool* previous_;
};

}  // namespace korvidan
