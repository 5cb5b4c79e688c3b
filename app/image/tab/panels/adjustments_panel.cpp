// The Brightness, Sharpen and Saturation panels: the strength slider at the
// top of the canvas and the Apply card in its top-right corner.
#include <algorithm>
#include <cmath>
#include <string>

#include "image/image_view_entry.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/panels/debounced_slider.hpp"
#include "image/tab/panels/panel_pill.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "image/undo_history.hpp"
#include "lib/colour.hpp"
#include "lib/views.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "ui/pills.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Runs one shared card and slider for three adjustments, which differ here only in the toggle
// passed as a member pointer. A slider commit drops the working copies, and Apply waits until they
// are ready again. It then copies them over the layers before freeing them, since they are the
// source, clears the toggle to close the panel, and adds the undo step last, when the layers hold
// the result.
void apply(ImageTab& t, bool ImageTab::*flag) {
  const int n = layer_count(t);
  for (int k = 0; k < n; ++k)
    rt::surface_copy(layer_surface(t, k), 0, 0, t.surfImageIntermediateStitch[static_cast<size_t>(k)]);
  free_working_copies(t);
  t.*flag = false;
  image_add_buffer_to_undo_redo_list(t);
}

void run_panel(ImageTab& t, const ColourSchemeState& schemes, const SettingsState& settings, const UiTab& pills,
               FrameInput& in, bool ImageTab::*flag) {
  const double vx = view_get(0, kViewWorkArea), vw = view_get(2, kViewWorkArea);
  const double R = vx + vw, T = view_get(1, kViewWorkArea);
  fill_roundrect(R - 109, T - 20, R + 10, T + 95, 30, in.paletteColor1);
  in.mouseOverPanel = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), R - 111, T - 20, R + 10, T + 97);

  const double sx = rt::floor(vx + vw * 0.5 - 125), sy = T + 15;
  // The slider is drawn before its input runs, so a drag shows one frame later. The label rounds
  // down: a value of 50.5 reads as 50%.
  draw_panel_slider(in, sx, sy, t.imageSliderCircleRelativeX, rt::string(rt::floor(t.imageSliderVal)) + "%");
  DebouncedSlider s{t.imageSliderVal, t.imageSliderCircleRelativeX, t.imageSliderLatched, t.imageSliderTimer};
  s.x = sx;
  s.y = sy;
  // The clamp holds the value within 1 to 100 when the pointer is dragged past either end of the
  // track.
  s.map = [sx](double mx) { return std::clamp(map_range(mx, sx, sx + 200, 1, 100), 1.0, 100.0); };
  s.starting = &t.imageStartingSliderVal;
  if (debounced_slider_run(s, in) != SliderCommit::None) drop_working_copies(t);

  // A click made while the copies are not ready is dropped, not kept for later.
  if (panel_pill(schemes, settings, &pills, in, R - 59, T + 63, "Apply", false).clicked && working_copies_ready(t, layer_count(t)))
    apply(t, flag);
}

}  // namespace

void image_panel_adjustments(ImageTab& t, const ColourSchemeState& schemes, const SettingsState& settings,
                             const UiTab& pills, FrameInput& in) {
  // The tests are not exclusive, and the three panels share the same slider fields and the same
  // place, so this counts on at most one toggle being on.
  if (t.imageToggleSharpen) run_panel(t, schemes, settings, pills, in, &ImageTab::imageToggleSharpen);
  if (t.imageToggleBrightness) run_panel(t, schemes, settings, pills, in, &ImageTab::imageToggleBrightness);
  if (t.imageToggleSaturation) run_panel(t, schemes, settings, pills, in, &ImageTab::imageToggleSaturation);
}

}  // namespace tavrin
