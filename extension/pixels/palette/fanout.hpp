#pragma once
// The palette operations' fan-out: the blocks of ParallelFor, each run exactly
// once even when a worker thread cannot be started (the calling thread then
// runs the missing blocks itself after the others have been joined).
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

}  // namespace tavrin::ext::palette
