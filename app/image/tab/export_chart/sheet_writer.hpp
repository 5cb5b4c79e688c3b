#pragma once
// Writes finished sheets as PNG files on worker threads: the pixels are taken
// out of the surface at once (the caller may free it), encoded and written to
// a temporary name, then renamed, so a sheet is either whole or absent.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rt/handles.hpp"

namespace tavrin {

class SheetWriter {
 public:
  // workers 0: one per core, at most four.
  explicit SheetWriter(unsigned workers = 0);
  ~SheetWriter();
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;

  // Queues the surface's pixels for `path`; waits while the queue is full.
  // False (nothing queued) when the surface does not exist.
  bool add(rt::Surface sheet, const std::string& path);
  // Waits for every queued sheet; false when any could not be written.
  bool finish();

 private:
  struct Job {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string path;
  };
  void work();
  static bool write(const Job& job);

  std::mutex mutex_;
  std::condition_variable ready_, room_, idle_;
  std::deque<Job> queue_;
  size_t capacity_ = 1, busy_ = 0;
  bool stopping_ = false, failed_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tavrin
