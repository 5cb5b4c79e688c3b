#include "backstitch/timeline.hpp"

#include <chrono>

namespace tavrin::ext::backstitch {
namespace {

std::atomic<Timeline*> g_timeline{nullptr};

struct CallerStage {
  const char* stage = nullptr;
  int64_t begin = 0;
};
thread_local CallerStage t_stage;

}  // namespace

Timeline* recording_timeline() noexcept { return g_timeline.load(std::memory_order_relaxed); }

void set_recording_timeline(Timeline* timeline) noexcept { g_timeline.store(timeline); }

int64_t timeline_now() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void timeline_mark(const char* stage) noexcept {
  Timeline* timeline = recording_timeline();
  if (timeline == nullptr) return;
  const int64_t now = timeline_now();
  try {
    if (t_stage.stage != nullptr) timeline->add({t_stage.stage, std::this_thread::get_id(), true, t_stage.begin, now});
  } catch (...) {
    // A benchmark's record only: a span lost to a failed allocation changes
    // nothing of the call.
  }
  t_stage = {stage, now};
}

const char* timeline_stage() noexcept { return t_stage.stage; }

}  // namespace tavrin::ext::backstitch
