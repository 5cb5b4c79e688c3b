#pragma once
// The worker-indexed fan-out of the extraction's stages: on the call's worker
// pool when it has one (the stages fan out several times, and starting
// threads for each costs more than a small stage), else on threads of its
// own. The blocks are the same either way.
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/parallel.hpp"
#include "core/worker_pool.hpp"

namespace tavrin::ext::backstitch {

// On the pool, blocks are taken from a counter by whichever workers are
// running, and the call returns once every block is done without waiting for
// pool threads the system has not woken yet: on a busy machine one late
// thread held up every stage it was asked into. A block's index and range do
// not depend on which thread runs it.
inline void fan_out(WorkerPool* pool, int64_t itemCount, const WorkerBody& body) {
  if (pool == nullptr) {
    ParallelFor(itemCount, FanOut::AllThreads, body);
    return;
  }
  const int64_t n = std::max<int64_t>(itemCount, 0);
  const auto blocks = static_cast<int64_t>(ParallelWorkerCount(n));
  const int64_t blockSize = (n + blocks - 1) / blocks;
  std::atomic<int64_t> next{0};
  pool->run_helpers(static_cast<unsigned>(blocks), [&](unsigned) {
    for (int64_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
      const int64_t begin = std::min(n, k * blockSize);
      body(static_cast<uint32_t>(k), begin, std::min(n, begin + blockSize));
    }
  });
}

}  // namespace tavrin::ext::backstitch
