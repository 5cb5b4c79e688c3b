// The console log: time-stamped lines on standard output and in the log file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "updater.hpp"

namespace tavrin::updater {
namespace {

// Formats log lines and writes them to standard output and, when one is open, to a log file.
// LogLine builds the whole line first and hands it to WriteRaw, which sends it to both descriptors
// through write_fd. A LogCapture registers itself in g_capture, and while that is set LogLine
// stores the bare text there and writes nothing. The state is plain globals without locking.
int g_log_fd = -1;
LogCapture* g_capture = nullptr;

void write_fd(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // A write may take only part of the data, so the loop moves on by n bytes. EINTR is retried;
    // any other error drops the rest without telling the caller.
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string FormatStamp(unsigned hour, unsigned minute, unsigned second, unsigned millisecond) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%03u", hour, minute, second, millisecond);
  return buffer;
}

void OpenLogFile(const std::string& path) {
  if (g_log_fd >= 0) ::close(g_log_fd);
  // If this fails, for instance because path is a symbolic link (O_NOFOLLOW), the descriptor is
  // negative and lines go to standard output only.
  g_log_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void WriteRaw(const char* text, std::size_t size) {
  write_fd(STDOUT_FILENO, text, size);
  if (g_log_fd >= 0) write_fd(g_log_fd, text, size);
}

void LogLine(const std::string& text) {
  if (g_capture != nullptr) {
    g_capture->lines.push_back(text);
    return;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  std::string line;
  // The 16 extra characters are the opening bracket, the 12 of the stamp, the closing bracket with
  // its space, and the newline.
  line.reserve(text.size() + 16);
  line += '[';
  line += FormatStamp(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                      static_cast<unsigned>(local.tm_sec), static_cast<unsigned>(now.tv_nsec / 1000000));
  line += "] ";
  line += text;
  line += '\n';
  WriteRaw(line.data(), line.size());
}

std::string DescribeError(int code) {
  const char* text = ::strerrordesc_np(code);
  return "code " + std::to_string(static_cast<std::uint32_t>(code)) + " - " +
         (text != nullptr ? std::string(text) : std::string("(no description available)"));
}

LogCapture::LogCapture() { g_capture = this; }
LogCapture::~LogCapture() { g_capture = nullptr; }

bool LogCapture::has(const std::string& text) const {
  for (const std::string& l : lines)
    if (l == text) return true;
  return false;
}

bool LogCapture::has_prefix(const std::string& prefix) const {
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace tavrin::updater
