#pragma once
// Fan-out of an operation's items over worker threads: one new thread per
// block, joined in start order before returning.
#include <cstdint>
#include <functional>

namespace tavrin::ext {

// Workers for itemCount items: the hardware concurrency (0 -> 4, capped at 16),
// never more than the items, at least 1.
uint64_t ParallelWorkerCount(uint64_t itemCount) noexcept;

// Makes ParallelWorkerCount see `processors` logical processors (tests);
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

}  // namespace tavrin::ext
