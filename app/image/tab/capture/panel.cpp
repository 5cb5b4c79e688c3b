// The Capture Chart wizard panel: page 1 (the rectangle's stitch counts, the
// border, "Next") and page 2 (the mode, overlays, preview, "Previous" and
// "Capture Chart").
#include <cmath>
#include <string>

#include "capture/border_estimate.hpp"
#include "capture/capture_tab.hpp"
#include "capture/pending.hpp"
#include "capture/release.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/capture/capture_texts.hpp"
#include "image/tab/export_chart/art.hpp"
#include "image/tools.hpp"
#include "image/view_fit.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "capture/capture_records.hpp"
#include "image/image_records.hpp"
#include "shell/settings_state.hpp"
#include "ui/ui_state.hpp"
#include "ui/cursor.hpp"
#include "ui/pills.hpp"
#include "ui/text_helpers.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// What the wizard's pages work on, as the top level passed it.
struct Wizard {
  // The members are references, so a Wizard must not outlive the call that built it. Pages change
  // the tab, the capture state and the dialogs through it even though they receive it as const.
  const ImageRecords& r;
  CaptureTab& cap;
  LibraryState& lib;
  const ColourSchemeState& schemes;
  const SettingsState& settings;
  UiState& ui;
};

void text(double x, double y, const std::string& s, rt::Colour c, double alpha) {
  rt::draw_text_colour(x, y, s, c, c, c, c, alpha);
}

// A sprite widget under the pointer in the work area.
bool over_sprite(rt::Sprite s, double x, double y) {
  // The hit box is the sprite's unscaled size measured from x and y, which fits widgets drawn at
  // scale 1. The view test comes first, so a pointer over another view does not count.
  return program().cursorInWindow == kViewWorkArea &&
         pointer_in(x, y, x + rt::sprite_get_width(s), y + rt::sprite_get_height(s));
}

// The rectangle's size, 1 by 1 when there is none.
void rectangle_size(ImageTab& t) {
  // Both end pixels belong to the rectangle, hence the + 1, and abs accepts a drag in either
  // direction. Start 3 and end 12 give 10. With all corners at -1 the result is 1.
  t.imageCaptureStitchWidth = std::abs(t.imageCaptureEndX - t.imageCaptureStartX) + 1;
  t.imageCaptureStitchHeight = std::abs(t.imageCaptureEndY - t.imageCaptureStartY) + 1;
}

// Shared by "Entire Border" and "Estimate Border", so that both leave the same state behind. The
// corners are written first, then the size derived from them, then the text that shows the size.
// The overlay and the stitch count come last because they work from the new rectangle.
void place_rectangle(const Wizard& c, ImageTab& t, double x1, double y1, double x2, double y2) {
  t.imageCaptureState = CaptureStep::Settled;
  t.imageCaptureStartX = static_cast<int>(x1);
  t.imageCaptureStartY = static_cast<int>(y1);
  t.imageCaptureEndX = static_cast<int>(x2);
  t.imageCaptureEndY = static_cast<int>(y2);
  rectangle_size(t);
  t.imageCaptureDim = capture_dim_text(t.imageCaptureStitchWidth, t.imageCaptureStitchHeight);
  image_capture_redraw_black_overlay({t, c.cap, c.lib});
  image_capture_get_stitch_dimension_count(t);
}

// Each widget is drawn, tested against the pointer and acted on in one pass, with clicks taken on
// mouse release. R, T and B are the panel's right, top and bottom edges, and positions are offsets
// from them.
void page_one(const Wizard& c, FrameInput& in, ImageTab& t, double R, double T, double B) {
  const int scheme = static_cast<int>(c.settings.settingsToggleLightMode);
  const rt::Sprite arrow = rt::sprite_find(kStepperArrowSprite);
  rt::draw_set_halign(rt::fa_center);
  rt::draw_set_valign(rt::fa_middle);
  for (int i = 0; i < 2; ++i) {
    // A reference into the tab's own array, so an arrow click changes the stored count directly.
    // The number has been drawn by then, and the new one appears in the next frame.
    double& value = t.imageCaptureGridCellValue[static_cast<size_t>(i)];
    text(R - 80, T + 66 + 51 * i, i == 0 ? "Width:" : "Height:", in.paletteColor3, 1);
    text(R - 81, T + 89 + 51 * i, rt::string(value), in.paletteColor3, 1);
    const double y = T + 79 + 51 * i;
    for (int side = 0; side < 2; ++side) {
      const double x = side == 0 ? R - 135 : R - 43;
      // Frames go in pairs, one pair for each colour scheme: scheme 1 with the right arrow gives 2
      // * 1 + 1 = 3.
      rt::draw_sprite_ext(arrow, 2 * scheme + side, x, y, 1, 1, 0, rt::c_white, 1);
      if (!over_sprite(arrow, x, y)) continue;
      in.widgetHovered = true;
      rt::draw_sprite_ext(arrow, get_button_last_image_index(arrow, side == 1, scheme), x, y, 1, 1, 0, rt::c_white, 1);
      change_cursor(kCursorHand);
      if (!in.mouseLeftReleased) continue;
      // Counts stop falling at 0 but have no upper stop here. The limits are enforced when "Next"
      // is clicked, so 0 and oversized values are possible until then.
      if (side == 1)
        value += 1;
      else if (value > 0)
        value -= 1;
    }
  }
  // The centred alignment set above is shared drawing state and would shift text drawn later if it
  // were left on.
  rt::draw_set_alpha(1);
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);

  // Refreshed from the corners on every pass, so the comparison below follows a rectangle that has
  // changed since the last frame.
  rectangle_size(t);
  const bool whole = t.imageMainStitchWidth == t.imageCaptureStitchWidth &&
                     t.imageMainStitchHeight == t.imageCaptureStitchHeight;
  if (draw_gms2_toggle_button(c.schemes, c.settings, &c.r.ui, 0, 0, R - 119, T + 170, "Entire Border", "Entire Border", 10, whole)) {
    in.widgetHovered = true;
    // Corners are inclusive, so the last one is the size less 1: a picture 100 wide runs from 0 to
    // 99, and rectangle_size turns that back into 100.
    if (in.mouseLeftReleased) place_rectangle(c, t, 0, 0, t.imageMainStitchWidth - 1, t.imageMainStitchHeight - 1);
  }
  if (draw_gms2_toggle_button(c.schemes, c.settings, &c.r.ui, 0, 0, R - 137, T + 214, "Estimate Border", "Estimate Border", 10, false)) {
    in.widgetHovered = true;
    if (in.mouseLeftReleased) {
      const std::array<double, 4> b = image_capture_estimate_borders(t, 5);
      // Only four values of -1 together mean that nothing was found. The current rectangle is then
      // left as it was.
      if (b[0] == -1 && b[1] == -1 && b[2] == -1 && b[3] == -1)
        show_message_box(c.ui, kNoBordersText, messageBoxNoBorders);
      else
        place_rectangle(c, t, b[0], b[1], b[2], b[3]);
    }
  }
  const bool noEstimate = t.imageCaptureEstWidthConfidence == 0 && t.imageCaptureEstHeightConfidence == 0;
  if (draw_gms2_toggle_button(c.schemes, c.settings, &c.r.ui, 0, 0, R - 60, T + 258, "Reset", "Reset", 10, noEstimate)) {
    in.widgetHovered = true;
    if (in.mouseLeftReleased) {
      // Returns the page to its state before any rectangle: counts 0, estimates and corners -1,
      // confidences 0, step Start. The overlay is redrawn last so that it is made from the cleared
      // corners.
      t.imageCaptureGridCellValue[0] = t.imageCaptureGridCellValue[1] = 0;
      t.imageCaptureEstWidth = t.imageCaptureEstHeight = -1;
      t.imageCaptureEstWidthConfidence = t.imageCaptureEstHeightConfidence = 0;
      t.imageCaptureState = CaptureStep::Start;
      t.imageCaptureStartX = t.imageCaptureStartY = t.imageCaptureEndX = t.imageCaptureEndY = -1;
      image_capture_redraw_black_overlay({t, c.cap, c.lib});
    }
  }
  if (draw_gms2_toggle_button(c.schemes, c.settings, &c.r.ui, 0, 0, R - 56, B - 36, "Next", "Next", 10, false)) {
    in.widgetHovered = true;
    if (in.mouseLeftReleased) {
      // "Next" does not change the step itself; it opens one of three dialogs. The lower limit is
      // tested first, so a width of 0 with an oversized height reports the small value.
      const double across = t.imageCaptureGridCellValue[0], down = t.imageCaptureGridCellValue[1];
      if (across < 1 || down < 1)
        show_message_box(c.ui, kCountTooSmallText, messageBoxSizeOutOfRange);
      else if (across > kCaptureMaxGrid || down > kCaptureMaxGrid)
        show_message_box(c.ui, kCountTooLargeText, messageBoxSizeOutOfRange);
      else
        show_message_box(c.ui, kVerifyBordersText, messageBoxVerifyBorders);
    }
  }
}

// A check-box row of page 2; true when its flag was toggled.
bool check_row(const Wizard& c, FrameInput& in, double x, double y, const std::string& name, bool& flag,
               double boxAlpha, double labelAlpha, bool active) {
  const int scheme = static_cast<int>(c.settings.settingsToggleLightMode);
  const rt::Sprite box = rt::sprite_find(kCheckboxSprite);
  // Frames are paired by scheme, with the ticked box second. The box is drawn before the click is
  // handled, so a toggle shows in the next frame.
  rt::draw_sprite_ext(box, 2 * scheme + (flag ? 1 : 0), x + 7, y + 1, 1, 1, 0, rt::c_white, boxAlpha);
  text(x + 33, y + 2, name, in.paletteColor3, labelAlpha);
  // An inactive row is still drawn but takes no hover or click. Only the box reacts, not its
  // label.
  if (!active || !over_sprite(box, x + 7, y + 1)) return false;
  in.widgetHovered = true;
  if (!in.mouseLeftReleased) return false;
  flag = !flag;
  return true;
}

void page_two(const Wizard& c, FrameInput& in, ImageTab& t, CaptureTab& cap, double R, double T, double B) {
  rt::draw_set_alpha(1);
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);
  // Mode and preview are read once, so a click on the mode button or the preview box leaves the
  // rows that use these copies unchanged until the next frame.
  const bool backMode = cap.imageToggleCaptureDmcBackStitchesMode;
  const bool preview = t.imageToggleCapturePreview;
  // Makes room for the "DMC Colors" row, which is missing in back stitch mode. "Grid" is at T +
  // 145 in that mode and at T + 195 otherwise, below the extra row.
  const double d = backMode ? 0 : 50;
  // The button drawn next uses slot 0, 3. Writing the mode there each frame keeps the slot in step
  // when the mode is changed elsewhere.
  c.r.ui.GMS2ButtonState[0][3] = backMode;
  if (draw_gms2_toggle_button(c.schemes, c.settings, &c.r.ui, 0, 3, R - 100 - (backMode ? 43 : 0), T + 63, "DMC Mode", "Back Stitch Mode", 10,
                              preview)) {
    in.widgetHovered = true;
    if (in.mouseLeftReleased) {
      // Entering DMC mode loses nothing and happens at once, with the colour and grid overlays
      // switched on. Going back would remove substituted colours, so that direction only opens a
      // question.
      if (backMode) {
        cap.imageToggleCaptureDmcBackStitchesMode = false;
        t.imageToggleCaptureDmcStitches = true;
        t.imageToggleCaptureBlueOverlay = true;
        c.r.ui.GMS2ButtonState[0][3] = false;
      } else {
        show_message_box(c.ui, kLeaveDmcModeText, messageBoxLeaveBackStitchMode);
      }
    }
  }
  if (draw_gms2_toggle_button(c.schemes, c.settings, &c.r.ui, 0, 0, R - 56, T + 107, "Reset", "Reset", 10, preview)) {
    in.widgetHovered = true;
    // The same button discards different work in each mode, so both the question and the dialog
    // kind follow backMode.
    if (in.mouseLeftReleased)
      show_message_box(c.ui, backMode ? kDeleteBackStitchesText : kResetSubstitutesText,
                       backMode ? messageBoxDeleteBackStitches : messageBoxResetSubstitutes);
  }
  const double dim = preview ? 0.5 : 1;
  if (!backMode) check_row(c, in, R - 127, T + 145, "DMC Colors", t.imageToggleCaptureDmcStitches, dim, dim, !preview);
  check_row(c, in, R - 74, T + 145 + d, "Grid", t.imageToggleCaptureBlueOverlay, dim, 1, !preview);
  check_row(c, in, R - 176, T + 170 + d, "Backstitch Overlay", cap.imageToggleCaptureYellowOverlay, dim, dim, !preview);
  // This row stays active during the preview, as it is the way back out. The flag has already
  // changed when check_row returns true, so the tool is picked from the new value: grab for
  // looking around, capture for working.
  if (check_row(c, in, R - 101, T + 220 + d, "Preview", t.imageToggleCapturePreview, 1, 1, true)) {
    if (t.imageToggleCapturePreview)
      set_image_tool_type_grab(c.r);
    else
      t.imageToolTypeIndex = kToolCapture;
  }
  // Tests the live flag rather than the copy above, so these two rows appear or vanish in the same
  // frame as the click.
  if (t.imageToggleCapturePreview) {
    check_row(c, in, R - 121, T + 245 + d, "Main stitch", cap.imageToggleCaptureDisplayPreviewMain, 1, 1, true);
    check_row(c, in, R - 121, T + 270 + d, "Back stitch", cap.imageToggleCaptureDisplayPreviewBack, 1, 1, true);
  }
  if (draw_gms2_toggle_button(c.schemes, c.settings, &c.r.ui, 0, 0, R - 81, B - 79, "Previous", "Previous", 10, false)) {
    in.widgetHovered = true;
    if (in.mouseLeftReleased) {
      // The grid step's resources are cleared before the step goes back. Settled is the step
      // place_rectangle sets, so the user returns to a placed rectangle rather than to Start. The
      // view is reset last, after the request for an initial zoom has been set.
      image_capture_clear_resources({t, cap, c.lib}, true);
      t.imageCaptureState = CaptureStep::Settled;
      t.imageToggleCapturePreview = false;
      t.imageToolTypeIndex = kToolCapture;
      t.imageSetInitialZoomVal = true;
      image_reset_view(c.r.tab, c.r.project, c.r.exports);
    }
  }
  if (draw_gms2_toggle_button(c.schemes, c.settings, &c.r.ui, 0, 0, R - 122, B - 35, "Capture Chart", "Capture Chart", 10, false)) {
    in.widgetHovered = true;
    // Nothing is captured here; the click only opens the warning about colours.
    if (in.mouseLeftReleased) show_message_box(c.ui, kNonDmcColorsText, messageBoxNonDmcColors);
  }
}

}  // namespace

std::string capture_dim_text(double width, double height) {
  return "w: " + rt::string(width) + ", h: " + rt::string(height);
}

void image_panel_capture_chart(const ImageRecords& r, CaptureTab& cap, LibraryState& lib,
                               const ColourSchemeState& schemes, const SettingsState& settings, UiState& ui,
                               FrameInput& in) {
  ImageTab& t = r.tab;
  if (!t.imageToggleCapture) return;
  const Wizard c{r, cap, lib, schemes, settings, ui};
  // The panel hangs on the right edge of the work area and takes its full height, so widgets are
  // placed leftwards from R.
  const double R = view_get(0, kViewWorkArea) + view_get(2, kViewWorkArea), T = view_get(1, kViewWorkArea);
  const double B = T + view_get(3, kViewWorkArea);
  const bool gridPage = t.imageCaptureState == CaptureStep::Grid;
  const double w = gridPage ? 176 : 160;
  rt::draw_rectangle_colour(R - w, T, R, B, in.paletteColor1, in.paletteColor1, in.paletteColor1, in.paletteColor1,
                            false);
  // The area reaches two pixels past the panel on the left and at the bottom. It is set before the
  // page runs, whichever page that is.
  in.mouseOverPanel = rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), R - w - 2, T, R, B + 2);
  // A step beyond Grid matches neither branch and leaves the panel's background without widgets.
  if (t.imageCaptureState < CaptureStep::Grid)
    page_one(c, in, t, R, T, B);
  else if (gridPage)
    page_two(c, in, t, cap, R, T, B);
}

}  // namespace tavrin
