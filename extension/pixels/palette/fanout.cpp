#include "pixels/palette/fanout.hpp"

#include <exception>
#include <mutex>

#include "core/parallel.hpp"

namespace tavrin::ext::palette {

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
  ParallelFor(static_cast<int64_t>(itemCount), FanOut::AllThreads, [&](uint32_t block, int64_t begin, int64_t end) {
    if (begin >= end) return;
    // An exception must not leave a worker thread; the caller rethrows it
    // once every block has finished.
    try {
      body(block, static_cast<uint64_t>(begin), static_cast<uint64_t>(end));
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrin::ext::palette
