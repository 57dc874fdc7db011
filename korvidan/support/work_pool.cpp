#include "korvidan/support/work_pool.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

#include "korvidan/support/allowed_cores.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

thread_local WorkPool* t_current_pool = nullptr;

// A range of job indexes [begin, end) packed into one atomic word, so that its owner (taking from
// the front) and thieves (taking the back half) settle every race with one compare-and-swap.
constexpr uint64_t pack(uint32_t begin, uint32_t end) {
  return (static_cast<uint64_t>(begin) << 32) | end;
}
constexpr uint32_t range_begin(uint64_t r) {
  return static_cast<uint32_t>(r >> 32);
}
constexpr uint32_t range_end(uint64_t r) {
  return static_cast<uint32_t>(r);
}

}  // namespace

struct WorkPool::Batch {
  // One participant's range, alone on its cache line: its owner takes every job from it with a
  // compare-and-swap, which would otherwise keep moving the line shared with its neighbours'
  // ranges between the cores.
  struct alignas(64) SlotRange {
    std::atomic<uint64_t> range{0};
  };

  void* ctx = nullptr;
  IndexCall call = nullptr;
  std::size_t slot_count = 0;
  std::unique_ptr<SlotRange[]> ranges;  // one per participant slot; slot 0 is the caller
  std::atomic<std::size_t> next_slot{1};
  int workers_inside = 0;  // guarded by the pool mutex

  std::mutex error_mutex;
  std::exception_ptr error;
  std::size_t error_index = std::numeric_limits<std::size_t>::max();

  void execute(std::size_t index) {
    try {
      call(ctx, index);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(error_mutex);
      if (index < error_index) {
        error_index = index;
        error = std::current_exception();
      }
    }
  }
};

WorkPool::WorkPool(std::size_t thread_count) : thread_count_(std::max<std::size_t>(thread_count, 1)) {
  workers_.reserve(thread_count_ - 1);
  for (std::size_t i = 1; i < thread_count_; ++i) workers_.emplace_back([this] { worker_main(); });
}

WorkPool::~WorkPool() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkPool::run(std::size_t count, void* ctx, IndexCall call) {
  if (count == 0) return;
  check_internal(count <= std::numeric_limits<uint32_t>::max(), "too many jobs for one pool call");
  Batch batch;
  batch.ctx = ctx;
  batch.call = call;
  if (thread_count_ == 1 || count == 1) {
    for (std::size_t i = 0; i < count; ++i) batch.execute(i);
    if (batch.error) std::rethrow_exception(batch.error);
    return;
  }
  // Each participant starts with an even share; shares run dry at different times and are
  // rebalanced by stealing.
  batch.slot_count = thread_count_;
  batch.ranges = std::make_unique<Batch::SlotRange[]>(batch.slot_count);
  for (std::size_t s = 0; s < batch.slot_count; ++s) {
    const auto begin = static_cast<uint32_t>(count * s / batch.slot_count);
    const auto end = static_cast<uint32_t>(count * (s + 1) / batch.slot_count);
    batch.ranges[s].range.store(pack(begin, end));
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    batches_.push_back(&batch);
  }
  work_ready_.notify_all();
  work(batch, 0);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto it = std::find(batches_.begin(), batches_.end(), &batch);
    if (it != batches_.end()) batches_.erase(it);
    batch_left_.wait(lock, [&] { return batch.workers_inside == 0; });
  }
  if (batch.error) std::rethrow_exception(batch.error);
}

void WorkPool::work(Batch& batch, std::size_t slot) {
  std::atomic<uint64_t> spare{pack(0, 0)};  // a participant without a slot of its own keeps loot here
  std::atomic<uint64_t>& own = slot < batch.slot_count ? batch.ranges[slot].range : spare;
  for (;;) {
    uint64_t r = own.load();
    while (range_begin(r) < range_end(r)) {
      if (own.compare_exchange_weak(r, pack(range_begin(r) + 1, range_end(r)))) {
        batch.execute(range_begin(r));
        r = own.load();
      }
    }
    bool stolen = false;
    for (std::size_t k = 1; k <= batch.slot_count && !stolen; ++k) {
      std::atomic<uint64_t>& victim = batch.ranges[(slot + k) % batch.slot_count].range;
      if (&victim == &own) continue;
      uint64_t v = victim.load();
      while (range_begin(v) < range_end(v)) {
        const uint32_t b = range_begin(v);
        const uint32_t e = range_end(v);
        const uint32_t mid = b + (e - b) / 2;  // the thief takes [mid, e), the whole range when it is one job
        if (victim.compare_exchange_weak(v, pack(b, mid))) {
          own.store(pack(mid, e));
          stolen = true;
          break;
        }
      }
    }
    if (!stolen) return;
  }
}

void WorkPool::worker_main() {
  t_current_pool = this;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return stopping_ || !batches_.empty(); });
    if (stopping_) return;
    Batch* batch = batches_.front();
    // Rotate so that concurrent calls from different threads share the workers.
    std::rotate(batches_.begin(), batches_.begin() + 1, batches_.end());
    ++batch->workers_inside;
    lock.unlock();
    const std::size_t slot = batch->next_slot.fetch_add(1);
    work(*batch, slot);
    lock.lock();
    // Nothing is left to claim: keep other workers from joining this batch.
    const auto it = std::find(batches_.begin(), batches_.end(), batch);
    if (it != batches_.end()) batches_.erase(it);
    if (--batch->workers_inside == 0) batch_left_.notify_all();
  }
}

WorkPool& shared_work_pool() {
  // Never destroyed: worker threads must not be joined while the process or a DLL is being torn
  // down, and the pool holds no resource beyond its threads.
  // One thread per core the process may use: more would only take turns on the same cores.
  static WorkPool* const pool = new WorkPool(allowed_core_count());
  return *pool;
}

WorkPool& current_work_pool() {
  return t_current_pool != nullptr ? *t_current_pool : shared_work_pool();
}

ScopedWorkPool::ScopedWorkPool(WorkPool& pool) : previous_(t_current_pool) {
  t_current_pool = &pool;
}

ScopedWorkPool::~ScopedWorkPool() {
  t_current_pool = previous_;
}

}  // namespace korvidan
