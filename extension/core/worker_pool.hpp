#pragma once
// Worker threads kept across calls: started when a run first needs them,
// woken for each run, and ended (joined) when the pool is destroyed, which
// for a pool held in a static is at library unload or program exit.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrin::ext {

class WorkerPool {
 public:
  using Body = std::function<void(unsigned worker)>;

  WorkerPool() = default;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs body(k) for k = 0 .. workers - 1: worker 0 on the calling thread,
  // the others on pool threads, and returns once every one has finished.
  // Missing threads are started first; when one cannot be started the run
  // goes on with the workers there are. Returns how many workers ran (at
  // least 1). Bodies must not throw. Runs of one pool must not overlap:
  // callers serialise them.
  unsigned run(unsigned workers, const Body& body);

  // For work that the workers share out as they go (a counter of items), so
  // that a worker that comes late finds nothing left: body(0) runs on the
  // calling thread, and body(k) on each pool thread k = 1 .. workers - 1
  // that wakes before body(0) has returned. Returns once body(0) and every
  // body that started have finished, without waiting for threads the system
  // has not run yet (on a busy machine that wait can be the longest part).
  // Returns how many workers the pool offered (at least 1). Bodies must not
  // throw; runs must not overlap, as for run().
  unsigned run_helpers(unsigned workers, const Body& body);

  // Threads the pool holds.
  std::size_t thread_count();

 private:
  // A pool thread; `seen` is the run generation when it was started.
  void loop(unsigned worker, uint64_t seen);
  // Starts missing threads for `workers` workers (as many as it can) and
  // returns how many workers there are; called with mutex_ held.
  unsigned grow(unsigned workers);
  // Wakes workers 1 .. called for the run just set up.
  void wake(unsigned called);

  std::mutex mutex_;
  // One per pool thread (wakes_[k - 1] wakes worker k), so that a run wakes
  // only the workers it calls: the others stay asleep when the pool has
  // grown for a larger run.
  std::deque<std::condition_variable> wakes_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;  // threads_[k - 1] is worker k
  const Body* body_ = nullptr;
  uint64_t generation_ = 0;
  unsigned called_ = 0;   // workers 1 .. called_ take part in the current run
  unsigned pending_ = 0;  // of those, the ones still running
  bool helpers_ = false;  // the current run is run_helpers'
  bool closed_ = false;   // its body(0) has returned: late workers skip it
  unsigned running_ = 0;  // its workers inside the body
  bool stop_ = false;
};

}  // namespace tavrin::ext
