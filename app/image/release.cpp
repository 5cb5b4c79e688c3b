/*
 * Gives back what an image tab and the PDF page browser hold. Owning members are simply reset,
 * while buffers and maps known only as numbers inside runtime lists and maps are turned back into
 * handles and freed one by one. Containers are therefore emptied last, since they hold the only
 * handles these helpers work from.
 */
#include "image/release.hpp"

#include <vector>

#include "capture/release.hpp"
#include "export/chart_export.hpp"
#include "image/image_state.hpp"
#include "lib/buffers.hpp"
#include "palette/palette_tab.hpp"
#include "rt/value.hpp"
#include "shell/shell_state.hpp"

namespace tavrin {

namespace {

// A value that is not a number, such as that of an absent key, becomes none.
rt::Buffer buffer_value(const rt::Value& v) {
  return rt::is_number(v) ? rt::Buffer(static_cast<int32_t>(rt::as_number(v))) : rt::Buffer::none();
}

// An entry may be stored as a map value or as a plain numeric handle; both are accepted.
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
    // The map goes after its buffers because it holds their handles. The existence test also skips
    // an entry listed twice. The list keeps the dead handles, so the caller has to reset or clear
    // it.
    if (!entry.is_none() && rt::ds_exists(entry)) rt::ds_map_destroy(entry);
  }
}

}  // namespace

void image_clear_tab_resources(ImageTab& t, PaletteTab& palette, ExportTab& exports, CaptureTab& capture) {
  t.mapImageCurrentBuffs.reset();
  reset_palette_tab(palette);  // the Edit Colors steps own compressed layers

  for (auto* pair : {&t.surfImageBackgroundStitch, &t.surfImageResampledStitch, &t.surfImageSelectMainStitch,
                     &t.surfImageSelectPartialStitch, &t.surfImageSelectBackStitch, &t.surfImageMagicWandBase,
                     &t.surfImageMagicWandOutline, &t.surfImageMainStitch, &t.surfImagePartialStitch,
                     &t.surfImageBackStitch, &t.surfImageCropBlackOverlay, &t.surfImageSelectOutline,
                     &t.surfImageMagicWandOutlineModified, &t.surfImagePreviewStitch})
    pair->reset();
  for (auto* b : {&t.buffImageBackgroundStitch, &t.buffImageResampleStitch, &t.buffImageSelectMainStitch,
                  &t.buffImageSelectPartialStitch, &t.buffImageSelectBackStitch, &t.buffImageCapturePreviewSegments})
    b->reset();
  // The wand's picture buffers may be the clipboard's: freed once, as handles.
  delete_buffer(t.buffImageMagicWandBase);
  // Equal handles mean one shared buffer, which the line above has already dealt with.
  if (t.buffImageMagicWandOutline != t.buffImageMagicWandBase) delete_buffer(t.buffImageMagicWandOutline);
  for (size_t i = 0; i < 3; ++i) {
    t.surfImageIntermediateStitch[i].reset();
    t.surfImageIntermediateSpare[i].reset();
    t.buffImageIntermediateStitch[i].reset();
    t.surfImageCopied[i].reset();
    t.buffImageCopied[i].reset();
  }
  export_release_tab(exports);

  t.listImageCompressedUndoRedo.clear();
  // No keys are given, so only the maps are destroyed. This has to come before the list is reset,
  // while the entries can still be reached.
  destroy_map_entries(t.listCentroids, {});
  for (auto* l : {&t.listCentroids, &t.listLinePoints, &t.listDropperColors}) l->reset();
  t.mapImageColorsToTotalCounts.reset();
  t.mapImageColorsToIndices.reset();
  t.spriteImageMain = -1;

  capture_release_tab(capture);
}

void image_clear_pdf_pages(HomeState& home) {
  const rt::DsList pages = home.listExtractPdfImages;
  if (!pages.is_none() && rt::ds_exists(pages)) {
    for (int64_t i = 0; i < rt::ds_list_size(pages); ++i) delete_buffer(buffer_value(rt::ds_list_find_value(pages, i)));
    // The list is emptied but not destroyed, so it can be filled again and a second call finds no
    // stale handles.
    rt::ds_list_clear(pages);
  }
  home.surfNoneExtractPdfImagesPage.reset();
}

}  // namespace tavrin
