// The SDL2 window under an Xvfb server of the test's own: it opens, presents
// a frame and the frame reads back from the X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "rt/loop.hpp"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/xvfb.hpp"

// The X and SDL libraries keep allocations for the life of the process, some
// in modules they unload again, which leak checking cannot name; this program
// only checks the window, the headless tests check the runtime for leaks.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

using tavrin::test::ignore_x_errors;

// Xlib's default error handler ends the process; the test retries instead.
using tavrin::test::Xvfb;

constexpr const char* kNoServer = "Xvfb is not installed or did not start; the SDL window is not tested";

// A 320 x 200 SDL window titled "Tavrin" whose room colour is red E0,
// green 40, blue 20, on the given server; false when it has no display.
bool start_window(const Xvfb& server) {
  if (server.display().empty()) return false;
  setenv("DISPLAY", server.display().c_str(), 1);
  rt::GameOptions options;
  options.backend = rt::BackendKind::Sdl;
  options.window_width = 320;
  options.window_height = 200;
  options.caption = "Tavrin";
  rt::RoomSetup room;
  room.background_colour = 0x2040E0;
  rt::game_start(options, room);
  return true;
}

TEST(SdlWindow, OpensPresentsAndReadsBack) {
  Xvfb server;
  if (!start_window(server)) GTEST_SKIP() << kNoServer;
  ASSERT_TRUE(rt::game_running());
  EXPECT_EQ(rt::window_get_width(), 320);
  EXPECT_EQ(rt::window_get_caption(), "Tavrin");
  std::string handle = rt::window_handle();
  ASSERT_EQ(handle.size(), 16u);
  EXPECT_EQ(handle.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  unsigned long id = std::stoul(handle, nullptr, 16);
  ASSERT_NE(id, 0u);

  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler(ignore_x_errors);
  unsigned long pixel = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    rt::game_step();
    ASSERT_EQ(rt::window_handle(), handle);  // the window is never recreated
    XImage* image = XGetImage(x, static_cast<Window>(id), 10, 10, 1, 1, AllPlanes, ZPixmap);
    if (image != nullptr) {
      pixel = XGetPixel(image, 0, 0);
      XDestroyImage(image);
      if (pixel == 0xE04020) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(pixel, 0xE04020u);
  XCloseDisplay(x);
  rt::clipboard_set_text("copied");
  EXPECT_EQ(rt::clipboard_get_text(), "copied");
  rt::window_set_cursor(rt::cr_handpoint);
  rt::game_shutdown();
}

// Reads one pixel of a window from the X server (0xRRGGBB), or -1.
long window_pixel(Display* x, unsigned long window, int px, int py) {
  XImage* image = XGetImage(x, static_cast<Window>(window), px, py, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  long pixel = static_cast<long>(XGetPixel(image, 0, 0));
  XDestroyImage(image);
  return pixel;
}

// Steps frames until the window's pixel reads want; false after 100 frames.
bool step_until_pixel(Display* x, unsigned long window, long want) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    rt::game_step();
    XSync(x, False);
    if (window_pixel(x, window, 10, 10) == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(SdlWindow, AStillPictureIsPresentedAgainWhenTheWindowIsUncovered) {
  Xvfb server;
  if (!start_window(server)) GTEST_SKIP() << kNoServer;
  ASSERT_TRUE(rt::game_running());
  const unsigned long id = std::stoul(rt::window_handle(), nullptr, 16);
  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler(ignore_x_errors);
  ASSERT_TRUE(step_until_pixel(x, id, 0xE04020));
  rt::game_step(5);  // still: nothing more is presented

  // A window over the whole screen, then gone again: the uncovered window has
  // lost its pixels and must show the same picture again.
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = 0x000000;
  Window cover = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(x, cover);
  XSync(x, False);
  rt::game_step(5);
  XDestroyWindow(x, cover);
  XSync(x, False);
  EXPECT_TRUE(step_until_pixel(x, id, 0xE04020));
  XCloseDisplay(x);
  rt::game_shutdown();
}

// Counts its Draw and Step events and notes where its Draw events saw the
// pointer last.
struct Watcher : rt::Instance {
  static constexpr const char* object_name = "o_window_watcher";
  int draws = 0, steps = 0;
  double seen_x = -1;
  void on_step() override { ++steps; }
  void on_draw() override {
    ++draws;
    seen_x = rt::window_mouse_get_x();
  }
};

TEST(SdlWindow, AStillWindowRunsNoDrawEventsYetSeesThePointerInTheNextFrame) {
  Xvfb server;
  if (!start_window(server)) GTEST_SKIP() << kNoServer;
  ASSERT_TRUE(rt::game_running());
  EXPECT_EQ(rt::game_get_still_frames(), rt::StillFrames::Skip);
  auto* w = rt::instance_create_depth<Watcher>(0, 0, 0);
  const unsigned long id = std::stoul(rt::window_handle(), nullptr, 16);
  Display* x = XOpenDisplay(server.display().c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler(ignore_x_errors);
  ASSERT_TRUE(step_until_pixel(x, id, 0xE04020));
  // The window's own events (mapped, exposed, focus) pass, then it rests.
  int draws = -1;
  for (int attempt = 0; attempt < 50 && draws != w->draws; ++attempt) {
    draws = w->draws;
    rt::game_step(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(draws, w->draws) << "the window never came to rest";
  const int steps = w->steps;
  rt::game_step(30);
  EXPECT_EQ(w->draws, draws);
  EXPECT_EQ(w->steps, steps + 30);

  for (int px : {40, 90}) {
    SCOPED_TRACE(px);
    XWarpPointer(x, 0, static_cast<Window>(id), 0, 0, 0, 0, px, 50);
    XSync(x, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the event reaches the program's connection
    rt::game_step();
    EXPECT_GT(w->draws, draws);
    EXPECT_EQ(w->seen_x, px);
    draws = w->draws;
  }
  XCloseDisplay(x);
  rt::game_shutdown();
}

TEST(SdlWindow, ProgramEndsWhenTheXServerGoesAway) {
  // Xlib ends a program whose server is gone through exit(); the window must
  // not be torn down on the dead connection then, or the process never ends.
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << kNoServer;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("DISPLAY", server.display().c_str(), 1);
    rt::GameOptions options;
    options.backend = rt::BackendKind::Sdl;
    options.window_width = 160;
    options.window_height = 100;
    rt::game_start(options, rt::RoomSetup{});
    rt::game_run();
    _exit(0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  server.kill_server();
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 150 && done == 0; ++i) {
    done = waitpid(child, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the program kept running after its X server went away";
  }
  EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
