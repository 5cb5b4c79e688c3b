// The rectangular selection: lifting it off the layers into floating
// pieces, mirroring or turning the pieces, and cancelling.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "image/edit/image_tools.hpp"
#include "image/edit/piece_layers.hpp"
#include "lib/buffers.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Copies the w x h block of the layer whose top-left is (lx, ly) into a new
// transparent surface; parts outside the layer stay transparent.
rt::Surface lift_block(rt::Surface layer, int64_t lx, int64_t ly, int w, int h) {
  rt::Surface piece = rt::surface_create(w, h);
  const int64_t lw = rt::surface_get_width(layer), lh = rt::surface_get_height(layer);
  // Clips the block to the layer in 64-bit layer coordinates, end exclusive. With a layer 10 wide,
  // lx = -2 and w = 5, ix0 is 0 and ix1 is 3, so three columns land at piece column 2 and columns
  // 0 and 1 stay transparent.
  const int64_t ix0 = std::max<int64_t>(lx, 0), iy0 = std::max<int64_t>(ly, 0);
  const int64_t ix1 = std::min<int64_t>(lx + w, lw), iy1 = std::min<int64_t>(ly + h, lh);
  if (ix0 < ix1 && iy0 < iy1)
    rt::surface_copy_part(piece, static_cast<int>(ix0 - lx), static_cast<int>(iy0 - ly), layer, static_cast<int>(ix0),
                          static_cast<int>(iy0), static_cast<int>(ix1 - ix0), static_cast<int>(iy1 - iy0));
  return piece;
}

// Gives every pixel of the rectangle (inclusive, clipped to the layer) the
// alpha 0; with keepColour its red, green and blue stay, else they become 0.
void clear_cells(rt::Surface layer, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool keepColour) {
  const int64_t lw = rt::surface_get_width(layer), lh = rt::surface_get_height(layer);
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, lw - 1);
  y1 = std::min<int64_t>(y1, lh - 1);
  // A rectangle wholly outside the layer ends up inverted after clipping. An inverted one passed
  // in does too, so callers must give the corners in ascending order.
  if (x0 > x1 || y0 > y1) return;
  rt::SurfacePixels px = rt::surface_pixels(layer);
  for (int64_t y = y0; y <= y1; ++y) {
    uint8_t* row = px.data + (y * lw + x0) * 4;
    if (!keepColour) {
      std::memset(row, 0, static_cast<size_t>(x1 - x0 + 1) * 4);
      continue;
    }
    for (int64_t x = x0; x <= x1; ++x) row[(x - x0) * 4 + 3] = 0;
  }
}

}  // namespace

// Does nothing to the pixels while any piece still has a buffer, so calling it again during a drag
// cannot lift the emptied cells over the floating piece.
void image_select_lift(ImageTab& t) {
  t.imageSelectXDist = std::abs(t.imageSelectEndX - t.imageSelectStartX);
  t.imageSelectYDist = std::abs(t.imageSelectEndY - t.imageSelectStartY);
  auto pieces = select_pieces(t);
  for (const SelectPiece& p : pieces)
    if (rt::buffer_exists(*p.buffer)) return;
  for (SelectPiece& p : pieces) p.surface->reset();
  // The stored distances are one less than the size, because both corners belong to the selection:
  // cells 3 to 7 give distance 4 and width 5.
  const int w = t.imageSelectXDist + 1, h = t.imageSelectYDist + 1;
  const auto sx = static_cast<int64_t>(t.imageSelectStartX), sy = static_cast<int64_t>(t.imageSelectStartY);
  const auto ex = static_cast<int64_t>(t.imageSelectEndX), ey = static_cast<int64_t>(t.imageSelectEndY);
  const auto& on = t.imageDrawMainPartialBack;

  for (int i = 0; i < 3; ++i) {
    SelectPiece& p = pieces[static_cast<size_t>(i)];
    // Entry 0 selects all layers at once; entries 1 to 3 select one layer each, hence the shift by
    // one from the piece index.
    if (!(on[0] || on[static_cast<size_t>(i) + 1]) || !rt::surface_exists(p.layer)) continue;
    const int k = p.scale;
    *p.surface = lift_block(p.layer, k * sx, k * sy, k * w, k * h);
    *p.width = rt::surface_get_width(*p.surface);
    *p.height = rt::surface_get_height(*p.surface);
    *p.buffer = rt::buffer_create(int64_t{k} * w * k * h * 4, rt::buffer_fixed, 1);
    rt::buffer_get_surface(*p.buffer, *p.surface, 0);
    // This branch counts w * h pixels and clears sx to ex unscaled, so it relies on the main layer
    // having one pixel per cell.
    if (i == kLayerMain) {
      // A full-stitch piece holds stitches (alpha 255) or nothing.
      auto* px = static_cast<uint8_t*>(rt::buffer_get_address(*p.buffer));
      const int64_t n = int64_t{w} * h;
      for (int64_t j = 0; j < n; ++j)
        if (px[j * 4 + 3] != 255) std::memset(px + j * 4, 0, 4);
      // The clean-up changed only the buffer, so it is copied back to keep the surface identical
      // to it.
      rt::buffer_set_surface(*p.buffer, *p.surface, 0);
      t.imageSelectPrevStartX = t.imageSelectStartX;
      t.imageSelectPrevStartY = t.imageSelectStartY;
      t.imageSelectPrevEndX = t.imageSelectEndX;
      t.imageSelectPrevEndY = t.imageSelectEndY;
      clear_cells(p.layer, sx, sy, ex, ey, true);
    } else {
      // The last cell covers k pixels, so the inclusive end is its last pixel: with k = 2, cells 3
      // to 7 clear pixels 6 to 15, the same ten that were lifted.
      clear_cells(p.layer, k * sx, k * sy, k * ex + k - 1, k * ey + k - 1, false);
    }
    // The pieces now float above the layers: copy and cut take them, not the
    // emptied cells beneath.
    t.imageSelectLifted = true;
  }
}

// Works from the pieces' buffers and makes each surface anew from the result. Without rotate the
// piece is mirrored left to right; with it, turned a quarter clockwise.
void image_select_transform(ImageTab& t, bool rotate) {
  auto pieces = select_pieces(t);
  for (int i = 0; i < 3; ++i) {
    SelectPiece& p = pieces[static_cast<size_t>(i)];
    const rt::Buffer old = *p.buffer;
    if (!rt::buffer_exists(old)) continue;
    const double sw = *p.width, sh = *p.height;
    const int64_t size = rt::buffer_get_size(old);
    // The loops below index by the stored size, so it must match the buffer exactly. The negated
    // comparison also turns away NaN.
    if (!(sw >= 1 && sh >= 1) || size != static_cast<int64_t>(sw) * static_cast<int64_t>(sh) * 4) {
      rt::show_debug_message("image_select_transform: layer " + std::to_string(i) + " buffer " +
                             std::to_string(old.id) + " is " + std::to_string(size) + " bytes" +
                             " but stored size is " + std::to_string(static_cast<int64_t>(sw)) + " x " +
                             std::to_string(static_cast<int64_t>(sh)) + " (" +
                             std::to_string(static_cast<int64_t>(sw * sh * 4)) + " bytes) -- layer skipped");
      continue;
    }
    const int w = static_cast<int>(sw), h = static_cast<int>(sh);
    const int nw = rotate ? h : w, nh = rotate ? w : h;
    rt::Buffer turned = rt::buffer_create(size, rt::buffer_fixed, 1);
    const auto* src = static_cast<const uint32_t*>(rt::buffer_get_address(old));
    auto* dst = static_cast<uint32_t*>(rt::buffer_get_address(turned));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // In a turn, old rows become columns from the right. For a 3 x 2 piece, nw is 2: pixel (0,
        // 0) goes to (1, 0), index 1, and (2, 1) goes to (0, 2), index 4.
        const int nx = rotate ? h - 1 - y : w - 1 - x, ny = rotate ? x : y;
        dst[static_cast<size_t>(ny) * nw + nx] = src[static_cast<size_t>(y) * w + x];
      }
    rt::buffer_mark_written(turned, 0, size);
    // src points into the old buffer, so it may be released only once the copy loop is done.
    p.buffer->reset();
    rt::Surface s = rt::surface_create(nw, nh);
    rt::buffer_set_surface(turned, s, 0);
    *p.buffer = turned;
    *p.surface = s;
    *p.width = nw;
    *p.height = nh;
  }
  // Turns the selection about its centre, even if a piece was skipped. Columns 3 to 7 and rows 10
  // to 11 (5 x 2) become columns 4 to 5 and rows 9 to 13. Truncating toward zero makes the next
  // turn's shift the exact opposite, so repeated turns do not drift. The ends are derived from the
  // already moved starts.
  if (rotate) {
    const double W = t.imageSelectEndX - t.imageSelectStartX + 1, H = t.imageSelectEndY - t.imageSelectStartY + 1;
    t.imageSelectStartX += static_cast<int>(std::trunc((W - H) / 2));
    t.imageSelectStartY += static_cast<int>(std::trunc((H - W) / 2));
    t.imageSelectEndX = static_cast<int>(t.imageSelectStartX + H - 1);
    t.imageSelectEndY = static_cast<int>(t.imageSelectStartY + W - 1);
    t.imageSelectXDist = static_cast<int>(H - 1);
    t.imageSelectYDist = static_cast<int>(W - 1);
  }
}

// Drops the pieces without drawing them. The lift emptied the cells beneath, so this alone would
// leave holes in the layers; the closing rebuild call must therefore stay.
void image_select_cancel(ImageTab& t) {
  for (SelectPiece& p : select_pieces(t)) {
    p.surface->reset();
    p.buffer->reset();
  }
  t.imageSelectStartX = t.imageSelectStartY = -1;
  t.imageSelectState = SelectState::Empty;
  image_select_magic_wand_cancel_and_rebuild_surfaces(t);
}

}  // namespace tavrin
