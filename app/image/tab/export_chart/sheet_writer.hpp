#pragma once
// Writes finished sheets as PNG files on worker threads: the pixels are taken
// out of the surface at once (the caller may free it), composited over white
// into 8-bit RGB (what the PDF writer embeds as it is), encoded and written to
// a temporary name, then renamed, so a sheet is either whole or absent.
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rt/handles.hpp"

namespace tavrin {

class SheetEncoder;  // a thread's deflate stream, kept across its sheets

class SheetWriter {
 public:
  // workers 0: the default count, one per hardware thread unless set by
  // set_default_workers. At most four sheets are queued or encoded at once
  // (two with one worker), and no more workers than that are started.
  explicit SheetWriter(unsigned workers = 0);
  // The default count of later writers (0: one per hardware thread); tests
  // compare one worker's output against many.
  static void set_default_workers(unsigned workers);
  ~SheetWriter();
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;

  // Queues the surface's pixels for `path`; waits while the writer holds as
  // many sheets as it takes at once.
  // False (nothing queued) when the surface does not exist or memory for its
  // copy runs out.
  bool add(rt::Surface sheet, const std::string& path);
  // Waits for every queued sheet; false when any could not be written.
  bool finish();
  // CPU seconds the workers spent encoding and writing so far.
  double encode_seconds();

 private:
  // A queued sheet's pixels: large blocks are offered to the kernel as huge
  // pages.
  struct PixelBlock {
    struct Free {
      void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> data;
    size_t capacity = 0;
    // Makes room for bytes, keeping a block large enough; false when memory
    // runs out.
    bool fit(size_t bytes);
  };
  struct Job {
    PixelBlock rgba;
    int w = 0, h = 0;
    std::string path;
  };
  void work();
  static bool write(const Job& job, SheetEncoder& encoder);

  std::mutex mutex_;
  std::condition_variable ready_, room_, idle_;
  std::deque<Job> queue_;
  std::vector<PixelBlock> spare_;  // pixel blocks of written sheets
  size_t capacity_ = 1, busy_ = 0;
  bool stopping_ = false, failed_ = false;
  double encodeSeconds_ = 0;
  std::vector<std::thread> threads_;
  std::unique_ptr<SheetEncoder> inline_;  // without workers, add() encodes with it
};

}  // namespace tavrin
