#pragma once
// Worker threads kept across calls: started when a run first needs them,
// woken for each run, and ended (joined) when the pool is destroyed, which
// for a pool held in a static is at library unload or program exit.
//
// A run is published in one word that the workers watch, for a few
// microseconds after their last run and then asleep on a futex, so that
// runs in quick succession start without a system call; the end of a run is
// a count that the workers bring down, the last one waking the caller only
// when it has gone to sleep.
#include <atomic>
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
  // The run word once it names a generation other than `seen`, or once the
  // pool stops: watched for a short while, then asleep.
  uint64_t next_run(unsigned worker, uint64_t seen);
  // Starts missing threads for `workers` workers (as many as it can) and
  // returns how many workers there are.
  unsigned grow(unsigned workers);
  // Publishes a run of workers 1 .. called and wakes those asleep.
  void start(unsigned called, bool helpers, const Body& body);
  // A worker leaves the run it joined.
  void leave();
  // Waits until every worker that joined the run has left it; for helpers,
  // first closes the run to workers not yet in.
  void finish(bool helpers);

  // The run: generation << kGenShift | helpers << kCalledBits | called.
  // Only the caller writes it (and bell_, body_, stop_).
  alignas(64) std::atomic<uint64_t> run_{0};
  std::atomic<uint32_t> bell_{0};  // changes with every run and at stop; the workers sleep on it
  std::atomic<const Body*> body_{nullptr};
  std::atomic<bool> stop_{false};
  // generation << kGenShift | closed << kCalledBits | workers inside the body.
  // A worker joins a helpers' run only while it is open, and leaves any run
  // by counting itself out; a run ends when it is closed and empty.
  alignas(64) std::atomic<uint64_t> join_{0};
  alignas(64) std::atomic<uint32_t> sleepers_{0};  // workers asleep on bell_
  alignas(64) std::atomic<uint32_t> ended_{0};     // changes as runs end; the caller sleeps on it
  std::atomic<bool> callerAsleep_{false};
  alignas(64) uint64_t generation_ = 0;  // the caller's count of runs
  std::mutex mutex_;                     // threads_
  std::vector<std::thread> threads_;     // threads_[k - 1] is worker k
};

}  // namespace tavrin::ext
