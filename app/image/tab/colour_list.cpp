// The left pane of the image tab: the Edit Colors palette as a scrolling list
// of numbered rows with a swatch, the colour's name and its stash status. A
// row opens the colour picker for its colour; its cross removes the colour
// and re-applies the shortened palette as one Edit Colors step.
#include <string>

#include "image/tab/colour_list.hpp"

#include "colorpicker/open_picker.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/art.hpp"
#include "image/image_state.hpp"
#include "image/tab/blocks.hpp"
#include "lib/views.hpp"
#include "palette/edit_colors_history.hpp"
#include "palette/palette_apply.hpp"
#include "palette/palette_tab.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "shell/settings_state.hpp"
#include "ui/colour_schemes.hpp"
#include "lib/program_state.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/o_slider_button.hpp"
#include "ui/text_helpers.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

constexpr double kRowHeight = 50;
constexpr const char* kCrossButtonSprite = "spr_remove_thread";  // 2 x scheme; hover frames last
// Colours here keep red in the low byte, as 0x0000FF for red in the status colours shows, so 220
// is a slightly darkened red.
constexpr double kHoverOutline = 220;
// The colour picker's source for an Edit Colors row.
constexpr int kPickerSourcePalette = 1;

rt::Colour role(const ColourSchemeState& schemes, const SettingsState& settings, int r) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(schemes, settings, r)));
}

// A value that is not a string yields an empty string, which the row code reads as "no status
// line".
std::string text_of(rt::DsMap m, const char* key) {
  const rt::Value v = rt::ds_map_find_value(m, key);
  return rt::is_string(v) ? rt::as_string(v) : std::string();
}

}  // namespace

// The comparison is against the exact status strings stored in the palette entries, so a reworded
// status falls through to the plain text colour.
rt::Colour colour_list_status_colour(const std::string& subText, bool lightMode, rt::Colour text) {
  if (subText == "in stash") return rt::Colour(lightMode ? 0x00FF00u : 0x008000u);
  if (subText == "modified" || subText == "sub from stash") return rt::Colour(0x40A0FFu);
  if (subText == "not in stash") return rt::Colour(0x0000FFu);
  return text;
}

// Draws and hit-tests every row in one pass per frame. A click spans frames: the press stores the
// row index in one of two fields of the image state, one for the row body and one for its cross,
// and the release acts only if the same field holds the same index. -1 means nothing is pressed.
void image_colour_list(const ImageRecords& r, PaletteTab& palette, ColourPickerState& picker,
                       const ColourSchemeState& schemes, const SettingsState& settings, const DialogState& dialogs,
                       UiState& ui, FrameInput& in) {
  ImageTab& t = r.tab;
  const double vx = view_get(0, kViewLeftPane), vy = view_get(1, kViewLeftPane);
  const double vw = view_get(2, kViewLeftPane), vh = view_get(3, kViewLeftPane);
  const rt::Colour background = role(schemes, settings, 1), text = in.paletteColor3, separator = role(schemes, settings, 16);
  rt::draw_rectangle_colour(vx, vy, vx + vw, vy + vh, background, background, background, background, false);

  ImageState& st = r.state;
  const bool dialog = rt::instance_exists<o_messageBox>();
  // The capture tool blocks the list only when both its panel and its preview are on; either one
  // alone leaves the rows clickable.
  const bool interactive = !image_modal_state(settings, dialogs) && !(t.imageToggleCapture && t.imageToggleCapturePreview);
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  // The slider button lies over the rows, so while the pointer is on it the rows must not react,
  // or dragging it could also click a colour.
  const bool overHandle = rt::instance_position(mx, my, rt::object_index<o_sliderButton>()) != rt::noone;
  const bool pointer = interactive && !overHandle && program().cursorInWindow == kViewLeftPane;
  const double top = view_get(14, kViewTopPanel) - 1;
  const double paneWidth = view_get(13, kViewLeftPane);
  const double scroll = r.ui.buildStitchInfoY;
  const double scheme = settings.settingsToggleLightMode;
  const rt::Sprite cross = rt::sprite_find(kCrossButtonSprite);
  const double crossW = rt::sprite_get_width(cross), crossH = rt::sprite_get_height(cross);
  rt::draw_set_font(rt::font_find(kUiFont));

  // The hovered row is only remembered in the loop and outlined after it, because the next row's
  // background fill would otherwise paint over the lower edge.
  double hoveredY = -1;
  bool hovered = false;
  const rt::DsList list = t.listCentroids;
  const int64_t n = list.is_none() || !rt::ds_exists(list) ? 0 : rt::ds_list_size(list);
  for (int64_t i = 0; i < n; ++i) {
    const rt::Value v = rt::ds_list_find_value(list, i);
    // A skipped entry still leaves its 50 pixel gap, since positions come from the list index.
    // That keeps the drawn number, the press index and the delete index in step.
    if (!rt::is_map(v)) continue;
    const rt::DsMap entry = rt::as_map(v);
    // The scroll offset is added, so negative values move rows up: at scroll -100 the row with
    // index 3 starts at 150 - 100 = 50 below the top.
    const double rowY = static_cast<double>(i) * kRowHeight + top + scroll, textY = rowY + 15;
    rt::draw_set_alpha(dialog ? 0.5 : 1);
    rt::draw_rectangle_colour(0, rowY, paneWidth, rowY + kRowHeight, background, background, background, background,
                              false);
    rt::draw_line_colour(0, rowY, 300, rowY, separator, separator);
    rt::draw_line_colour(0, rowY + kRowHeight, 300, rowY + kRowHeight, separator, separator);
    rt::draw_set_colour(text);
    rt::draw_text(15, textY, rt::string(i + 1));
    const rt::Value colour = rt::ds_map_find_value(entry, "color");
    // An entry without a numeric colour shows a black swatch.
    const rt::Colour swatch(static_cast<uint32_t>(rt::is_number(colour) ? rt::as_number(colour) : 0));
    rt::draw_roundrect_colour_ext(38, textY - 6, 68, textY + 25, 10, 10, swatch, swatch, false);
    const std::string sub = text_of(entry, "subText");
    // With a status line the name moves up to rowY + 9 and the status goes 19 lower, at rowY + 28;
    // without one the name sits level with the number at rowY + 15.
    const double nameY = sub.empty() ? textY : textY - 6;
    rt::draw_set_colour(text);
    rt::draw_text(83, nameY, text_of(entry, "name"));
    if (!sub.empty()) {
      rt::draw_set_colour(colour_list_status_colour(sub, scheme != 0, text));
      rt::draw_text(83, nameY + 19, sub);
    }
    // Alpha is global draw state, so it is restored before either continue below can leave the
    // row, and the dialog's dimming does not leak into later drawing.
    rt::draw_set_alpha(1);
    if (!interactive) continue;

    const double bx = 203, by = rowY + 13;
    rt::draw_sprite_ext(cross, 2 * scheme, bx, by, 1, 1, 0, rt::c_white, 1);
    if (!pointer) continue;
    // The last pixel row is left out because the rectangle test includes its edges; otherwise a
    // pointer on the border would hit two rows.
    if (rt::point_in_rectangle(mx, my, 0, rowY, paneWidth, rowY + kRowHeight - 1)) {
      hovered = true;
      hoveredY = rowY;
    }
    // The cross lies inside the row, so it is tested first and the row body is the else branch;
    // removing a colour therefore never opens the picker as well.
    if (rt::point_in_rectangle(mx, my, bx, by, bx + crossW - 1, by + crossH - 1)) {
      rt::draw_sprite_ext(cross, get_button_last_image_index(cross, false, scheme), bx, by, 1, 1, 0, rt::c_white, 1);
      change_cursor(kCursorHand);
      if (in.mouseLeftPressed) st.imageEditColorsPressedRemove = static_cast<double>(i);
      // Pressing on the body and releasing on the cross, or the reverse, does nothing, because
      // each stores its index in its own field.
      if (in.mouseLeftReleased && st.imageEditColorsPressedRemove == static_cast<double>(i)) {
        // The entry must leave the list before the palette is re-applied, and the undo step is
        // added last, once the shortened palette is in effect.
        palette_list_delete(list, i);
        image_execute_centroids(t, ui);
        image_edit_colors_add_to_undo_redo_list(t, palette, picker);
        st.imageEditColorsPressedRow = st.imageEditColorsPressedRemove = -1;
        // The row count and the later indices are stale after the delete, so the pass ends here.
        // It also skips the release handling at the end, which is why both pressed fields are
        // cleared just above.
        return;
      }
    } else if (rt::point_in_rectangle(mx, my, 0, rowY, paneWidth, rowY + kRowHeight - 1)) {
      change_cursor(kCursorHand);
      if (in.mouseLeftPressed) st.imageEditColorsPressedRow = static_cast<double>(i);
      if (in.mouseLeftReleased && st.imageEditColorsPressedRow == static_cast<double>(i))
        open_colour_picker(picker, ui, t.imageToggleColorPickerDMC, static_cast<int>(i), kPickerSourcePalette);
    }
  }
  if (hovered) draw_rectangle_color_outline(0, hoveredY, paneWidth - 1, hoveredY + 51, 4, rt::Colour(kHoverOutline));
  // A release anywhere, even outside the pane or while the list is blocked, forgets the press, so
  // it cannot pair with a later release.
  if (in.mouseLeftReleased) st.imageEditColorsPressedRow = st.imageEditColorsPressedRemove = -1;
  if (overHandle && program().cursorInWindow == kViewLeftPane) change_cursor(kCursorHand);
}

}  // namespace tavrin
