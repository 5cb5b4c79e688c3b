#pragma once
// Fan-out of an operation's items over worker threads: one new thread per
// block, joined in start order before returning.
#include <concepts>
#include <cstdint>
#include <functional>

namespace tavrin::ext {

// Workers for itemCount items: the hardware concurrency (0 -> 4, capped at 16),
// never more than the items, at least 1.
uint64_t ParallelWorkerCount(uint64_t itemCount) noexcept;

// Signed item counts (rows, cells, lines of a pass): a count of 0 or below
// gives 1 worker.
template <std::signed_integral T>
uint64_t ParallelWorkerCount(T itemCount) noexcept {
  return itemCount <= 0 ? 1 : ParallelWorkerCount(static_cast<uint64_t>(itemCount));
}

// The logical processor count that the standard library reports (0 when it
// cannot tell), or the count set by SetProcessorCountForTesting.
unsigned LogicalProcessorCount() noexcept;

// Makes ParallelWorkerCount and LogicalProcessorCount see `processors`
// logical processors (tests);
// useOverride=false goes back to the machine's own count.
void SetProcessorCountForTesting(unsigned processors, bool useOverride) noexcept;

using BlockBody = std::function<void(uint64_t begin, uint64_t end)>;

// Runs body over contiguous blocks [begin, end) of [0, itemCount), each on its
// own thread. Blocks that come out empty still get their thread and do
// nothing. Returns false when a thread could not be started; the threads that
// did start have been joined by then.
bool ParallelFor(uint64_t itemCount, const BlockBody& body);

// The row variant: items are the inner rows 1 .. height-2 of a picture; body
// receives row ranges [rowBegin, rowEnd). Pictures under 3 rows have no inner
// rows and run nothing.
bool ParallelForInnerRows(uint64_t height, const BlockBody& body);

// The worker-indexed fan-out: body(k, begin, end) for block k of
// [0, itemCount), blocks sized as above (W = ParallelWorkerCount(itemCount)).
//  - AllThreads: every block k = 0 .. W-1 runs on a thread of its own, empty
//    blocks included; the caller only waits.
//  - CallingThread: block 0 runs on the calling thread, every other non-empty
//    block on a thread of its own; empty blocks start nothing.
// A count of 0 or below runs nothing in the calling-thread form and one empty
// block in the all-threads form. When a thread cannot be started its block
// runs on the calling thread instead, so every block always runs; all
// started threads are joined, in start order, before the call returns.
// Bodies must not throw.
enum class FanOut { AllThreads, CallingThread };
using WorkerBody = std::function<void(uint32_t worker, int64_t begin, int64_t end)>;
void ParallelFor(int64_t itemCount, FanOut form, const WorkerBody& body);

// The worker-indexed fan-out on a pool's threads, for operations that fan
// out many times: body(k, begin, end) for every block k = 0 .. W-1 as above,
// empty blocks included, each exactly once, on the calling thread and the
// pool's. When the pool has fewer threads than blocks, the threads it has
// take the remaining blocks in turn. Bodies must not throw.
class WorkerPool;
void ParallelFor(WorkerPool& pool, int64_t itemCount, const WorkerBody& body);

// Sets byteCount bytes from address to value, in 64 KiB chunks fanned out in
// the calling-thread form.
void ParallelFill(void* address, uint8_t value, uint64_t byteCount);

}  // namespace tavrin::ext
