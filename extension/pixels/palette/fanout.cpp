#include "pixels/palette/fanout.hpp"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/parallel.hpp"
#include "core/worker_pool.hpp"

namespace tavrin::ext::palette {
namespace {

// The palette operations run many short fan-outs per call (one per clustering
// round); threads kept between them cost a wake-up instead of a start. One
// caller at a time uses the kept threads; a concurrent caller starts its own.
std::mutex g_poolLock;
thread_local bool t_holdsPool = false;  // a block that fans out again starts its own threads

WorkerPool& kept_pool() {
  static WorkerPool pool;
  return pool;
}

// The thread beside the caller's (RunBeside), kept as the block workers are.
std::mutex g_sideLock;

WorkerPool& side_pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

BlockPlan PlanBlocks(uint64_t itemCount) noexcept {
  BlockPlan plan;
  plan.workers = ParallelWorkerCount(itemCount);
  plan.blockSize = (itemCount + plan.workers - 1) / plan.workers;
  return plan;
}

void RunBlocks(uint64_t itemCount, const IndexedBlockBody& body) {
  if (itemCount == 0) return;
  std::mutex failureLock;
  std::exception_ptr failure;
  const WorkerBody run = [&](uint32_t block, int64_t begin, int64_t end) {
    if (begin >= end) return;
    // An exception must not leave a worker thread; the caller rethrows it
    // once every block has finished.
    try {
      body(block, static_cast<uint64_t>(begin), static_cast<uint64_t>(end));
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  const auto n = static_cast<int64_t>(itemCount);
  std::unique_lock<std::mutex> lock(g_poolLock, std::defer_lock);
  if (!t_holdsPool && lock.try_lock()) {
    t_holdsPool = true;
    ParallelFor(kept_pool(), n, run);
    t_holdsPool = false;
  } else {
    ParallelFor(n, FanOut::AllThreads, run);
  }
  if (failure) std::rethrow_exception(failure);
}

void RunBeside(const std::function<void()>& side, const std::function<void()>& main) {
  std::exception_ptr failure;
  auto guarded = [&] {
    try {
      main();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  std::unique_lock<std::mutex> lock(g_sideLock, std::try_to_lock);
  if (lock.owns_lock()) {
    const unsigned ran = side_pool().run(2, [&](unsigned worker) { worker == 0 ? guarded() : side(); });
    if (ran < 2) side();
  } else {
    std::thread own;
    try {
      own = std::thread(side);
    } catch (const std::system_error&) {
    }
    guarded();
    if (own.joinable())
      own.join();
    else
      side();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrin::ext::palette
