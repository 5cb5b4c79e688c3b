// The Export Image panel: three renderings of the chart as a PNG picture
// ("Large" at 8 pixels per stitch, "Default" the full stitches only,
// "Approximate" everything folded into one pixel per stitch) and the button
// that asks for the file and writes it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "image/back_stitch_segments.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/panels/panel_pill.hpp"
#include "image/tab/lazy_cache.hpp"
#include "image/tab/panels/radio_column.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "lib/views.hpp"
#include "rt/buffer.hpp"
#include "rt/dialogs.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "export/export_state.hpp"
#include "project/project_state.hpp"
#include "shell/settings_state.hpp"
#include "ui/ui_state.hpp"
#include "ui/pills.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// The radio choices, in the order of the panel's buttons.
enum ExportChoice : int { kLarge = 0, kDefault = 1, kApproximate = 2 };
// Takes the chosen radio button to a saved picture: export_image() finds the choice, asks for a
// file name, has render() compose the layers on a new surface and writes it. Everything is drawn
// inside picture(), which sets and resets the drawing target. Layers have 1, 2 and 8 pixels per
// stitch, so each rendering scales them to a common size. A cancelled dialog or an impossible size
// ends the export without a file.
constexpr double kSavedToastFrames = 360;
constexpr const char* kTooLarge =
    "This chart is too large to export as Large. Choose Default or Approximate to export it at one pixel per "
    "stitch.";
constexpr const char* kSaveFailed = "The image could not be saved. Check that the folder exists and can be written.";

// The length check comes first because substr would throw on a start beyond the text. Case is
// ignored, so "chart.PNG" passes and gets no second ending.
bool ends_with_png(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
  // outside ASCII can be in a plain char.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return tail == ".png";
}

// A surface of w x h cleared to transparent black, the target while fill
// draws into it.
Owned<rt::Surface> picture(int w, int h, const std::function<void()>& fill) {
  Owned<rt::Surface> s = rt::surface_create(w, h);
  // The fill callback must draw between these two target calls; before or after them its drawing
  // would land elsewhere.
  rt::surface_set_target(s);
  rt::draw_clear_alpha(rt::c_black, 0);
  fill();
  rt::surface_reset_target();
  return s;
}

// Segment coordinates count two units per stitch, so halving them gives pixels in the one-pixel
// picture: 10 becomes 5.
void draw_segments(const ImageTab& t) {
  for (const BackStitchSegment& g : back_stitch_segment_list(t))
    rt::draw_line_width_colour(g.x1 * 0.5, g.y1 * 0.5, g.x2 * 0.5, g.y2 * 0.5, 1, g.colour, g.colour);
}

// The picture of the choice; none when it cannot be made (a message says
// why).
Owned<rt::Surface> render(ImageTab& t, int choice, const LayerBuffers& current) {
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  const bool part = rt::surface_exists(t.surfImagePartialStitch), back = rt::surface_exists(t.surfImageBackStitch);
  if (choice == kLarge) {
    // Checked before any surface is made, and multiplied in 64 bits so that a large side cannot
    // overflow int. The empty result tells the caller to stop.
    if (int64_t{8} * W > rt::kSurfaceMaxSide || int64_t{8} * H > rt::kSurfaceMaxSide) {
      rt::show_message(kTooLarge);
      return {};
    }
    return picture(8 * W, 8 * H, [&] {
      // Brings the layers to 8 pixels per stitch: the full stitches grow eightfold, the quarters
      // fourfold, and the back stitches already fit. The order puts back stitches on top.
      rt::draw_surface_ext(t.surfImageMainStitch, 0, 0, 8, 8, 0, rt::c_white, 1);
      if (part) rt::draw_surface_ext(t.surfImagePartialStitch, 0, 0, 4, 4, 0, rt::c_white, 1);
      if (back) rt::draw_surface(t.surfImageBackStitch, 0, 0);
    });
  }
  if (choice == kDefault) return picture(W, H, [&] { rt::draw_surface(t.surfImageMainStitch, 0, 0); });
  const bool hasBack = t.imageBackStitchWidth > 0 && t.imageBackStitchHeight > 0;
  // Restores a missing back layer from its pixel buffer, since the segments below are read from
  // the surface.
  if (hasBack && !back && !current[kLayerBack].is_none() && rt::buffer_exists(current[kLayerBack])) {
    t.surfImageBackStitch = rt::surface_create(t.imageBackStitchWidth, t.imageBackStitchHeight);
    fill_from_buffer(t.surfImageBackStitch, current[kLayerBack]);
  }
  // Asked again because the step above may just have made the surface; the earlier answer would be
  // out of date.
  const bool backNow = rt::surface_exists(t.surfImageBackStitch);
  // Has to run before picture(), whose callback draws the tab's segments.
  if (hasBack && backNow) image_extract_back_stitch_segments(t, t.surfImageBackStitch);
  return picture(W, H, [&] {
    rt::draw_surface(t.surfImageMainStitch, 0, 0);
    // The reverse of Large: 2 and 8 pixels per stitch shrink to one by factors of 0.5 and 0.125.
    // The segments then go over the shrunken layer as lines one pixel wide.
    if (part) rt::draw_surface_ext(t.surfImagePartialStitch, 0, 0, 0.5, 0.5, 0, rt::c_white, 1);
    if (backNow) rt::draw_surface_ext(t.surfImageBackStitch, 0, 0, 0.125, 0.125, 0, rt::c_white, 1);
    if (hasBack) draw_segments(t);
  });
}

void export_image(const ProjectState& projectState, UiState& ui, ImageTab& t, const LayerBuffers& current) {
  // Stays -1 if no button is set, and the export then ends before any dialog opens.
  int choice = -1;
  for (int i = 0; i < static_cast<int>(t.imageExportPNGRadioButton.size()); ++i)
    if (t.imageExportPNGRadioButton[static_cast<size_t>(i)]) {
      choice = i;
      break;
    }
  if (choice < 0) return;
  // Each rendering draws the full stitches, so their surface is rebuilt from the buffer if it is
  // missing.
  if (!rt::surface_exists(t.surfImageMainStitch)) {
    t.surfImageMainStitch = rt::surface_create(t.imageMainStitchWidth, t.imageMainStitchHeight);
    fill_from_buffer(t.surfImageMainStitch, current[kLayerMain]);
  }
  std::string name = rt::get_save_filename("PNG Image|*.png", projectState.targetFileName + ".png");
  // An empty name means the dialog was cancelled.
  if (name.empty()) return;
  if (!ends_with_png(name)) name += ".png";
  Owned<rt::Surface> s = render(t, choice, current);
  // No message is needed here, as render() has already shown one.
  if (s.is_none()) return;
  if (!rt::surface_save(s, name)) {
    rt::show_message(kSaveFailed);
    return;
  }
  display_toast_message(ui, "Image saved as \"" + name + "\"", kSavedToastFrames);
}

}  // namespace

void image_panel_export_png(ImageTab& t, const ProjectState& projectState, const ExportState& exportState,
                            const ColourSchemeState& schemes, const SettingsState& settings, UiState& ui,
                            FrameInput& in) {
  if (!t.imageToggleExportPng) return;
  const double R = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea), T = view_get(1, kViewWorkArea);
  fill_roundrect(R - 143, T - 20, R + 10, T + 184, 30, in.paletteColor1);
  in.mouseOverPanel = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), R - 145, T - 20, R + 10, T + 186);
  const std::vector<std::string>& names = exportState.imageExportPNGRadioButtonName;
  // The column works directly on the tab's button flags, which export_image() reads when the pill
  // below is clicked, so a new choice counts at once.
  panel_radio_column(settings, in, names, t.imageExportPNGRadioButton.data(), t.imageExportPNGRadioButton.size(), R - 19,
                     T + 64, true);
  if (panel_pill(schemes, settings, pill_tab(ui, projectState.tabIndex), in, R - 116, T + 150, "Export Image", false).clicked)
    export_image(projectState, ui, t, in.currentBuffers);
}

}  // namespace tavrin
