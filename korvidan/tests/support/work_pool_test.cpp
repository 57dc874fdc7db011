/*
 * Exercises WorkPool through its ordered map, index loop and chunk loop, then the choice of the
 * current pool and the core count behind the shared one. Results must not depend on the number of
 * threads, and a call returns only after its jobs have run, even when some throw. The affinity
 * tests change state of the whole process, so they either restore it or work in a child process.
 */
#include "korvidan/support/work_pool.h"

#include <atomic>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <bit>
#include <cstdint>
#else
#include <sched.h>

#include <cstdlib>
#endif

#include "korvidan/support/allowed_cores.h"

namespace korvidan {
namespace work_pool_test {

TEST(WorkPool, ResultsComeBackInListOrderWithAnyThreadCount) {
  std::vector<int> items(1000);
  std::iota(items.begin(), items.end(), 0);
  std::vector<std::vector<long>> results;
  for (const std::size_t threads : {1u, 2u, 8u, 16u}) {
    WorkPool pool(threads);
    EXPECT_EQ(pool.thread_count(), threads);
    results.push_back(pool.ordered_map(std::span<int>(items), [](int& v) {
      long sum = 0;
      for (int k = 0; k <= v % 97; ++k) sum += k * v;  // uneven work, so threads steal
      return sum;
    }));
  }
  for (std::size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]);
  // Item 10 sums k * 10 for k from 0 to 10, which is 550; this ties the compared lists to a known
  // value.
  EXPECT_EQ(results[0][10], 10 * (10 * 11 / 2));
}

TEST(WorkPool, EveryIndexRunsExactlyOnce) {
  WorkPool pool(6);
  std::vector<std::atomic<int>> hits(5003);
  pool.for_each_index(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
  for (const auto& h : hits) ASSERT_EQ(h.load(), 1);
  std::vector<int> items(1234, 1);
  std::atomic<int> chunks{0};
  std::atomic<int> total{0};
  pool.for_each_chunk(std::span<int>(items), 512, [&](std::span<int> chunk, std::size_t) {
    chunks.fetch_add(1);
    total.fetch_add(static_cast<int>(chunk.size()));
  });
  // 1234 items in chunks of 512 make 512, 512 and a short last chunk of 210.
  EXPECT_EQ(chunks.load(), 3);
  EXPECT_EQ(total.load(), 1234);
}

TEST(WorkPool, AnExceptionInAJobReachesTheCallerAfterTheOtherJobs) {
  for (const std::size_t threads : {1u, 4u}) {
    WorkPool pool(threads);
    std::atomic<int> ran{0};
    try {
      pool.for_each_index(100, [&](std::size_t i) {
        ran.fetch_add(1);
        // Job 70 may well throw first in time, yet the error of job 30 must be the one reported.
        // The count is raised before the throw, so failing jobs are part of the 100.
        if (i == 70 || i == 30) throw std::runtime_error("job " + std::to_string(i));
      });
      FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "job 30") << "the lowest failing index";
    }
    EXPECT_EQ(ran.load(), 100);
    // The pool is still usable afterwards.
    std::vector<int> one = {1, 2, 3};
    EXPECT_EQ(pool.ordered_map(std::span<int>(one), [](int& v) { return v * 2; }),
              (std::vector<int>{2, 4, 6}));
  }
}

TEST(WorkPool, NestedAndConcurrentCallsFinish) {
  WorkPool pool(4);
  std::atomic<int> inner{0};
  // Jobs call back into the pool that runs them. With 8 outer jobs on 4 threads, a pool whose
  // threads merely waited for the inner calls would hang here.
  pool.for_each_index(
      8, [&](std::size_t) { pool.for_each_index(50, [&](std::size_t) { inner.fetch_add(1); }); });
  EXPECT_EQ(inner.load(), 400);

  std::atomic<int> outer{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&] { pool.for_each_index(300, [&](std::size_t) { outer.fetch_add(1); }); });
  }
  // The threads use the pool and the counter by reference, so they must be joined before either is
  // read or destroyed.
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(outer.load(), 900);
}

TEST(WorkPool, ScopedPoolIsTheCurrentPool) {
  WorkPool mine(2);
  {
    // The inner block ends the scope of the override, after which the shared pool must be current
    // again.
    const ScopedWorkPool use(mine);
    EXPECT_EQ(&current_work_pool(), &mine);
  }
  EXPECT_EQ(&current_work_pool(), &shared_work_pool());
  EXPECT_GE(shared_work_pool().thread_count(), 1u);
}

#ifdef _WIN32
TEST(AllowedCores, FollowTheProcessAffinityMask) {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask));
  EXPECT_EQ(allowed_core_count(), static_cast<unsigned>(std::popcount(static_cast<uintptr_t>(process_mask))));
  // Adding one to the complement gives the two's complement negative: for 1100 in binary the
  // result is 0100.
  const DWORD_PTR one = process_mask & (~process_mask + 1);  // the lowest allowed core
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), one));
  EXPECT_EQ(allowed_core_count(), 1u);
  // Affinity belongs to the process, so without this later tests would run on one core.
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process_mask));
}
#else
// The shared pool is made once per process: a child process whose affinity allows one core makes
// its own.
TEST(AllowedCores, OneAllowedCoreGivesASharedPoolOfOneThread) {
  // This style starts the test program anew for the child, so a shared pool already made by an
  // earlier test is not carried over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code carries both numbers: one core * 10 + one thread = 11. Codes 100 and 101 tell a
  // failed affinity call from a wrong count.
  EXPECT_EXIT(
      {
        cpu_set_t mine;
        CPU_ZERO(&mine);
        if (sched_getaffinity(0, sizeof mine, &mine) != 0) std::_Exit(100);
        int lowest = 0;
        while (!CPU_ISSET(lowest, &mine)) ++lowest;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(lowest, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) std::_Exit(101);
        std::_Exit(static_cast<int>(allowed_core_count() * 10 + shared_work_pool().thread_count()));
      },
      ::testing::ExitedWithCode(11), "");
}
#endif

}  // namespace
}  // namespace korvidan
