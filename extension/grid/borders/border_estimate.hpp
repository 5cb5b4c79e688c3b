#pragma once
// The border estimate: where a chart sits inside a plain margin whose colour
// is that of the picture's top-left pixel.
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tavrin::ext::grid {

// A picture read against its border colour (pixel (0, 0)); row pitch = width.
struct BorderPicture {
  const uint8_t* pixels;
  int32_t width, height;
  int32_t tolerance;
  uint8_t border[3];

  BorderPicture(const uint8_t* px, int32_t w, int32_t h, int32_t tol)
      : pixels(px), width(w), height(h), tolerance(tol), border{px[0], px[1], px[2]} {}

  // A channel further than the tolerance from the border colour; a difference
  // equal to the tolerance still matches.
  bool differs(int64_t x, int64_t y) const noexcept {
    const uint8_t* p = pixels + (static_cast<uint64_t>(y) * static_cast<uint64_t>(width) + static_cast<uint64_t>(x)) * 4;
    return std::abs(int32_t(p[0]) - border[0]) > tolerance || std::abs(int32_t(p[1]) - border[1]) > tolerance ||
           std::abs(int32_t(p[2]) - border[2]) > tolerance;
  }
};

struct BorderRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Differing pixels per row, rows fanned out with block 0 on the calling thread.
std::vector<int32_t> CountRowDifferences(const BorderPicture& pic);

// A drawn frame: two rows and two columns at least 85 % content between them
// with content near all four corners; outermost rows first. Column counts
// come from direct scans up to directScanPixels pixel reads (-1: two reads
// of the picture), then from prefix counts; the result is the same.
bool FindBorderFrame(const BorderPicture& pic, const std::vector<int32_t>& rowCounts, BorderRect& out,
                     int64_t directScanPixels = -1);

// The bounding box of every differing pixel; false when there is none.
bool FindContentBounds(const BorderPicture& pic, const std::vector<int32_t>& rowCounts, BorderRect& out);

// True when a differing pixel lies within 2 pixels of (x, y), clipped.
bool CornerHasDifference(const BorderPicture& pic, int32_t x, int32_t y);

}  // namespace tavrin::ext::grid
