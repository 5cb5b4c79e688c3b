#pragma once
// The worker-indexed fan-out of the extraction's stages: on the call's worker
// pool when it has one (the stages fan out several times, and starting
// threads for each costs more than a small stage), else on threads of its
// own. The blocks are the same either way.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "backstitch/timeline.hpp"
#include "core/parallel.hpp"
#include "core/worker_pool.hpp"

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

// body(worker) on up to `workers` workers that share out the work among
// themselves as they go (a counter of items): on the pool, the call returns
// once the calling thread's body and those that started have finished,
// without waiting for pool threads that wake after the work is gone (on a
// busy machine that wait can be longer than a short stage). `worked` tells
// whether the body took any work, for the timeline. Bodies must not throw.
template <class Body>
void fan_out_shared(WorkerPool* pool, int64_t workers, const Body& body) {
  Timeline* timeline = recording_timeline();
  const char* stage = timeline != nullptr ? timeline_stage() : nullptr;
  const auto run = [&](uint32_t worker) {
    const int64_t start = timeline != nullptr ? timeline_now() : 0, cpu = timeline != nullptr ? timeline_thread_cpu() : 0;
    const bool worked = body(worker);
    if (timeline == nullptr || !worked) return;
    try {
      timeline->add({stage, std::this_thread::get_id(), false, start, timeline_now(), timeline_thread_cpu() - cpu});
    } catch (...) {
      // Only the benchmark's record loses the span.
    }
  };
  if (pool == nullptr) {
    ParallelFor(workers, FanOut::AllThreads, [&](uint32_t worker, int64_t, int64_t) { run(worker); });
    return;
  }
  pool->run_helpers(static_cast<unsigned>(std::max<int64_t>(1, workers)), [&](unsigned worker) { run(worker); });
}

// body(item) for the items 0 .. count - 1, taken in turn by the workers, so
// that a worker that starts late or is slowed by other work on its
// processor holds up no more than its last item.
template <class Body>
void fan_out_in_turn(WorkerPool* pool, int64_t count, const Body& body) {
  std::atomic<int64_t> next{0};
  fan_out_shared(pool, static_cast<int64_t>(ParallelWorkerCount(count)), [&](uint32_t) {
    bool worked = false;
    for (int64_t item; (item = next.fetch_add(1, std::memory_order_relaxed)) < count; worked = true) body(item);
    return worked;
  });
}

// Stages of items in one fan-out, for stages too short to wake the workers
// for each: body(stage, item) for the items 0 .. counts[stage] - 1 of each
// stage, taken in turn, stage by stage; an item starts once every item of
// the stages before has finished and before(stage) has run (on the worker
// that finished the stage before; for stage 0 before the fan-out). An item
// waits only for items taken before it, by workers that are running them.
// Bodies and before must not throw.
template <class Body, class Before>
void fan_out_stages(WorkerPool* pool, const std::vector<int64_t>& counts, const Body& body, const Before& before) {
  const std::size_t stages = counts.size();
  std::vector<int64_t> first(stages + 1, 0);
  for (std::size_t s = 0; s < stages; ++s) first[s + 1] = first[s] + counts[s];
  const std::unique_ptr<std::atomic<int64_t>[]> left(new std::atomic<int64_t>[stages]);
  for (std::size_t s = 0; s < stages; ++s) left[s].store(counts[s], std::memory_order_relaxed);
  std::atomic<std::size_t> open{0};  // the stages before it are done
  // Runs before() for the stages from s on whose stages before are done.
  const auto open_from = [&](std::size_t s) {
    for (; s < stages; ++s) {
      before(s);
      open.store(s + 1, std::memory_order_release);
      if (counts[s] != 0) return;
    }
  };
  open_from(0);
  fan_out_in_turn(pool, first[stages], [&](int64_t item) {
    const auto s = static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), item) - first.begin() - 1);
    while (open.load(std::memory_order_acquire) <= s) std::this_thread::yield();
    body(s, item - first[s]);
    if (left[s].fetch_sub(1, std::memory_order_acq_rel) == 1) open_from(s + 1);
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
template <class Body>
[[gnu::flatten, gnu::target("popcnt")]] bool run_shared_popcnt(const Body& body, uint32_t worker) {
  return body(worker);
}
template <class Body>
[[gnu::flatten, gnu::target("popcnt")]] void run_item_popcnt(const Body& body, int64_t item) {
  body(item);
}
#endif

// fan_out_shared for bodies that read colours from the ink bits' store (see
// fan_out_counting).
template <class Body>
void fan_out_shared_counting(WorkerPool* pool, int64_t workers, const Body& body) {
#if defined(__x86_64__) || defined(__i386__)
  if (have_popcnt()) {
    fan_out_shared(pool, workers, [&](uint32_t worker) { return run_shared_popcnt(body, worker); });
    return;
  }
#endif
  fan_out_shared(pool, workers, body);
}

// use(item) with item(int64_t) calling body(int64_t), for item bodies that
// read colours from the ink bits' store (see fan_out_counting) and run in a
// fan-out of the caller's: in the copy built for the population count where
// the processor has it.
template <class Body, class Use>
void with_counting_items(const Body& body, const Use& use) {
#if defined(__x86_64__) || defined(__i386__)
  if (have_popcnt()) {
    use([&](int64_t item) { run_item_popcnt(body, item); });
    return;
  }
#endif
  use(body);
}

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
