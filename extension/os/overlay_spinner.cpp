// The busy overlay: a spinner of white spokes, drawn by a thread of its own in
// a click-through window above the main window while the program's own
// thread is blocked.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "api/os.h"
#include "core/export.hpp"
#include "os/main_window.hpp"
#include "overlay/overlay_window.hpp"
#include "overlay/spinner_raster.hpp"

using namespace tavrin::ext;
namespace overlay = tavrin::platform::overlay;

namespace {

constexpr auto kFramePause = std::chrono::milliseconds(16);
constexpr auto kStopWait = std::chrono::milliseconds(2000);

struct OverlayState {
  std::atomic<double> spokeCount{8};
  std::atomic<double> spokeWidth{6};
  std::atomic<double> spokeLength{24};
  std::atomic<double> outlineWidth{2};
  std::atomic<double> degreesPerSecond{240};
  std::atomic<double> innerRadius{0};
  std::atomic<double> centreX{0};
  std::atomic<double> centreY{0};
  std::atomic<uint64_t> target{0};
  std::atomic<bool> running{false};
  std::atomic<bool> stop{false};
  // Wakes the frame pause early on a stop request and tells the stopping
  // side that the thread has ended.
  std::mutex wakeMutex;
  std::condition_variable wake;
  std::thread thread;  // touched by the exports and unload only
};

OverlayState& state() {
  // Never destroyed: a thread that outlived its stop wait may still read it.
  static OverlayState* s = new OverlayState();
  return *s;
}

// A rounded screen coordinate (halves away from zero) that X can carry.
int screen_offset(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::round(v), -30000.0, 30000.0));
}

void spinner_thread(OverlayState& s) {
  overlay::OverlayWindow window;
  window.create();  // without a display the thread runs and draws nothing
  overlay::SpinnerFrame frame;
  double angle = 0;
  auto last = std::chrono::steady_clock::now();
  while (!s.stop.load()) {
    const auto now = std::chrono::steady_clock::now();
    angle += s.degreesPerSecond.load() * std::chrono::duration<double>(now - last).count();
    last = now;
    if (std::fabs(angle) > 360) angle = std::fmod(angle, 360);
    int originX = 0, originY = 0;
    if (window.created() && window.client_origin(s.target.load(), originX, originY)) {
      const overlay::SpinnerLook look{s.spokeCount.load(), s.spokeWidth.load(), s.spokeLength.load(),
                                      s.outlineWidth.load(), s.innerRadius.load()};
      frame.draw(overlay::bound_look(look), angle, &s.stop);
      const int half = overlay::kFrameSize / 2;
      if (!s.stop.load())
        window.show(frame, originX + screen_offset(s.centreX.load()) - half,
                    originY + screen_offset(s.centreY.load()) - half);
    }
    std::unique_lock lock(s.wakeMutex);
    s.wake.wait_for(lock, kFramePause, [&] { return s.stop.load(); });
  }
  window.destroy();
  {
    std::lock_guard lock(s.wakeMutex);
    s.running.store(false);
  }
  s.wake.notify_all();
}

// Sets the stop flag and waits at most 2000 ms for the thread to end. An
// ended thread is joined; one that did not end in time is let go.
void request_stop_and_wait(OverlayState& s) {
  std::unique_lock lock(s.wakeMutex);
  s.stop.store(true);
  s.wake.notify_all();
  const bool ended = s.wake.wait_for(lock, kStopWait, [&] { return !s.running.load(); });
  lock.unlock();
  if (!s.thread.joinable()) return;
  if (ended) {
    s.thread.join();
  } else {
    s.thread.detach();
  }
}

// Library unload: stop a running spinner before the process or the library
// goes away, so its window and display connection are closed by the thread.
__attribute__((destructor)) void overlay_unload() {
  OverlayState& s = state();
  if (s.running.load()) request_stop_and_wait(s);
}

}  // namespace

TAVRIN_EXPORT double OverlayConfigure(double spokeCount, double spokeWidth, double spokeLength, double outlineWidth,
                                      double degreesPerSecond, double innerRadius) {
  return guarded(1, [&]() -> double {
    OverlayState& s = state();
    s.spokeCount.store(spokeCount);
    s.spokeWidth.store(spokeWidth);
    s.spokeLength.store(spokeLength);
    s.outlineWidth.store(outlineWidth);
    s.degreesPerSecond.store(degreesPerSecond);
    s.innerRadius.store(innerRadius);
    return 1;
  });
}

TAVRIN_EXPORT double OverlayStart(const char* windowHandle, double x, double y) {
  return guarded(0, [&]() -> double {
    OverlayState& s = state();
    if (s.running.load()) return 0;
    const uint64_t target = tavrin::ext::os::parse_window_handle(windowHandle).value_or(0);
    tavrin::ext::os::remember_main_window(target);
    s.target.store(target);
    s.centreX.store(x);
    s.centreY.store(y);
    s.stop.store(false);
    s.running.store(true);
    // A thread that ended on its own stop request but was not joined yet.
    if (s.thread.joinable()) s.thread.join();
    tavrin::platform::x11::prepare_threads();
    try {
      s.thread = std::thread(spinner_thread, std::ref(s));
    } catch (...) {
      s.running.store(false);
      return 0;
    }
    return 1;
  });
}

TAVRIN_EXPORT double OverlaySetRegion(double x, double y) {
  return guarded(1, [&]() -> double {
    OverlayState& s = state();
    s.centreX.store(x);
    s.centreY.store(y);
    return 1;
  });
}

TAVRIN_EXPORT double OverlayStop() {
  return guarded(1, [&]() -> double {
    OverlayState& s = state();
    if (!s.running.load()) return 1;
    request_stop_and_wait(s);
    return 1;
  });
}

TAVRIN_EXPORT double OverlayIsRunning() {
  return guarded(0, []() -> double { return state().running.load() ? 1 : 0; });
}
