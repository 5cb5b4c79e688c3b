#pragma once
// The palette operations' fan-out: the worker-indexed blocks of ParallelFor
// (each runs exactly once, on the calling thread when its own thread cannot
// be started); an exception thrown by a block is passed to the caller after
// every block has finished.
#include <cstdint>
#include <functional>

namespace tavrin::ext::palette {

struct BlockPlan {
  uint64_t workers = 1;
  uint64_t blockSize = 0;
};

// Worker count and block size of ParallelFor for itemCount items.
BlockPlan PlanBlocks(uint64_t itemCount) noexcept;

// body(block, begin, end) for every non-empty block of PlanBlocks(itemCount).
using IndexedBlockBody = std::function<void(uint64_t block, uint64_t begin, uint64_t end)>;
void RunBlocks(uint64_t itemCount, const IndexedBlockBody& body);

// side() on a thread kept for it (one caller at a time; a concurrent caller
// starts one of its own) while main() runs on the calling thread; returns
// once both have finished. side must not throw; an exception from main is
// passed to the caller after side has finished.
void RunBeside(const std::function<void()>& side, const std::function<void()>& main);

}  // namespace tavrin::ext::palette
