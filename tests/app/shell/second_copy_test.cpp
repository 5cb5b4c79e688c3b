// Two real copies of the program under a private X server: the first shows
// the busy spinner at start-up; the second brings the first copy's window
// forward and ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/temp_dir.hpp"

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stb_image_write.h>

#include "support/xvfb.hpp"

extern char** environ;

namespace tavrin::test {
namespace {

using Clock = std::chrono::steady_clock;

pid_t start_program() {
  const std::string path = std::string(TAVRIN_BIN_DIR) + "/Tavrin";
  std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int err = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -1;
}

// The exit status of the process, or -1 when it did not end within the time
// (or ended by a signal).
int wait_for_exit(pid_t pid, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop_program(pid_t pid) {
  ::kill(pid, SIGTERM);
  if (wait_for_exit(pid, std::chrono::seconds(20)) == -1) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// The top-level windows, bottom to top.
std::vector<Window> stacking(Display* dpy) {
  Window root_return = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<Window> out;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &root_return, &parent, &children, &count) != 0) {
    out.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  return out;
}

bool above(Display* dpy, Window a, Window b) {
  const std::vector<Window> order = stacking(dpy);
  const auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
  return ia != order.end() && ib != order.end() && ia > ib;
}

Window find_program_window(Display* dpy) {
  for (Window w : stacking(dpy)) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(dpy, w, &attrs) == 0 || attrs.map_state != IsViewable) continue;
    char* name = nullptr;
    const bool match = XFetchName(dpy, w, &name) != 0 && name != nullptr && std::string(name) == "Tavrin";
    if (name != nullptr) XFree(name);
    if (match) return w;
  }
  return 0;
}

unsigned long root_pixel(Display* dpy, int x, int y) {
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return ~0ul;
  const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}

// The screen as the user sees it, for looking at after a run.
void save_screen(Display* dpy, const std::string& path) {
  const int w = DisplayWidth(dpy, 0), h = DisplayHeight(dpy, 0);
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
  if (image == nullptr) return;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      unsigned char* o = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      o[0] = (p >> 16) & 0xFF, o[1] = (p >> 8) & 0xFF, o[2] = p & 0xFF;
    }
  XDestroyImage(image);
  stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3);
}

// Whether a 256 x 256 override-redirect window, the busy spinner, was created
// since the root's substructure events were selected.
bool spinner_was_created(Display* dpy) {
  bool seen = false;
  while (XPending(dpy) > 0) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == CreateNotify && e.xcreatewindow.override_redirect && e.xcreatewindow.width == 256 &&
        e.xcreatewindow.height == 256)
      seen = true;
  }
  return seen;
}

template <class Pred>
bool wait_until(Pred pred, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TEST(SecondCopy, StartUpShowsTheSpinnerAndASecondCopyRaisesTheCoveredWindow) {
  TAVRIN_START_XVFB(server);
  TempDir area, runtime_dir;
  ::setenv("TAVRIN_SAVE_AREA", area.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", (area / "xdg").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime_dir.path().c_str(), 1);  // the single-instance lock
  ::unsetenv("TAVRIN_HEADLESS_FRAMES");
  Display* dpy = XOpenDisplay(server.display().c_str());
  ASSERT_NE(dpy, nullptr);
  XSetErrorHandler(ignore_x_errors);
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);

  const pid_t first = start_program();
  ASSERT_GT(first, 0);
  Window main_window = 0;
  const bool shown = wait_until([&] { return (main_window = find_program_window(dpy)) != 0; }, std::chrono::seconds(60));
  // A point of the window on the screen, and the home screen drawn there:
  // the work area's plain background, below the top panel and clear of the
  // welcome line, the same before and after the first layout pass.
  XWindowAttributes attrs{};
  if (shown) XGetWindowAttributes(dpy, main_window, &attrs);
  const int px = std::clamp(attrs.x + attrs.width / 2, 0, DisplayWidth(dpy, 0) - 1);
  const int py = std::clamp(attrs.y + 200, 0, DisplayHeight(dpy, 0) - 1);
  const bool drawing = shown && wait_until([&] { return root_pixel(dpy, px, py) != 0; }, std::chrono::seconds(60));
  if (!drawing) {
    stop_program(first);
    XCloseDisplay(dpy);
    FAIL() << "the first copy's window did not show";
  }
  // The first layout pass runs 10 frames after start-up; the picture is
  // taken once it has settled.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const unsigned long home = root_pixel(dpy, px, py);
  EXPECT_TRUE(spinner_was_created(dpy)) << "start-up showed no busy spinner";

  // Another window covers it.
  constexpr unsigned long kCover = 0xFF0000;
  Window cover = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, DisplayWidth(dpy, 0), DisplayHeight(dpy, 0), 0,
                                     0, kCover);
  XMapRaised(dpy, cover);
  XSync(dpy, False);
  EXPECT_TRUE(wait_until([&] { return root_pixel(dpy, px, py) == kCover; }, std::chrono::seconds(10)));
  EXPECT_TRUE(above(dpy, cover, main_window));

  const pid_t second = start_program();
  ASSERT_GT(second, 0);
  EXPECT_EQ(wait_for_exit(second, std::chrono::seconds(60)), 0);
  EXPECT_TRUE(wait_until([&] { return above(dpy, main_window, cover); }, std::chrono::seconds(10)));
  EXPECT_TRUE(wait_until([&] { return root_pixel(dpy, px, py) == home; }, std::chrono::seconds(10)));
  save_screen(dpy, "second_copy_raised.png");

  stop_program(first);
  XDestroyWindow(dpy, cover);
  XCloseDisplay(dpy);
  for (const char* v : {"TAVRIN_SAVE_AREA", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) ::unsetenv(v);
}

}  // namespace
}  // namespace tavrin::test
