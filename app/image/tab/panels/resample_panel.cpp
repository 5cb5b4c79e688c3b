// The Resample panel: the cell-size slider, the ten methods and Apply. A
// change of the result's size or of the method starts a job; Apply writes a
// job's result into the chart once that job has succeeded.
#include <algorithm>
#include <cmath>

#include "image/edit/image_tools.hpp"
#include "image/image_view_entry.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/lazy_cache.hpp"
#include "image/tab/panels/debounced_slider.hpp"
#include "image/tab/panels/panel_pill.hpp"
#include "image/tab/panels/radio_column.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "image/undo_history.hpp"
#include "lib/colour.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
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
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Runs one frame of the Resample panel: it draws the background, then handles the slider, the
// method column and Apply in turn. The slider and the column both end in start_chosen, which
// passes the method's index and the cell size to image_create_resampled. The job's result is held
// in the tab's resampled surface and buffer, and apply draws it into the main layer and releases
// both. While a job runs, all three controls are disabled.
constexpr double kCellTrack = 70;
constexpr double kMinCell = 2, kMaxCell = 16;

// What the panel's resample jobs read, as the top level passed it.
struct Jobs {
  const ImageRecords& r;
  int slot;
  LibraryState& lib;
  const ColourTableState& colourTable;
  const CatalogueState& catalogue;
};

void start_chosen(const Jobs& c, ImageTab& t) {
  // The index of the first flag set is the method number given to the job; with no flag set, no
  // job starts.
  for (int i = 0; i < static_cast<int>(t.imageResampleRadioButton.size()); ++i)
    if (t.imageResampleRadioButton[static_cast<size_t>(i)]) {
      image_create_resampled(t, c.slot, c.r.state, c.lib, c.colourTable, c.catalogue, i, static_cast<int>(t.imageGridCellSize));
      return;
    }
}

// A result of either dimension other than the current one needs a new job.
bool size_changed(const ImageTab& t) {
  // Compares whole result sizes, not cell sizes: a 20 x 20 image gives 1 x 1 at cell 11 and at
  // cell 12, so that move needs no new job.
  const double cell = t.imageGridCellSize;
  return std::floor(t.imageMainStitchWidth / cell) != t.imageResampledStitchWidth ||
         std::floor(t.imageMainStitchHeight / cell) != t.imageResampledStitchHeight;
}

void apply(const ImageRecords& r) {
  ImageTab& t = r.tab;
  const int w = t.imageResampledStitchWidth, h = t.imageResampledStitchHeight;
  // Must come before the draw below, which goes into the main surface of the new size.
  replace_layers(t, w, h, true);
  image_forget_resample_picture(r.state);  // the picture of the layer just replaced
  r.ui.toggleGrid = false;
  t.imageToggleResample = false;
  rt::surface_set_target(t.surfImageMainStitch);
  rt::draw_surface(t.surfImageResampledStitch, 0, 0);
  rt::surface_reset_target();
  // Released only after being drawn into the main layer. With both gone, Apply's existence tests
  // fail until another job delivers.
  t.surfImageResampledStitch.reset();
  t.buffImageResampleStitch.reset();
  set_tool_type_to_prev_start_tool_type(t, false);
  t.imageSetInitialZoomVal = true;
  image_reset_view(t, r.project, r.exports);
  // Comes last, once the main layer holds the new pixels and the view is reset.
  image_add_buffer_to_undo_redo_list(t);
}

}  // namespace

void image_panel_resample(const ImageRecords& r, int slot, LibraryState& lib, const ColourTableState& colourTable,
                          const CatalogueState& catalogue, const ColourSchemeState& schemes,
                          const SettingsState& settings, FrameInput& in) {
  ImageTab& t = r.tab;
  if (!t.imageToggleResample) return;
  const Jobs c{r, slot, lib, colourTable, catalogue};
  const bool job = r.state.toggleDLLProcessing;
  const double R = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea), T = view_get(1, kViewWorkArea);
  const double X = R - 82, Y = T + 65;

  // Starts 20 above the work area, so the rounded top corners fall outside the view.
  fill_roundrect(R - 165, T - 20, R + 10, T + 416, 15, in.paletteColor1);
  in.mouseOverPanel = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), R - 167, T - 20, R + 10, T + 418);
  rt::draw_line_width_colour(X, Y, X + kCellTrack, Y + 1, 1, in.paletteColor15, in.paletteColor15);
  rt::draw_circle_colour(X + t.imageGridCellSliderCircleRelativeX, Y + 1, kKnobGrabRadius, in.paletteColor15,
                         in.paletteColor15, false);

  // This object is rebuilt each frame, so what must last between frames (value, knob position,
  // latch and timer) lives in the tab.
  DebouncedSlider s{t.imageGridCellSize, t.imageGridCellSliderCircleRelativeX, t.imageGridCellSliderLatched,
                    t.imageResampleSliderTimer};
  s.x = X;
  s.y = Y;
  s.track = kCellTrack;
  s.map = [X](double mx) {
    // The 70 pixel track spans 14 cell sizes, 5 pixels each: 37 pixels along maps to 9.4 and gives
    // 9. The clamp covers a pointer dragged past either end.
    return std::clamp(std::floor(map_range(mx, X, X + kCellTrack, kMinCell, kMaxCell)), kMinCell, kMaxCell);
  };
  s.pending = [&t] { return size_changed(t); };
  s.enabled = !job;
  const SliderCommit commit = debounced_slider_run(s, in);
  // A rested slider remakes the main surface from the frame's main-layer buffer before starting
  // the job; a released one starts with the surface as it stands.
  if (commit == SliderCommit::Rested) {
    t.imageSetInitialZoomVal = true;
    t.surfImageMainStitch = rt::surface_create(t.imageMainStitchWidth, t.imageMainStitchHeight);
    share_from_buffer(t.surfImageMainStitch, in.currentBuffers[kLayerMain]);
    start_chosen(c, t);
  } else if (commit == SliderCommit::Released) {
    t.imageSetInitialZoomVal = true;
    start_chosen(c, t);
  }

  rt::draw_set_halign(rt::fa_center);
  rt::draw_set_valign(rt::fa_middle);
  rt::draw_text_colour(X - 35, Y + 1, "1/" + rt::string(t.imageGridCellSize), in.paletteColor3, in.paletteColor3,
                       in.paletteColor3, in.paletteColor3, 1);
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);

  const std::vector<std::string>& names = r.state.imageResampleRadioButtonName;
  // Choosing the method already chosen returns -1, so it starts no second job.
  if (panel_radio_column(settings, in, names, t.imageResampleRadioButton.data(), t.imageResampleRadioButton.size(), R - 19,
                         T + 97, !job) >= 0) {
    t.imageSetInitialZoomVal = true;
    start_chosen(c, t);
  }

  const double methods = static_cast<double>(names.size());
  // Only a job that succeeded leaves its result buffer.
  if (panel_pill(schemes, settings, &r.ui, in, R - 59, T + 35 * methods + 32, "Apply", job).clicked && !job &&
      rt::surface_exists(t.surfImageResampledStitch) && rt::buffer_exists(t.buffImageResampleStitch))
    apply(r);
}

}  // namespace tavrin
