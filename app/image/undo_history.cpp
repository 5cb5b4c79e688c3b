#include "image/undo_history.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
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

// One layer's pixels to record: the surface's own memory when it exists at
// the layer's size, a new zero buffer (no stitches, kept in zero) when it is
// lost, nothing for an absent layer or when it exists at another size.
LayerPixels layer_source(rt::Surface s, int64_t bytes, int w, int h, Owned<rt::Buffer>& zero, bool& wrongSize) {
  if (bytes == 0) return {};
  if (rt::surface_exists(s)) {
    if (rt::surface_get_width(s) != w || rt::surface_get_height(s) != h) {
      wrongSize = true;
      return {};
    }
    const rt::SurfacePixels px = rt::surface_pixels(s);
    return {px.data, px.size_bytes()};
  }
  zero = rt::buffer_create(bytes, rt::buffer_fixed, 1);
  return {rt::buffer_get_address(zero.get()), bytes};
}

// Makes the cache hold the layers as recorded: a cache buffer of the right
// size is refilled in place (its pages are already mapped), any other made
// anew; a lost layer's zero buffer becomes the cache's own.
void store_in_cache(ImageTab& tab, const std::array<rt::Surface, 3>& surfaces, const std::array<int64_t, 3>& bytes,
                    std::array<Owned<rt::Buffer>, 3>& zero) {
  if (!tab.mapImageCurrentBuffs) tab.mapImageCurrentBuffs = std::make_unique<CurrentBuffers>();
  auto& cache = tab.mapImageCurrentBuffs->buffs;
  for (size_t i = 0; i < 3; ++i) {
    if (bytes[i] == 0) {
      cache[i].reset();
    } else if (!zero[i].get().is_none()) {
      cache[i] = zero[i].release();
    } else {
      if (!rt::buffer_exists(cache[i].get()) || rt::buffer_get_size(cache[i].get()) != bytes[i])
        cache[i] = rt::buffer_create(bytes[i], rt::buffer_fixed, 1);
      rt::buffer_get_surface(cache[i].get(), surfaces[i], 0);
    }
  }
}

LayerBuffers cache_buffers(const ImageTab& tab) {
  const auto& b = tab.mapImageCurrentBuffs->buffs;
  return {b[0].get(), b[1].get(), b[2].get()};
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
  const std::array<rt::Surface, 3> surfaces{tab.surfImageMainStitch.get(), tab.surfImagePartialStitch.get(),
                                            tab.surfImageBackStitch.get()};
  const std::array<int64_t, 3> bytes{layer_bytes(mw, mh), layer_bytes(pw, ph), layer_bytes(bw, bh)};
  const int sizes[3][2] = {{mw, mh}, {pw, ph}, {bw, bh}};
  // The layers are compressed straight from the surfaces; the cache is
  // refilled only once the step is made, so a failure leaves it as it was.
  bool wrongSize = false;
  std::array<Owned<rt::Buffer>, 3> zero;
  std::array<LayerPixels, 3> sources;
  for (size_t i = 0; i < 3; ++i)
    sources[i] = layer_source(surfaces[i], bytes[i], sizes[i][0], sizes[i][1], zero[i], wrongSize);
  if (wrongSize) {
    rt::show_debug_message("Layer surface of the wrong size, entry not added");
    return;
  }

  auto packed = image_compress_layer_pixels(sources);
  if (!packed || (*packed)[kLayerMain].is_none()) {
    if (packed)
      for (rt::Buffer b : *packed) delete_buffer(b);
    // Without any step the layers become the cache, so the tab can still be
    // drawn and saved.
    if (tab.listCompressedUndoRedo.empty() && !tab.mapImageCurrentBuffs) store_in_cache(tab, surfaces, bytes, zero);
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

  store_in_cache(tab, surfaces, bytes, zero);
  image_count_unique_colors(c, cache_buffers(tab));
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
  const int64_t expected[3] = {layer_bytes(entry.main_width, entry.main_height),
                               layer_bytes(entry.part_width, entry.part_height),
                               layer_bytes(entry.back_width, entry.back_height)};
  if (entry.buffs[kLayerMain].get().is_none()) {
    rt::show_debug_message("image_undo_redo_changes: decompress failed");
    loading_wheel_stop();
    return;
  }
  // A frame whose header gives another size than the step records is refused
  // before anything is written; an unreadable header fails in the library.
  for (size_t i = 0; i < 3; ++i) {
    const rt::Buffer frame = entry.buffs[i].get();
    const int64_t raw = frame.is_none() ? -1 : frame_raw_bytes(frame);
    if (raw != -1 && raw != expected[i]) {
      rt::show_debug_message("image_undo_redo_changes: step " + std::to_string(k) +
                             " does not hold layers of its recorded size");
      loading_wheel_stop();
      return;
    }
  }

  // The step is decompressed into the spare buffers (or new ones) and swapped
  // in only on success, so a failure leaves the layers and the cache as they
  // were.
  CurrentBuffers* held = tab.mapImageCurrentBuffs.get();
  const std::vector<rt::Buffer> frames{entry.buffs[0].get(), entry.buffs[1].get(), entry.buffs[2].get()};
  std::vector<rt::Buffer> raw(3, rt::Buffer::none());
  for (size_t i = 0; i < 3; ++i) {
    if (frames[i].is_none()) continue;
    if (held && rt::buffer_exists(held->spare[i].get()) && rt::buffer_get_size(held->spare[i].get()) == expected[i])
      raw[i] = held->spare[i].release();
    else
      raw[i] = rt::buffer_create(std::max<int64_t>(0, expected[i]), rt::buffer_fixed, 1);
  }
  if (!image_decompress_into(frames, raw)) {
    for (size_t i = 0; i < 3; ++i) {
      if (held && !raw[i].is_none())
        held->spare[i] = raw[i];
      else
        delete_buffer(raw[i]);
    }
    rt::show_debug_message("image_undo_redo_changes: decompress failed");
    loading_wheel_stop();
    return;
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
  fill_surface(tab.surfImageMainStitch, entry.main_width, entry.main_height, raw[kLayerMain]);

  restore_sub_layer(tab.surfImagePartialStitch, tab.imagePartialStitchWidth, tab.imagePartialStitchHeight,
                    entry.part_width, entry.part_height, raw[kLayerPartial]);
  restore_sub_layer(tab.surfImageBackStitch, tab.imageBackStitchWidth, tab.imageBackStitchHeight, entry.back_width,
                    entry.back_height, raw[kLayerBack]);

  // The former cache's buffers become the spares of the next move.
  if (!tab.mapImageCurrentBuffs) tab.mapImageCurrentBuffs = std::make_unique<CurrentBuffers>();
  CurrentBuffers& cache = *tab.mapImageCurrentBuffs;
  for (size_t i = 0; i < 3; ++i) {
    cache.spare[i] = cache.buffs[i].release();
    cache.buffs[i] = raw[i];
  }
  image_count_unique_colors(c, cache_buffers(tab));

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
