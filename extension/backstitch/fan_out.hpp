#pragma once
// The worker-indexed fan-out of the extraction's stages: on the call's worker
// pool when it has one (the stages fan out several times, and starting
// threads for each costs more than a small stage), else on threads of its
// own. The blocks are the same either way.
#include <atomic>
#include <cstdint>

#include "backstitch/timeline.hpp"
#include "core/parallel.hpp"

namespace tavrin::ext::backstitch {

inline void fan_out_untimed(WorkerPool* pool, int64_t itemCount, const WorkerBody& body) {
  if (pool != nullptr) {
    ParallelFor(*pool, itemCount, body);
  } else {
    ParallelFor(itemCount, FanOut::AllThreads, body);
  }
}

// With a timeline recording, each non-empty block's stretch goes into it
// under the caller's stage.
inline void fan_out(WorkerPool* pool, int64_t itemCount, const WorkerBody& body) {
  Timeline* timeline = recording_timeline();
  if (timeline == nullptr) {
    fan_out_untimed(pool, itemCount, body);
    return;
  }
  const char* stage = timeline_stage();
  fan_out_untimed(pool, itemCount, [&](uint32_t worker, int64_t begin, int64_t end) {
    const int64_t start = timeline_now(), cpu = timeline_thread_cpu();
    body(worker, begin, end);
    if (begin >= end) return;
    try {
      timeline->add({stage, std::this_thread::get_id(), false, start, timeline_now(), timeline_thread_cpu() - cpu});
    } catch (...) {
      // Only the benchmark's record loses the span.
    }
  });
}

// body(item) for the items 0 .. count - 1, taken in turn by the workers of
// fan_out over the items, so that a worker that starts late or is slowed by
// other work on its processor holds up no more than its last item.
template <class Body>
void fan_out_in_turn(WorkerPool* pool, int64_t count, const Body& body) {
  std::atomic<int64_t> next{0};
  fan_out(pool, count, [&](uint32_t, int64_t begin, int64_t end) {
    if (begin >= end) return;
    for (int64_t item; (item = next.fetch_add(1, std::memory_order_relaxed)) < count;) body(item);
  });
}

#if defined(__x86_64__) || defined(__i386__)
inline bool have_popcnt() noexcept {
  static const bool have = __builtin_cpu_supports("popcnt");
  return have;
}
// The body with everything it calls inlined into a copy compiled for the
// population count instruction, which the ink bits' bit count becomes there.
template <class Body>
[[gnu::flatten, gnu::target("popcnt")]] void run_popcnt(const Body& body, uint32_t worker, int64_t begin,
                                                        int64_t end) {
  body(worker, begin, end);
}
#endif

// fan_out for bodies that read colours from the ink bits' store (a bit count
// per read): on processors with a population count instruction they run in
// a copy built for it, chosen once per process.
template <class Body>
void fan_out_counting(WorkerPool* pool, int64_t itemCount, const Body& body) {
#if defined(__x86_64__) || defined(__i386__)
  if (have_popcnt()) {
    fan_out(pool, itemCount, [&](uint32_t worker, int64_t begin, int64_t end) { run_popcnt(body, worker, begin, end); });
    return;
  }
#endif
  fan_out(pool, itemCount, body);
}

}  // namespace tavrin::ext::backstitch
