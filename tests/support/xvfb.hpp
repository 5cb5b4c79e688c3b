#pragma once
// A private X server for one test: Xvfb on a display number it picks itself,
// DISPLAY pointing at it while the test runs, killed at the end.
#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "overlay/window_query.hpp"

extern char** environ;

namespace tavrin::test {

// An X error handler that ignores them (a window that went away, a grab of
// a region partly off screen).
inline int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

class Xvfb {
 public:
  static constexpr const char* kProgram = "/usr/bin/Xvfb";

  // Starts the server with one screen of the size ("WxHxDepth"); started()
  // tells whether it came up.
  explicit Xvfb(const std::string& screen = "640x480x24") {
    if (::access(kProgram, X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::vector<std::string> args = {kProgram, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int err = posix_spawn(&pid_, kProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (err != 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) break;
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }

  ~Xvfb() {
    platform::x11::close_query_connection();
    ::unsetenv("DISPLAY");
    kill_server();
  }

  // Ends the server at once, leaving every connection to it dangling.
  void kill_server() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool started() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A test's own connection to the server and a plain window on it.
class TestDisplay {
 public:
  TestDisplay() : dpy_(XOpenDisplay(nullptr)) {}
  ~TestDisplay() {
    if (dpy_ != nullptr) XCloseDisplay(dpy_);
  }
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  Display* dpy() const { return dpy_; }
  Window root() const { return DefaultRootWindow(dpy_); }

  // A mapped window of one colour (0xRRGGBB) at (x, y) on the root window.
  Window window(int x, int y, unsigned w, unsigned h, unsigned long rgb) {
    Window win = XCreateSimpleWindow(dpy_, root(), x, y, w, h, 0, 0, rgb);
    XMapWindow(dpy_, win);
    XSync(dpy_, False);
    return win;
  }

  // Handle text as the runtime writes it: 16 upper-case hexadecimal digits.
  static std::string handle_text(Window w) {
    char text[32];
    std::snprintf(text, sizeof(text), "%016lX", static_cast<unsigned long>(w));
    return text;
  }

 private:
  Display* dpy_;
};

#define TAVRIN_START_XVFB(server) \
  Xvfb server;                    \
  if (!server.started()) GTEST_SKIP() << "no usable " << Xvfb::kProgram;
// The same with a screen of the size ("WxHxDepth").
#define TAVRIN_START_XVFB_SIZED(server, screen) \
  Xvfb server{screen};                          \
  if (!server.started()) GTEST_SKIP() << "no usable " << Xvfb::kProgram;

}  // namespace tavrin::test
