#include "image/release.hpp"

#include <iterator>
#include <vector>

#include "export/chart_export.hpp"
#include "lib/buffers.hpp"
#include "palette/palette_tab.hpp"
#include "rt/value.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

// The buffers of a capture undo entry (or of its decompressed cache).
constexpr const char* kCaptureBufferKeys[] = {"main_preview_buff",   "back_preview_buff",  "red_overlay_buff",
                                              "yellow_overlay_buff", "green_overlay_buff", "color_stitches_dmc_buff"};

rt::Buffer buffer_value(const rt::Value& v) {
  return rt::is_number(v) ? rt::Buffer(static_cast<int32_t>(rt::as_number(v))) : rt::Buffer::none();
}

rt::DsMap map_value(const rt::Value& v) {
  if (rt::is_map(v)) return rt::as_map(v);
  return rt::is_number(v) ? rt::DsMap(static_cast<int32_t>(rt::as_number(v))) : rt::DsMap::none();
}

void free_buffers(rt::DsMap m, const std::vector<const char*>& keys) {
  if (m.is_none() || !rt::ds_exists(m)) return;
  for (const char* key : keys) delete_buffer(buffer_value(rt::ds_map_find_value(m, key)));
}

// Destroys every map entry of the list, after the buffers under the keys.
void destroy_map_entries(rt::DsList list, const std::vector<const char*>& keys) {
  if (list.is_none() || !rt::ds_exists(list)) return;
  for (int64_t i = 0; i < rt::ds_list_size(list); ++i) {
    const rt::DsMap entry = map_value(rt::ds_list_find_value(list, i));
    free_buffers(entry, keys);
    if (!entry.is_none() && rt::ds_exists(entry)) rt::ds_map_destroy(entry);
  }
}

void release_capture(CaptureTab& cap) {
  free_buffers(cap.mapImageCaptureCurrentBuffs, {std::begin(kCaptureBufferKeys), std::end(kCaptureBufferKeys)});
  cap.mapImageCaptureCurrentBuffs.reset();
  cap.imageCaptureSpareBuffs.clear();
  cap.buffImageCaptureDmcStitches.reset();
  cap.buffImageCaptureYellowOverlayStitch.reset();
  destroy_map_entries(cap.listImageCaptureCompressedUndoRedo,
                      {std::begin(kCaptureBufferKeys), std::end(kCaptureBufferKeys)});
  cap.listImageCaptureCompressedUndoRedo.reset();
}

}  // namespace

void image_clear_tab_resources(Controller& c) {
  const int slot = c.projectState.tabIndex;
  ImageTab& t = c.image[slot];
  t.mapImageCurrentBuffs.reset();
  reset_palette_tab(c.palette[slot]);  // the Edit Colors steps own compressed layers

  for (auto* pair : {&t.surfImageBackgroundStitch, &t.surfImageResampledStitch, &t.surfImageSelectMainStitch,
                     &t.surfImageSelectPartialStitch, &t.surfImageSelectBackStitch, &t.surfImageMagicWandBase,
                     &t.surfImageMagicWandOutline, &t.surfImageCaptureStitch,
                     &t.surfImageCaptureBlueOverlayStitch, &t.surfImageCaptureRedOverlayStitch,
                     &t.surfImageCaptureYellowOverlayStitch, &t.surfImageCaptureGreenOverlayStitch,
                     &t.surfImageCapturePreviewMainStitch, &t.surfImageCapturePreviewBackStitch,
                     &t.surfImageMainStitch, &t.surfImagePartialStitch, &t.surfImageBackStitch,
                     &t.surfImageCropBlackOverlay, &t.surfImageSelectOutline, &t.surfImageMagicWandOutlineModified,
                     &t.surfImageCaptureBlackOverlay, &t.surfImagePreviewStitch})
    pair->reset();
  for (auto* b : {&t.buffImageBackgroundStitch, &t.buffImageResampleStitch, &t.buffImageSelectMainStitch,
                  &t.buffImageSelectPartialStitch, &t.buffImageSelectBackStitch,
                  &t.buffImageCaptureStitch, &t.buffImageCaptureBlueOverlayStitch, &t.buffImageCaptureRedOverlayStitch,
                  &t.buffImageCaptureGreenOverlayStitch, &t.buffImageCapturePreviewMainStitch,
                  &t.buffImageCapturePreviewBackStitch, &t.buffImageCaptureCellIndexXStitch,
                  &t.buffImageCaptureCellIndexYStitch, &t.buffImageCaptureBackStitchSegments,
                  &t.buffImageCapturePreviewSegments})
    b->reset();
  // The wand's picture buffers may be the clipboard's: freed once, as handles.
  delete_buffer(t.buffImageMagicWandBase);
  if (t.buffImageMagicWandOutline != t.buffImageMagicWandBase) delete_buffer(t.buffImageMagicWandOutline);
  for (size_t i = 0; i < 3; ++i) {
    t.surfImageIntermediateStitch[i].reset();
    t.buffImageIntermediateStitch[i].reset();
    t.surfImageCopied[i].reset();
    t.buffImageCopied[i].reset();
  }
  export_release_tab(c.exports[slot]);

  t.listCompressedUndoRedo.clear();
  destroy_map_entries(t.listImageEditColorsUndoRedo, {"main_buff", "part_buff", "back_buff"});
  t.listImageEditColorsUndoRedo.reset();
  t.imageEditColorsUndoRedoIndex = -1;
  destroy_map_entries(t.listCentroids, {});
  for (auto* l : {&t.listCentroids, &t.listLinePoints, &t.listDropperColors, &t.listCaptureLine}) l->reset();
  t.mapColorsToTotalCounts.reset();
  t.mapColorsToIndices.reset();
  t.spriteImageMain = -1;

  release_capture(c.capture[slot]);
}

void image_clear_pdf_pages(Controller& c) {
  const rt::DsList pages = c.home.listExtractPdfImages;
  if (!pages.is_none() && rt::ds_exists(pages)) {
    for (int64_t i = 0; i < rt::ds_list_size(pages); ++i) delete_buffer(buffer_value(rt::ds_list_find_value(pages, i)));
    rt::ds_list_clear(pages);
  }
  c.home.surfNoneExtractPdfImagesPage.reset();
}

}  // namespace tavrin
