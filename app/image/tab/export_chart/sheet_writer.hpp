#pragma once
// Writes finished sheets as PNG files: the pixels are read straight from the
// surface, composited over white into 8-bit palette indices (a sheet of at
// most 256 colours) or 8-bit RGB, both of which the PDF writer embeds as
// they are, deflated in bands of rows on worker threads while the caller
// waits, and written to a temporary name, then renamed, so a sheet is either
// whole or absent. The surface is free for the caller again once add()
// returns; no copy of a sheet's pixels is made.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rt/handles.hpp"

namespace tavrin {

class SheetEncoder;  // a thread's deflate stream, kept across its bands
class SheetColours;  // the colours of a sheet, up to 256
struct RowChanges;   // what a sheet's scan saw of its rows, for its filter

class SheetWriter {
 public:
  // workers 0: the default count, one per hardware thread unless set by
  // set_default_workers. A sheet's bands are deflated by at most four
  // threads, the caller's among them. bandBytes 0: bands of about 1 MiB of
  // filtered bytes (tests cut small sheets into many bands).
  explicit SheetWriter(unsigned workers = 0, size_t bandBytes = 0);
  // The default count of later writers (0: one per hardware thread); tests
  // compare one worker's output against many.
  static void set_default_workers(unsigned workers);
  ~SheetWriter();
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;

  // Encodes the surface's pixels and writes them to `path`. False (nothing
  // written) when the surface does not exist; a sheet that cannot be encoded
  // or written makes finish() false.
  bool add(rt::Surface sheet, const std::string& path);
  // False when any sheet could not be written.
  bool finish();
  // CPU seconds spent deflating and writing so far, over all threads.
  double encode_seconds();

 private:
  // A sheet is scanned for its colours, then deflated, band by band.
  enum class Phase { Scan, Deflate };
  struct Band {
    std::shared_ptr<SheetColours> colours;  // made for the first scan
    std::vector<uint8_t> bytes;  // raw deflate, ending on a byte boundary
    uint32_t adler = 1;
    bool ok = false;
  };
  void work();
  // Runs a phase over count bands of rows rows, on the caller's thread too,
  // and waits for its end.
  void run(Phase phase, int rows, size_t count);
  // Takes bands of the current phase until none is left.
  void take_bands(SheetEncoder& encoder);

  std::mutex mutex_;
  std::condition_variable ready_, done_;
  // The sheet being encoded: its pixels, size, palette and bands.
  Phase phase_ = Phase::Scan;
  bool indexed_ = false;
  std::unique_ptr<SheetColours> palette_;
  std::unique_ptr<RowChanges> changes_;  // the current sheet's, kept across sheets
  const uint8_t* rgba_ = nullptr;
  int w_ = 0, h_ = 0, bandRows_ = 1;
  size_t bandBytes_;
  size_t count_ = 0, next_ = 0, finished_ = 0;
  std::vector<Band> bands_;  // kept across sheets: their memory is reused
  uint64_t sheet_ = 0;       // counts the sheets handed to the workers
  bool stopping_ = false, failed_ = false;
  double encodeSeconds_ = 0;
  std::vector<uint8_t> file_;  // the sheet's zlib stream, kept across sheets
  std::unique_ptr<SheetEncoder> own_;  // the caller's encoder
  std::vector<std::thread> threads_;
};

}  // namespace tavrin
