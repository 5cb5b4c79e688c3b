#pragma once
// The whole-picture mask passes: every pixel decided alone, spread over
// worker threads in blocks of pixels, with one atomic addition per worker.
#include <atomic>
#include <cstdint>

#include "core/parallel.hpp"

namespace tavrin::ext::fill {

// Runs visit(index) -> bool over every pixel of a picture of `pixels` pixels
// and returns how many visits returned true.
template <class Visit>
uint64_t count_over_pixels(uint64_t pixels, const Visit& visit) {
  std::atomic<uint64_t> total{0};
  ParallelFor(static_cast<int64_t>(pixels), FanOut::AllThreads, [&](uint32_t, int64_t begin, int64_t end) {
    uint64_t counted = 0;
    for (int64_t i = begin; i < end; ++i) counted += visit(static_cast<uint64_t>(i)) ? 1 : 0;
    total.fetch_add(counted, std::memory_order_relaxed);
  });
  return total.load();
}

}  // namespace tavrin::ext::fill
