// The magic-wand region: the flood fill that makes its grid and the two
// pictures (base and outline) that show it on the canvas.
#include <cmath>
#include <cstring>

#include "ext/block.hpp"
#include "ext/fill.hpp"
#include "image/edit/image_tools.hpp"
#include "image/view_fit.hpp"
#include "lib/buffers.hpp"
#include "rt/debug.hpp"
#include "rt/dialogs.hpp"
#include "rt/error.hpp"
#include "rt/gfx_surface.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

// Largest side of a wand picture, in pixels.
constexpr double kWandPictureMax = 12000;

// Any index other than partial or back gives the main layer, so image_magic_wand_select_at checks
// the range before calling.
rt::Surface layer_surface(ImageTab& t, int layer) {
  return layer == kLayerPartial ? t.surfImagePartialStitch.get()
         : layer == kLayerBack  ? t.surfImageBackStitch.get()
                                : t.surfImageMainStitch.get();
}

// Screen pixels per layer pixel of the region's layer at the tab's zoom.
double wand_cell_size(const ImageTab& t) {
  const int layer = t.imageMagicWandSurfaceIndex;
  // The factors follow the layers' resolutions of 1, 2 and 8 pixels per stitch. At zoom 2 a layer
  // pixel covers 8 screen pixels on main, 4 on partial and 1 on back.
  const double perPixel = layer == kLayerPartial ? 2 : layer == kLayerBack ? 0.5 : 4;
  return t.imageZoomVal * perPixel;
}

// Set while the too-large path resets the view, which builds the pictures
// again: a second failure inside it stops instead of resetting again.
bool resetting_for_size = false;

void too_large(ImageTab& tab, ProjectTab& project, const ExportTab& exports) {
  rt::show_message("Surface texture is too large to draw! View will be reset.");
  if (resetting_for_size) return;
  resetting_for_size = true;
  image_reset_view(tab, project, exports);
  resetting_for_size = false;
}

}  // namespace

// Copies the layer into a buffer, lets the library fill from the seed and copies the region found
// into a new grid. The grid stays null when the surface is missing, the library function is not
// bound or no usable region comes back, so callers test fill.grid.
WandFill image_magic_wand_flood_fill_to_grid(UiState& ui, rt::Surface surface, int x, int y) {
  WandFill fill;
  const int w = rt::surface_get_width(surface), h = rt::surface_get_height(surface);
  if (w < 1 || h < 1 || !ext_magic_wand_flood_fill_to_grid.bound()) return fill;
  rt::Buffer block = rt::buffer_create(TAVRIN_FILL_WAND_SIZE, rt::buffer_fixed, 1);
  ext::put_s32(block, TAVRIN_FILL_WAND_WIDTH, w);
  ext::put_s32(block, TAVRIN_FILL_WAND_HEIGHT, h);
  ext::put_s32(block, TAVRIN_FILL_WAND_SEED_X, x);
  ext::put_s32(block, TAVRIN_FILL_WAND_SEED_Y, y);
  const int64_t n = int64_t{w} * h;
  rt::Buffer pixels = rt::buffer_create(n * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(pixels, surface, 0);
  // One byte for each layer pixel after the header, so a region that covers the whole layer still
  // fits.
  rt::Buffer region = rt::buffer_create(TAVRIN_FILL_REGION_HEADER_SIZE + n, rt::buffer_fixed, 1);
  const double result = ext_magic_wand_flood_fill_to_grid(
      rt::buffer_get_address(block), rt::buffer_get_address(pixels), rt::buffer_get_address(region));
  // A result of 1 or more means that a region was written. Of the others only -2 tells the user
  // something; the rest return the empty fill.
  if (result >= 1) {
    auto s32 = [&](int64_t at) { return static_cast<int>(rt::as_number(rt::buffer_peek(region, at, rt::buffer_s32))); };
    const int gw = s32(TAVRIN_FILL_REGION_BOX_WIDTH), gh = s32(TAVRIN_FILL_REGION_BOX_HEIGHT);
    // The box lies inside the layer; anything else is refused.
    if (gw >= 1 && gh >= 1 && gw <= w && gh <= h) {
      auto grid = std::make_shared<WandGrid>();
      grid->width = gw;
      grid->height = gh;
      grid->cells.resize(static_cast<size_t>(gw) * gh);
      // The cells are packed in rows of the box width, as the grid holds them, so one copy is
      // enough. It has to be a copy, since the region buffer is deleted below.
      std::memcpy(grid->cells.data(), static_cast<const uint8_t*>(rt::buffer_get_address(region)) +
                                          TAVRIN_FILL_REGION_CELLS, grid->cells.size());
      fill.grid = std::move(grid);
      fill.width = gw;
      fill.height = gh;
      // Offsets count from the seed to the box's corner: with the seed at x = 10 and an offset of
      // -3, the region starts at x = 7.
      fill.offsetX = s32(TAVRIN_FILL_REGION_OFFSET_X);
      fill.offsetY = s32(TAVRIN_FILL_REGION_OFFSET_Y);
    }
  } else if (result == -2) {
    display_toast_message(ui, "Magic wand surface too large!", 120);
  }
  delete_buffer(block);
  delete_buffer(pixels);
  delete_buffer(region);
  return fill;
}

// Draws both pictures for the present grid, colour, layer and zoom, so it has to run again when
// one of these changes. It can end with no pictures at all, and callers must allow for that.
void image_construct_magic_wand_surfaces(ImageTab& t, ProjectTab& project, const ExportTab& exports) {
  const double s = wand_cell_size(t);
  // The old pictures go first, so that every early return leaves none instead of pictures of
  // another grid or zoom.
  t.surfImageMagicWandBase.reset();
  t.surfImageMagicWandOutline.reset();
  t.surfImageMagicWandOutlineModified.reset();
  const WandGrid* grid = t.imageMagicWandGrid.get();
  if (grid == nullptr || grid->width < 1 || grid->height < 1) return;
  // Ten cells at a scale of 2.5 give floor(25) + 4 = 29 pixels. On the main layer at zoom 1 the
  // scale is 4, so 2999 cells give exactly 12000 and pass, while 3000 give 12004 and are too
  // large.
  t.imageMagicWandWidth = static_cast<int>(std::floor(grid->width * s) + 4);
  t.imageMagicWandHeight = static_cast<int>(std::floor(grid->height * s) + 4);
  if (t.imageMagicWandWidth > kWandPictureMax || t.imageMagicWandHeight > kWandPictureMax) return too_large(t, project, exports);

  const int pw = t.imageMagicWandWidth, ph = t.imageMagicWandHeight;
  const auto colour = static_cast<uint32_t>(t.imageMagicWandColor);
  rt::Buffer block = rt::buffer_create(TAVRIN_FILL_SURFACES_SIZE, rt::buffer_fixed, 1);
  ext::put_s32(block, TAVRIN_FILL_SURFACES_GRID_WIDTH, grid->width);
  ext::put_s32(block, TAVRIN_FILL_SURFACES_GRID_HEIGHT, grid->height);
  ext::put_f64(block, TAVRIN_FILL_SURFACES_CELL_SCALE, s);
  ext::put_s32(block, TAVRIN_FILL_SURFACES_OUT_WIDTH, pw);
  ext::put_s32(block, TAVRIN_FILL_SURFACES_OUT_HEIGHT, ph);
  ext::put_u8(block, TAVRIN_FILL_SURFACES_RED, colour & 0xFF);
  ext::put_u8(block, TAVRIN_FILL_SURFACES_GREEN, (colour >> 8) & 0xFF);
  ext::put_u8(block, TAVRIN_FILL_SURFACES_BLUE, (colour >> 16) & 0xFF);
  rt::Buffer cells = rt::buffer_create(static_cast<int64_t>(grid->cells.size()), rt::buffer_fixed, 1);
  std::memcpy(rt::buffer_get_address(cells), grid->cells.data(), grid->cells.size());
  rt::buffer_mark_written(cells, 0, static_cast<int64_t>(grid->cells.size()));
  // Declared outside the try so that the clean-up below reaches both, whichever allocation throws.
  rt::Buffer base = rt::Buffer::none(), outline = rt::Buffer::none();
  bool made = false;
  try {
    base = rt::buffer_create(int64_t{pw} * ph * 4, rt::buffer_fixed, 1);
    outline = rt::buffer_create(int64_t{pw} * ph * 4, rt::buffer_fixed, 1);
    const double drawn =
        ext_magic_wand_draw_surfaces.bound()
            ? ext_magic_wand_draw_surfaces(rt::buffer_get_address(block), rt::buffer_get_address(cells),
                                           rt::buffer_get_address(base), rt::buffer_get_address(outline))
            : -1;
    // An unbound library function counts as -1 and ends in the debug message, without a view
    // reset.
    if (drawn >= 0) {
      t.surfImageMagicWandBase = rt::surface_create(pw, ph);
      t.surfImageMagicWandOutline = rt::surface_create(pw, ph);
      rt::buffer_set_surface(base, t.surfImageMagicWandBase, 0);
      rt::buffer_set_surface(outline, t.surfImageMagicWandOutline, 0);
    } else {
      rt::show_debug_message("Failed to construct magic wand surfaces.");
    }
    // Tells only that nothing threw; it is also set when the drawing itself failed.
    made = true;
  } catch (const rt::Error&) {
    // The pictures could not be allocated: as for a picture too large.
    t.surfImageMagicWandBase.reset();
    t.surfImageMagicWandOutline.reset();
  }
  delete_buffer(block);
  delete_buffer(cells);
  delete_buffer(base);
  delete_buffer(outline);
  // Called after the buffers are freed, because resetting the view builds the pictures again and
  // needs that memory.
  if (!made) too_large(t, project, exports);
}

// Selects the region around a pixel of the given layer. The old grid, colour and corner are
// replaced only once the fill has found a region; otherwise it returns false.
bool image_magic_wand_select_at(ImageRecords r, UiState& ui, int layer, int x, int y) {
  ImageTab& t = r.tab;
  if (layer < kLayerMain || layer > kLayerBack) return false;
  const rt::Surface surface = layer_surface(t, layer);
  t.imageMagicWandSurfaceIndex = layer;
  t.imageMagicWandInputX = x;
  t.imageMagicWandInputY = y;
  WandFill fill = image_magic_wand_flood_fill_to_grid(ui, surface, x, y);
  if (!fill.grid) return false;
  t.imageMagicWandGrid = std::move(fill.grid);
  t.imageMagicWandGridWidth = fill.width;
  t.imageMagicWandGridHeight = fill.height;
  t.imageMagicWandTopLeftXOffset = fill.offsetX;
  t.imageMagicWandTopLeftYOffset = fill.offsetY;
  // Set before the pictures are built, which are drawn in this colour; putting the region down
  // writes it too.
  t.imageMagicWandColor = rt::surface_getpixel(surface, x, y).bgr;
  t.imageMagicWandTopLeftX = x + fill.offsetX;
  t.imageMagicWandTopLeftY = y + fill.offsetY;
  image_construct_magic_wand_surfaces(t, r.project, r.exports);
  t.imageMagicWandState = MagicWandState::Selected;
  return true;
}

}  // namespace tavrin
