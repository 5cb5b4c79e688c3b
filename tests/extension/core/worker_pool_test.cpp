// WorkerPool: each run calls every worker once, on threads kept across runs,
// a run of helpers shares work among the threads that come, and destroying
// the pool ends its threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <unistd.h>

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

// Items taken from a shared counter are each done once, the caller always
// takes part, every body that started has finished when the run returns, and
// plain runs in between still call every worker.
TEST(WorkerPool, HelpersShareOutWorkAndFinishBeforeTheRunReturns) {
  WorkerPool pool;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const unsigned workers = 1 + round % 6;
    const int items = round % 3 == 0 ? 0 : 50 * round;
    std::vector<std::atomic<int>> done(static_cast<std::size_t>(items));
    std::atomic<int> next{0}, inside{0}, callerRan{0};
    const std::thread::id caller = std::this_thread::get_id();
    pool.run_helpers(workers, [&](unsigned k) {
      inside.fetch_add(1);
      if (k == 0 && std::this_thread::get_id() == caller) callerRan.fetch_add(1);
      for (int i; (i = next.fetch_add(1)) < items;) done[static_cast<std::size_t>(i)].fetch_add(1);
      inside.fetch_sub(1);
    });
    EXPECT_EQ(callerRan.load(), 1);
    EXPECT_EQ(inside.load(), 0) << "a helper still running";
    for (const auto& d : done) ASSERT_EQ(d.load(), 1);
    if (round % 10 == 0) {
      std::vector<std::atomic<int>> calls(workers);
      pool.run(workers, [&](unsigned k) { calls.at(k).fetch_add(1); });
      for (const auto& c : calls) ASSERT_EQ(c.load(), 1);
    }
  }
}

// How often a thread of this process has gone to sleep.
long sleeps_of(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  return -1;
}

// A pool grown for a large run wakes, for a smaller one, only the workers it
// calls: the others sleep through it.
TEST(WorkerPool, RunsLeaveTheThreadsTheyDoNotCallAsleep) {
  WorkerPool pool;
  std::vector<pid_t> tids(6, 0);
  pool.run(6, [&](unsigned k) { tids.at(k) = ::gettid(); });
  std::vector<long> before;
  for (unsigned k = 3; k < 6; ++k) before.push_back(sleeps_of(tids[k]));
  constexpr int kRuns = 100;
  std::atomic<int> calls{0};
  for (int i = 0; i < kRuns; ++i) pool.run(3, [&](unsigned) { calls.fetch_add(1); });
  EXPECT_EQ(calls.load(), 3 * kRuns);
  for (unsigned k = 3; k < 6; ++k) {
    SCOPED_TRACE(k);
    ASSERT_GE(before[k - 3], 0);
    EXPECT_LT(sleeps_of(tids[k]) - before[k - 3], kRuns / 10) << "woken by runs that do not call it";
  }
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
