#pragma once
// Worker threads kept across calls: started when a run first needs them,
// woken for each run, and ended (joined) when the pool is destroyed, which
// for a pool held in a static is at library unload or program exit.
#include <condition_variable>
#include <cstdint>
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

  // Threads the pool holds.
  std::size_t thread_count();

 private:
  // A pool thread; `seen` is the run generation when it was started.
  void loop(unsigned worker, uint64_t seen);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;  // threads_[k - 1] is worker k
  const Body* body_ = nullptr;
  uint64_t generation_ = 0;
  unsigned called_ = 0;   // workers 1 .. called_ take part in the current run
  unsigned pending_ = 0;  // of those, the ones still running
  bool stop_ = false;
};

}  // namespace tavrin::ext
