#include "shell/open_image_tab.hpp"

#include <array>
#include <atomic>
#include <cmath>

#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "lib/views.hpp"
#include "shell/image_tab_state.hpp"
#include "shell/project_files.hpp"
#include "rt/debug.hpp"
#include "rt/error.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/controller.hpp"
#include "shell/openers.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Ids of the first undo entries that a project file seeds; apart from the
// entries the undo history numbers itself.
std::atomic<uint64_t> next_seed_id{uint64_t{1} << 63};

}  // namespace

rt::Surface cleared_surface(int w, int h) {
  // A new surface is transparent black already; clearing it again would
  // write every page of it for nothing.
  return rt::surface_create(w, h);
}

namespace {

// Puts the picture's pixels on the surface as they are: straight alpha, not
// blended over the cleared surface (which would darken and thin
// semi-transparent pixels). A fully transparent pixel becomes an empty cell.
void copy_picture(rt::Sprite picture, rt::Surface to) {
  rt::surface_set_target(to);
  const int mode = rt::gpu_get_blendmode();
  rt::gpu_set_blendmode_ext(rt::bm_one, rt::bm_zero);
  rt::draw_sprite(picture, 0, 0, 0);
  rt::gpu_set_blendmode(mode < 0 ? rt::bm_normal : mode);
  rt::surface_reset_target();
  const rt::SurfacePixels px = rt::surface_pixels(to);
  auto* cells = reinterpret_cast<uint32_t*>(px.data);
  for (int64_t i = 0, n = int64_t{px.width} * px.height; i < n; ++i)
    if ((cells[i] >> 24) == 0) cells[i] = 0;
}

bool has_sub_layers(int w, int h) { return w <= kMaxSubLayerStitches && h <= kMaxSubLayerStitches; }

// A buffer of exactly `size` zero bytes.
rt::Buffer zero_buffer(int64_t size) { return rt::buffer_create(size, rt::buffer_fixed, 1); }

}  // namespace

void image_place_new_view(Controller& c, int slot) {
  ImageTab& t = c.image[slot];
  t.imageStretch = 4;
  view_set_ext(c.project[slot], 0, 0);
  t.imageMainStitchTopLeftX = std::floor(view_get(2, kViewWorkArea) / 2 - t.imageMainStitchWidth * t.imageStretch / 2);
  t.imageMainStitchTopLeftY = std::floor(view_get(3, kViewWorkArea) / 2 - t.imageMainStitchHeight * t.imageStretch / 2);
  t.imageZoomVal = 1;
}

bool image_import_file_from_sprite(Controller& c, rt::Sprite picture) {
  const int slot = c.projectState.tabIndex;
  const int w = rt::sprite_get_width(picture), h = rt::sprite_get_height(picture);
  Owned<rt::Surface> main, part, back;
  try {
    if (!chart_size_ok(w, h)) rt::raise("the picture is too large");
    main = cleared_surface(w, h);
    copy_picture(picture, main);
    if (has_sub_layers(w, h)) {
      part = cleared_surface(2 * w, 2 * h);
      back = cleared_surface(8 * w, 8 * h);
    }
  } catch (const rt::Error& e) {
    rt::show_debug_message(std::string("image_import_file_from_sprite: ") + e.what());
    rt::sprite_delete(picture);
    return false;
  }
  rt::sprite_delete(picture);

  ImageTab& t = c.image[slot];
  t.spriteImageMain = -1;
  t.imageMainStitchWidth = w;
  t.imageMainStitchHeight = h;
  const bool sub = has_sub_layers(w, h);
  t.imagePartialStitchWidth = sub ? 2 * w : -1;
  t.imagePartialStitchHeight = sub ? 2 * h : -1;
  t.imageBackStitchWidth = sub ? 8 * w : -1;
  t.imageBackStitchHeight = sub ? 8 * h : -1;
  t.surfImageMainStitch = main.release();
  t.surfImagePartialStitch = part.release();
  t.surfImageBackStitch = back.release();
  image_tab_reset(c, slot, ImageOpening{});
  image_add_buffer_to_undo_redo_list(c.image[c.projectState.tabIndex]);
  image_place_new_view(c, slot);
  return true;
}

namespace {

// Gives the slot's tab the layers it opens with: main is w x h; a quarter or
// back-stitch layer that is missing or of another size opens empty while the
// chart has those layers. They become the cache and stand for the first
// step, whose frames are made when first needed (most opened tabs are
// restored ones that are never edited, and a picture's next step is often
// the resampled chart). The surfaces are made from the cache when the tab is
// drawn, and the colours counted when it is first shown.
void open_layers(Controller& c, int slot, int w, int h, Owned<rt::Buffer> main, Owned<rt::Buffer> part,
                 Owned<rt::Buffer> back, const ImageOpening& opening) {
  ImageTab& t = c.image[slot];
  t.imageMainStitchWidth = w;
  t.imageMainStitchHeight = h;
  t.surfImageMainStitch.reset();
  t.surfImagePartialStitch.reset();
  t.surfImageBackStitch.reset();
  t.surfImageBackgroundStitch.reset();
  if (has_sub_layers(w, h)) {
    t.imagePartialStitchWidth = 2 * w;
    t.imagePartialStitchHeight = 2 * h;
    t.imageBackStitchWidth = 8 * w;
    t.imageBackStitchHeight = 8 * h;
    const int64_t p = layer_bytes(2 * w, 2 * h), k = layer_bytes(8 * w, 8 * h);
    if (part.is_none() || rt::buffer_get_size(part) != p) part = zero_buffer(p);
    if (back.is_none() || rt::buffer_get_size(back) != k) back = zero_buffer(k);
  } else {
    part.reset();
    back.reset();
    t.imagePartialStitchWidth = t.imagePartialStitchHeight = t.imageBackStitchWidth = t.imageBackStitchHeight = -1;
  }
  image_tab_reset(c, slot, opening);

  ImageTab& tab = c.image[slot];
  image_set_current_buffers(tab, {main.release(), part.release(), back.release()});
  ImageUndoEntry entry;
  entry.main_width = w;
  entry.main_height = h;
  entry.part_width = tab.imagePartialStitchWidth;
  entry.part_height = tab.imagePartialStitchHeight;
  entry.back_width = tab.imageBackStitchWidth;
  entry.back_height = tab.imageBackStitchHeight;
  entry.background_color = tab.imageBlendBackgroundColor;
  entry.id = next_seed_id++;
  entry.framesPending = true;
  tab.mapImageCurrentBuffs->entry = entry.id;
  tab.listImageCompressedUndoRedo.push_back(std::move(entry));
  tab.imageUndoRedoIndex = 0;
  c.capture[slot].imageCaptureUndoRedoIndex = -1;
  image_place_new_view(c, slot);
}

}  // namespace

bool image_import_file_from_pixels(Controller& c, rt::Buffer pixels, int w, int h) {
  Owned<rt::Buffer> main = pixels;
  if (!rt::buffer_exists(main) || !chart_size_ok(w, h) || rt::buffer_get_size(main) != layer_bytes(w, h)) {
    rt::show_debug_message("image_import_file_from_pixels: the picture is too large or not " + std::to_string(w) +
                           " x " + std::to_string(h));
    return false;
  }
  // A fully transparent pixel is an empty cell. Most pictures have none (a
  // JPEG never does), so runs of 16 pixels are first tested together, a test
  // the compiler makes in vector registers, and only a run holding one is
  // written.
  auto* cells = static_cast<uint32_t*>(rt::buffer_get_address(main));
  const int64_t n = int64_t{w} * h;
  constexpr int64_t kRun = 16;
  int64_t at = 0;
  for (; at + kRun <= n; at += kRun) {
    uint32_t transparent = 0;
    for (int64_t i = 0; i < kRun; ++i) transparent |= (cells[at + i] & 0xFF000000u) == 0 ? 1u : 0u;
    if (transparent == 0) continue;
    for (int64_t i = at; i < at + kRun; ++i)
      if ((cells[i] >> 24) == 0) cells[i] = 0;
  }
  for (; at < n; ++at)
    if ((cells[at] >> 24) == 0) cells[at] = 0;
  open_layers(c, c.projectState.tabIndex, w, h, std::move(main), {}, {}, ImageOpening{});
  return true;
}

void image_import_file_from_tavr(Controller& c, ImageFileContents&& contents) {
  ImageFileContents r = std::move(contents);
  open_layers(c, c.projectState.tabIndex, r.meta.mainWidth, r.meta.mainHeight, std::move(r.buff_main_stitch),
              std::move(r.buff_partial_stitch), std::move(r.buff_back_stitch),
              ImageOpening{r.meta.toggleGrid, r.meta.colourLeft, r.meta.colourRight, r.meta.dropperColors});
}

}  // namespace tavrin
