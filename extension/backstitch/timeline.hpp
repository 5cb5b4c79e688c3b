#pragma once
// When the threads of an extraction ran which stage: recorded only while a
// benchmark has handed in a Timeline (never by the product's own calls, and
// never into the extraction's log). The calling thread marks the start of
// each stage; the fan-outs record each block's stretch on the thread that ran
// it, under the stage the caller marked last.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrin::ext::backstitch {

struct TimelineSpan {
  const char* stage;
  std::thread::id thread;
  bool caller;         // the calling thread's stretch of the whole stage
  int64_t begin, end;  // steady clock, ns
  int64_t cpu;         // the thread's CPU time in the span, ns
};

class Timeline {
 public:
  void add(const TimelineSpan& span) {
    std::lock_guard<std::mutex> lock(mutex_);
    spans_.push_back(span);
  }
  std::vector<TimelineSpan> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(spans_);
  }

 private:
  std::mutex mutex_;
  std::vector<TimelineSpan> spans_;
};

// The timeline being recorded: null unless a benchmark set one.
Timeline* recording_timeline() noexcept;
void set_recording_timeline(Timeline* timeline) noexcept;
int64_t timeline_now() noexcept;
int64_t timeline_thread_cpu() noexcept;

// On the calling thread: ends the stage marked last (when recording) and
// starts `stage`; nullptr ends it without starting another.
void timeline_mark(const char* stage) noexcept;
// The stage the calling thread marked last, for its fan-outs.
const char* timeline_stage() noexcept;

}  // namespace tavrin::ext::backstitch
