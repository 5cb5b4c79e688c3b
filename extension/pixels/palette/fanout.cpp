#include "pixels/palette/fanout.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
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
  const BlockPlan plan = PlanBlocks(itemCount);
  auto done = std::make_unique<std::atomic<bool>[]>(plan.workers);
  std::mutex failureLock;
  std::exception_ptr failure;
  const bool all = ParallelFor(itemCount, [&](uint64_t begin, uint64_t end) {
    const uint64_t block = begin / plan.blockSize;
    // An exception must not leave a worker thread; the caller rethrows it.
    try {
      body(block, begin, end);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
    done[block].store(true, std::memory_order_release);
  });
  if (failure) std::rethrow_exception(failure);
  if (all) return;
  for (uint64_t block = 0; block < plan.workers; ++block) {
    const uint64_t begin = block * plan.blockSize;
    const uint64_t end = std::min(itemCount, begin + plan.blockSize);
    if (begin < end && !done[block].load(std::memory_order_acquire)) body(block, begin, end);
  }
}

}  // namespace tavrin::ext::palette
