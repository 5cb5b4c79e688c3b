#pragma once
// The per-operation diagnostic logs in the private temporary folder. Logs are
// diagnostic only: every failure to open or write one is ignored.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace tavrin::ext {

class OperationDebugLog {
 public:
  enum class Mode { Append, Truncate };

  // Append logs past this size are moved to "<name>.1" (replacing an older
  // one) before the next call writes, so they never grow without bound.
  static constexpr long kRotateBytes = 8L * 1024 * 1024;

  OperationDebugLog() = default;
  ~OperationDebugLog() { close(); }
  OperationDebugLog(const OperationDebugLog&) = delete;
  OperationDebugLog& operator=(const OperationDebugLog&) = delete;

  // Append mode: opens the log and writes an empty line and the banner
  // "=== <operation> DLL hit YYYY-MM-DD hh:mm:ss.mmm pid=N ===". When the file
  // cannot be opened, sends "<operation>: unable to open temp log" to the
  // debugger output (standard error here) and carries on without a log.
  // With `Flush::AtClose` the lines reach the file when the log is closed (a
  // few writes for the whole call instead of one per line), for calls too
  // short to be followed line by line.
  enum class Flush { EachLine, AtClose };
  void open_append(const char* fileName, const char* operation, Flush flush = Flush::EachLine);

  // Truncate mode: empties the log and writes `banner` as its first line.
  void open_truncate(const char* fileName, const char* banner);
  // Replaces the log with `text`, whole lines each ending in a newline, given
  // to the system in one write (for a report made before it is written).
  static void write_whole(const char* fileName, std::string_view text);

  bool is_open() const { return file_ != nullptr; }

  // Writes one whole line (a newline is added) under the log's lock and
  // flushes it at once (or at close, see open_append).
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void vline(const char* format, va_list args);

  void close();

  // Full path of a log file in the private temporary folder; empty when there
  // is no usable folder or the path would not fit 260 characters.
  static std::string path_for(const char* fileName);

  // Moves an append log past kRotateBytes to "<path>.1" (replacing an older
  // one), for logs that open the file themselves for every line.
  static void rotate_when_full(const std::string& path);

 private:
  std::FILE* file_ = nullptr;
  bool flushEachLine_ = true;
  std::mutex mutex_;
};

}  // namespace tavrin::ext
