#include "image/undo_history.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "image/back_stitch_segments.hpp"
#include "image/edit/image_tools.hpp"
#include "image/frame_chunks.hpp"
#include "image/image_records.hpp"
#include "image/layer_buffers.hpp"
#include "image/view_fit.hpp"
#include "lib/buffers.hpp"
#include "lib/spinner.hpp"
#include "lib/surfaces.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"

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

// Copies `bytes` pixels into a new (zero-filled) buffer of that size, leaving
// out the blocks that are all zero: their pages stay unmapped, so an empty
// back-stitch layer of tens of megabytes costs a read instead of a copy and
// its page faults.
void copy_into_zeros(const uint8_t* from, rt::Buffer to, int64_t bytes) {
  auto* out = static_cast<uint8_t*>(rt::buffer_get_address(to));
  for_each_nonzero_block(from, bytes, [&](int64_t at, int64_t len) {
    std::memcpy(out + at, from + at, static_cast<size_t>(len));
  });
  rt::buffer_mark_written(to, 0, bytes);
}

// Makes the cache hold the layers as recorded: a cache buffer of the right
// size is refilled in place (its pages are already mapped), any other made
// anew; a lost layer's zero buffer becomes the cache's own. Layers marked
// unchanged already hold these pixels and are left alone; of a layer with a
// list of changed chunks only those are copied (the rest hold its pixels).
void store_in_cache(ImageTab& tab, const std::array<rt::Surface, 3>& surfaces,
                    const std::array<int64_t, 3>& bytes, std::array<Owned<rt::Buffer>, 3>& zero,
                    const std::array<bool, 3>& unchanged = {}, const std::array<ChunkList, 3>& changed = {}) {
  if (!tab.mapImageCurrentBuffs) tab.mapImageCurrentBuffs = std::make_unique<CurrentBuffers>();
  auto& cache = tab.mapImageCurrentBuffs->buffs;
  for (size_t i = 0; i < 3; ++i) {
    if (unchanged[i]) continue;
    if (bytes[i] == 0) {
      cache[i].reset();
    } else if (!zero[i].get().is_none()) {
      cache[i] = zero[i].release();
    } else if (!changed[i].empty()) {
      const uint8_t* from = rt::surface_pixels(surfaces[i]).data;
      auto* to = static_cast<uint8_t*>(rt::buffer_get_address(cache[i].get()));
      for (uint32_t c : changed[i]) {
        const int64_t at = int64_t{c} * TAVRIN_COMPRESS_CHUNK_BYTES;
        const int64_t n = std::min<int64_t>(TAVRIN_COMPRESS_CHUNK_BYTES, bytes[i] - at);
        std::memcpy(to + at, from + at, static_cast<size_t>(n));
      }
    } else if (rt::buffer_exists(cache[i].get()) && rt::buffer_get_size(cache[i].get()) == bytes[i]) {
      rt::buffer_get_surface(cache[i].get(), surfaces[i], 0);
    } else {
      cache[i] = rt::buffer_create(bytes[i], rt::buffer_fixed, 1);
      copy_into_zeros(rt::surface_pixels(surfaces[i]).data, cache[i].get(), bytes[i]);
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

bool list_has_current(const ImageTab& tab) {
  return tab.imageUndoRedoIndex >= 0 && tab.imageUndoRedoIndex < static_cast<int>(tab.listImageCompressedUndoRedo.size());
}

// The step whose layers the cache holds, while it is still in the list.
const ImageUndoEntry* cached_entry(const ImageTab& tab) {
  if (!tab.mapImageCurrentBuffs || tab.mapImageCurrentBuffs->entry == 0) return nullptr;
  for (const ImageUndoEntry& e : tab.listImageCompressedUndoRedo)
    if (e.id == tab.mapImageCurrentBuffs->entry) return &e;
  return nullptr;
}

// Layer i's width and height as the step records them.
std::array<int, 2> entry_size(const ImageUndoEntry& e, size_t i) {
  if (i == kLayerMain) return {e.main_width, e.main_height};
  if (i == kLayerPartial) return {e.part_width, e.part_height};
  return {e.back_width, e.back_height};
}

// The cache's raw buffer of layer i when it holds the layer of `held` at
// w x h, else none.
rt::Buffer cached_layer(const ImageTab& tab, const ImageUndoEntry* held, size_t i, int w, int h) {
  if (held == nullptr || held->buffs[i].get().is_none() || entry_size(*held, i) != std::array<int, 2>{w, h})
    return rt::Buffer::none();
  const rt::Buffer b = tab.mapImageCurrentBuffs->buffs[i].get();
  return rt::buffer_exists(b) && rt::buffer_get_size(b) == layer_bytes(w, h) ? b : rt::Buffer::none();
}

// Whether the cache holds the layers of `step`, a step whose frames are still
// to be made, and `to` has a full-stitch layer of another size: the move
// replaces the layers whole, so the cache's buffers can become the step's
// own raw layers instead of being compressed.
bool keep_pending_raw(const ImageTab& tab, const ImageUndoEntry* step, int toWidth, int toHeight) {
  return step != nullptr && step->framesPending && step->raw[kLayerMain].get().is_none() &&
         rt::buffer_exists(tab.mapImageCurrentBuffs->buffs[kLayerMain].get()) &&
         (step->main_width != toWidth || step->main_height != toHeight);
}

// Moves the cache's buffers into the pending step it holds; the cache is left
// without layers.
void move_cache_into_step(ImageTab& tab) {
  CurrentBuffers& cache = *tab.mapImageCurrentBuffs;
  for (ImageUndoEntry& e : tab.listImageCompressedUndoRedo)
    if (e.id == cache.entry)
      for (size_t i = 0; i < 3; ++i) e.raw[i] = cache.buffs[i].release();
  cache.entry = 0;
  cache.counted = false;
}

bool same_bytes(rt::Buffer a, rt::Buffer b) {
  const int64_t n = rt::buffer_get_size(a);
  return n == rt::buffer_get_size(b) &&
         std::memcmp(rt::buffer_get_address(a), rt::buffer_get_address(b), static_cast<size_t>(n)) == 0;
}

rt::Buffer copy_of(rt::Buffer b) {
  const int64_t n = rt::buffer_get_size(b);
  const rt::Buffer out = rt::buffer_create(n, rt::buffer_fixed, 1);
  rt::buffer_copy(b, 0, n, out, 0);
  rt::buffer_set_used_size(out, n);
  return out;
}

// Gives the tab the colour totals of the cache, which holds the layers of
// `step`: those counted from it last when they are still the tab's and
// `unchanged` says its layers are as they were then, else the step's own
// when it was counted before, else a new count, which the step keeps.
void recount_cache_colours(ImageTab& tab, bool unchanged, ImageUndoEntry& step) {
  CurrentBuffers& cache = *tab.mapImageCurrentBuffs;
  const bool still = unchanged && cache.counted && !tab.imageTotalUniqueColorsUnknown &&
                     tab.imageTotalUniqueColors == cache.countedTotals;
  if (!still) {
    if (step.coloursCounted) {
      tab.imageTotalUniqueColors = step.colourTotals;
      tab.imageTotalUniqueColorsUnknown = false;
    } else {
      image_count_unique_colors(tab, cache_buffers(tab));
    }
    cache.counted = !tab.imageTotalUniqueColorsUnknown;
    cache.countedTotals = tab.imageTotalUniqueColors;
  }
  if (cache.counted) {
    step.coloursCounted = true;
    step.colourTotals = cache.countedTotals;
  }
}

}  // namespace

void image_add_buffer_to_undo_redo_list(ImageTab& tab) {
  const int mw = tab.imageMainStitchWidth, mh = tab.imageMainStitchHeight;
  // The step the cache holds keeps its layers only once they are compressed,
  // unless its frames are still to be made and the new step replaces its
  // layers whole: its buffers then become its own.
  const bool keepRaw = keep_pending_raw(tab, cached_entry(tab), mw, mh);
  if (!keepRaw) image_make_pending_frames(tab);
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

  // A layer whose pixels are those of the step the cache holds keeps that
  // step's frame; one that differs from them in a few chunks gets that frame
  // with those chunks compressed again; the others are compressed whole.
  const ImageUndoEntry* held = cached_entry(tab);
  std::array<bool, 3> unchanged{};
  std::array<ChunkList, 3> differ;
  std::array<LayerPixels, 3> changed = sources;
  std::vector<ChunkPatch> patches;
  std::vector<size_t> patchLayers;
  size_t patchChunks = 0;
  for (size_t i = 0; i < 3; ++i) {
    const rt::Buffer cached =
        sources[i].data ? cached_layer(tab, held, i, sizes[i][0], sizes[i][1]) : rt::Buffer::none();
    if (cached.is_none()) continue;
    differ[i] = changed_chunks(sources[i].data, rt::buffer_get_address(cached), bytes[i]);
    unchanged[i] = differ[i].empty();
    if (unchanged[i]) {
      changed[i] = {};
    } else if (patchChunks + differ[i].size() <= kMaxPatchedChunks) {
      patches.push_back({held->buffs[i].get(), sources[i].data, bytes[i], differ[i]});
      patchLayers.push_back(i);
      patchChunks += differ[i].size();
    }
  }
  std::array<Owned<rt::Buffer>, 3> patched;
  bool patchFailed = false;
  if (!patches.empty()) {
    const auto made = recompress_chunks(patches);
    patchFailed = !made;
    for (size_t k = 0; made && k < patches.size(); ++k) {
      if ((*made)[k].is_none()) continue;
      patched[patchLayers[k]] = (*made)[k];
      changed[patchLayers[k]] = {};
    }
  }
  // A changed layer most likely compresses to about its last frame's size.
  std::array<int64_t, 3> likely{};
  const ImageUndoEntry* last =
      held ? held
           : (list_has_current(tab) ? &tab.listImageCompressedUndoRedo[static_cast<size_t>(tab.imageUndoRedoIndex)]
                                    : nullptr);
  for (size_t i = 0; i < 3; ++i)
    if (last && !last->buffs[i].get().is_none() &&
        entry_size(*last, i) == std::array<int, 2>{sizes[i][0], sizes[i][1]})
      likely[i] = rt::buffer_get_size(last->buffs[i].get());
  auto packed = patchFailed ? std::nullopt : image_compress_layer_pixels(changed, likely);
  if (packed)
    for (size_t i = 0; i < 3; ++i) {
      if (unchanged[i]) (*packed)[i] = copy_of(held->buffs[i]);
      if (!patched[i].get().is_none()) (*packed)[i] = patched[i].release();
    }
  if (!packed || (*packed)[kLayerMain].is_none()) {
    if (packed)
      for (rt::Buffer b : *packed) delete_buffer(b);
    // Without any step the layers become the cache, so the tab can still be
    // drawn and saved.
    if (tab.listImageCompressedUndoRedo.empty() && !tab.mapImageCurrentBuffs) store_in_cache(tab, surfaces, bytes, zero);
    rt::show_debug_message("Compression failed, entry not added");
    return;
  }

  // The new step is made; only now do the redo steps go.
  if (keepRaw) move_cache_into_step(tab);
  tab.imagePartialStitchWidth = pw;
  tab.imagePartialStitchHeight = ph;
  tab.imageBackStitchWidth = bw;
  tab.imageBackStitchHeight = bh;
  auto& list = tab.listImageCompressedUndoRedo;
  while (!list.empty() && tab.imageUndoRedoIndex != static_cast<int>(list.size()) - 1) list.pop_back();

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
  tab.imageUndoRedoIndex = static_cast<int>(list.size()) - 1;
  if (tab.imageUndoRedoIndex > kMaxUndoSteps - 1) {
    list.erase(list.begin());
    --tab.imageUndoRedoIndex;
  }

  // The colours stay as counted when every layer is as the cache held it (an
  // absent layer that was absent before included).
  bool sameLayers = true;
  for (size_t i = 0; i < 3; ++i)
    sameLayers = sameLayers && (bytes[i] != 0 ? unchanged[i]
                                              : !tab.mapImageCurrentBuffs ||
                                                    tab.mapImageCurrentBuffs->buffs[i].get().is_none());
  store_in_cache(tab, surfaces, bytes, zero, unchanged, differ);
  ImageUndoEntry& made = list[static_cast<size_t>(tab.imageUndoRedoIndex)];
  tab.mapImageCurrentBuffs->entry = made.id;
  recount_cache_colours(tab, sameLayers, made);
}

void image_undo_redo_changes(ImageRecords r, bool redo) {
  ImageTab& tab = r.tab;
  auto& list = tab.listImageCompressedUndoRedo;
  // The current step's frames are made before the move, unless they are
  // still to be made and the step moved to has layers of another size.
  bool keepRaw = false;
  if (list_has_current(tab)) {
    const int at = tab.imageUndoRedoIndex, last = static_cast<int>(list.size()) - 1;
    const ImageUndoEntry& to = list[static_cast<size_t>(redo ? std::min(at + 1, last) : std::max(at - 1, 0))];
    const ImageUndoEntry* from = cached_entry(tab);
    keepRaw = from == &list[static_cast<size_t>(at)] && keep_pending_raw(tab, from, to.main_width, to.main_height);
  }
  if (!keepRaw) image_make_pending_frames(tab);
  // An empty history (the first step could not be recorded) has nothing to
  // move to.
  if (list.empty() || tab.imageUndoRedoIndex < 0 || tab.imageUndoRedoIndex >= static_cast<int>(list.size())) return;

  if (redo) {
    if (tab.imageUndoRedoIndex < static_cast<int>(list.size()) - 1) ++tab.imageUndoRedoIndex;
  } else {
    if (rt::buffer_exists(tab.buffImageSelectMainStitch)) {
      tab.surfImageSelectMainStitch.reset();
      tab.buffImageSelectMainStitch.reset();
      tab.imageSelectStartX = tab.imageSelectPrevStartX;
      tab.imageSelectStartY = tab.imageSelectPrevStartY;
      tab.imageSelectEndX = tab.imageSelectPrevEndX;
      tab.imageSelectEndY = tab.imageSelectPrevEndY;
      image_draw_select_surfaces_to_main_surface(tab, true);
    }
    if (rt::buffer_exists(tab.buffImageMagicWandBase)) {
      // A picture buffer of a pasted region belongs to the clipboard.
      for (rt::Buffer* b : {&tab.buffImageMagicWandBase, &tab.buffImageMagicWandOutline}) {
        const bool clipboard = *b == tab.buffImageCopied[0].get() || *b == tab.buffImageCopied[1].get();
        if (!clipboard) delete_buffer(*b);
        *b = rt::Buffer::none();
      }
      image_draw_magic_wand_surface_to_main_surface(tab);
    }
    if (tab.imageUndoRedoIndex > 0) --tab.imageUndoRedoIndex;
  }
  image_end_back_stitch(tab, r.state);

  // The commit of a floating selection may have added a step.
  const int k = std::min(tab.imageUndoRedoIndex, static_cast<int>(list.size()) - 1);
  ImageUndoEntry& entry = list[static_cast<size_t>(k)];
  const int64_t expected[3] = {layer_bytes(entry.main_width, entry.main_height),
                               layer_bytes(entry.part_width, entry.part_height),
                               layer_bytes(entry.back_width, entry.back_height)};
  // A step whose frames are still to be made holds its layers raw.
  const bool ownRaw = entry.framesPending && !entry.raw[kLayerMain].get().is_none();
  if (entry.buffs[kLayerMain].get().is_none() && !ownRaw) {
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
  // were. A layer whose frame is byte for byte the one of the step the cache
  // holds is in the cache already and is not decompressed; one whose frame
  // differs from that one in a few chunks has only those decoded, into the
  // cache, once everything else has succeeded.
  CurrentBuffers* held = tab.mapImageCurrentBuffs.get();
  const ImageUndoEntry* source = cached_entry(tab);
  std::vector<rt::Buffer> frames{entry.buffs[0].get(), entry.buffs[1].get(), entry.buffs[2].get()};
  std::vector<rt::Buffer> raw(3, rt::Buffer::none());
  std::array<bool, 3> kept{}, patched{};
  std::vector<rt::Buffer> patchFrames(3, rt::Buffer::none()), patchDests(3, rt::Buffer::none());
  std::vector<ChunkList> patchChunks(3);
  size_t patchCount = 0;
  for (size_t i = 0; i < 3 && ownRaw; ++i) {
    kept[i] = !entry.raw[i].get().is_none();
    raw[i] = entry.raw[i].get();
  }
  for (size_t i = 0; i < 3; ++i) {
    if (frames[i].is_none() || ownRaw) continue;
    const std::array<int, 2> size = entry_size(entry, i);
    const rt::Buffer cached = cached_layer(tab, source, i, size[0], size[1]);
    const bool same = !cached.is_none() && same_bytes(frames[i], source->buffs[i]);
    const auto differ =
        cached.is_none() || same ? std::nullopt : differing_chunks(frames[i], source->buffs[i], expected[i]);
    if (same) {
      kept[i] = true;
      raw[i] = cached;
      frames[i] = rt::Buffer::none();
    } else if (differ && patchCount + differ->size() <= kMaxPatchedChunks) {
      patched[i] = true;
      patchCount += differ->size();
      patchFrames[i] = frames[i];
      patchDests[i] = cached;
      patchChunks[i] = *differ;
      raw[i] = cached;
      frames[i] = rt::Buffer::none();
    } else if (held && rt::buffer_exists(held->spare[i].get()) &&
               rt::buffer_get_size(held->spare[i].get()) == expected[i]) {
      raw[i] = held->spare[i].release();
    } else {
      raw[i] = rt::buffer_create(std::max<int64_t>(0, expected[i]), rt::buffer_fixed, 1);
    }
  }
  if (!image_decompress_into(frames, raw) || !decode_chunks_into(patchFrames, patchChunks, patchDests)) {
    for (size_t i = 0; i < 3; ++i) {
      if (kept[i] || patched[i]) continue;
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
    image_reset_view(tab, r.project, r.exports);
  }
  fill_surface(tab.surfImageMainStitch, entry.main_width, entry.main_height, raw[kLayerMain]);

  restore_sub_layer(tab.surfImagePartialStitch, tab.imagePartialStitchWidth, tab.imagePartialStitchHeight,
                    entry.part_width, entry.part_height, raw[kLayerPartial]);
  restore_sub_layer(tab.surfImageBackStitch, tab.imageBackStitchWidth, tab.imageBackStitchHeight, entry.back_width,
                    entry.back_height, raw[kLayerBack]);

  // The former cache's buffers become the spares of the next move, or the
  // raw layers of the step they hold when its frames are still to be made; a
  // step holding its layers raw gives them to the cache.
  if (!tab.mapImageCurrentBuffs) tab.mapImageCurrentBuffs = std::make_unique<CurrentBuffers>();
  CurrentBuffers& cache = *tab.mapImageCurrentBuffs;
  const ImageUndoEntry* before = cached_entry(tab);
  if (keepRaw && before != nullptr && before != &entry && before->framesPending) move_cache_into_step(tab);
  bool sameLayers = !ownRaw;
  for (size_t i = 0; i < 3; ++i) {
    if (ownRaw) {
      cache.spare[i] = cache.buffs[i].release();
      cache.buffs[i] = entry.raw[i].release();
      continue;
    }
    sameLayers = sameLayers && (kept[i] || (raw[i].is_none() && cache.buffs[i].get().is_none()));
    if (kept[i] || patched[i]) continue;
    cache.spare[i] = cache.buffs[i].release();
    cache.buffs[i] = raw[i];
  }
  cache.entry = entry.id;
  recount_cache_colours(tab, sameLayers, entry);

  if (tab.imageBlendBackgroundColor != entry.background_color) {
    tab.imageBlendBackgroundColor = entry.background_color;
    tab.surfImageBackgroundStitch.reset();
    tab.buffImageBackgroundStitch.reset();
    tab.surfImagePreviewStitch.reset();
  }
  if (tab.imagePartialStitchWidth == -1 && tab.imagePartialStitchHeight == -1 && tab.imageBackStitchWidth == -1 &&
      tab.imageBackStitchHeight == -1 && (tab.imageDrawMainPartialBack[2] || tab.imageDrawMainPartialBack[3]))
    set_image_tool_type_pencil(r);
}

}  // namespace tavrin
