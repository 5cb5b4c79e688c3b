#include "core/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace tavrin::ext {
namespace {

std::atomic<bool> g_override{false};
std::atomic<unsigned> g_processors{0};

unsigned processor_count() noexcept {
  if (g_override.load(std::memory_order_relaxed)) return g_processors.load(std::memory_order_relaxed);
  return std::thread::hardware_concurrency();
}

bool run_blocks(uint64_t itemCount, uint64_t shift, uint64_t limit, const BlockBody& body) {
  const uint64_t workers = ParallelWorkerCount(itemCount);
  const uint64_t blockSize = (itemCount + workers - 1) / workers;
  std::vector<std::thread> threads;
  threads.reserve(workers);
  bool started_all = true;
  for (uint64_t i = 0; i < workers; ++i) {
    const uint64_t begin = shift + i * blockSize;
    const uint64_t end = std::min(limit, shift + (i + 1) * blockSize);
    try {
      threads.emplace_back([begin, end, &body] {
        if (begin < end) body(begin, end);
      });
    } catch (const std::system_error&) {
      started_all = false;
      break;
    }
  }
  for (auto& t : threads) t.join();
  return started_all;
}

}  // namespace

uint64_t ParallelWorkerCount(uint64_t itemCount) noexcept {
  uint64_t workers = processor_count();
  if (workers == 0) workers = 4;
  if (workers > 16) workers = 16;
  if (itemCount < workers) workers = itemCount;
  if (workers == 0) workers = 1;
  return workers;
}

void SetProcessorCountForTesting(unsigned processors, bool useOverride) noexcept {
  g_processors.store(processors, std::memory_order_relaxed);
  g_override.store(useOverride, std::memory_order_relaxed);
}

bool ParallelFor(uint64_t itemCount, const BlockBody& body) {
  return run_blocks(itemCount, 0, itemCount, body);
}

bool ParallelForInnerRows(uint64_t height, const BlockBody& body) {
  if (height < 3) return true;
  return run_blocks(height - 2, 1, height - 1, body);
}

}  // namespace tavrin::ext
