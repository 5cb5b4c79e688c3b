#pragma once
// Runs the real Tavrin program headless in a private save area and drives it
// through its command socket (TAVRIN_SCRIPT_FD): input goes in as a user's
// events would, and what comes out is replies, window images and the files
// the program writes. Nothing here calls into the program's code.
//
// A fault of the run (no reply in time, no exit) is a test failure; a
// program that is no test (a benchmark) defines TAVRIN_DRIVER_FAILURE(message)
// before including this to report it its own way.
#ifndef TAVRIN_DRIVER_FAILURE
#include <gtest/gtest.h>
#define TAVRIN_DRIVER_FAILURE(message) ADD_FAILURE() << message
#endif
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb_image.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tavrin::test {

// An RGBA window image.
struct WindowShot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  uint32_t rgb(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

class ProgramDriver {
 public:
  struct Options {
    std::string save_area;          // TAVRIN_SAVE_AREA; made when missing
    std::vector<std::string> env;   // extra NAME=value entries
    std::string bin_dir = TAVRIN_BIN_DIR;
    int reply_timeout_s = 300;      // a reply that takes longer fails the test
    int width = 1280, height = 720; // window size set before the first frame
    // A command the program is started through (its arguments, the program's
    // path last), e.g. one that gives it a mount namespace of its own.
    std::vector<std::string> launcher;
  };

  static Options in(const std::string& save_area) {
    Options o;
    o.save_area = save_area;
    return o;
  }
  explicit ProgramDriver(const std::string& save_area) : ProgramDriver(in(save_area)) {}
  explicit ProgramDriver(Options o) : o_(std::move(o)) {
    std::filesystem::create_directories(o_.save_area);
    stderr_path_ = (std::filesystem::path(o_.save_area) / "program-stderr.txt").string();
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("socketpair failed");
    sock_ = sv[0];
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (entry.rfind("TAVRIN_SAVE_AREA=", 0) == 0 || entry.rfind("TAVRIN_HEADLESS_FRAMES=", 0) == 0 ||
          entry.rfind("TAVRIN_SCRIPT_FD=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0)
        continue;
      env_strings.push_back(entry);
    }
    env_strings.push_back("TAVRIN_SCRIPT_FD=3");
    env_strings.push_back("TAVRIN_SAVE_AREA=" + o_.save_area);
    env_strings.push_back("XDG_DATA_HOME=" + (std::filesystem::path(o_.save_area) / "xdg").string());
    for (const std::string& e : o_.env) env_strings.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = o_.launcher;
    args.push_back(o_.bin_dir + "/Tavrin");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string program = args.front();

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, sv[1], 3);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int rc = ::posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(sv[1]);
    if (rc != 0) {
      ::close(sock_);
      sock_ = -1;
      throw std::runtime_error("cannot start " + program);
    }
    command("size " + std::to_string(o_.width) + " " + std::to_string(o_.height));
  }

  ~ProgramDriver() {
    if (sock_ >= 0) ::close(sock_);
    if (pid_ > 0 && !exited_) wait_exit(60);
  }
  ProgramDriver(const ProgramDriver&) = delete;
  ProgramDriver& operator=(const ProgramDriver&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& stderr_path() const { return stderr_path_; }
  std::string stderr_text() const {
    std::ifstream in(stderr_path_);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // True once a reply said the game has ended.
  bool ended() const { return ended_; }
  int end_status() const { return end_status_; }

  // Sends one command line and returns its reply line ("ok …", "ended S" or
  // "error …"). A reply that does not come in time fails the test and kills
  // the program.
  std::string command(const std::string& line) {
    if (sock_ < 0) return "ended " + std::to_string(end_status_);
    send(line);
    std::string reply = read_line();
    if (reply.rfind("ended ", 0) == 0) {
      ended_ = true;
      end_status_ = std::atoi(reply.c_str() + 6);
    }
    return reply;
  }

  // Runs n frames.
  std::string frames(int n = 1) { return command("frames " + std::to_string(n)); }
  // The pointer to (x, y), seen by the next frame together with whatever
  // else is queued before it (a press, say).
  void place(double x, double y) { command("move " + std::to_string(x) + " " + std::to_string(y)); }
  void move(double x, double y, int settle = 1) {
    place(x, y);
    frames(settle);
  }
  void press(int button = 1) {
    command("down " + std::to_string(button));
    frames(1);
  }
  void release(int button = 1) {
    command("up " + std::to_string(button));
    frames(1);
  }
  // Move, press and release on the spot, a frame for each.
  void click(double x, double y, int button = 1) {
    move(x, y);
    press(button);
    release(button);
  }
  // Press at one point, move in steps to another, release there.
  void drag(double x0, double y0, double x1, double y1, int steps = 8, int button = 1) {
    move(x0, y0);
    press(button);
    for (int i = 1; i <= steps; ++i) move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    release(button);
  }
  void wheel(int steps) {
    command("wheel " + std::to_string(steps));
    frames(1);
  }
  void key_down(int vk) { command("keydown " + std::to_string(vk)); }
  void key_up(int vk) { command("keyup " + std::to_string(vk)); }
  // A key pressed and released, a frame for each.
  void key(int vk) {
    key_down(vk);
    frames(1);
    key_up(vk);
    frames(1);
  }
  // A key pressed with a modifier held (Ctrl+Z and the like).
  void chord(int modifier, int vk) {
    key_down(modifier);
    frames(1);
    key(vk);
    key_up(modifier);
    frames(1);
  }
  void type(const std::string& text) {
    command("type " + escape(text));
    frames(1);
  }
  // Answers for the next file chooser and text prompt, used in order.
  void answer_file(const std::string& path) { command("file " + escape(path)); }
  void answer_prompt(bool ok, const std::string& text) {
    command(std::string("prompt ") + (ok ? "1 " : "0 ") + escape(text));
  }

  // The window image, also kept at path when given.
  WindowShot shot(const std::string& path = "") {
    std::string file = path.empty() ? (std::filesystem::path(o_.save_area) / "last-shot.png").string() : path;
    WindowShot s;
    if (command("shot " + escape(file)).rfind("ok", 0) != 0) return s;
    int comp = 0;
    unsigned char* px = stbi_load(file.c_str(), &s.w, &s.h, &comp, 4);
    if (px != nullptr) {
      s.rgba.assign(px, px + static_cast<size_t>(s.w) * s.h * 4);
      stbi_image_free(px);
    }
    return s;
  }

  // Texts shown to the user, and dialogs asked, since the last call.
  std::vector<std::string> messages() { return list("messages"); }
  std::vector<std::string> dialogs() { return list("dialogs"); }
  std::string caption() { return value_of(command("caption")); }

  // Runs frames until the message list holds a text containing needle or the
  // frame budget is spent; returns the text found ("" when none).
  std::string wait_for_message(const std::string& needle, int max_frames = 600, int step = 5) {
    for (int done = 0; done <= max_frames && !ended_; done += step) {
      for (const std::string& m : messages()) {
        seen_messages_.push_back(m);
        if (m.find(needle) != std::string::npos) return m;
      }
      frames(step);
    }
    return {};
  }
  // Every text read through wait_for_message so far.
  const std::vector<std::string>& seen_messages() const { return seen_messages_; }

  // Runs frames until pred() holds or the budget is spent.
  template <class Pred>
  bool run_until(Pred pred, int max_frames = 600, int step = 5) {
    for (int done = 0; done <= max_frames && !ended_; done += step) {
      if (pred()) return true;
      frames(step);
    }
    return pred();
  }

  // The window's close button; returns the exit status once it has ended
  // (or -1 when it is still running).
  int quit() {
    std::string r = command("quit");
    if (!ended_) return -1;
    close_and_wait();
    return end_status_;
  }

  // Ends the command stream (the program ends as on closing its window) and
  // waits for the process; returns its exit code, or 128 + signal.
  int close_and_wait(int timeout_s = 120) {
    if (sock_ >= 0) {
      ::close(sock_);
      sock_ = -1;
    }
    return wait_exit(timeout_s);
  }

  // Sends a signal to the program and reaps it.
  int kill_with(int sig) {
    if (pid_ > 0 && !exited_) ::kill(pid_, sig);
    if (sock_ >= 0) {
      ::close(sock_);
      sock_ = -1;
    }
    return wait_exit(60);
  }

  static std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
      }
    }
    return out;
  }
  static std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\\' || i + 1 == s.size()) {
        out += s[i];
        continue;
      }
      char c = s[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
  }

 private:
  static std::string value_of(const std::string& reply) { return reply.size() > 3 ? unescape(reply.substr(3)) : ""; }

  std::vector<std::string> list(const std::string& cmd) {
    std::vector<std::string> out;
    std::string head = command(cmd);
    if (head.rfind("ok ", 0) != 0) return out;
    int n = std::atoi(head.c_str() + 3);
    for (int i = 0; i < n; ++i) out.push_back(unescape(read_line()));
    return out;
  }

  void send(const std::string& line) {
    std::string data = line + '\n';
    size_t off = 0;
    while (off < data.size()) {
      ssize_t n = ::send(sock_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the program is gone; the read below says so
      off += static_cast<size_t>(n);
    }
  }

  std::string read_line() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o_.reply_timeout_s);
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        TAVRIN_DRIVER_FAILURE("Tavrin did not answer within " << o_.reply_timeout_s << " s");
        kill_with(SIGKILL);
        return "ended -1";
      }
      pollfd p{sock_, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 1000)));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) continue;
      char chunk[65536];
      ssize_t n = ::recv(sock_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The program went away without ending through the stream.
        ::close(sock_);
        sock_ = -1;
        int code = wait_exit(60);
        ended_ = true;
        end_status_ = code;
        return "ended " + std::to_string(code);
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  int wait_exit(int timeout_s) {
    if (pid_ <= 0) return -1;
    if (exited_) return exit_code_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    for (;;) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
      }
      if (r < 0) return -1;
      if (std::chrono::steady_clock::now() > deadline) {
        TAVRIN_DRIVER_FAILURE("Tavrin did not exit within " << timeout_s << " s");
        ::kill(pid_, SIGKILL);
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  Options o_;
  std::string stderr_path_;
  pid_t pid_ = -1;
  int sock_ = -1;
  std::string buffer_;
  bool ended_ = false, exited_ = false;
  int end_status_ = 0, exit_code_ = -1;
  std::vector<std::string> seen_messages_;
};

}  // namespace tavrin::test
