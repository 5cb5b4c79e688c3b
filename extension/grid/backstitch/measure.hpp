#pragma once
// Measurements of the back-stitch mask: the ink map with the marks' count and
// bounding box, the stroke half-width, the solid-area scan and deep-ink
// measure behind the refusal of a solid mask, and the covered-ink count.
// Every pass fans out over rows (or tiles) in the calling-thread form.
#include <cstdint>
#include <vector>

namespace tavrin::ext::grid::bs {

// One byte per picture pixel, 1 where the mask is marked.
struct InkMap {
  const uint8_t* ink = nullptr;
  int32_t width = 0, height = 0;

  bool inside(int64_t x, int64_t y) const noexcept { return x >= 0 && y >= 0 && x < width && y < height; }
  // Marked and inside the picture.
  bool marked(int64_t x, int64_t y) const noexcept { return inside(x, y) && ink[y * int64_t(width) + x] != 0; }
  bool marked_at(int64_t x, int64_t y) const noexcept { return ink[y * int64_t(width) + x] != 0; }
};

struct Census {
  int32_t minX, maxX, minY, maxY;
  uint64_t count = 0;
};

// Fills `ink` (zero-filled by the caller, width x height bytes) from the
// mask's alpha bytes; the box starts at (width, -1, height, -1).
Census CensusMaskInk(const uint8_t* mask, int32_t width, int32_t height, uint8_t* ink);

// The 80th percentile of the sampled marks' disc probes, 0.6 .. 6.0 (1.0
// with no marked pixel).
double MeasureStrokeHalfWidth(const InkMap& ink);

// The marks' bounding box grown by a pixel and clipped to the picture, cut
// into 128-pixel tiles from its top-left corner.
struct TiledBox {
  int32_t bx0, bx1, by0, by1;
  int32_t tilesAcross() const noexcept { return (bx1 - bx0) / 128 + 1; }
  int32_t tilesDown() const noexcept { return (by1 - by0) / 128 + 1; }
};
inline constexpr int32_t kTile = 128;

// Marked pixels with marked runs at least d long on all four sides; flags
// their tiles (tileFlags zero-filled, tilesAcross x tilesDown bytes).
uint64_t ScanSolidTiles(const InkMap& ink, const TiledBox& box, int32_t reach, uint8_t* tileFlags);

struct DeepInk {
  bool saturated = false;  // some distance reached the cap
  double widest = 0;       // the largest distance below the cap
  uint64_t deep = 0;       // marked pixels farther than the depth from any unmarked one
};
DeepInk MeasureDeepInk(const std::vector<int32_t>& tiles, const TiledBox& box, int32_t cap, const InkMap& ink,
                       double depth);

// Two-pass chamfer distance to the nearest non-zero source cell (1e9 where
// there is none).
std::vector<float> ChamferDistance(const uint8_t* source, int32_t gridWidth, int32_t gridHeight);

// Marked pixels of the box (minX, minY, boxWidth x boxHeight) whose coverage
// byte (row stride boxWidth) is set.
uint64_t CountCoveredInk(const InkMap& ink, int32_t minX, int32_t minY, int32_t boxWidth, int32_t boxHeight,
                         const uint8_t* coverage);

}  // namespace tavrin::ext::grid::bs
