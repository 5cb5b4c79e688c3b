/*
 * Appends one timestamped line per call, opening and closing the log each time; without a path or
 * file the message is dropped silently.
 */
#include <ctime>
#include <mutex>
#include <sys/time.h>

#include "api/grid.h"
#include "core/debug_log.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "userdirs/userdirs.hpp"

namespace tavrin::ext::grid {

namespace {
std::mutex g_stitchLogMutex;
}

void WriteStitchCountLog(const std::string& message) {
  // Held until after the close, so rotation and writes from parallel threads cannot interleave.
  std::lock_guard<std::mutex> lock(g_stitchLogMutex);
  const std::string path = OperationDebugLog::path_for(TAVRIN_GRID_STITCH_COUNT_LOG_NAME);
  if (path.empty()) return;
  // Comes before the open, so the line lands in the file current after rotation.
  OperationDebugLog::rotate_when_full(path);
  std::FILE* file = platform::open_private_file(path, /*append=*/true);
  if (file == nullptr) return;
  timeval now {};
  ::gettimeofday(&now, nullptr);
  std::tm local {};
  const std::time_t secs = now.tv_sec;
  localtime_r(&secs, &local);
  std::fprintf(file, "[%02d:%02d:%02d.%03d] %s\n", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<int>(now.tv_usec / 1000), message.c_str());
  std::fclose(file);
}

}  // namespace tavrin::ext::grid
