#include "capture/grid_results.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/grid.h"
#include "capture/back_preview.hpp"
#include "capture/grid_size.hpp"
#include "capture/pending.hpp"
#include "capture/undo_history.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Pixels as little-endian words of bytes R, G, B, A.
constexpr uint32_t kGridBlue = 0xFF000000u | (255u << 16) | (90u << 8) | 30u;
constexpr uint32_t kCellRed = 0xFF000000u | 255u;

// A fresh surface of the size, replacing what the owner held.
void new_surface(Owned<rt::Surface>& s, int64_t w, int64_t h) {
  s.reset();
  s = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
}

// The surface the owner holds when it is w x h, else a fresh one: its pixels
// are all rewritten by the caller.
void sized_surface(Owned<rt::Surface>& s, int64_t w, int64_t h) {
  if (rt::surface_exists(s) && rt::surface_get_width(s) == w && rt::surface_get_height(s) == h) return;
  new_surface(s, w, h);
}

// The surface's pixels as words, counted as written.
uint32_t* words(rt::Surface s) { return reinterpret_cast<uint32_t*>(rt::surface_pixels(s).data); }

void clear_pixels(rt::Surface s) {
  std::memset(words(s), 0, static_cast<size_t>(4 * int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s)));
}

// The surface filled from the buffer, when the buffer holds its pixels.
void upload(rt::Buffer b, rt::Surface s) {
  const int64_t bytes = int64_t{4} * rt::surface_get_width(s) * rt::surface_get_height(s);
  if (rt::buffer_exists(b) && rt::buffer_get_size(b) >= bytes) rt::buffer_set_surface(b, s, 0);
}

// A reused surface filled from the buffer, else left transparent as a fresh
// one would be.
void upload_or_clear(rt::Buffer b, rt::Surface s) {
  const int64_t bytes = int64_t{4} * rt::surface_get_width(s) * rt::surface_get_height(s);
  if (rt::buffer_exists(b) && rt::buffer_get_size(b) >= bytes)
    rt::buffer_set_surface(b, s, 0);
  else
    clear_pixels(s);
}

struct Geometry {
  int32_t lines[2] = {0, 0};  // H, V
  int32_t maskPixels = -1;
  bool usable = false;
  std::vector<int32_t> pos[2], first[2], last[2];  // [0] horizontal lines, [1] vertical
};

Geometry read_geometry(rt::Buffer geometry, const CaptureGrid& g) {
  Geometry r;
  const int64_t size = rt::buffer_exists(geometry) ? rt::buffer_get_size(geometry) : 0;
  if (size < TAVRIN_GRID_GEOMETRY_LISTS) return r;
  const auto* base = static_cast<const uint8_t*>(rt::buffer_get_address(geometry));
  auto at = [&](int64_t offset) {
    int32_t v;
    std::memcpy(&v, base + offset, 4);
    return v;
  };
  r.lines[0] = at(TAVRIN_GRID_GEOMETRY_H);
  r.lines[1] = at(TAVRIN_GRID_GEOMETRY_V);
  r.maskPixels = at(TAVRIN_GRID_GEOMETRY_MASK_PIXELS);
  r.usable = r.lines[0] == g.rows + 1 && r.lines[1] == g.columns + 1 &&
             TAVRIN_GRID_GEOMETRY_SIZE(int64_t{r.lines[0]}, int64_t{r.lines[1]}) <= size;
  if (!r.usable) return r;
  int64_t offset = TAVRIN_GRID_GEOMETRY_LISTS;
  for (int axis = 0; axis < 2; ++axis)
    for (auto* list : {&r.pos[axis], &r.first[axis], &r.last[axis]})
      for (int32_t k = 0; k < r.lines[axis]; ++k, offset += 4) list->push_back(at(offset));
  return r;
}

// Marks the pixels of every band along one axis, clamped to the picture.
std::vector<bool> band_mask(const Geometry& geo, int axis, int64_t extent) {
  std::vector<bool> mask(static_cast<size_t>(extent), false);
  for (size_t k = 0; k < geo.first[axis].size(); ++k)
    for (int64_t i = std::max<int64_t>(0, geo.first[axis][k]), end = std::min<int64_t>(extent - 1, geo.last[axis][k]);
         i <= end; ++i)
      mask[static_cast<size_t>(i)] = true;
  return mask;
}

// Writes every pixel of the grid (blue) and cell (red) surfaces: a row in a
// horizontal band is all grid blue, any other row has the vertical bands in
// grid blue; cells are the rows from the first horizontal line to the pixel
// before the last one outside the bands, in the columns from the first
// vertical line to the pixel before the last one outside the bands.
void draw_overlays(CaptureTab& cap, const Geometry& geo, const CapturePicture& p) {
  const std::vector<bool> rows = band_mask(geo, 0, p.height), columns = band_mask(geo, 1, p.width);
  const int64_t x0 = geo.pos[1].front(), x1 = int64_t{geo.pos[1].back()} - 1;
  const int64_t y0 = geo.pos[0].front(), y1 = int64_t{geo.pos[0].back()} - 1;

  std::vector<uint32_t> columnRow(static_cast<size_t>(p.width), 0), cellRow(static_cast<size_t>(p.width), 0);
  for (int64_t x = 0; x < p.width; ++x) {
    if (columns[static_cast<size_t>(x)])
      columnRow[static_cast<size_t>(x)] = kGridBlue;
    else if (x >= x0 && x <= x1)
      cellRow[static_cast<size_t>(x)] = kCellRed;
  }
  const auto w = static_cast<size_t>(p.width);
  uint32_t* blue = words(cap.surfImageCaptureBlueOverlayStitch);
  uint32_t* red = words(cap.surfImageCaptureRedOverlayStitch);
  for (int64_t y = 0; y < p.height; ++y, blue += w, red += w) {
    const bool band = rows[static_cast<size_t>(y)];
    if (band)
      std::fill(blue, blue + w, kGridBlue);
    else
      std::memcpy(blue, columnRow.data(), w * 4);
    if (!band && y >= y0 && y <= y1)
      std::memcpy(red, cellRow.data(), w * 4);
    else
      std::memset(red, 0, w * 4);
  }
}

}  // namespace

void image_capture_grid_results(CaptureRecords rec, rt::Buffer geometry) {
  const ImageTab& t = rec.image;
  CaptureTab& cap = rec.capture;
  const CapturePicture p = capture_picture(t);
  const CaptureGrid g = capture_grid(t);
  if (!p.valid || !g.valid) return;

  new_surface(cap.surfImageCapturePreviewMainStitch, g.columns, g.rows);
  upload(cap.buffImageCapturePreviewMainStitch, cap.surfImageCapturePreviewMainStitch);
  image_capture_merge_colors(rec.lib, cap.surfImageCapturePreviewMainStitch, t.imageCaptureGridCellValue[3]);
  rt::buffer_get_surface(cap.buffImageCapturePreviewMainStitch, cap.surfImageCapturePreviewMainStitch, 0);

  new_surface(cap.surfImageCapturePreviewBackStitch, 8 * g.columns, 8 * g.rows);
  image_capture_draw_line_segments_to_preview_back(rec, true);
  rt::buffer_get_surface(cap.buffImageCapturePreviewBackStitch, cap.surfImageCapturePreviewBackStitch, 0);

  const Geometry geo = read_geometry(geometry, g);
  // The overlays keep their surfaces from the last estimate and have every
  // pixel rewritten.
  sized_surface(cap.surfImageCaptureBlueOverlayStitch, p.width, p.height);
  sized_surface(cap.surfImageCaptureRedOverlayStitch, p.width, p.height);
  sized_surface(cap.surfImageCaptureYellowOverlayStitch, p.width, p.height);
  sized_surface(cap.surfImageCaptureGreenOverlayStitch, p.width, p.height);
  clear_pixels(cap.surfImageCaptureGreenOverlayStitch);  // clear, as the buffer is

  if (geo.usable) {
    draw_overlays(cap, geo, p);
  } else {
    upload_or_clear(cap.buffImageCaptureBlueOverlayStitch, cap.surfImageCaptureBlueOverlayStitch);
    upload_or_clear(cap.buffImageCaptureRedOverlayStitch, cap.surfImageCaptureRedOverlayStitch);
  }
  if (!geo.usable || geo.maskPixels != 0)
    upload_or_clear(cap.buffImageCaptureYellowOverlayStitch, cap.surfImageCaptureYellowOverlayStitch);
  else
    clear_pixels(cap.surfImageCaptureYellowOverlayStitch);

  image_capture_add_buffer_to_undo_redo_list(rec, true);
}

}  // namespace tavrin
