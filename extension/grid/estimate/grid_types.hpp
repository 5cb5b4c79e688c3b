#pragma once
// The views and records that the passes of the grid estimate share: pictures
// and masks that carry their sizes, the grid-line lists and bands, and the
// log the passes write to.
#include <cstdint>
#include <string>
#include <vector>

#include "core/debug_log.hpp"

namespace tavrin::ext::grid {

// An RGBA picture, rows top to bottom without gaps.
template <class Byte>
struct PixelView {
  Byte* px = nullptr;
  int32_t width = 0, height = 0;

  uint64_t pixels() const noexcept { return uint64_t(width) * uint64_t(height); }
  uint64_t index(int64_t x, int64_t y) const noexcept { return uint64_t(y) * uint64_t(width) + uint64_t(x); }
  Byte* at(int64_t x, int64_t y) const noexcept { return px + index(x, y) * 4; }
};
using Picture = PixelView<const uint8_t>;
using Mask = PixelView<uint8_t>;

// One capture cell index buffer pair: grid column and row per pixel.
struct CellIndex {
  int32_t* x = nullptr;
  int32_t* y = nullptr;
};

// The lines of one axis and their bands (inclusive pixel ranges).
struct AxisLines {
  std::vector<int32_t> lines, bandStart, bandEnd;
};

// The EstimateGrid log: truncated for every call, CR LF line breaks. A text
// of several lines is one entry; every entry ends with a line break.
class GridLog {
 public:
  void open();
  void line(const std::string& text);
  // "FAILED: reason" and the failure end; returns the failure result.
  double fail(const std::string& reason);
  void close() { log_.close(); }
  bool is_open() const { return log_.is_open(); }

 private:
  OperationDebugLog log_;
};

}  // namespace tavrin::ext::grid
