// A headless game driven line by line from another process: each command
// line gets exactly one reply line (plus the listed lines of a list reply),
// so the driver always knows when its input has been taken and how many
// frames have run.
//
//   frames N             run N frames                      ok | ended S
//   move X Y             pointer to window coordinates     ok
//   down B / up B        mouse button (1 left, 2 right, 3 middle)
//   wheel N              wheel steps, positive up
//   keydown VK / keyup VK  virtual-key numbers
//   type TEXT            typed text (escaped)
//   file PATH            next file chooser's answer ("" cancels)
//   prompt 0|1 TEXT      next prompt's answer and its status
//   size W H, focus 0|1, minimize 0|1
//   shot PATH            window image as a PNG             ok W H
//   messages, dialogs    new texts shown / dialogs asked   ok N, then N lines
//   caption, frames_presented                             ok VALUE
//   quit                 the window's close button, then up to 60 frames
// Input queued by a command is seen by the next frame run. The command during
// which the game ends answers "ended S" with its exit status, and the stream
// ends there.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rt/game.hpp"
#include "rt/headless.hpp"
#include "rt/window.hpp"

namespace rt::headless {

namespace {

// Texts travel on one line: backslash, newline, carriage return and tab are
// written as \\, \n, \r and \t.
std::string unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += s[i]; break;
    }
  }
  return out;
}

std::string escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c; break;
    }
  }
  return out;
}

class Stream {
 public:
  Stream(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {}

  // One line without its newline; false at end of input.
  bool read_line(std::string& line) {
    line.clear();
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      char chunk[4096];
      ssize_t n = ::read(in_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (buffer_.empty()) return false;
        line.swap(buffer_);
        return true;
      }
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  void write_line(const std::string& line) {
    std::string data = line + '\n';
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
      ssize_t n = ::write(out_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the driver went away; the next read ends the run
      p += n;
      left -= static_cast<size_t>(n);
    }
  }

 private:
  int in_, out_;
  std::string buffer_;
};

// The rest of the line after the command word and one space.
std::string rest_of(const std::string& line, const std::string& word) {
  return line.size() > word.size() + 1 ? line.substr(word.size() + 1) : std::string();
}

void list_reply(Stream& s, const std::vector<std::string>& items, size_t& seen) {
  if (seen > items.size()) seen = 0;  // the list was cleared
  std::vector<std::string> fresh(items.begin() + static_cast<std::ptrdiff_t>(seen), items.end());
  seen = items.size();
  s.write_line("ok " + std::to_string(fresh.size()));
  for (const std::string& item : fresh) s.write_line(escape(item));
}

}  // namespace

int run_command_stream(int in_fd, int out_fd) {
  Stream s(in_fd, out_fd);
  size_t messages_seen = 0, dialogs_seen = 0;
  bool running = game_running();
  auto ended = [&] { return "ended " + std::to_string(game_exit_status()); };
  std::string line;
  while (s.read_line(line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream args(line);
    std::string cmd;
    args >> cmd;
    if (cmd.empty()) continue;
    std::string reply = "ok";
    if (cmd == "frames") {
      long n = 1;
      args >> n;
      if (n < 1) n = 1;
      running = game_step(static_cast<int>(n));
      if (!running) reply = ended();
    } else if (cmd == "move") {
      double x = 0, y = 0;
      args >> x >> y;
      mouse_move(x, y);
    } else if (cmd == "down" || cmd == "up") {
      int b = 1;
      args >> b;
      cmd == "down" ? mouse_down(b) : mouse_up(b);
    } else if (cmd == "wheel") {
      int n = 0;
      args >> n;
      mouse_wheel(n);
    } else if (cmd == "keydown" || cmd == "keyup") {
      int vk = 0;
      args >> vk;
      cmd == "keydown" ? key_down(vk) : key_up(vk);
    } else if (cmd == "type") {
      type_text(unescape(rest_of(line, cmd)));
    } else if (cmd == "file") {
      answer_file(unescape(rest_of(line, cmd)));
    } else if (cmd == "prompt") {
      int status = 1;
      args >> status;
      std::string text = rest_of(line, cmd);
      text = text.size() > 2 ? text.substr(2) : std::string();
      answer_prompt(status != 0, unescape(text));
    } else if (cmd == "size") {
      int w = 0, h = 0;
      args >> w >> h;
      set_window_size(w, h);
    } else if (cmd == "focus") {
      int on = 1;
      args >> on;
      set_focus(on != 0);
    } else if (cmd == "minimize") {
      int on = 1;
      args >> on;
      set_minimized(on != 0);
    } else if (cmd == "shot") {
      const std::string path = unescape(rest_of(line, cmd));
      std::vector<uint8_t> png = window_png();
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
      // The size in the reply comes from the PNG's header (width and height,
      // big-endian, at bytes 16 and 20), not from a second copy of the window.
      auto be32 = [&](size_t at) {
        return static_cast<int>(uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 |
                                png[at + 3]);
      };
      reply = png.size() < 24 || !out ? "error no window image to write"
                                      : "ok " + std::to_string(be32(16)) + " " + std::to_string(be32(20));
    } else if (cmd == "messages") {
      list_reply(s, messages(), messages_seen);
      continue;
    } else if (cmd == "dialogs") {
      list_reply(s, dialogs_asked(), dialogs_seen);
      continue;
    } else if (cmd == "caption") {
      reply = "ok " + escape(window_get_caption());
    } else if (cmd == "frames_presented") {
      reply = "ok " + std::to_string(frames_presented());
    } else if (cmd == "quit") {
      // As the window's close button: the game may ask before it ends, so
      // give it frames until it ends or a second has passed.
      request_quit();
      for (int i = 0; i < 60 && running; ++i) running = game_step(1);
      if (!running) reply = ended();
    } else {
      reply = "error unknown command " + cmd;
    }
    s.write_line(reply);
    if (!running) return game_exit_status();
  }
  // The driver closed its end: end as on closing the window.
  if (running) {
    game_end();
    game_step(1);
  }
  return game_exit_status();
}

}  // namespace rt::headless
