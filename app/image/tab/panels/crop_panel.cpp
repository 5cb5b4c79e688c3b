// The Crop panel: Set Size types the rectangle's size, Apply cuts the three
// layers to the rectangle as one undo step.
#include <algorithm>
#include <cmath>

#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/image_view_entry.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/panels/panel_pill.hpp"
#include "image/tab/lazy_cache.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "image/undo_history.hpp"
#include "lib/views.hpp"
#include "palette/palette_tab.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "image/image_records.hpp"
#include "image/view_fit.hpp"
#include "ui/ui_state.hpp"
#include "ui/pills.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Offers two pills for a crop rectangle kept in the tab as two stitch corners, both inclusive and
// -1 while unset. Set Size opens a message box filled with the current size; Apply hands the
// rectangle to crop_to(). That replaces each layer with its cut, updates the sizes, clears the
// rectangle and records one undo step.
constexpr const char* kSizeText = "#     Width:                        px         ##     Height:                        px## ##";

void crop_to(const ImageRecords& r, const LayerBuffers& current) {
  ImageTab& t = r.tab;
  palette_list_clear(t.listCentroids);
  t.imageToggleCrop = false;
  t.imageCropState = CropState::Empty;
  // The corners may have been dragged in any direction, so the smaller one is the origin. Both
  // ends count: from 3 to 7 is 7 - 3 + 1 = 5 stitches.
  const double x0 = std::min(t.imageCropStartX, t.imageCropEndX), y0 = std::min(t.imageCropStartY, t.imageCropEndY);
  const int w = static_cast<int>(std::abs(t.imageCropEndX - t.imageCropStartX) + 1);
  const int h = static_cast<int>(std::abs(t.imageCropEndY - t.imageCropStartY) + 1);
  // If either side of the result exceeds the limit, the quarter and back layers are given up:
  // their surfaces become empty and their sizes -1.
  const bool keep = w <= kMaxSubLayerStitches && h <= kMaxSubLayerStitches;
  for (int k = 0; k < 3; ++k) {
    // Pixels per stitch along a side in each layer. A cut from stitch 3, 5 wide, reads the back
    // layer from pixel 24 for 40 pixels.
    const int s = k == kLayerMain ? 1 : k == kLayerPartial ? 2 : 8;
    Owned<rt::Surface>& old = layer_surface(t, k);
    // The old size is needed here, so the size fields must not be changed until after this loop.
    const auto [ow, oh] = layer_size(t, k);
    const bool wanted = k == kLayerMain || keep;
    const rt::Buffer b = current[static_cast<size_t>(k)];
    // A surface that has gone missing is rebuilt from its pixel buffer first; without that the cut
    // would come out transparent.
    if (wanted && !rt::surface_exists(old) && ow > 0 && oh > 0 && !b.is_none() && rt::buffer_exists(b)) {
      old = rt::surface_create(ow, oh);
      fill_from_buffer(old, b);
    }
    Owned<rt::Surface> made;
    if (wanted) {
      made = rt::surface_create(s * w, s * h);
      rt::surface_set_target(made);
      // A new surface has no defined contents, so it is cleared before the part is drawn into it.
      rt::draw_clear_alpha(rt::c_black, 0);
      if (rt::surface_exists(old)) rt::draw_surface_part(old, s * x0, s * y0, s * w, s * h, 0, 0);
      rt::surface_reset_target();
    }
    // The slot in the tab takes over the new surface, or becomes empty if the layer is not wanted.
    old = std::move(made);
  }
  t.surfImageCropBlackOverlay.reset();
  t.imageMainStitchWidth = w;
  t.imageMainStitchHeight = h;
  t.imagePartialStitchWidth = keep ? 2 * w : -1;
  t.imagePartialStitchHeight = keep ? 2 * h : -1;
  t.imageBackStitchWidth = keep ? 8 * w : -1;
  t.imageBackStitchHeight = keep ? 8 * h : -1;
  t.surfImageBackgroundStitch.reset();
  t.buffImageBackgroundStitch.reset();
  t.imageCropStartX = t.imageCropStartY = t.imageCropEndX = t.imageCropEndY = -1;
  t.imageToolTypeIndex = t.imageStartToolTypeIndex;
  t.imageSetInitialZoomVal = true;
  image_reset_view(t, r.project, r.exports);
  // Comes last, so that the undo step is taken with the new layers and sizes in place.
  image_add_buffer_to_undo_redo_list(t);
}

}  // namespace

void image_panel_crop(const ImageRecords& r, const ColourSchemeState& schemes, const SettingsState& settings,
                      UiState& ui, FrameInput& in) {
  ImageTab& t = r.tab;
  if (!t.imageToggleCrop) return;
  const double R = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea), T = view_get(1, kViewWorkArea);
  fill_roundrect(R - 109, T - 10, R + 10, T + 141, 15, in.paletteColor1);
  in.mouseOverPanel = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), R - 111, T - 10, R + 10, T + 143);

  if (panel_pill(schemes, settings, &r.ui, in, R - 72, T + 63, "Set Size", false).clicked) {
    {
      // Only a settled rectangle supplies its own size; in any other state the box starts from the
      // whole chart's.
      const bool shown = t.imageCropState == CropState::Settled;
      const double w = shown ? std::abs(t.imageCropEndX - t.imageCropStartX) + 1 : t.imageMainStitchWidth;
      const double h = shown ? std::abs(t.imageCropEndY - t.imageCropStartY) + 1 : t.imageMainStitchHeight;
      // When no box is returned there is nothing to fill in.
      if (o_messageBox* box = show_message_box(ui, kSizeText, messageBoxCropSize)) {
        box->boxes.windowTextBox[0] = rt::string(w);
        box->boxes.windowTextBox[1] = rt::string(h);
      }
    }
  }
  if (panel_pill(schemes, settings, &r.ui, in, R - 59, T + 107, "Apply", t.imageCropState == CropState::Empty).clicked) {
    // A rectangle of no stitches (corners still unset) cuts nothing.
    if (t.imageCropStartX >= 0 && t.imageCropStartY >= 0 && t.imageCropEndX >= 0 &&
        t.imageCropEndY >= 0)
      crop_to(r, in.currentBuffers);
  }
}

}  // namespace tavrin
