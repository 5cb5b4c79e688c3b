/*
 * Each mark closes the span that the same thread's previous mark opened and adds it to the
 * recording timeline, if one is set.
 */
#include "backstitch/timeline.hpp"

#include <time.h>

#include <chrono>

namespace tavrin::ext::backstitch {
namespace {

std::atomic<Timeline*> g_timeline{nullptr};

struct CallerStage {
  const char* stage = nullptr;
  int64_t begin = 0, cpu = 0;
};
// Per thread, so marks take no lock; a worker asking timeline_stage() sees its own marks, not its
// caller's.
thread_local CallerStage t_stage;

}  // namespace

Timeline* recording_timeline() noexcept { return g_timeline.load(std::memory_order_relaxed); }

void set_recording_timeline(Timeline* timeline) noexcept { g_timeline.store(timeline); }

int64_t timeline_now() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t timeline_thread_cpu() noexcept {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Widened before multiplying, so a 32-bit tv_sec cannot overflow.
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void timeline_mark(const char* stage) noexcept {
  Timeline* timeline = recording_timeline();
  if (timeline == nullptr) return;
  // One reading serves as the old stage's end and the new one's begin, leaving no gap between
  // them.
  const int64_t now = timeline_now(), cpu = timeline_thread_cpu();
  try {
    if (t_stage.stage != nullptr) {
      timeline->add({t_stage.stage, std::this_thread::get_id(), true, t_stage.begin, now, cpu - t_stage.cpu});
    }
  } catch (...) {
    // A benchmark's record only: a span lost to a failed allocation changes
    // nothing of the call.
  }
  // Outside the try: the new stage starts even if the span was lost.
  t_stage = {stage, now, cpu};
}

const char* timeline_stage() noexcept { return t_stage.stage; }

}  // namespace tavrin::ext::backstitch
