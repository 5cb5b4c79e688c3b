#pragma once
// The real program (build/<preset>/bin/Tavrin, or TAVRIN_BENCH_BIN_DIR's) in
// its SDL window on a private Xvfb server, in a private save area, data
// folder and run folder, so that no other copy is seen: started, watched
// from outside (CPU time, memory, the window's picture) and stopped.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cpu_time.hpp"

extern char** environ;

namespace bench {

namespace window_program_detail {

inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv, envp;
  std::vector<std::string> a = args, e = env;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

inline std::vector<std::string> own_environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

}  // namespace window_program_detail

// A private X server; display() is empty when it did not start.
class XServer {
 public:
  XServer() {
    using namespace window_program_detail;
    int fds[2];
    if (::access("/usr/bin/Xvfb", X_OK) != 0 || ::pipe(fds) != 0) return;
    // The server writes its display number to the inherited pipe end.
    pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24", "-nolisten",
                  "tcp", "-noreset"},
                 own_environment());
    ::close(fds[1]);
    std::string number;
    for (char c; pid_ > 0;) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0 || ::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() { window_program_detail::stop(pid_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A line of /proc/<pid>/status in MiB ("VmHWM" is the peak resident size).
inline double process_status_mib(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024;
  return -1;
}

inline std::filesystem::path program_folder() {
  if (const char* bin = std::getenv("TAVRIN_BENCH_BIN_DIR"); bin != nullptr && *bin != '\0') return bin;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

// One run of the program on `server`, its save area the folder `area` (made
// when missing; the caller may fill it first).
class WindowProgram {
 public:
  WindowProgram(const XServer& server, const std::string& area) : area_(area) {
    namespace fs = std::filesystem;
    const fs::path program = program_folder() / "Tavrin";
    if (::access(program.c_str(), X_OK) != 0) {
      error_ = "no program at " + program.string() + "; build the Tavrin target";
      return;
    }
    fs::create_directories(area_ + "/run");
    ::chmod((area_ + "/run").c_str(), 0700);
    std::vector<std::string> env;
    for (const std::string& v : window_program_detail::own_environment())
      if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("XDG_", 0) != 0 && v.rfind("TAVRIN_", 0) != 0) env.push_back(v);
    env.push_back("DISPLAY=" + server.display());
    env.push_back("TAVRIN_SAVE_AREA=" + area_ + "/");
    env.push_back("XDG_DATA_HOME=" + area_ + "/xdg");
    env.push_back("XDG_RUNTIME_DIR=" + area_ + "/run");
    dpy_ = XOpenDisplay(server.display().c_str());
    started_ = std::chrono::steady_clock::now();
    pid_ = window_program_detail::spawn({program.string()}, env);
    if (pid_ <= 0) error_ = "cannot start the program";
  }
  ~WindowProgram() {
    window_program_detail::stop(pid_);
    if (image_ != nullptr) XDestroyImage(image_);
    if (dpy_ != nullptr) XCloseDisplay(dpy_);
  }
  WindowProgram(const WindowProgram&) = delete;
  WindowProgram& operator=(const WindowProgram&) = delete;

  // Why it did not start; empty when it runs.
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }
  std::chrono::steady_clock::time_point started() const { return started_; }
  double cpu() const { return process_cpu_seconds(pid_); }

  // The program's window (named "Tavrin"), once it is mapped.
  std::optional<Window> window() {
    if (dpy_ == nullptr) return std::nullopt;
    if (window_ != 0) return window_;
    Window root = DefaultRootWindow(dpy_), parent = 0, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy_, root, &root, &parent, &children, &n) == 0) return std::nullopt;
    for (unsigned i = 0; i < n && window_ == 0; ++i) {
      char* name = nullptr;
      XWindowAttributes a{};
      if (XFetchName(dpy_, children[i], &name) != 0 && name != nullptr) {
        if (std::strcmp(name, "Tavrin") == 0 && XGetWindowAttributes(dpy_, children[i], &a) != 0 &&
            a.map_state == IsViewable)
          window_ = children[i];
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    if (window_ == 0) return std::nullopt;
    return window_;
  }

  // Where a point of the window lies on the screen (XTest works in screen
  // coordinates).
  bool to_screen(int x, int y, int& sx, int& sy) {
    const std::optional<Window> w = window();
    Window child = 0;
    return w && XTranslateCoordinates(dpy_, *w, DefaultRootWindow(dpy_), x, y, &sx, &sy, &child) != 0;
  }

  // The window's picture now (its top `rows` rows, all by default) as one
  // hash; nothing before it is mapped.
  std::optional<uint64_t> picture_hash(int rows = -1) {
    const std::optional<Window> w = window();
    if (!w) return std::nullopt;
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy_, *w, &a) == 0) return std::nullopt;
    if (image_ != nullptr) XDestroyImage(image_);
    const int height = rows < 0 ? a.height : std::min(rows, a.height);
    image_ = XGetImage(dpy_, *w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(height), AllPlanes,
                       ZPixmap);
    if (image_ == nullptr) return std::nullopt;
    uint64_t h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const uint8_t*>(image_->data);
    const size_t bytes = static_cast<size_t>(image_->bytes_per_line) * image_->height;
    for (size_t i = 0; i < bytes; i += 4) h = (h ^ (p[i] | p[i + 1] << 8 | p[i + 2] << 16)) * 1099511628211ull;
    return h;
  }

  // Whether the right half of the window's top strip shows more than one
  // colour: a drawn frame (its top panel), not the empty window before the
  // first one. The busy overlay that start-up shows before the first frame
  // lies over the window's left end.
  bool drawn() {
    if (!picture_hash(kTopStrip) || image_ == nullptr) return false;
    const unsigned long first = XGetPixel(image_, image_->width / 2, 0);
    for (int y = 0; y < std::min(image_->height, kTopStrip); y += 3)
      for (int x = image_->width / 2; x < image_->width; x += 3)
        if (XGetPixel(image_, x, y) != first) return true;
    return false;
  }

 private:
  static constexpr int kTopStrip = 60;
  std::string area_, error_;
  Display* dpy_ = nullptr;
  Window window_ = 0;
  XImage* image_ = nullptr;
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace bench
