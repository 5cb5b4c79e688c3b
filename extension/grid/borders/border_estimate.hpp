#pragma once
// The border estimate: where a chart sits inside a plain margin whose colour
// is that of the picture's top-left pixel.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "grid/borders/rule_pixels.hpp"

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

// The lattice of one axis on its profile: line k at phase + k pitch, and the
// median evidence of the grid's lines.
struct LatticeAxis {
  double pitch = 0, phase = 0, typical = 0;
};

// The rectangle spanned by the outermost lines of the picture's grid (RGBA,
// row pitch = width): thin lines darker or lighter than the pixels 3 or 6
// away on both sides (dark ones unless light ones make a far stronger grid),
// gathered on rows and columns sloped as the rules slope (up to 1.5
// degrees), an even lattice fitted on each axis and the longest ruled run of
// it kept, so margin numbers, headers and footers fall outside; widened by a
// pitch where cells lie beyond the outermost line (a rule as light as the
// paper). The rectangle reaches the outer edge of the outer lines. Also the
// line profiles along the slope (position p of a profile is sheared row or
// column p - offset; rows y' = y - x slope, columns x' = x + y slope), their
// lattices, the mean pitch and the cells between the outer lines. False
// without 3 lines on each axis.
struct GridLineReading {
  BorderRect rect;
  int32_t pitch = 0, offset = 0;
  double slope = 0;
  std::vector<double> rows, columns;
  LatticeAxis rowLattice, columnLattice;
  int32_t cellsAcross = 0, cellsDown = 0;  // cells between the outer lines
  bool fromChannels = false;  // read again from the brightest or darkest channel
  // The outer lines along the slope (top, bottom, left, right) and their
  // thickness, and what the rules were read from.
  std::array<double, 4> lines{}, thickness{};
  RuleValue value = RuleValue::kLuma;
};
bool ReadGridLines(const uint8_t* rgba, int32_t width, int32_t height, GridLineReading& reading);

// Rows of cells past a reading's outer line with their rules lost as well
// (light rules on a blurred scan), so that the band a pitch further is
// cells too and the reading's own widening took none: bands of a pitch
// beyond the side are taken while most of each stands out from the paper of
// the picture's outer ring, up to one that does not (none where the picture
// ends among them). True when a side moved.
bool TakeCellsPastLines(const uint8_t* rgba, int32_t width, int32_t height, GridLineReading& reading);

// The designed rectangle unless the grid lines leave more than max(4, half a
// pitch) of it unfilled on a side (the whole picture taken for content on
// noisy paper, margin numbers or a footer included) -- no lattice line there
// for at least half of the slots, at the picture's edge at least a pitch and
// a half -- or the grid's outer lines lie more than 6 pixels outside a side
// (a frame found inside filled cells or inside a tilted page's corners):
// then the grid lines' rectangle. found says whether the designed step gave
// a rectangle.
bool SettleOnGridLines(const uint8_t* rgba, int32_t width, int32_t height, bool found, BorderRect& rect);

// True when a differing pixel lies within 2 pixels of (x, y), clipped.
bool CornerHasDifference(const BorderPicture& pic, int32_t x, int32_t y);

}  // namespace tavrin::ext::grid
