#include "image/undo_history.hpp"

#include <atomic>
#include <string>

#include "image/back_stitch_segments.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/view_fit.hpp"
#include "lib/buffers.hpp"
#include "lib/spinner.hpp"
#include "lib/surfaces.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

std::atomic<uint64_t> next_entry_id{1};

void free_raw(const LayerBuffers& raw) {
  for (rt::Buffer b : raw) delete_buffer(b);
}

// A layer's pixels as a new buffer: the surface's when it exists at the
// layer's size, empty (no stitches) when it is lost; none when it exists at
// another size.
rt::Buffer capture_layer(rt::Surface s, int w, int h, bool& wrongSize) {
  if (rt::surface_exists(s) && (rt::surface_get_width(s) != w || rt::surface_get_height(s) != h)) {
    wrongSize = true;
    return rt::Buffer::none();
  }
  const rt::Buffer b = rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1);
  if (rt::surface_exists(s)) rt::buffer_get_surface(b, s, 0);
  return b;
}

// The layer surface refilled from a raw buffer, made anew at the layer's size
// when lost.
void fill_surface(Owned<rt::Surface>& s, int w, int h, rt::Buffer raw) {
  if (!rt::surface_exists(s)) s = rt::surface_create(w, h);
  rt::buffer_set_surface(raw, s, 0);
}

// A quarter-stitch or back-stitch layer of a step: its surface refilled from
// the raw buffer (made anew unless it exists at the step's size: a new 64 MB
// surface costs its zero-fill and first-touch faults), or no layer (sizes -1)
// when the step has none.
void restore_sub_layer(Owned<rt::Surface>& s, int& w, int& h, int stepW, int stepH, rt::Buffer raw) {
  if (raw.is_none() || rt::surface_get_width(s) != stepW || rt::surface_get_height(s) != stepH) s.reset();
  w = raw.is_none() ? -1 : stepW;
  h = raw.is_none() ? -1 : stepH;
  if (!raw.is_none()) fill_surface(s, w, h, raw);
}

}  // namespace

void image_add_buffer_to_undo_redo_list(Controller& c) {
  ImageTab& tab = c.image[c.projectState.tabIndex];
  const int mw = tab.imageMainStitchWidth, mh = tab.imageMainStitchHeight;
  if (!rt::surface_exists(tab.surfImageMainStitch)) {
    // A lost main surface is made again from the current step first.
    const LayerBuffers current = image_get_current_buffers(tab);
    if (current[kLayerMain].is_none() || rt::buffer_get_size(current[kLayerMain]) != layer_bytes(mw, mh)) {
      rt::show_debug_message("Main layer lost, entry not added");
      return;
    }
    fill_surface(tab.surfImageMainStitch, mw, mh, current[kLayerMain]);
  }

  const bool subLayers = mw <= kMaxSubLayerStitches && mh <= kMaxSubLayerStitches;
  const int pw = subLayers ? 2 * mw : -1, ph = subLayers ? 2 * mh : -1;
  const int bw = subLayers ? 8 * mw : -1, bh = subLayers ? 8 * mh : -1;
  bool wrongSize = false;
  LayerBuffers raw{rt::Buffer::none(), rt::Buffer::none(), rt::Buffer::none()};
  raw[kLayerMain] = capture_layer(tab.surfImageMainStitch, mw, mh, wrongSize);
  if (subLayers) {
    raw[kLayerPartial] = capture_layer(tab.surfImagePartialStitch, pw, ph, wrongSize);
    raw[kLayerBack] = capture_layer(tab.surfImageBackStitch, bw, bh, wrongSize);
  }
  if (wrongSize) {
    free_raw(raw);
    rt::show_debug_message("Layer surface of the wrong size, entry not added");
    return;
  }

  auto packed = image_decompress_compress_buffers({raw[0], raw[1], raw[2]}, true);
  if (!packed || (*packed)[kLayerMain].is_none()) {
    if (packed)
      for (rt::Buffer b : *packed) delete_buffer(b);
    // Without any step the raw layers stay as the cache, so the tab can still
    // be drawn and saved.
    if (tab.listCompressedUndoRedo.empty() && !tab.mapImageCurrentBuffs)
      image_set_current_buffers(tab, raw);
    else
      free_raw(raw);
    rt::show_debug_message("Compression failed, entry not added");
    return;
  }

  // The new step is made; only now do the redo steps go.
  tab.imagePartialStitchWidth = pw;
  tab.imagePartialStitchHeight = ph;
  tab.imageBackStitchWidth = bw;
  tab.imageBackStitchHeight = bh;
  auto& list = tab.listCompressedUndoRedo;
  while (!list.empty() && tab.undoRedoIndex != static_cast<int>(list.size()) - 1) list.pop_back();

  ImageUndoEntry entry;
  entry.main_width = mw;
  entry.main_height = mh;
  entry.part_width = pw;
  entry.part_height = ph;
  entry.back_width = bw;
  entry.back_height = bh;
  for (int i = 0; i < 3; ++i) entry.buffs[i] = (*packed)[i];
  entry.background_color = tab.imageBlendBackgroundColor;
  entry.id = next_entry_id++;
  list.push_back(std::move(entry));
  tab.undoRedoIndex = static_cast<int>(list.size()) - 1;
  if (tab.undoRedoIndex > kMaxUndoSteps - 1) {
    list.erase(list.begin());
    --tab.undoRedoIndex;
  }

  image_set_current_buffers(tab, raw);
  image_count_unique_colors(c, raw);
}

void image_undo_redo_changes(Controller& c, bool redo) {
  ImageTab& tab = c.image[c.projectState.tabIndex];
  auto& list = tab.listCompressedUndoRedo;
  // An empty history (the first step could not be recorded) has nothing to
  // move to.
  if (list.empty() || tab.undoRedoIndex < 0 || tab.undoRedoIndex >= static_cast<int>(list.size())) return;

  if (redo) {
    if (tab.undoRedoIndex < static_cast<int>(list.size()) - 1) ++tab.undoRedoIndex;
  } else {
    if (rt::buffer_exists(tab.buffImageSelectMainStitch)) {
      tab.surfImageSelectMainStitch.reset();
      tab.buffImageSelectMainStitch.reset();
      tab.imageSelectStartX = tab.imageSelectPrevStartX;
      tab.imageSelectStartY = tab.imageSelectPrevStartY;
      tab.imageSelectEndX = tab.imageSelectPrevEndX;
      tab.imageSelectEndY = tab.imageSelectPrevEndY;
      image_draw_select_surfaces_to_main_surface(c, true);
    }
    if (rt::buffer_exists(tab.buffImageMagicWandBase)) {
      // A picture buffer of a pasted region belongs to the clipboard.
      for (rt::Buffer* b : {&tab.buffImageMagicWandBase, &tab.buffImageMagicWandOutline}) {
        const bool clipboard = *b == tab.buffImageCopied[0].get() || *b == tab.buffImageCopied[1].get();
        if (!clipboard) delete_buffer(*b);
        *b = rt::Buffer::none();
      }
      image_draw_magic_wand_surface_to_main_surface(c);
    }
    if (tab.undoRedoIndex > 0) --tab.undoRedoIndex;
  }
  image_end_back_stitch(c);

  // The commit of a floating selection may have added a step.
  const int k = std::min(tab.undoRedoIndex, static_cast<int>(list.size()) - 1);
  const ImageUndoEntry& entry = list[static_cast<size_t>(k)];
  auto raw = image_decompress_compress_buffers({entry.buffs[0], entry.buffs[1], entry.buffs[2]}, false);
  if (!raw || (*raw)[kLayerMain].is_none()) {
    if (raw)
      for (rt::Buffer b : *raw) delete_buffer(b);
    rt::show_debug_message("image_undo_redo_changes: decompress failed");
    loading_wheel_stop();
    return;
  }
  const int64_t expected[3] = {layer_bytes(entry.main_width, entry.main_height),
                               layer_bytes(entry.part_width, entry.part_height),
                               layer_bytes(entry.back_width, entry.back_height)};
  for (int i = 0; i < 3; ++i) {
    const bool fits = (*raw)[i].is_none() ? (i != kLayerMain) : rt::buffer_get_size((*raw)[i]) == expected[i];
    if (!fits) {
      for (rt::Buffer b : *raw) delete_buffer(b);
      rt::show_debug_message("image_undo_redo_changes: step " + std::to_string(k) +
                             " does not hold layers of its recorded size");
      loading_wheel_stop();
      return;
    }
  }

  if (tab.imageMainStitchWidth != entry.main_width || tab.imageMainStitchHeight != entry.main_height) {
    tab.surfImageMainStitch.reset();
    tab.imageMainStitchWidth = entry.main_width;
    tab.imageMainStitchHeight = entry.main_height;
    tab.surfImageMainStitch = rt::surface_create(entry.main_width, entry.main_height);
    tab.imageSetInitialZoomVal = true;
    tab.surfImageBackgroundStitch.reset();
    tab.buffImageBackgroundStitch.reset();
    image_reset_view(c);
  }
  fill_surface(tab.surfImageMainStitch, entry.main_width, entry.main_height, (*raw)[kLayerMain]);

  restore_sub_layer(tab.surfImagePartialStitch, tab.imagePartialStitchWidth, tab.imagePartialStitchHeight,
                    entry.part_width, entry.part_height, (*raw)[kLayerPartial]);
  restore_sub_layer(tab.surfImageBackStitch, tab.imageBackStitchWidth, tab.imageBackStitchHeight, entry.back_width,
                    entry.back_height, (*raw)[kLayerBack]);

  const LayerBuffers current{(*raw)[0], (*raw)[1], (*raw)[2]};
  image_set_current_buffers(tab, current);
  image_count_unique_colors(c, current);

  if (tab.imageBlendBackgroundColor != entry.background_color) {
    tab.imageBlendBackgroundColor = entry.background_color;
    tab.surfImageBackgroundStitch.reset();
    tab.buffImageBackgroundStitch.reset();
    tab.surfImagePreviewStitch.reset();
  }
  if (tab.imagePartialStitchWidth == -1 && tab.imagePartialStitchHeight == -1 && tab.imageBackStitchWidth == -1 &&
      tab.imageBackStitchHeight == -1 && (tab.imageDrawMainPartialBack[2] || tab.imageDrawMainPartialBack[3]))
    set_image_tool_type_pencil(c);
}

}  // namespace tavrin
