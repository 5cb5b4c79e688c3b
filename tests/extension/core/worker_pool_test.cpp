// WorkerPool: each run calls every worker once, on threads kept across runs
// and started as runs first need them, a run of helpers shares work among
// the threads that come in time, workers sleep between runs, and destroying
// the pool ends its threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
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

// Threads start only when a run first needs them, plain runs and helpers'
// alike, and the pool keeps them for the runs after.
TEST(WorkerPool, ThreadsStartWhenARunFirstNeedsThem) {
  struct Step {
    bool helpers;
    unsigned workers;
    std::size_t threadsAfter;
  };
  const Step steps[] = {{false, 1, 0}, {true, 1, 0}, {true, 0, 0}, {true, 3, 2}, {false, 2, 2},
                        {false, 4, 3}, {true, 7, 6}, {false, 5, 6}, {true, 2, 6}};
  WorkerPool pool;
  EXPECT_EQ(pool.thread_count(), 0u);
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << (step.helpers ? "helpers " : "run ") << step.workers);
    std::atomic<int> calls{0};
    const auto body = [&](unsigned) { calls.fetch_add(1); };
    const unsigned offered = step.helpers ? pool.run_helpers(step.workers, body) : pool.run(step.workers, body);
    EXPECT_EQ(offered, std::max(1u, step.workers));
    if (!step.helpers) EXPECT_EQ(calls.load(), static_cast<int>(offered));
    EXPECT_GE(calls.load(), 1);
    EXPECT_EQ(pool.thread_count(), step.threadsAfter);
  }
}

// Sets the stack size of threads started without attributes (std::thread's)
// for the scope: a size no system can give makes every start fail.
class DefaultStackSize {
 public:
  explicit DefaultStackSize(std::size_t bytes) {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t attr;
    pthread_getattr_default_np(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    ok_ = pthread_setattr_default_np(&attr) == 0;
    pthread_attr_destroy(&attr);
  }
  ~DefaultStackSize() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  bool ok() const { return ok_; }

 private:
  pthread_attr_t saved_;
  bool ok_ = false;
};

// A thread that cannot start is skipped: the run goes on with the workers
// there are, each called once, and a later run starts the missing ones.
TEST(WorkerPool, RunsGoOnWithTheThreadsThatStarted) {
  WorkerPool pool;
  ASSERT_EQ(pool.run(2, [](unsigned) {}), 2u);
  for (const bool helpers : {false, true}) {
    SCOPED_TRACE(helpers ? "helpers" : "run");
    std::vector<std::atomic<int>> calls(5);
    unsigned offered = 0;
    {
      const DefaultStackSize huge(std::size_t{1} << 46);
      ASSERT_TRUE(huge.ok());
      const auto body = [&](unsigned k) { calls.at(k).fetch_add(1); };
      offered = helpers ? pool.run_helpers(5, body) : pool.run(5, body);
    }
    EXPECT_EQ(offered, 2u);
    EXPECT_EQ(pool.thread_count(), 1u);
    EXPECT_EQ(calls[0].load(), 1);
    if (!helpers) EXPECT_EQ(calls[1].load(), 1);
    for (unsigned k = 2; k < 5; ++k) EXPECT_EQ(calls[k].load(), 0);
  }
  EXPECT_EQ(pool.run(5, [](unsigned) {}), 5u);
  EXPECT_EQ(pool.thread_count(), 4u);
}

// A helper that comes after body(0) has returned does not start the body:
// bodies of runs already over never run, and every one that started has
// finished when its run returns, with plain runs and helpers' runs of
// different sizes in quick succession.
TEST(WorkerPool, LateHelpersStayOutOfRunsThatAreOver) {
  constexpr int kRuns = 3000;
  WorkerPool pool;
  std::vector<std::atomic<bool>> open(kRuns);
  std::vector<std::atomic<int>> inside(kRuns);
  std::atomic<int> late{0};
  std::vector<WorkerPool::Body> bodies;
  bodies.reserve(kRuns);
  for (int r = 0; r < kRuns; ++r) {
    bodies.emplace_back([&, r](unsigned) {
      if (!open[static_cast<std::size_t>(r)].load()) late.fetch_add(1);
      inside[static_cast<std::size_t>(r)].fetch_add(1);
      inside[static_cast<std::size_t>(r)].fetch_sub(1);
    });
  }
  for (int r = 0; r < kRuns; ++r) {
    const auto i = static_cast<std::size_t>(r);
    const unsigned workers = 2 + static_cast<unsigned>(r % 5);
    open[i].store(true);
    if (r % 7 == 3) {
      ASSERT_EQ(pool.run(workers, bodies[i]), workers);
    } else {
      pool.run_helpers(workers, bodies[i]);
    }
    open[i].store(false);
    ASSERT_EQ(inside[i].load(), 0) << "run " << r << " returned with a body still running";
  }
  EXPECT_EQ(late.load(), 0);
}

// CPU time of a thread of this process, in clock ticks.
long cpu_ticks_of(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// Workers with no run watch for the next one only briefly, then sleep:
// between runs a pool takes no processor time.
TEST(WorkerPool, IdleWorkersSleep) {
  WorkerPool pool;
  std::vector<pid_t> tids(5, 0);
  for (const bool helpers : {false, true}) {
    SCOPED_TRACE(helpers ? "after helpers" : "after a run");
    const auto body = [&](unsigned k) { tids.at(k) = ::gettid(); };
    helpers ? pool.run_helpers(5, body) : pool.run(5, body);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<long> before;
    for (unsigned k = 1; k < 5; ++k) before.push_back(cpu_ticks_of(tids[k]));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (unsigned k = 1; k < 5; ++k) {
      SCOPED_TRACE(k);
      // A tick is 10 ms: a worker that kept spinning would take about 30.
      EXPECT_LE(cpu_ticks_of(tids[k]) - before[k - 1], 2);
    }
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
