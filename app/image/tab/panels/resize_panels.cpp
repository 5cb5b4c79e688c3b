// The Resize Image and Resize Canvas panels: the percentage slider at the top
// of the canvas and their Set Size, Reset and Apply buttons. The previews
// render the result into the working copies; Apply writes them into the
// layers as one undo step.
#include <algorithm>
#include <cmath>
#include <string>

#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/image_view_entry.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/panels/debounced_slider.hpp"
#include "image/tab/panels/panel_pill.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "image/undo_history.hpp"
#include "lib/colour.hpp"
#include "lib/views.hpp"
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

// Runs the Resize Image and Resize Canvas panels, which share the slider, the placement and the
// closing steps. A slider change computes a target size and drops the first working copy, so that
// the preview renders it again at that size. Set Size only opens a dialog filled with the current
// target. Apply does nothing until the working copies it needs exist; it then replaces the layers,
// draws the copies in, frees them and calls finish.
constexpr const char* kSizeText = "#     Width:                        px         ##     Height:                        px## ##";
constexpr double kCanvasMax = 500;

struct PanelPlace {
  double R, T, sx, sy;
};

PanelPlace place() {
  const double vx = view_get(0, kViewWorkArea), vw = view_get(2, kViewWorkArea);
  const double T = view_get(1, kViewWorkArea);
  // Worked out afresh each frame, so the panel follows the view. A view at x 0 that is 1000 wide
  // gives sx = 375.
  return {vx + vw, T, rt::floor(vx + 0.5 * vw - 125), T + 15};
}

// The slider of both panels; true when its value is to be taken.
bool run_slider(ImageTab& t, FrameInput& in, const PanelPlace& p) {
  draw_panel_slider(in, p.sx, p.sy, t.imageSliderCircleRelativeX, rt::string(t.imageSliderVal) + "%");
  DebouncedSlider s{t.imageSliderVal, t.imageSliderCircleRelativeX, t.imageSliderLatched, t.imageSliderTimer};
  s.x = p.sx;
  s.y = p.sy;
  const double sx = p.sx;
  // The 200 pixel track covers 1 to 100 percent: its middle maps to 50.5 and gives 50. The clamp
  // holds the value when the pointer leaves the track.
  s.map = [sx](double mx) { return std::clamp(std::floor(map_range(mx, sx, sx + 200, 1, 100)), 1.0, 100.0); };
  s.starting = &t.imageStartingSliderVal;
  // Rested and released count alike here, since either one only sets a new target size.
  return debounced_slider_run(s, in) != SliderCommit::None;
}

// What the two panels work on, as the top level passed it.
struct Panel {
  const ImageRecords& r;
  const ColourSchemeState& schemes;
  const SettingsState& settings;
  // The dialogs open through this one, while the pills take r.ui.
  UiState& ui;
};

bool clicked(const Panel& c, FrameInput& in, double x, double y, const char* label, bool disabled) {
  return panel_pill(c.schemes, c.settings, &c.r.ui, in, x, y, label, disabled).clicked;
}

void ask_size(const Panel& c, DialogKind kind, double w, double h) {
  // The box may be null; otherwise its two text fields start with the current width and height.
  if (o_messageBox* box = show_message_box(c.ui, kSizeText, kind)) {
    box->boxes.windowTextBox[0] = rt::string(w);
    box->boxes.windowTextBox[1] = rt::string(h);
  }
}

// Call it only after the layers hold the result, because its last step records them for undo.
// startSlot selects the slot the previous tool is taken from, and the two panels differ in it.
void finish(const Panel& c, ImageTab& t, bool startSlot) {
  set_tool_type_to_prev_start_tool_type(t, startSlot);
  t.imageSetInitialZoomVal = true;
  image_reset_view(t, c.r.project, c.r.exports);
  image_add_buffer_to_undo_redo_list(t);
}

void resize_image(const Panel& c, FrameInput& in) {
  ImageTab& t = c.r.tab;
  const PanelPlace p = place();
  if (run_slider(t, in, p)) {
    // Without this the old rendering would remain and Apply could draw it into layers of the new
    // size.
    t.surfImageIntermediateStitch[0].reset();
    // Rounds down but never below one stitch: 30% of 45 gives 13, and 1% of 50 gives 1 instead of
    // 0.
    t.imageResizeImageStitchWidth = static_cast<int>(std::max(std::floor(t.imageSliderVal * t.imageMainStitchWidth * 0.01), 1.0));
    t.imageResizeImageStitchHeight = static_cast<int>(std::max(std::floor(t.imageSliderVal * t.imageMainStitchHeight * 0.01), 1.0));
  }
  fill_roundrect(p.R - 109, p.T - 20, p.R + 10, p.T + 140, 30, in.paletteColor1);
  in.mouseOverPanel = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), p.R - 111, p.T - 20, p.R + 10, p.T + 142);
  if (clicked(c, in, p.R - 72, p.T + 63, "Set Size", false))
    ask_size(c, messageBoxResizeImageSize, t.imageResizeImageStitchWidth, t.imageResizeImageStitchHeight);
  // Disabled at 100 percent. The surface test ignores a click made before the preview has rendered
  // the copy.
  if (clicked(c, in, p.R - 59, p.T + 107, "Apply", t.imageSliderVal == 100) &&
      rt::surface_exists(t.surfImageIntermediateStitch[0])) {
    replace_layers(t, t.imageResizeImageStitchWidth, t.imageResizeImageStitchHeight,
               true);
    t.imageToggleResizeImage = false;
    rt::surface_set_target(t.surfImageMainStitch);
    rt::draw_surface(t.surfImageIntermediateStitch[0], 0, 0);
    rt::surface_reset_target();
    // Only after the draw above, which still reads the first copy.
    free_working_copies(t);
    // The mode saved the tool in the start slot; the same slot gives it back.
    finish(c, t, true);
  }
}

void resize_canvas(const Panel& c, FrameInput& in) {
  ImageTab& t = c.r.tab;
  const PanelPlace p = place();
  // The starting size, capped at 500 a side, is the reference for the slider, for Reset and for
  // the unchanged test.
  const double w0 = std::min<double>(t.imageMainStitchWidth, kCanvasMax);
  const double h0 = std::min<double>(t.imageMainStitchHeight, kCanvasMax);
  if (run_slider(t, in, p)) {
    // Scales the longer side to 5 times the slider value, so 100 means 500. A 200 x 100 image at
    // 50 gets a scale of 1.25 and becomes 250 x 125.
    const double scale = 5 * t.imageSliderVal / std::max(w0, h0);
    t.surfImageIntermediateStitch[0].reset();
    t.imageResizeCanvasStitchWidth = static_cast<int>(std::clamp(rt::round(scale * w0), 1.0, kCanvasMax));
    t.imageResizeCanvasStitchHeight = static_cast<int>(std::clamp(rt::round(scale * h0), 1.0, kCanvasMax));
    t.imageSetInitialZoomVal = true;
    image_reset_view(t, c.r.project, c.r.exports);
  }
  fill_roundrect(p.R - 109, p.T - 20, p.R + 10, p.T + 185, 30, in.paletteColor1);
  in.mouseOverPanel = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), p.R - 111, p.T - 20, p.R + 10, p.T + 187);
  if (clicked(c, in, p.R - 72, p.T + 63, "Set Size", false))
    ask_size(c, messageBoxResizeCanvasSize, t.imageResizeCanvasStitchWidth, t.imageResizeCanvasStitchHeight);
  // Compares with the capped size, so an image 600 wide counts as unchanged at 500.
  const bool unchanged = t.imageResizeCanvasPanX == 0 && t.imageResizeCanvasPanY == 0 &&
                         t.imageResizeCanvasStitchWidth == w0 && t.imageResizeCanvasStitchHeight == h0;
  if (clicked(c, in, p.R - 56, p.T + 107, "Reset", unchanged)) {
    t.surfImageIntermediateStitch[0].reset();
    t.imageResizeCanvasPanX = t.imageResizeCanvasPanY = 0;
    t.imageResizeCanvasPanLatched = false;
    t.imageResizeCanvasStitchWidth = static_cast<int>(w0);
    t.imageResizeCanvasStitchHeight = static_cast<int>(h0);
    // Reverses the slider's scaling: for 200 x 100, r is 0.4, which sets the value to 40 and the
    // knob 80 pixels along its track.
    const double r = std::max(w0, h0) / kCanvasMax;
    t.imageSliderVal = std::clamp(std::floor(r * 100), 1.0, 100.0);
    t.imageSliderCircleRelativeX = std::floor(r * 200);
    t.imageStartingSliderVal = t.imageSliderVal;
    t.imageSetInitialZoomVal = true;
    image_reset_view(t, c.r.project, c.r.exports);
  }
  const int nw = t.imageResizeCanvasStitchWidth, nh = t.imageResizeCanvasStitchHeight;
  // Decides between carrying over three layers and only the main one. The readiness test,
  // replace_layers and the copy loop must all use this same choice, or a layer would be drawn from
  // a copy that was never checked.
  const bool keep = t.imagePartialStitchWidth > 0 && nw <= kCanvasMax && nh <= kCanvasMax;
  if (clicked(c, in, p.R - 59, p.T + 151, "Apply", false) && working_copies_ready(t, keep ? 3 : 1)) {
    replace_layers(t, nw, nh, keep);
    t.imageToggleResizeCanvas = false;
    for (int k = 0; k < (keep ? 3 : 1); ++k) {
      // layer_surface is asked after replace_layers, so each copy lands in the new layer.
      rt::surface_set_target(layer_surface(t, k));
      rt::draw_surface(t.surfImageIntermediateStitch[static_cast<size_t>(k)], 0, 0);
      rt::surface_reset_target();
    }
    free_working_copies(t);
    t.imageResizeCanvasPanX = t.imageResizeCanvasPanY = 0;
    t.imageResizeCanvasPanLatched = false;
    finish(c, t, false);
  }
}

}  // namespace

void image_panel_resize(const ImageRecords& r, const ColourSchemeState& schemes, const SettingsState& settings,
                        UiState& ui, FrameInput& in) {
  // Holds references only, so it must not outlive this call.
  const Panel c{r, schemes, settings, ui};
  if (r.tab.imageToggleResizeImage) resize_image(c, in);
  if (r.tab.imageToggleResizeCanvas) resize_canvas(c, in);
}

}  // namespace tavrin
