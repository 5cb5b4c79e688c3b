// The image tab's part of the top strip (view 0): the flip and rotate
// direction toggles, the chart's size and colour count, the title band, the
// collapse button and the zoom slider beside Reset View.
#include <cmath>
#include <string>

#include "image/image_view_entry.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/computed_values.hpp"
#include "image/tools.hpp"
#include "image/view_fit.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "dialogs/message_box.hpp"
#include "dialogs/dialog_state.hpp"
#include "image/image_records.hpp"
#include "project/project_state.hpp"
#include "shell/settings_state.hpp"
#include "export/export_state.hpp"
#include "ui/ui_state.hpp"
#include "ui/button.hpp"
#include "ui/cursor.hpp"
#include "ui/panes.hpp"
#include "ui/text_helpers.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr double kCollapseX = 174, kCollapseY = 6, kKnobRadius = 7;
constexpr double kCollapsedStripHeight = 30;

// A run is open while the pencil works on the back layer (flag 3) and a previous point is stored.
// Both coordinates at -1 mean no point, so either one being set is enough.
bool back_stitch_run_open(const ImageTab& t) {
  return t.imageToolTypeIndex == kToolPencil && t.imageDrawMainPartialBack[3] &&
         (t.imagePrevBackStitchX != -1 || t.imagePrevBackStitchY != -1);
}

bool notes_shown(const SettingsState& settings) {
  return settings.settingsDisplayReleaseNotesOnLoad || settings.settingsDisplayReleaseNotes;
}

// A two-state toggle sprite at (x, y): drawn in its state, hovered with the
// hand cursor; true on a click.
bool strip_toggle(const SettingsState& settings, const FrameInput& in, const char* name, bool state, double x,
                  double y) {
  const rt::Sprite s = rt::sprite_find(name);
  const int scheme = static_cast<int>(settings.settingsToggleLightMode);
  // The sheet holds two frames per scheme, off then on: scheme 1 switched on gives 2 * 1 + 1 = 3.
  // This first drawing follows the current draw alpha, while the hover picture goes over it at
  // full strength.
  rt::draw_sprite_ext(s, 2 * scheme + (state ? 1 : 0), x, y, 1, 1, 0, rt::c_white, rt::draw_get_alpha());
  const double w = rt::sprite_get_width(s), h = rt::sprite_get_height(s);
  // The pointer position counts only while the cursor is in the top panel's view; otherwise the
  // toggle stays drawn but takes no hover or click.
  if (program().cursorInWindow != kViewTopPanel || !pointer_in(x, y, x + w, y + h)) return false;
  rt::draw_sprite_ext(s, get_button_last_image_index(s, state, scheme), x, y, 1, 1, 0, rt::c_white, 1);
  change_cursor(kCursorHand);
  return released_on(in, kViewTopPanel, x, y, x + w, y + h);
}

// The slider is placed from the Reset View button, so it moves along with it. The first matching
// button wins, and without one the result is 0, which puts the knob's centre at x = 101.
double reset_view_button_x() {
  double x = 0;
  bool found = false;
  rt::with<o_button>([&](o_button& b) {
    if (found || !rt::eq(b.ID, id_value(ButtonId::ResetView))) return;
    found = true;
    x = b.x;
  });
  return x;
}

void zoom_slider(const ImageRecords& r, const UiState& uiState, const SettingsState& settings,
                 const DialogState& dialogs, FrameInput& in) {
  ImageTab& t = r.tab;
  const bool dialog = rt::instance_exists<o_messageBox>();
  // The alpha is also the enabled flag: any of these states dims the slider to 0.25, and the knob
  // can be grabbed only while it is exactly 1.
  const double alpha = back_stitch_run_open(t) || notes_shown(settings) || uiState.tabsLatched ||
                               r.state.toggleDLLProcessing || dialogs.toggleAsyncDialogue || dialog
                           ? 0.25
                           : 1;
  const double left = reset_view_button_x() + 101;
  rt::draw_set_alpha(alpha);
  rt::draw_line_width_colour(left + 1, kZoomTrackTop, left + 1, kZoomTrackBottom, 1, in.paletteColor15,
                             in.paletteColor15);
  rt::draw_circle_colour(left, t.imageZoomSliderCircleRelativeY, kKnobRadius, in.paletteColor15, in.paletteColor15,
                         false);
  // The alpha is shared drawing state and goes back to 1, or whatever is drawn next would be
  // dimmed too.
  rt::draw_set_alpha(1);

  // Both conversions below, knob to zoom and zoom to knob, must use this same lower end, or the
  // knob would jump when it is let go.
  const double minZoom = t.imageTogglePreview ? t.imageZoomableMinZoomVal : t.imageInitialZoomVal;
  const double wx = rt::window_mouse_get_x(), wy = rt::window_mouse_get_y();
  if (std::hypot(wx - left, wy - t.imageZoomSliderCircleRelativeY) < kKnobRadius && alpha == 1 &&
      program().cursorInWindow == kViewTopPanel) {
    change_cursor(kCursorHand);
    if (in.mouseLeftPressed) t.imageZoomSliderLatched = true;
  }
  // Only the press has to hit the knob. After that the latch carries the drag until the button is
  // released, even when the pointer slips off the knob.
  if (in.mouseLeft && t.imageZoomSliderLatched) {
    change_cursor(kCursorHand);
    const double knob = rt::clamp(wy, kZoomTrackTop, kZoomTrackBottom);
    t.imageZoomSliderCircleRelativeY = knob;
    t.imageZoomSliderVal = zoom_for_knob(knob, minZoom);
    // In the preview a drag moves only the knob and the slider value here; the chart's own zoom
    // and corner stay as they are.
    if (!t.imageTogglePreview) {
      const double z0 = t.imageZoomVal;
      const double z = rt::clamp(t.imageZoomSliderVal, minZoom, kZoomSliderMax);
      t.imageZoomVal = z;
      // The old zoom is a divisor below, so the corner moves only when it is above 0 and the zoom
      // really changed.
      if (z != z0 && z0 > 0) {
        const double cx = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea) / 2;
        const double cy = view_get(1, kViewWorkArea) + view_get(3, kViewWorkArea) / 2;
        // Scales the corner's distance from the view's centre, so the stitch at the centre stays
        // there. With the centre at 400, the corner at 100 and the zoom going from 2 to 4, the
        // corner becomes 400 - 2 * 300 = -200; the stitch at the centre is 300 / 2 = 150 before
        // and 600 / 4 = 150 after.
        t.imageMainStitchTopLeftX = cx - z / z0 * (cx - t.imageMainStitchTopLeftX);
        t.imageMainStitchTopLeftY = cy - z / z0 * (cy - t.imageMainStitchTopLeftY);
        // The exact comparison can hold because outside the preview minZoom is the initial zoom
        // itself, and the clamp returns that very value at the lower end of the track.
        if (t.imageInitialZoomVal == t.imageZoomVal) image_reset_view(t, r.project, r.exports);
      }
    }
    image_zoom_refresh_tools(t, r.state);
  } else if (in.mouseLeftReleased) {
    t.imageZoomSliderLatched = false;
  }
  // Without a drag the knob follows the zoom, so changes made elsewhere show on the slider. During
  // a drag this must not run, as it would overwrite the position taken from the pointer.
  if (!t.imageZoomSliderLatched) {
    const double z = t.imageTogglePreview ? t.imageZoomableZoomVal : t.imageZoomVal;
    t.imageZoomSliderCircleRelativeY = knob_for_zoom(z, minZoom);
    t.imageZoomSliderVal = z;
  }
}

}  // namespace

void image_top_strip(const ImageRecords& r, UiState& uiState, int slot, const SettingsState& settings,
                     const DialogState& dialogs, FrameInput& in) {
  ImageTab& t = r.tab;
  UiTab& ui = r.ui;
  const int scheme = static_cast<int>(settings.settingsToggleLightMode);
  const bool dialog = rt::instance_exists<o_messageBox>();
  const double vw = view_get(2, kViewTopPanel);
  rt::draw_rectangle_colour(view_get(0, kViewTopPanel), view_get(1, kViewTopPanel),
                            view_get(0, kViewTopPanel) + vw, view_get(1, kViewTopPanel) + view_get(3, kViewTopPanel),
                            in.paletteColor1, in.paletteColor1, in.paletteColor1, in.paletteColor1, false);

  // strip_toggle both draws and tests, so in these states the two toggles disappear instead of
  // being dimmed. The last test is wider than back_stitch_run_open: a stored previous y hides them
  // whatever the tool or layer.
  if (!program().tavrin_updating && !notes_shown(settings) && !dialogs.toggleAsyncDialogue && !dialog && !in.panelOpen &&
      !r.state.toggleDLLProcessing && !uiState.tabsLatched && !back_stitch_run_open(t) &&
      t.imagePrevBackStitchY == -1) {
    if (strip_toggle(settings, in, kFlipButtonSprite, t.imageToggleFlip, t.imageButtonToggleFlipX, t.imageButtonToggleFlipY))
      t.imageToggleFlip = !t.imageToggleFlip;
    if (strip_toggle(settings, in, kRotateButtonSprite, t.imageToggleRotate, t.imageButtonToggleRotateX,
                     t.imageButtonToggleRotateY))
      t.imageToggleRotate = !t.imageToggleRotate;
  }

  const double textAlpha = 1 - 0.75 * (uiState.toggleFadeToBlack ? 1 : 0);
  const auto size = size_shown(t.imageToggleCapturePreview, t.imageCaptureGridCellValue[0],
                               t.imageCaptureGridCellValue[1], t.imageMainStitchWidth, t.imageMainStitchHeight);
  // A colour list that does not exist counts as 0 colours and is not asked for its size.
  const double centroids = rt::ds_exists(t.listCentroids) ? static_cast<double>(rt::ds_list_size(t.listCentroids)) : 0;
  const double count = colour_count_shown(t.imageToggleEditColors, centroids, t.imageTotalUniqueColors[0]);
  const rt::Colour text = in.paletteColor3;
  rt::draw_text_colour(3, 32,
                       rt::string_hash_to_newline("Size: " + rt::string(size[0]) + "px x " + rt::string(size[1]) + "px"),
                       text, text, text, text, textAlpha);
  rt::draw_text_colour(3, 56, "Colors detected: " + rt::string(count), text, text, text, text, textAlpha);

  const rt::Sprite title = rt::sprite_find(kTitleTabSprite);
  rt::draw_rectangle_colour(0, 0, vw, rt::sprite_get_height(title), in.paletteColor7, in.paletteColor7,
                            in.paletteColor7, in.paletteColor7, false);
  rt::draw_sprite_ext(title, 5, 0, 0, 1, 1, 0, in.paletteColor14, 1);
  // Alignment 1 centres the title on (101, 13) both ways. Alignment and font are shared by later
  // text, so they are set back to left, top and the interface font afterwards.
  rt::draw_set_halign(1);
  rt::draw_set_valign(1);
  rt::draw_set_font(rt::font_find(kTitleFont));
  rt::draw_text_colour(101, 13, "Edit Image", rt::c_white, rt::c_white, rt::c_white, rt::c_white, 1);
  rt::draw_set_font(rt::font_find(kUiFont));
  rt::draw_set_halign(0);
  rt::draw_set_valign(0);

  if (!dialog && !dialogs.toggleAsyncDialogue) {
    const double alpha = collapse_button_alpha(in.panelOpen, t.imageTogglePreview);
    const rt::Sprite s = rt::sprite_find(kCollapseButtonSprite);
    rt::draw_sprite_ext(s, 2 * scheme + (ui.collapseTopPanel ? 1 : 0), kCollapseX, kCollapseY, 1, 1, 0, rt::c_white,
                        alpha);
    const double x2 = kCollapseX + rt::sprite_get_width(s), y2 = kCollapseY + rt::sprite_get_height(s);
    // As with the slider, an alpha of exactly 1 means enabled; a dimmed collapse button is drawn
    // but cannot be clicked.
    if (alpha == 1 && program().cursorInWindow == kViewTopPanel && pointer_in(kCollapseX, kCollapseY, x2, y2)) {
      rt::draw_sprite_ext(s, get_button_last_image_index(s, ui.collapseTopPanel, scheme), kCollapseX, kCollapseY, 1,
                          1, 0, rt::c_white, 1);
      change_cursor(kCursorHand);
      if (released_on(in, kViewTopPanel, kCollapseX, kCollapseY, x2, y2)) {
        // The flag flips first, so the buttons are placed with the new state already in ui.
        ui.collapseTopPanel = !ui.collapseTopPanel;
        image_place_collapsible_buttons(ui, false);
      }
    }
  }
  // The easing and the slider stand outside the dialog tests above and run on each call;
  // zoom_slider dims itself where the collapse button is left out.
  top_panel_ease(uiState, slot, kCollapsedStripHeight);
  zoom_slider(r, uiState, settings, dialogs, in);
}

}  // namespace tavrin
