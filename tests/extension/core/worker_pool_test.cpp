// WorkerPool: each run calls every worker once, on threads kept across runs,
// and destroying the pool ends its threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/worker_pool.hpp"

namespace {

using tavrin::ext::WorkerPool;

std::size_t task_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(WorkerPool, EveryWorkerRunsOncePerRunOnThreadsKeptAcrossRuns) {
  const std::size_t before = task_count();
  {
    WorkerPool pool;
    const unsigned sizes[] = {1, 3, 6, 2, 6, 0, 5, 1, 4};
    for (int round = 0; round < 20; ++round) {
      for (const unsigned workers : sizes) {
        SCOPED_TRACE(workers);
        std::vector<std::atomic<int>> calls(std::max(1u, workers));
        std::mutex m;
        std::set<std::thread::id> ids;
        const unsigned ran = pool.run(workers, [&](unsigned k) {
          calls.at(k).fetch_add(1);
          std::lock_guard<std::mutex> lock(m);
          ids.insert(std::this_thread::get_id());
        });
        ASSERT_EQ(ran, std::max(1u, workers));
        for (const auto& c : calls) EXPECT_EQ(c.load(), 1);
        EXPECT_EQ(ids.size(), ran) << "each worker on a thread of its own";
      }
    }
    EXPECT_EQ(pool.thread_count(), 5u);
    EXPECT_EQ(task_count(), before + 5);
  }
  EXPECT_EQ(task_count(), before);
}

TEST(WorkerPool, CallerIsWorkerZero) {
  WorkerPool pool;
  std::thread::id zero;
  pool.run(3, [&](unsigned k) {
    if (k == 0) zero = std::this_thread::get_id();
  });
  EXPECT_EQ(zero, std::this_thread::get_id());
}

TEST(WorkerPool, RunsFromTwoThreadsInTurn) {
  WorkerPool pool;
  std::mutex serial;
  std::atomic<long> sum{0};
  auto caller = [&] {
    for (int i = 0; i < 100; ++i) {
      std::lock_guard<std::mutex> lock(serial);
      pool.run(4, [&](unsigned k) { sum.fetch_add(k + 1); });
    }
  };
  std::thread a(caller), b(caller);
  a.join();
  b.join();
  EXPECT_EQ(sum.load(), 200 * (1 + 2 + 3 + 4));
  EXPECT_EQ(pool.thread_count(), 3u);
}

}  // namespace
