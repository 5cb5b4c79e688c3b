#pragma once
// The resampling jobs: a launch export hands a job to its method's job thread
// (started by the first launch, then kept), which reads the work file,
// reduces every cell x cell block of the picture to one pixel on kept row
// workers and replaces the work file with the result; a poll export reads the
// method's progress value.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "api/resample.h"

namespace tavrin::ext::resample {

enum class Method : int {
  TopLeft,
  Center,
  Mean,
  MedianRgb,
  MedianLab,
  Mode,
  Cluster,
  Palette,
  Weighted,
  EdgeDetection,
};
inline constexpr int kMethodCount = 10;

// Where the sizes are checked: by the launch (refused, progress -1) or by the
// job (launch accepted, the job fails before it opens any file).
enum class SizeGuard { InJob, AtLaunch };

enum class LookupTable { None, Lab, Thread };

// The progress step that marks the opened work file, relative to its length
// check.
enum class OpenedMark { TenthOnOpen, TwentiethOnOpen, TenthAfterLengthCheck, None };

inline constexpr std::size_t kThreadTableBytes = TAVRIN_COLOUR_DMC_TABLE_SIZE;

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// The picture of a job and its result geometry; each worker has its own
// copy whose band it loads row by row.
struct Source {
  // The source rows loaded for the current result row, from row bandFirstRow
  // on, each of width RGBA pixels.
  const uint8_t* band = nullptr;
  int64_t bandFirstRow = 0;
  int64_t width = 0;
  int64_t height = 0;
  int64_t cell = 0;
  int64_t outW = 0;
  int64_t outH = 0;
  const uint8_t* table = nullptr;  // the method's lookup table, if any

  const uint8_t* at(int64_t x, int64_t y) const noexcept {
    return band + 4 * ((y - bandFirstRow) * width + x);
  }
};

inline Rgba LoadPixel(const uint8_t* p) noexcept { return Rgba{p[0], p[1], p[2], p[3]}; }

// Colour key R x 65536 + G x 256 + B.
inline uint32_t ColourKey(const uint8_t* p) noexcept {
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[2]};
}
inline Rgba OpaqueFromKey(uint32_t key) noexcept {
  return Rgba{static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key),
              255};
}

// A block is a stitch when its alpha sum, divided by cell x cell with the
// remainder dropped, is not 0.
inline bool PassesStitchTest(uint64_t alphaSum, int64_t cell) noexcept {
  return alphaSum >= static_cast<uint64_t>(cell) * static_cast<uint64_t>(cell);
}

// Computes whole result rows. Each worker thread owns one, with its own
// scratch state, made once per job.
class RowKernel {
 public:
  virtual ~RowKernel() = default;
  // Writes the outW pixels of result row r (4 bytes each) to out.
  virtual void row(int64_t r, uint8_t* out) = 0;
};

// Makes one kernel per worker, for that worker's view of the picture (the
// source rows of the result row it is working on); may be called from several
// threads at once.
using KernelFactory = std::function<std::unique_ptr<RowKernel>(const Source& view)>;

// The kernel of methods that compute one block at a time: Stat is called as
// stat(x0, y0) and returns the block's pixel.
template <class Stat>
class PerBlockKernel final : public RowKernel {
 public:
  PerBlockKernel(const Source& view, Stat stat) : src_(view), stat_(std::move(stat)) {}
  void row(int64_t r, uint8_t* out) override {
    const int64_t y0 = r * src_.cell;
    for (int64_t c = 0; c < src_.outW; ++c) {
      const Rgba px = stat_(c * src_.cell, y0);
      std::memcpy(out + 4 * c, &px, 4);
    }
  }

 private:
  const Source& src_;
  Stat stat_;
};

// A factory whose kernels each hold the Stat that makeStat(view) returns.
template <class MakeStat>
KernelFactory PerBlock(MakeStat makeStat) {
  return [makeStat](const Source& view) -> std::unique_ptr<RowKernel> {
    using Stat = decltype(makeStat(view));
    return std::make_unique<PerBlockKernel<Stat>>(view, makeStat(view));
  };
}

struct MethodTraits {
  Method method;
  SizeGuard guard;
  LookupTable table;
  OpenedMark mark;
  // For methods that look at one source row per result row: that row of
  // result row r (only these rows are read). nullptr: all cell rows of the
  // block row.
  int64_t (*sampledRow)(int64_t r, int64_t cell);
  // Per-job preparation, run once the result buffer is ready; src holds the
  // geometry and the table (the bands are the workers' own).
  KernelFactory (*prepare)(const Source& src);
};

// The launch export's body: 1 job started, 0 refused.
double Launch(const MethodTraits& traits, const char* path, double width, double height,
              double cell) noexcept;

// The poll export's body: the method's current progress value.
double Poll(Method method) noexcept;

// Test hook: called on the storing thread after every change of a progress
// value (it may block to hold a job at that step); nullptr removes it.
using ProgressObserver = void (*)(Method method, double value);
void SetProgressObserverForTesting(ProgressObserver observer) noexcept;

}  // namespace tavrin::ext::resample
