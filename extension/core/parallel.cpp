/*
 * Splits a count of items into contiguous blocks of equal size, the last of them possibly short or
 * empty, and runs a callback on each block. ParallelWorkerCount sizes each fan-out, and the
 * processor override feeds into it. Two forms start threads for the call and join them before
 * returning; the pool form lets the pool's threads draw block numbers from a shared counter.
 * Callbacks are captured by reference, which holds because no form returns while a block can still
 * be running.
 */
#include "core/parallel.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "core/worker_pool.hpp"

namespace tavrin::ext {
namespace {

std::atomic<bool> g_override{false};
std::atomic<unsigned> g_processors{0};

unsigned processor_count() noexcept {
  // An override of 0 is passed on as it is, so a test can play a machine whose count is unknown;
  // ParallelWorkerCount then gives 4.
  if (g_override.load(std::memory_order_relaxed)) return g_processors.load(std::memory_order_relaxed);
  // Asked once: the answer takes system calls, and calls that last well under
  // a millisecond ask it every time.
  static const unsigned hardware = std::thread::hardware_concurrency();
  return hardware;
}

bool run_blocks(uint64_t itemCount, uint64_t shift, uint64_t limit, const BlockBody& body) {
  const uint64_t workers = ParallelWorkerCount(itemCount);
  // Rounded up so that the blocks cover every item: 10 items on 4 workers give size 3 and blocks
  // 0-3, 3-6, 6-9, 9-10.
  const uint64_t blockSize = (itemCount + workers - 1) / workers;
  std::vector<std::thread> threads;
  threads.reserve(workers);
  bool started_all = true;
  for (uint64_t i = 0; i < workers; ++i) {
    const uint64_t begin = shift + i * blockSize;
    const uint64_t end = std::min(limit, shift + (i + 1) * blockSize);
    try {
      threads.emplace_back([begin, end, &body] {
        // Only end is clamped, so begin can lie past it: 17 items on 16 workers give size 2, and
        // block 10 would be 20 to 17.
        if (begin < end) body(begin, end);
      });
    } catch (const std::system_error&) {
      // The blocks from here on never run, so false means that only part of the items was handled.
      started_all = false;
      break;
    }
  }
  for (auto& t : threads) t.join();
  return started_all;
}

}  // namespace

unsigned LogicalProcessorCount() noexcept { return processor_count(); }

uint64_t ParallelWorkerCount(uint64_t itemCount) noexcept {
  uint64_t workers = processor_count();
  if (workers == 0) workers = 4;
  if (workers > 16) workers = 16;
  if (itemCount < workers) workers = itemCount;
  // Reached with 0 only for 0 items; callers divide by this result.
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
  // Also keeps the unsigned height - 2 from wrapping round to a huge count.
  if (height < 3) return true;
  return run_blocks(height - 2, 1, height - 1, body);
}

void ParallelFor(int64_t itemCount, FanOut form, const WorkerBody& body) {
  if (itemCount <= 0 && form == FanOut::CallingThread) return;
  const int64_t n = itemCount < 0 ? 0 : itemCount;
  const auto workers = static_cast<int64_t>(ParallelWorkerCount(n));
  const int64_t blockSize = (n + workers - 1) / workers;
  std::vector<std::thread> threads;
  try {
    threads.reserve(static_cast<std::size_t>(workers));
  } catch (const std::bad_alloc&) {
  }
  const int64_t first = form == FanOut::CallingThread ? 1 : 0;
  for (int64_t k = first; k < workers; ++k) {
    const int64_t begin = std::min(n, k * blockSize);
    const int64_t end = std::min(n, begin + blockSize);
    if (form == FanOut::CallingThread && begin >= end) continue;
    const auto worker = static_cast<uint32_t>(k);
    try {
      threads.emplace_back([worker, begin, end, &body] { body(worker, begin, end); });
    } catch (...) {
      // No thread (or no memory to record it): the block runs here instead.
      body(worker, begin, end);
    }
  }
  // Runs after the other threads have started, so that the caller's block overlaps with theirs.
  if (form == FanOut::CallingThread) body(0, 0, std::min(n, blockSize));
  for (auto& t : threads) t.join();
}

void ParallelFor(WorkerPool& pool, int64_t itemCount, const WorkerBody& body) {
  const int64_t n = itemCount < 0 ? 0 : itemCount;
  const auto workers = static_cast<int64_t>(ParallelWorkerCount(n));
  const int64_t blockSize = (n + workers - 1) / workers;
  std::atomic<int64_t> next{0};
  pool.run(static_cast<unsigned>(workers), [&](unsigned) {
    // The body gets the block number k, not the pool's worker number, since one thread may draw
    // several blocks.
    for (int64_t k; (k = next.fetch_add(1)) < workers;) {
      const int64_t begin = std::min(n, k * blockSize);
      body(static_cast<uint32_t>(k), begin, std::min(n, begin + blockSize));
    }
  });
}

void ParallelFill(void* address, uint8_t value, uint64_t byteCount) {
  constexpr uint64_t kChunk = 65536;
  // 100000 bytes make 2 chunks; the second is cut at byteCount and sets 34464 bytes.
  const uint64_t chunks = (byteCount + kChunk - 1) / kChunk;
  auto* bytes = static_cast<unsigned char*>(address);
  ParallelFor(static_cast<int64_t>(chunks), FanOut::CallingThread, [=](uint32_t, int64_t begin, int64_t end) {
    const uint64_t from = static_cast<uint64_t>(begin) * kChunk;
    const uint64_t to = std::min(static_cast<uint64_t>(end) * kChunk, byteCount);
    if (from < to) std::memset(bytes + from, value, to - from);
  });
}

}  // namespace tavrin::ext
