// The Edit Colors panel mode: what its switch sets up and takes down.
#include <algorithm>

#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tools.hpp"
#include "image/view_fit.hpp"
#include "palette/edit_colors_history.hpp"
#include "rt/ds.hpp"
#include "ui/o_slider_button.hpp"
#include "ui/layout.hpp"

namespace tavrin {

namespace {

// The most colours a chart may have, and so the top of the colour slider.
constexpr double kMaxChartColours = 80;

// Destroys every palette entry's map and empties the list.
void empty_palette(rt::DsList list) {
  if (list.is_none() || !rt::ds_exists(list)) return;
  while (rt::ds_list_size(list) > 0) {
    const rt::Value v = rt::ds_list_find_value(list, 0);
    rt::ds_list_delete(list, 0);
    if (v.kind() == rt::ValueKind::map && rt::ds_exists(rt::as_map(v))) rt::ds_map_destroy(rt::as_map(v));
  }
}

}  // namespace

void image_toggle_edit_colors(ImageRecords r, PaletteTab& palette) {
  ImageTab& t = r.tab;
  t.imageToggleEditColors = !t.imageToggleEditColors;
  if (t.imageToggleEditColors) {
    image_draw_select_surfaces_to_main_surface(t, true);
    image_draw_magic_wand_surface_to_main_surface(t);
    t.imageToggleEditColorsUseDmc = true;
    t.imageToggleEditColorsSubstituteWithStash = false;
    for (auto& s : t.surfImageIntermediateStitch) s.reset();
    image_edit_colors_clear_undo_redo(palette);
    // A count that cannot be had caps the slider at the chart limit instead
    // of giving it no range.
    const bool known = image_ensure_colour_count(t);
    t.imagePrevTotalUniqueColorsUnknown = !known;
    t.imagePrevTotalUniqueColors = known ? t.imageTotalUniqueColors[0] : kMaxChartColours;
    t.imageSliderVal = std::min(t.imagePrevTotalUniqueColors, kMaxChartColours);
    t.imageSliderCircleRelativeX = 200;
    t.imagePrevToolTypeIndex = t.imageToolTypeIndex;
    toggle_left_window_pane(true);
    t.imageStartToolTypeIndex = t.imageToolTypeIndex;
    t.imageToolTypeIndex = kToolPalettePicker;
    scroll_left_pane_list_to_top();
  } else {
    toggle_left_window_pane(false);
    image_edit_colors_clear_undo_redo(palette);
    if (t.imagePrevTotalUniqueColorsUnknown)
      image_count_unique_colors(t, image_get_current_buffers(t));
    else {
      t.imageTotalUniqueColors[0] = t.imagePrevTotalUniqueColors;
      t.imageTotalUniqueColorsUnknown = false;
    }
    empty_palette(t.listCentroids);
    set_tool_type_to_prev_start_tool_type(t, true);
  }
  t.imageSetInitialZoomVal = true;
  image_reset_view(t, r.project, r.exports);
}

}  // namespace tavrin
