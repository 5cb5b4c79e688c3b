// A floating magic-wand region: lifting it out of its layer, mirroring or
// turning it, putting it down, cancelling, and the clipboard hand-over.
#include <cmath>
#include <cstring>

#include "image/edit/image_tools.hpp"
#include "image/image_view_entry.hpp"
#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "lib/buffers.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

namespace {

// Moves a wand region between its layer surface and a pair of picture buffers. Lifting stores the
// two pictures and zeroes the alpha of the region's cells; from then on the existence of the base
// buffer is the sign that the region floats, which lifting, turning and putting down test. Putting
// down writes the wand colour through the same grid and corner and adds an undo step, while
// cancelling reloads the layer surfaces from the tab's current buffers. The clipboard may hold the
// same picture buffers, so they are freed only after an ownership check.
rt::Surface region_layer(ImageTab& t) {
  const int layer = t.imageMagicWandSurfaceIndex;
  return layer == kLayerPartial ? t.surfImagePartialStitch.get()
         : layer == kLayerBack  ? t.surfImageBackStitch.get()
                                : t.surfImageMainStitch.get();
}

// Calls fn(pixel) for the layer pixel of every region cell inside the layer,
// visiting only the region's cells.
template <class Fn>
void for_region_pixels(ImageTab& t, Fn fn) {
  const WandGrid* grid = t.imageMagicWandGrid.get();
  const rt::Surface layer = region_layer(t);
  const int lw = rt::surface_get_width(layer), lh = rt::surface_get_height(layer);
  if (grid == nullptr || lw < 1 || t.imageMagicWandTopLeftX == -1) return;
  // The corner is widened to 64 bits so that neither adding a cell index nor computing the byte
  // offset can overflow an int. Cells outside the layer are skipped, so a region may hang over an
  // edge.
  const auto tx = static_cast<int64_t>(t.imageMagicWandTopLeftX), ty = static_cast<int64_t>(t.imageMagicWandTopLeftY);
  rt::SurfacePixels px = rt::surface_pixels(layer);
  for (int y = 0; y < grid->height; ++y) {
    const int64_t ly = ty + y;
    if (ly < 0 || ly >= lh) continue;
    for (int x = 0; x < grid->width; ++x) {
      const int64_t lx = tx + x;
      if (lx < 0 || lx >= lw || grid->at(x, y) != 1) continue;
      // Four bytes a pixel, rows packed: in a layer 10 pixels wide, the pixel at (3, 2) starts at
      // byte (2 * 10 + 3) * 4 = 92.
      fn(px.data + (ly * lw + lx) * 4);
    }
  }
}

// Gives up the region's two picture buffers: freed unless the clipboard
// holds them; the handles become none either way.
void release_picture_buffers(ImageTab& t) {
  for (rt::Buffer* b : {&t.buffImageMagicWandBase, &t.buffImageMagicWandOutline}) {
    if (!image_magic_wand_buffer_is_copied(t, *b)) delete_buffer(*b);
    *b = rt::Buffer::none();
  }
}

// A new picture buffer holding the surface's pixels; when the surface could
// not be built, a 1 x 1 transparent one, so that the region stays floating.
rt::Buffer picture_buffer(rt::Surface s) {
  const int w = rt::surface_get_width(s), h = rt::surface_get_height(s);
  if (w < 1) return rt::buffer_create(4, rt::buffer_fixed, 1);
  rt::Buffer b = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(b, s, 0);
  return b;
}

}  // namespace

bool image_magic_wand_buffer_is_copied(const ImageTab& t, rt::Buffer b) {
  // Empty clipboard slots can hold none too, so without this test a none handle would count as
  // copied.
  if (b.is_none()) return false;
  for (const auto& copied : t.buffImageCopied)
    if (copied.get() == b) return true;
  return false;
}

void image_magic_wand_lift(ImageTab& t, ProjectTab& project, const ExportTab& exports) {
  // A second lift of a floating region would overwrite its buffer handles and its remembered
  // corner, so it stops here.
  if (rt::buffer_exists(t.buffImageMagicWandBase) || !t.imageMagicWandGrid || t.imageMagicWandTopLeftX == -1) return;
  if (!rt::surface_exists(t.surfImageMagicWandBase) || !rt::surface_exists(t.surfImageMagicWandOutline))
    image_construct_magic_wand_surfaces(t, project, exports);
  t.buffImageMagicWandBase = picture_buffer(t.surfImageMagicWandBase);
  t.buffImageMagicWandOutline = picture_buffer(t.surfImageMagicWandOutline);
  // Remembers where the region was lifted from; the current corner may move while it floats.
  t.imageMagicWandPrevTopLeftX = t.imageMagicWandTopLeftX;
  t.imageMagicWandPrevTopLeftY = t.imageMagicWandTopLeftY;
  t.imageMagicWandLifted = true;
  // The cells become empty and keep their colour bytes.
  for_region_pixels(t, [](uint8_t* p) { p[3] = 0; });
}

// Mirrors left to right, or turns a quarter clockwise when rotate is set. The layer is not
// touched: a new grid replaces the old one and the pictures are built again from it.
void image_magic_wand_transform(ImageTab& t, ProjectTab& project, const ExportTab& exports, bool rotate) {
  const WandGrid* old = t.imageMagicWandGrid.get();
  if (old == nullptr) return;
  // The old size is copied out because replacing the tab's grid below may free the one that old
  // points to.
  const int gw = old->width, gh = old->height;
  auto turned = std::make_shared<WandGrid>();
  turned->width = rotate ? gh : gw;
  turned->height = rotate ? gw : gh;
  turned->cells.assign(old->cells.size(), 0);
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      // In a grid 3 wide and 2 high, turning sends cell (0, 0) to (1, 0), the new top right, and
      // (2, 1) to (0, 2). Mirroring sends x = 0 to x = 2 and keeps y.
      const int nx = rotate ? gh - 1 - y : gw - 1 - x, ny = rotate ? x : y;
      turned->cells[static_cast<size_t>(ny) * turned->width + nx] = old->at(x, y);
    }
  t.imageMagicWandGrid = std::move(turned);
  t.imageMagicWandGridWidth = t.imageMagicWandGrid->width;
  t.imageMagicWandGridHeight = t.imageMagicWandGrid->height;
  if (rotate) {
    // Shifts the corner so that the region turns about its middle. A 6 x 3 region moves by +1 and
    // -1; turned again as 3 x 6 it moves by -1 and +1. Truncating toward zero makes the two shifts
    // cancel, where floor would let the region creep.
    t.imageMagicWandTopLeftX += static_cast<int>(std::trunc((gw - gh) / 2.0));
    t.imageMagicWandTopLeftY += static_cast<int>(std::trunc((gh - gw) / 2.0));
  }
  // Read before the release below, which sets the handle to none and so loses the answer.
  const bool floated = rt::buffer_exists(t.buffImageMagicWandBase);
  release_picture_buffers(t);
  t.surfImageMagicWandBase.reset();
  t.surfImageMagicWandOutline.reset();
  t.surfImageMagicWandOutlineModified.reset();
  image_construct_magic_wand_surfaces(t, project, exports);
  if (floated) {
    t.buffImageMagicWandBase = picture_buffer(t.surfImageMagicWandBase);
    t.buffImageMagicWandOutline = picture_buffer(t.surfImageMagicWandOutline);
  }
}

void image_draw_magic_wand_surface_to_main_surface(ImageTab& t) {
  if (rt::buffer_exists(t.buffImageMagicWandBase)) {
    // Red is the lowest byte: 0x336699 is written as 0x99, 0x66, 0x33 with full alpha.
    const auto colour = static_cast<uint32_t>(t.imageMagicWandColor) & 0xFFFFFFu;
    const uint8_t rgba[4] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                             static_cast<uint8_t>((colour >> 16) & 0xFF), 255};
    for_region_pixels(t, [&](uint8_t* p) { std::memcpy(p, rgba, 4); });
    t.surfImageMagicWandBase.reset();
    t.surfImageMagicWandOutline.reset();
    release_picture_buffers(t);
    // Added after the pixels are written, and only for a region that floated; one that was merely
    // selected has changed nothing in the layer.
    image_add_buffer_to_undo_redo_list(t);
  }
  t.imageMagicWandState = MagicWandState::Empty;
  t.imageMagicWandTopLeftX = t.imageMagicWandTopLeftY = -1;
}

void image_magic_wand_cancel(ImageTab& t) {
  t.surfImageMagicWandBase.reset();
  t.surfImageMagicWandOutline.reset();
  release_picture_buffers(t);
  t.imageMagicWandState = MagicWandState::Empty;
  t.imageMagicWandTopLeftX = t.imageMagicWandTopLeftY = -1;
  // Brings back the alpha that lifting zeroed, by loading the surfaces from the current buffers
  // again.
  image_select_magic_wand_cancel_and_rebuild_surfaces(t);
}

void image_select_magic_wand_cancel_and_rebuild_surfaces(ImageTab& t) {
  const LayerBuffers current = image_get_current_buffers(t);
  // Same order as the buffers, main, partial, back, because one index serves both arrays.
  const rt::Surface layers[3] = {t.surfImageMainStitch, t.surfImagePartialStitch, t.surfImageBackStitch};
  for (int i = 0; i < 3; ++i) {
    const rt::Surface s = layers[i];
    const rt::Buffer b = current[static_cast<size_t>(i)];
    if (!rt::surface_exists(s) || !rt::buffer_exists(b)) continue;
    // A buffer shorter than its surface is passed over: a 100 x 50 surface needs 20000 bytes.
    if (rt::buffer_get_size(b) < int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s) * 4) continue;
    rt::buffer_set_surface(b, s, 0);
  }
}

void image_clear_clipboard(ImageTab& t) {
  // Once a slot has released a shared buffer, image_magic_wand_buffer_is_copied no longer finds it
  // there, so the region frees it when it ends.
  for (size_t k = 0; k < t.buffImageCopied.size(); ++k) {
    const rt::Buffer b = t.buffImageCopied[k];
    // A region pasted from the clipboard floats on these very buffers: they
    // become the region's own, and the clipboard gets new ones from the copy.
    if (!b.is_none() && (b == t.buffImageMagicWandBase || b == t.buffImageMagicWandOutline))
      t.buffImageCopied[k].release();
    else
      t.buffImageCopied[k].reset();
    t.surfImageCopied[k].reset();
  }
}

}  // namespace tavrin
