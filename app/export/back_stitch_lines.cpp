// Back stitches drawn as lines over the export preview, clipped to the stitch
// window of the sheet shown, from the tab's segment list kept current with
// its undo history.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/backstitch.h"
#include "export/chart_export.hpp"
#include "image/back_stitch_segments.hpp"
#include "image/layer_buffers.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

constexpr double kTolerance = 0.00001;

// The key of the tab's image state: its current undo entry (ids are never
// reused), -1 with an empty history.
double image_state_key(const ImageTab& tab) {
  const auto& list = tab.listImageCompressedUndoRedo;
  if (!list.empty() && tab.imageUndoRedoIndex >= 0 && tab.imageUndoRedoIndex < static_cast<int>(list.size()))
    return static_cast<double>(list[static_cast<size_t>(tab.imageUndoRedoIndex)].id);
  return -1;
}

// Makes the back-stitch layer surface exist again from the current step.
bool back_stitch_surface(ImageTab& tab) {
  if (!tab.surfImageBackStitch.is_none() && rt::surface_exists(tab.surfImageBackStitch)) return true;
  const LayerBuffers layers = image_get_current_buffers(tab);
  const rt::Buffer back = layers[kLayerBack];
  if (back.is_none() || !rt::buffer_exists(back) ||
      rt::buffer_get_size(back) < layer_bytes(tab.imageBackStitchWidth, tab.imageBackStitchHeight))
    return false;
  tab.surfImageBackStitch = rt::surface_create(tab.imageBackStitchWidth, tab.imageBackStitchHeight);
  rt::buffer_set_surface(back, tab.surfImageBackStitch, 0);
  return true;
}

}  // namespace

bool image_back_stitch_segments_current(ImageTab& tab, ExportTab& e) {
  if (tab.imageBackStitchWidth <= 0 || tab.imageBackStitchHeight <= 0) return false;
  const double key = image_state_key(tab);
  const bool listed = !tab.buffImageCapturePreviewSegments.is_none() &&
                      rt::buffer_exists(tab.buffImageCapturePreviewSegments);
  // Extract when the image changed, or when another user of the list dropped
  // it; a failure at this key waits for the next change.
  if (tab.imageBackStitchSegmentsSource != key || (!listed && e.backStitchFailedSource != key)) {
    if (!back_stitch_surface(tab)) return false;  // tried again on the next call
    image_extract_back_stitch_segments(tab, tab.surfImageBackStitch);
    tab.imageBackStitchSegmentsSource = key;
    const bool ok = !tab.buffImageCapturePreviewSegments.is_none();
    e.backStitchFailedSource = ok ? -3 : key;
  }
  return !tab.buffImageCapturePreviewSegments.is_none() && rt::buffer_exists(tab.buffImageCapturePreviewSegments);
}

void image_draw_back_stitch_lines(ImageTab& tab, ExportTab& e, double originX, double originY,
                                  double cellSize, double firstColumn, double firstRow, double columns,
                                  double rows) {
  if (!image_back_stitch_segments_current(tab, e)) return;
  const int64_t count = std::min<int64_t>(
      static_cast<int64_t>(tab.imageCapturePreviewSegmentCount),
      rt::buffer_get_size(tab.buffImageCapturePreviewSegments) / TAVRIN_BS_SEGMENT_SIZE);
  if (count <= 0) return;
  const auto* base = static_cast<const uint8_t*>(rt::buffer_get_address(tab.buffImageCapturePreviewSegments));

  const double left = firstColumn, top = firstRow, right = firstColumn + columns, bottom = firstRow + rows;
  const double width = std::max(1.0, 0.25 * cellSize), radius = 0.5 * width;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* r = base + i * TAVRIN_BS_SEGMENT_SIZE;
    int32_t v[4];
    uint32_t colour;
    std::memcpy(v, r, 16);
    std::memcpy(&colour, r + TAVRIN_BS_SEGMENT_COLOUR, 4);
    const double x1 = v[0] * 0.5, y1 = v[1] * 0.5, x2 = v[2] * 0.5, y2 = v[3] * 0.5;
    const rt::Colour col{colour & 0xFFFFFFu};

    // Liang-Barsky; a point on the window's edge is inside.
    double u1 = 0, u2 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    bool visible = true;
    for (int k = 0; k < 4 && visible; ++k) {
      if (std::abs(p[k]) <= kTolerance) {
        if (q[k] < -kTolerance) visible = false;
      } else {
        const double t = q[k] / p[k];
        if (p[k] < -kTolerance) {
          if (t > u2 + kTolerance) visible = false;
          else if (t > u1 + kTolerance) u1 = t;
        } else {
          if (t < u1 - kTolerance) visible = false;
          else if (t < u2 - kTolerance) u2 = t;
        }
      }
    }
    if (!visible) continue;
    const double ax = originX + (x1 + dx * u1 - left) * cellSize, ay = originY + (y1 + dy * u1 - top) * cellSize;
    const double bx = originX + (x1 + dx * u2 - left) * cellSize, by = originY + (y1 + dy * u2 - top) * cellSize;
    rt::draw_line_width_colour(ax, ay, bx, by, width, col, col);
    if (width > 1 + kTolerance) {
      if (std::abs(u1) <= kTolerance) rt::draw_circle_colour(ax, ay, radius, col, col, false);
      if (std::abs(u2 - 1) <= kTolerance) rt::draw_circle_colour(bx, by, radius, col, col, false);
    }
  }
}

}  // namespace tavrin
