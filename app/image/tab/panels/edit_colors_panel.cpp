// The Edit Colors panel: the colour-count slider at the top of the canvas,
// "Use DMC", "Substitute Colors" and "Apply" in its top-right corner. It
// changes the settings and drops the preview; the preview computes again.
#include <algorithm>
#include <cmath>

#include "image/image_view_entry.hpp"
#include "image/layer_buffers.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/panels/debounced_slider.hpp"
#include "image/tab/panels/panel_pill.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "image/undo_history.hpp"
#include "lib/colour.hpp"
#include "lib/views.hpp"
#include "palette/edit_colors_history.hpp"
#include "palette/palette_tab.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "image/image_records.hpp"
#include "image/view_fit.hpp"
#include "shell/settings_state.hpp"
#include "ui/ui_state.hpp"
#include "ui/pills.hpp"
#include "ui/o_slider_button.hpp"
#include "ui/layout.hpp"
#include "ui/toast.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Lets the user set a colour count, DMC conversion and substitution while a preview is kept in
// working copies. Each changed setting drops those copies instead of touching the layers. Apply
// works only with a palette that is not empty and copies that are ready; it moves the preview into
// the layers, closes the panel and records the undo step. The drawing and input of each control
// happen in the same call.
constexpr double kMaxSliderColours = 80;
constexpr double kDmcToastFrames = 200;

// The checks run from handle to existence to size, so the size is asked only of a list that
// exists.
bool palette_empty(const ImageTab& t) {
  return t.listCentroids.is_none() || !rt::ds_exists(t.listCentroids) || rt::ds_list_size(t.listCentroids) == 0;
}

// The copies are the source of the layers' new pixels, so they are freed only after the loop. The
// panel's own undo history is emptied, and the main undo step is added once the layers are final.
void apply(const ImageRecords& r, PaletteTab& palette, UiState& ui) {
  ImageTab& t = r.tab;
  toggle_left_window_pane(false);
  palette_list_clear(t.listCentroids);
  const int n = layer_count(t);
  for (int k = 0; k < n; ++k)
    surface_copy_changes(layer_surface(t, k), t.surfImageIntermediateStitch[static_cast<size_t>(k)]);
  free_working_copies(t);
  r.ui.transitionAlpha = 0;
  t.imageToggleEditColors = false;
  t.imageToolTypeIndex = t.imageStartToolTypeIndex;
  image_edit_colors_clear_undo_redo(palette);
  if (t.imageToggleEditColorsUseDmc) display_toast_message(ui, "All colors converted to DMC colors", kDmcToastFrames);
  image_add_buffer_to_undo_redo_list(t);
  image_reset_view(t, r.project, r.exports);
}

// A check box at (x, y) with its label; true when a release flipped it.
bool check_box(const SettingsState& settings, FrameInput& in, double x, double y, bool on, const char* label,
               double alpha) {
  const rt::Sprite box = rt::sprite_find(kCheckboxSprite);
  const double scheme = settings.settingsToggleLightMode;
  // Each scheme has an unchecked and a checked frame: scheme 1 and checked gives frame 3.
  rt::draw_sprite_ext(box, 2 * scheme + (on ? 1 : 0), x, y, 1, 1, 0, rt::c_white, alpha);
  rt::draw_text_colour(x + 26, y + 1, label, in.paletteColor3, in.paletteColor3, in.paletteColor3, in.paletteColor3,
                       alpha);
  // An alpha other than 1 also disables the box: it is drawn but takes no hover and no click.
  if (alpha != 1) return false;
  const double x2 = x + rt::sprite_get_width(box), y2 = y + rt::sprite_get_height(box);
  if (!rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y, x2, y2)) return false;
  in.widgetHovered = true;
  // Only reports the release; the caller flips the setting and drops the preview.
  return released_on(in, kViewWorkArea, x, y, x2, y2);
}

}  // namespace

void image_panel_edit_colors(const ImageRecords& r, PaletteTab& palette, const ColourSchemeState& schemes,
                             const SettingsState& settings, UiState& ui, FrameInput& in) {
  ImageTab& t = r.tab;
  if (!t.imageToggleEditColors) return;
  const double vx = view_get(0, kViewWorkArea), vw = view_get(2, kViewWorkArea);
  const double R = vx + vw, T = view_get(1, kViewWorkArea);
  const double X = rt::floor(vx + vw * 0.5 - 125), Y = T + 15;
  // The track's right end is the chart's earlier colour count, at most 80: 30 colours give 30, and
  // 200 give 80.
  const double limit = std::min(kMaxSliderColours, t.imagePrevTotalUniqueColors);

  fill_roundrect(R - 163, T - 20, R + 10, T + 146, 30, in.paletteColor1);
  in.mouseOverPanel = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), R - 165, T - 20, R + 10, T + 148);
  draw_panel_slider(in, X, Y, t.imageSliderCircleRelativeX, rt::string(t.imageSliderVal));
  DebouncedSlider s{t.imageSliderVal, t.imageSliderCircleRelativeX, t.imageSliderLatched, t.imageSliderTimer};
  s.x = X;
  s.y = Y;
  s.map = [X, limit](double mx) {
    // Rounding down makes the count whole. The upper bound is raised to at least 1 because
    // std::clamp needs its bounds in order even when the limit is 0.
    return std::clamp(std::floor(map_range(mx, X, X + 200, 1, limit)), 1.0, std::max(limit, 1.0));
  };
  s.starting = &t.imageStartingSliderVal;
  if (debounced_slider_run(s, in) != SliderCommit::None) drop_working_copies(t);

  // Handled before the next box, so switching DMC enables or disables "Substitute Colors" in the
  // same frame.
  if (check_box(settings, in, R - 102, T + 54, t.imageToggleEditColorsUseDmc, "Use DMC", 1)) {
    t.imageToggleEditColorsUseDmc = !t.imageToggleEditColorsUseDmc;
    drop_working_copies(t);
    scroll_left_pane_list_to_top();
  }
  // Substitution can be changed only while DMC is on. Turning DMC off greys the box but leaves its
  // setting as it was.
  const double substituteAlpha = t.imageToggleEditColorsUseDmc ? 1 : 0.5;
  // Placed from the text's width so that the label, 26 pixels into the box's row, ends at R - 9
  // whatever the font.
  if (check_box(settings, in, R - 35 - rt::string_width("Substitute Colors"), T + 79,
                t.imageToggleEditColorsSubstituteWithStash, "Substitute Colors", substituteAlpha)) {
    t.imageToggleEditColorsSubstituteWithStash = !t.imageToggleEditColorsSubstituteWithStash;
    drop_working_copies(t);
    scroll_left_pane_list_to_top();
  }

  // A click needs both a palette with colours and finished copies; made too early, it has no
  // effect.
  if (panel_pill(schemes, settings, &r.ui, in, R - 59, T + 112, "Apply", palette_empty(t)).clicked && working_copies_ready(t, layer_count(t)))
    apply(r, palette, ui);
}

}  // namespace tavrin
