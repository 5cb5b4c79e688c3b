#include "core/debug_log.hpp"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "userdirs/userdirs.hpp"

namespace tavrin::ext {

std::string OperationDebugLog::path_for(const char* fileName) {
  std::string dir = platform::private_temp_dir();
  if (dir.empty()) return {};
  std::string path = dir + fileName;
  if (path.size() >= 260) return {};
  return path;
}

void OperationDebugLog::rotate_when_full(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kRotateBytes) {
    std::string old = path + ".1";
    ::rename(path.c_str(), old.c_str());
  }
}

void OperationDebugLog::open_append(const char* fileName, const char* operation, Flush flush) {
  close();
  flushEachLine_ = flush == Flush::EachLine;
  std::string path = path_for(fileName);
  if (!path.empty()) {
    rotate_when_full(path);
    file_ = platform::open_private_file(path, /*append=*/true);
  }
  if (file_ == nullptr) {
    std::fprintf(stderr, "%s: unable to open temp log\n", operation);
    return;
  }
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local {};
  localtime_r(&secs, &local);
  line("%s", "");
  line("=== %s DLL hit %04u-%02u-%02u %02u:%02u:%02u.%03u pid=%lu ===", operation,
       static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
       static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
       static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec), static_cast<unsigned>(ms),
       static_cast<unsigned long>(::getpid()));
}

void OperationDebugLog::open_truncate(const char* fileName, const char* banner) {
  close();
  flushEachLine_ = true;
  std::string path = path_for(fileName);
  if (path.empty()) return;
  file_ = platform::open_private_file(path, /*append=*/false);
  if (file_ != nullptr) line("%s", banner);
}

void OperationDebugLog::write_whole(const char* fileName, std::string_view text) {
  const std::string path = path_for(fileName);
  if (path.empty()) return;
  // Written over the previous report and then cut to length, not emptied
  // first: the file system writes out a file that was emptied and written
  // again as it is closed, which took most of a millisecond of the call.
  const int fd = platform::open_private_in_place(path);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // No tail of a longer previous report stays behind.
  if (::ftruncate(fd, static_cast<off_t>(done)) != 0) {
    // A log that cannot be cut keeps the tail; logs are diagnostic only.
  }
  ::close(fd);
}

void OperationDebugLog::line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vline(format, args);
  va_end(args);
}

void OperationDebugLog::vline(const char* format, va_list args) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == nullptr) return;
  std::vfprintf(file_, format, args);
  std::fputc('\n', file_);
  if (flushEachLine_) std::fflush(file_);
}

void OperationDebugLog::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

}  // namespace tavrin::ext
