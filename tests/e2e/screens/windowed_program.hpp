#pragma once
// The real Tavrin program in a window on a private X server (the SDL
// backend, as a user runs it), a save area of its own and a runtime folder of
// its own for the single-copy claim. The window is found by its process,
// photographed with XGetImage and clicked through XTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb_image_write.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/program_driver.hpp"
#if TAVRIN_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

extern char** environ;

namespace tavrin::test::screens {

namespace fs = std::filesystem;

inline int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

class WindowedProgram {
 public:
  // Starts the program on the display of DISPLAY with the save area; with
  // tools_dir, the programs there come before those of PATH (a stand-in
  // for the desktop's file chooser).
  explicit WindowedProgram(const std::string& save_area, const std::string& tools_dir = "") : area_(save_area) {
    fs::create_directories(area_);
    const std::string runtime_dir = (fs::path(area_) / "runtime").string();
    fs::create_directories(runtime_dir);
    fs::permissions(runtime_dir, fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      bool ours = false;
      for (const char* name : {"TAVRIN_SAVE_AREA=", "TAVRIN_HEADLESS_FRAMES=", "TAVRIN_SCRIPT_FD=", "XDG_DATA_HOME=",
                               "XDG_RUNTIME_DIR="})
        ours = ours || entry.rfind(name, 0) == 0;
      if (!tools_dir.empty() && entry.rfind("PATH=", 0) == 0) {
        env.push_back("PATH=" + tools_dir + ":" + entry.substr(5));
        ours = true;
      }
      if (!ours) env.push_back(entry);
    }
    env.push_back("TAVRIN_SAVE_AREA=" + area_);
    env.push_back("XDG_DATA_HOME=" + (fs::path(area_) / "xdg").string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime_dir);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = std::string(TAVRIN_BIN_DIR) + "/Tavrin";
    char* argv[] = {program.data(), nullptr};
    const std::string err = (fs::path(area_) / "program-stderr.txt").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (::posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    dpy_ = XOpenDisplay(nullptr);
    if (dpy_ != nullptr) XSetErrorHandler(ignore_x_errors);
  }

  ~WindowedProgram() {
    stop();
    if (dpy_ != nullptr) XCloseDisplay(dpy_);
  }
  WindowedProgram(const WindowedProgram&) = delete;
  WindowedProgram& operator=(const WindowedProgram&) = delete;

  std::string stderr_text() const { return read_text((fs::path(area_) / "program-stderr.txt").string()); }

  // Waits for the program's window to be mapped at 1280 x 720; false when it
  // did not come (the program ended, or no display).
  bool wait_for_window(int attempts = 600) {
    for (int i = 0; i < attempts && dpy_ != nullptr && running(); ++i) {
      win_ = find_window(DefaultRootWindow(dpy_));
      if (win_ != 0) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy_, win_, &a) && a.map_state == IsViewable && a.width == 1280 && a.height == 720)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The window's image; empty when it cannot be read.
  WindowShot shot() {
    WindowShot s;
    if (win_ == 0) return s;
    XImage* image = XGetImage(dpy_, win_, 0, 0, 1280, 720, AllPlanes, ZPixmap);
    if (image == nullptr) return s;
    s.w = 1280;
    s.h = 720;
    s.rgba.resize(static_cast<size_t>(s.w) * s.h * 4);
    // A 24-bit screen's image is 32 bits a pixel, 0x00RRGGBB in the host's
    // order: read its rows directly; anything else pixel by pixel.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                        image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int y = 0; y < s.h; ++y) {
      const auto* row = reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line;
      for (int x = 0; x < s.w; ++x) {
        uint8_t* o = &s.rgba[(static_cast<size_t>(y) * s.w + x) * 4];
        if (direct) {
          const uint8_t* px = row + static_cast<size_t>(x) * 4;  // B, G, R, unused
          o[0] = px[2], o[1] = px[1], o[2] = px[0], o[3] = 255;
        } else {
          const unsigned long p = XGetPixel(image, x, y);
          o[0] = static_cast<uint8_t>(p >> 16), o[1] = static_cast<uint8_t>(p >> 8), o[2] = static_cast<uint8_t>(p), o[3] = 255;
        }
      }
    }
    XDestroyImage(image);
    return s;
  }

  // Looks at the window until ready holds and the image stays the same for
  // two looks a little apart (the screen has settled); returns that look.
  WindowShot shot_when(const std::function<bool(const WindowShot&)>& ready, int attempts = 150) {
    WindowShot last;
    for (int i = 0; i < attempts && running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      WindowShot s = shot();
      if (s.w > 0 && ready(s) && s.rgba == last.rgba) return s;
      last = std::move(s);
    }
    return last;
  }

  // A left click at a window point through XTest, each step given time to
  // reach the program's frame.
  bool click(int x, int y) {
    if (!point_at(x, y)) return false;
#if TAVRIN_HAVE_XTEST
    for (bool down : {true, false}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      XTestFakeButtonEvent(dpy_, 1, down, CurrentTime);
      XSync(dpy_, False);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
#endif
    return true;
  }
  // The pointer moved to a window point, with no click; false without XTest.
  bool point_at(int x, int y) {
#if TAVRIN_HAVE_XTEST
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, win_, DefaultRootWindow(dpy_), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(dpy_, -1, rx, ry, CurrentTime);
    XSync(dpy_, False);
    return true;
#else
    (void)x, (void)y;
    return false;
#endif
  }

  bool running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return !exited_;
  }

  // Asks the program to end as the desktop does (SIGTERM), then waits; a
  // program that does not end in time is killed. Returns its exit code.
  int stop(int timeout_s = 60) {
    if (pid_ <= 0) return -1;
    if (running()) ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    while (running()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "Tavrin did not end within " << timeout_s << " s";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        exited_ = true;
        exit_code_ = 128 + SIGKILL;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exit_code_;
  }

 private:
  // The top-level window whose _NET_WM_PID is the program's.
  Window find_window(Window w) {
    const Atom pid_atom = XInternAtom(dpy_, "_NET_WM_PID", True);
    if (pid_atom != 0) {
      Atom type = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy_, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
              Success &&
          data != nullptr) {
        const bool mine = n == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid_;
        XFree(data);
        if (mine) return w;
      }
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy_, w, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && found == 0; ++i) found = find_window(children[i]);
      if (children != nullptr) XFree(children);
    }
    return found;
  }

  std::string area_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_code_ = -1;
  Display* dpy_ = nullptr;
  Window win_ = 0;
};

}  // namespace tavrin::test::screens
