// The selection clipboard of a tab: cut, copy, paste and delete of the select
// tool's rectangle and of the magic wand's region. A rectangle is kept as the
// three layers' pixels cut to it; a region as its grid, colour, layer and
// pictures.
#include <cmath>
#include <cstring>

#include "image/edit/image_tools.hpp"
#include "image/edit/piece_layers.hpp"
#include "image/image_records.hpp"
#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/selection/overlays.hpp"
#include "image/tab/tools/tool_common.hpp"
#include "image/tools.hpp"
#include "image/undo_history.hpp"
#include "lib/buffers.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

// Moves selected pixels between the tab's layers, its clipboard fields and the floating selection.
// Copying fills a surface and a buffer for each clipboard entry. Pasting makes new floating pieces
// from them and leaves the layers under the new selection untouched. The active tool decides
// whether a call works on the rectangle or the region, but a paste goes by the tool recorded at
// the copy. Cut and delete change the image and then add one undo entry, while copy and paste add
// none here. All of it works on the one ImageTab, so pixels must be taken before the helpers that
// clear or free them run.
constexpr double kCopiedToastFrames = 90;
// Layer pixels along one side of a main-layer cell, indexed by layer. Cell 5 is pixel 5 on layer
// 0, pixels 10 to 11 on layer 1 and pixels 40 to 47 on layer 2.
constexpr int kScale[3] = {1, 2, 8};

// A start coordinate of -1 stands for no rectangle. The tool is tested as well, so the entry
// points reach the region only when the select tool is not the active one.
bool has_rectangle(const ImageTab& t) {
  return t.imageToolTypeIndex == kToolSelect && t.imageSelectStartX != -1 && t.imageSelectStartY != -1;
}
bool has_region(const ImageTab& t) {
  return t.imageToolTypeIndex == kToolMagicWand && t.imageMagicWandTopLeftX != -1 && t.imageMagicWandTopLeftY != -1;
}

// Layer k takes part: chosen in the layer bar and present (the main layer
// always is).
bool takes_part(const ImageTab& t, const FrameInput& in, int k) {
  return tool_layer_chosen(t, k) && (k == kLayerMain || rt::buffer_exists(in.currentBuffers[static_cast<size_t>(k)]));
}
bool layer_exists(const FrameInput& in, int k) {
  return k == kLayerMain || rt::buffer_exists(in.currentBuffers[static_cast<size_t>(k)]);
}

// Copies the w x h block at (lx, ly) of the layer to (0, 0) of the target;
// parts outside the layer are left as they are.
void copy_block(rt::Surface target, rt::Surface layer, int64_t lx, int64_t ly, int w, int h) {
  if (!rt::surface_exists(layer)) return;
  const int64_t lw = rt::surface_get_width(layer), lh = rt::surface_get_height(layer);
  // The block is clipped to the layer and the target offset moves by the same amount. With lx =
  // -2, w = 5 and a layer 100 wide, x0 is 0 and x1 is 3, so three columns land at target column 2.
  // The 64-bit sums keep lx + w from overflowing before the clip.
  const int64_t x0 = std::max<int64_t>(lx, 0), y0 = std::max<int64_t>(ly, 0);
  const int64_t x1 = std::min<int64_t>(lx + w, lw), y1 = std::min<int64_t>(ly + h, lh);
  if (x0 >= x1 || y0 >= y1) return;
  rt::surface_copy_part(target, static_cast<int>(x0 - lx), static_cast<int>(y0 - ly), layer, static_cast<int>(x0),
                        static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
}

rt::Buffer buffer_of(rt::Surface s) {
  const int w = rt::surface_get_width(s), h = rt::surface_get_height(s);
  // Four bytes a pixel with no padding. The size checks before a buffer is written back to a
  // surface rely on exactly this length. The caller owns the new buffer.
  rt::Buffer b = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(b, s, 0);
  return b;
}

rt::Buffer copy_of(rt::Buffer src) {
  const int64_t n = rt::buffer_get_size(src);
  rt::Buffer b = rt::buffer_create(n, rt::buffer_fixed, 1);
  rt::buffer_copy(src, 0, n, b, 0);
  return b;
}

void clear_rect_cells(ImageTab& t, int k) {
  const int s = kScale[k];
  // The end cell is inclusive, so the last pixel is the end cell's first plus s - 1. At scale 8,
  // cells 2 to 3 give pixels 16 to 31.
  tool_clear_rect(tool_layer_surface(t, k), s * t.imageSelectStartX, s * t.imageSelectStartY,
                  s * t.imageSelectEndX + s - 1, s * t.imageSelectEndY + s - 1);
}

void free_floating_rect(ImageTab& t) {
  // Surface and buffer go together: the overlay restores a missing surface from a buffer that is
  // still there, so a buffer left behind would bring the piece back.
  for (SelectPiece& p : select_pieces(t)) {
    p.surface->reset();
    p.buffer->reset();
  }
}

// Records the rectangle and fills the clipboard from the chosen layers
// (the floating pieces where the rectangle is lifted); cut also clears its
// cells. Entries of present layers that take no part are transparent; those
// of absent layers stay empty.
void take_rectangle(ImageTab& t, UiState& ui, const FrameInput& in, bool cut) {
  // Emptied before anything is stored, since the loop below skips absent layers and paste tells a
  // usable entry by its buffer.
  image_clear_clipboard(t);
  t.imageCopiedStartX = t.imageSelectStartX;
  t.imageCopiedStartY = t.imageSelectStartY;
  t.imageCopiedEndX = t.imageSelectEndX;
  t.imageCopiedEndY = t.imageSelectEndY;
  // The distances are one less than the number of cells, because both ends belong to the
  // rectangle: start 4 and end 6 give distance 2 and w = 3. Paste adds the distance back to find
  // the end.
  t.imageCopiedXDist = std::abs(t.imageSelectEndX - t.imageSelectStartX);
  t.imageCopiedYDist = std::abs(t.imageSelectEndY - t.imageSelectStartY);
  t.imageCopiedToolTypeIndex = kToolSelect;
  const int w = t.imageCopiedXDist + 1, h = t.imageCopiedYDist + 1;
  auto pieces = select_pieces(t);
  for (int k = 0; k < 3; ++k) {
    if (!layer_exists(in, k)) continue;
    const int s = kScale[k];
    const auto i = static_cast<size_t>(k);
    t.surfImageCopied[i] = rt::surface_create(s * w, s * h);
    if (takes_part(t, in, k)) {
      const SelectPiece& p = pieces[i];
      // A lifted piece is read from its buffer only when that holds exactly this block; otherwise
      // the layer's pixels are used. For 3 x 2 cells at scale 2 the block is 6 x 4 pixels, so the
      // buffer must have 96 bytes.
      if (t.imageSelectLifted && rt::buffer_exists(*p.buffer) &&
          rt::buffer_get_size(*p.buffer) == int64_t{s * w} * (s * h) * 4)
        rt::buffer_set_surface(*p.buffer, t.surfImageCopied[i], 0);
      else
        copy_block(t.surfImageCopied[i], tool_layer_surface(t, k), int64_t{s} * static_cast<int64_t>(t.imageSelectStartX),
                   int64_t{s} * static_cast<int64_t>(t.imageSelectStartY), s * w, s * h);
      // Must follow the copy, which may have read these same cells from the layer.
      if (cut) clear_rect_cells(t, k);
    }
    // Sizes are in the layer's own pixels, not in cells. Paste checks the buffer's length against
    // them.
    t.imageCopiedWidth[i] = rt::surface_get_width(t.surfImageCopied[i]);
    t.imageCopiedHeight[i] = rt::surface_get_height(t.surfImageCopied[i]);
    t.buffImageCopied[i] = buffer_of(t.surfImageCopied[i]);
  }
  // Waits until the loop is over, because the loop reads the floating pieces' buffers.
  if (cut) free_floating_rect(t);
  display_toast_message(ui, "Image copied", kCopiedToastFrames);
}

// The region's description and its two pictures into the clipboard.
void take_region(const ImageRecords& r, UiState& ui) {
  ImageTab& t = r.tab;
  image_clear_clipboard(t);
  // Either picture may be missing, so both are rebuilt, and then tested again because the build
  // can fail. Without them the entries become 1 x 1, which still gives paste the buffer it looks
  // for in entry 0.
  if (!rt::surface_exists(t.surfImageMagicWandBase) || !rt::surface_exists(t.surfImageMagicWandOutline))
    image_construct_magic_wand_surfaces(t, r.project, r.exports);
  const bool pictures = rt::surface_exists(t.surfImageMagicWandBase) && rt::surface_exists(t.surfImageMagicWandOutline);
  const int w = pictures ? t.imageMagicWandWidth : 1;
  const int h = pictures ? t.imageMagicWandHeight : 1;
  t.imageCopiedGrid = t.imageMagicWandGrid;
  t.imageCopiedGridWidth = t.imageMagicWandGridWidth;
  t.imageCopiedGridHeight = t.imageMagicWandGridHeight;
  t.imageCopiedMagicWandColor = t.imageMagicWandColor;
  t.imageCopiedSurfaceIndex = t.imageMagicWandSurfaceIndex;
  t.imageCopiedMagicWandTopLeftXOffset = t.imageMagicWandTopLeftXOffset;
  t.imageCopiedMagicWandTopLeftYOffset = t.imageMagicWandTopLeftYOffset;
  t.imageCopiedToolTypeIndex = kToolMagicWand;
  // A region has no rectangle, so the corner fields are set to -1 rather than left with those of
  // an earlier copy.
  t.imageCopiedStartX = t.imageCopiedStartY = t.imageCopiedEndX = t.imageCopiedEndY = -1;
  // For a region the clipboard entries are pictures, 0 the base and 1 the outline, and not layers
  // as for a rectangle. The copied tool type tells which meaning holds.
  const rt::Surface pictureOf[2] = {t.surfImageMagicWandBase, t.surfImageMagicWandOutline};
  for (size_t k = 0; k < 2; ++k) {
    t.surfImageCopied[k] = rt::surface_create(w, h);
    if (pictures) rt::surface_copy(t.surfImageCopied[k], 0, 0, pictureOf[k]);
    t.imageCopiedWidth[k] = w;
    t.imageCopiedHeight[k] = h;
    t.buffImageCopied[k] = buffer_of(t.surfImageCopied[k]);
  }
  display_toast_message(ui, "Image copied", kCopiedToastFrames);
}

// Takes the region out of the image (a lifted one is no longer in its layer)
// and drops it.
void remove_region(ImageTab& t) {
  // An existing base buffer marks a floating region, whose pixels have already left the layer, so
  // nothing is erased there. The buffer is deleted only if the clipboard does not hold the same
  // one, which would otherwise be left with a dead handle.
  if (rt::buffer_exists(t.buffImageMagicWandBase)) {
    if (!image_magic_wand_buffer_is_copied(t, t.buffImageMagicWandBase)) delete_buffer(t.buffImageMagicWandBase);
    t.buffImageMagicWandBase = rt::Buffer::none();
  } else if (const WandGrid* g = t.imageMagicWandGrid.get()) {
    const rt::Surface layer = tool_layer_surface(t, t.imageMagicWandSurfaceIndex);
    if (rt::surface_exists(layer)) {
      // Cells holding 1 are erased by drawing points with subtract blending; other values are
      // outside the region. With the top-left at (10, 4), grid cell (2, 1) erases pixel (12, 5).
      // Target and blend mode are global drawing state, so both are put back afterwards.
      rt::surface_set_target(layer);
      rt::draw_set_blend_mode(rt::bm_subtract);
      for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x)
          if (g->at(x, y) == 1) rt::draw_point(t.imageMagicWandTopLeftX + x, t.imageMagicWandTopLeftY + y);
      rt::draw_set_blend_mode(rt::bm_normal);
      rt::surface_reset_target();
    }
  }
  t.surfImageMagicWandBase.reset();
  t.surfImageMagicWandOutline.reset();
  if (!image_magic_wand_buffer_is_copied(t, t.buffImageMagicWandOutline)) delete_buffer(t.buffImageMagicWandOutline);
  t.buffImageMagicWandOutline = rt::Buffer::none();
  // The -1 makes has_region fail, and the Empty state stops the overlay and the action card.
  t.imageMagicWandTopLeftX = t.imageMagicWandTopLeftY = -1;
  t.imageMagicWandState = MagicWandState::Empty;
}

void paste_rectangle(ImageTab& t, const FrameInput& in) {
  const LayerPoint& m = in.mouseStitch;
  // Centres the rectangle on the pointer's cell position. At 10.0 a distance of 2 gives 9 to 11,
  // and a distance of 3 gives 8 to 11, as the half is rounded down.
  t.imageSelectStartX = static_cast<int>(std::floor(m[0] - t.imageCopiedXDist * 0.5));
  t.imageSelectStartY = static_cast<int>(std::floor(m[1] - t.imageCopiedYDist * 0.5));
  t.imageSelectEndX = t.imageSelectStartX + t.imageCopiedXDist;
  t.imageSelectEndY = t.imageSelectStartY + t.imageCopiedYDist;
  t.imageSelectPrevStartX = t.imageSelectStartX;
  t.imageSelectPrevStartY = t.imageSelectStartY;
  t.imageSelectPrevEndX = t.imageSelectEndX;
  t.imageSelectPrevEndY = t.imageSelectEndY;
  // Marks the pixels as floating, so a later copy or cut reads the pieces' buffers before it turns
  // to the layers.
  t.imageSelectLifted = true;
  t.imageSelectXDist = t.imageCopiedXDist;
  t.imageSelectYDist = t.imageCopiedYDist;
  // Done for all three layers before the loop, so a layer that is skipped there does not keep a
  // piece of the former selection.
  free_floating_rect(t);
  auto pieces = select_pieces(t);
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<size_t>(k);
    // A layer without clipboard pixels (absent at the copy) or absent now
    // gets no piece.
    if (!layer_exists(in, k) || !rt::buffer_exists(t.buffImageCopied[i])) continue;
    const int w = static_cast<int>(t.imageCopiedWidth[i]), h = static_cast<int>(t.imageCopiedHeight[i]);
    // The surface is filled from the whole buffer, so an entry whose length does not match its
    // stored size is skipped.
    if (w < 1 || h < 1 || rt::buffer_get_size(t.buffImageCopied[i]) != int64_t{w} * h * 4) continue;
    // Surfaces can be lost while buffers stay, so a missing clipboard surface is rebuilt from its
    // buffer first.
    if (!rt::surface_exists(t.surfImageCopied[i])) {
      t.surfImageCopied[i] = rt::surface_create(w, h);
      rt::buffer_set_surface(t.buffImageCopied[i], t.surfImageCopied[i], 0);
    }
    // The piece gets its own surface and buffer, so freeing it later leaves the clipboard ready
    // for another paste. The new surface also matters to the overlay, which recognises an
    // unchanged piece by its surface.
    SelectPiece& p = pieces[i];
    *p.width = w;
    *p.height = h;
    *p.surface = rt::surface_create(w, h);
    rt::surface_copy(*p.surface, 0, 0, t.surfImageCopied[i]);
    *p.buffer = copy_of(t.buffImageCopied[i]);
  }
  t.imageToolTypeIndex = kToolSelect;
  t.imageSelectState = SelectState::Selected;
}

void paste_region(const ImageRecords& r, const FrameInput& in) {
  ImageTab& t = r.tab;
  const int layer = t.imageCopiedSurfaceIndex;
  // A region of a layer the tab no longer has is not pasted.
  if (!layer_exists(in, layer) || !t.imageCopiedGrid) return;
  // The grid counts pixels of the region's own layer, so the pointer is translated to that layer's
  // coordinates before centring.
  LayerPoint cell = in.mouseStitch;
  if (layer == kLayerPartial)
    cell = image_translate_xy_to_partial_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), false);
  else if (layer == kLayerBack)
    cell = image_translate_xy_to_back_stitch_coordinates(t, rt::mouse_x(), rt::mouse_y(), false);
  // Here the full width is halved, not a distance: pointer 10.5 and width 5 give 8, so the region
  // covers 8 to 12.
  t.imageMagicWandTopLeftX = static_cast<int>(std::floor(cell[0] - t.imageCopiedGridWidth / 2.0));
  t.imageMagicWandTopLeftY = static_cast<int>(std::floor(cell[1] - t.imageCopiedGridHeight / 2.0));
  t.imageMagicWandGrid = t.imageCopiedGrid;
  t.imageMagicWandGridWidth = t.imageCopiedGridWidth;
  t.imageMagicWandGridHeight = t.imageCopiedGridHeight;
  t.imageMagicWandColor = t.imageCopiedMagicWandColor;
  t.imageMagicWandSurfaceIndex = t.imageCopiedSurfaceIndex;
  t.imageMagicWandTopLeftXOffset = t.imageCopiedMagicWandTopLeftXOffset;
  t.imageMagicWandTopLeftYOffset = t.imageCopiedMagicWandTopLeftYOffset;
  t.imageMagicWandPrevTopLeftX = t.imageMagicWandTopLeftX;
  t.imageMagicWandPrevTopLeftY = t.imageMagicWandTopLeftY;
  t.imageMagicWandLifted = true;
  // The region's own picture buffers, made from its pictures at the current
  // zoom (the clipboard's may be of another zoom); the clipboard keeps its own.
  image_construct_magic_wand_surfaces(t, r.project, r.exports);
  // Set to none so that the refresh does not delete a handle held from before. The refresh must
  // come after the pictures are built, since it copies their pixels, and the base buffer it makes
  // is what marks the region as floating.
  t.buffImageMagicWandBase = rt::Buffer::none();
  t.buffImageMagicWandOutline = rt::Buffer::none();
  image_wand_refresh_picture_buffers(t);
  t.imageToolTypeIndex = kToolMagicWand;
  t.imageMagicWandState = MagicWandState::Selected;
}

}  // namespace

void image_wand_refresh_picture_buffers(ImageTab& t) {
  const rt::Surface pictures[2] = {t.surfImageMagicWandBase, t.surfImageMagicWandOutline};
  // Pointers to the tab's fields, so the assignments in the loop replace the tab's own handles.
  rt::Buffer* buffers[2] = {&t.buffImageMagicWandBase, &t.buffImageMagicWandOutline};
  for (int k = 0; k < 2; ++k) {
    if (!image_magic_wand_buffer_is_copied(t, *buffers[k])) delete_buffer(*buffers[k]);
    // Without a picture (too large to build) a 1 x 1 empty buffer keeps the
    // region floating.
    *buffers[k] = rt::surface_exists(pictures[k]) ? buffer_of(pictures[k]) : rt::buffer_create(4, rt::buffer_fixed, 1);
  }
}

void image_selection_cut(const ImageRecords& r, UiState& ui, FrameInput& in) {
  ImageTab& t = r.tab;
  if (has_rectangle(t)) {
    take_rectangle(t, ui, in, true);
  } else if (has_region(t)) {
    // Copied first, because remove_region drops the pictures that this reads.
    take_region(r, ui);
    remove_region(t);
  } else {
    // Nothing to cut: no step, as for BACKSPACE.
    return;
  }
  // Runs after the layers have changed, and once for the whole cut however many layers took part.
  image_add_buffer_to_undo_redo_list(t);
}

void image_selection_copy(const ImageRecords& r, UiState& ui, FrameInput& in) {
  ImageTab& t = r.tab;
  if (has_rectangle(t))
    take_rectangle(t, ui, in, false);
  else if (has_region(t))
    take_region(r, ui);
}

void image_selection_paste(const ImageRecords& r, FrameInput& in) {
  ImageTab& t = r.tab;
  const LayerPoint& m = in.mouseStitch;
  // Entry 0 is filled by both kinds of copy, with the main layer's pixels or the base picture, so
  // its buffer tells whether there is anything to paste. The pointer must also be over the main
  // stitch area.
  if (!rt::buffer_exists(t.buffImageCopied[0]) || !(m[0] >= 0 && m[0] < t.imageMainStitchWidth) ||
      !(m[1] >= 0 && m[1] < t.imageMainStitchHeight))
    return;
  // What still floats is drawn into the image first, because the paste below reuses the same
  // selection fields and would overwrite it.
  image_draw_select_surfaces_to_main_surface(t, false);
  image_draw_magic_wand_surface_to_main_surface(t);
  if (t.imageCopiedToolTypeIndex == kToolSelect)
    paste_rectangle(t, in);
  else if (t.imageCopiedToolTypeIndex == kToolMagicWand)
    paste_region(r, in);
}

void image_selection_delete(ImageTab& t, FrameInput& in) {
  if (has_rectangle(t)) {
    // Drops the floating pixels without touching the clipboard; the rectangle's cells are then
    // cleared on the chosen layers only.
    free_floating_rect(t);
    for (int k = 0; k < 3; ++k)
      if (takes_part(t, in, k)) clear_rect_cells(t, k);
  } else if (has_region(t)) {
    remove_region(t);
  } else {
    return;
  }
  image_add_buffer_to_undo_redo_list(t);
}

}  // namespace tavrin
