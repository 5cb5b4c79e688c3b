#include "core/debug_log.hpp"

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
  std::FILE* file = platform::open_private_file(path, /*append=*/false);
  if (file == nullptr) return;
  // Unbuffered: the stream passes the text on whole.
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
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
