#pragma once
// The sizes chart capture works with, in 64 bits: the capture picture (w x h
// pixels, S = 4wh bytes) and the stitch grid (C x R cells). A picture of 2^31
// pixels or more, or a grid outside 1-500 either way, is not valid and gets
// no buffer.
#include <cstdint>

#include "capture/capture_tab.hpp"
#include "image/image_state.hpp"
#include "rt/math.hpp"

namespace tavrin {

struct CapturePicture {
  int64_t width = 0, height = 0;
  bool valid = false;
  int64_t pixels() const { return width * height; }
  int64_t bytes() const { return 4 * width * height; }
};

struct CaptureGrid {
  int64_t columns = 0, rows = 0;
  bool valid = false;
  int64_t cells() const { return columns * rows; }
  int64_t preview_bytes() const { return 4 * cells(); }
  int64_t back_preview_bytes() const { return 256 * cells(); }
  // The capture segment list: a 32-bit count and room for 4CR records.
  int64_t segment_bytes() const { return 4 + 96 * cells(); }
  // The grid geometry: a header and three numbers per grid line.
  int64_t geometry_bytes() const { return 16 + 12 * ((columns + 1) + (rows + 1)); }
};

inline CapturePicture capture_picture(const ImageTab& t) {
  CapturePicture p;
  const double w = t.imageCaptureStitchWidth, h = t.imageCaptureStitchHeight;
  if (!(w >= 1 && h >= 1 && w < 2147483648.0 && h < 2147483648.0)) return p;
  p.width = rt::trunc_int(w);
  p.height = rt::trunc_int(h);
  p.valid = p.width <= INT32_MAX && p.height <= INT32_MAX && p.pixels() < (int64_t{1} << 31);
  return p;
}

inline CaptureGrid capture_grid(const ImageTab& t) {
  CaptureGrid g;
  const double c = t.imageCaptureGridCellValue[0], r = t.imageCaptureGridCellValue[1];
  if (!(c >= 1 && r >= 1 && c <= kCaptureMaxGrid && r <= kCaptureMaxGrid)) return g;
  g.columns = rt::trunc_int(c);
  g.rows = rt::trunc_int(r);
  g.valid = true;
  return g;
}

}  // namespace tavrin
