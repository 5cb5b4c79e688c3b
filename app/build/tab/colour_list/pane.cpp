// The colour list pane (view 2): one 75-pixel row per listed symbol with its
// number, swatch and symbol, thread name, number and chart-wide total; the
// searched rows' flashing outline, the hovered row's outline, the cursors and
// the pane's divider call.
#include <cmath>
#include <string>

#include "build/build_state.hpp"
#include "build/cell_queries.hpp"
#include "build/tab/colour_list/colour_list.hpp"
#include "build/tab/colour_list/marking.hpp"
#include "build/tab/colour_list/model.hpp"
#include "build/tab/input.hpp"
#include "build/tab/inspect/art.hpp"
#include "build/view/cell_painter.hpp"
#include "build/view/pane_divider.hpp"
#include "dialogs/dialog_state.hpp"
#include "dialogs/message_box.hpp"
#include "export/symbols.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "ui/colour_schemes.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/o_slider_button.hpp"
#include "ui/ui_state.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Redraws the whole pane on each call and handles its input in the same pass. The list is rebuilt
// first, then one loop draws every row and tests the pointer against the rectangle just drawn,
// leaving the result in a ColourRowHover. After the loop that record drives the outline, the click
// and the cursor. A click is therefore applied after the rows are drawn, and its mark shows from
// the next call. The divider comes last and is offered the pointer only when no row or slider has
// it.
constexpr double kRowHeight = 75;
constexpr int kCursorGrab = 5;

rt::Colour role(const ColourSchemeState& schemes, const SettingsState& settings, int r) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(schemes, settings, r)));
}

// Tests the pointer against the slider button instances, so that one lying over the rows takes the
// pointer from them.
bool over_slider() {
  return rt::instance_position(rt::mouse_x(), rt::mouse_y(), rt::object_index<o_sliderButton>()) != rt::noone;
}

}  // namespace

bool build_colour_list(BuildTab* tab, BuildState& state, UiTab& ui, const ColourSchemeState& schemes,
                       const SettingsState& settings, const DialogState& dialogs, BuildInput& in) {
  if (rt::view_get_visible(kViewInfoPage) || rt::view_get_visible(kViewSettingsPage)) return false;
  if (build_active_tab(tab, "colour list") == nullptr) return false;
  BuildTab& t = *tab;
  const double vx = view_get(0, kViewLeftPane), vy = view_get(1, kViewLeftPane);
  const double vw = view_get(2, kViewLeftPane), vh = view_get(3, kViewLeftPane);
  const rt::Colour ground = role(schemes, settings, 17);
  rt::draw_rectangle_colour(vx, vy, vx + vw, vy + vh, ground, ground, ground, ground, false);
  const bool notes = settings.settingsDisplayReleaseNotesOnLoad || settings.settingsDisplayReleaseNotes;
  // The ground is already painted, so while release notes are shown the pane is blank and takes no
  // clicks.
  if (notes) return false;

  // Rebuilding on every call lets a new block, sort setting or display mode take effect without
  // any change notice. It must come before the loop, which reads state.listColors.
  build_rebuild_colour_list(state, settings, t);
  const rt::Colour fill = role(schemes, settings, 1), ink = role(schemes, settings, 3),
                   rule = role(schemes, settings, 16), flash = role(schemes, settings, 20);
  const double paneLeft = vx, paneRight = vx + vw;
  const bool dialog = rt::instance_exists<o_messageBox>();
  const bool prompt = dialogs.toggleAsyncDialogue;
  // cursorInWindow holds a view number, and 2 is this pane.
  const bool overPane = rt::eq(program().cursorInWindow, 2);
  // This gates clicks as well as the outline, because a press counts only with a hovered row.
  // Holding the middle button or space means panning, and a divider drag in progress must not pick
  // up rows it crosses.
  const bool canHover = !program().tavrin_updating && !dialog && !over_slider() && !in.mouseMiddleHeld &&
                        !in.keySpace && !prompt && !state.buildAdjustingLeftWindowX && overPane;
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  ColourRowHover hover;
  const rt::Sprite symbols = chart_symbol_sprite(kSymbolsLargeEntry);
  const double symW = rt::sprite_get_width(symbols), symH = rt::sprite_get_height(symbols);
  const double symOX = rt::sprite_get_xoffset(symbols), symOY = rt::sprite_get_yoffset(symbols);

  const std::vector<int>& list = state.listColors;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int s = list[i];
    // The record may be null, in which case the row is still drawn, with an empty name and number.
    const BuildTab::ThreadText* rec = build_get_color_info_from_symbol(t, s);
    const std::string name = rec ? rec->descr : "", number = rec ? rec->dmc : "";
    const rt::Colour swatch(symbol_colour(t, s));
    const std::string total = std::to_string(build_symbol_total(t, s));
    const double rowX = vx + ui.buildStitchInfoX;
    // Rows are stacked from the layout's offset without gaps: with vy and the offset at 0, the row
    // of index 2 runs from 150 to 225.
    const double rowTop = vy + ui.buildStitchInfoY + kRowHeight * static_cast<double>(i);
    const double rowBottom = rowTop + kRowHeight;
    rt::draw_rectangle_colour(paneLeft, rowTop, paneRight, rowBottom, fill, fill, fill, fill, false);
    rt::draw_line_colour(paneLeft, rowTop, paneRight, rowTop, rule, rule);
    rt::draw_line_colour(paneLeft, rowBottom, paneRight, rowBottom, rule, rule);
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_middle);
    // Symbols count from 0 but are numbered from 1 for the user.
    rt::draw_text_colour(rowX + 21, rowTop + 37, std::to_string(s + 1), ink, ink, ink, ink, 1);
    rt::draw_set_halign(rt::fa_left);
    rt::draw_set_valign(rt::fa_top);
    const double sx = rowX + 40, sy = rowTop + 16;
    rt::draw_roundrect_colour_ext(sx, sy, sx + 42, sy + 42, 10, 10, swatch, swatch, false);
    // The symbol number picks the sprite frame. Adding the sprite's origin cancels it, so the
    // image is placed by its top-left corner: a 32-wide symbol starts at floor(10 / 2) + 1 = 6
    // pixels into the 42-pixel swatch.
    rt::draw_sprite(symbols, s, sx + std::floor((42 - symW) / 2) + 1 + symOX, sy + std::floor((42 - symH) / 2) + 1 + symOY);
    rt::draw_text_colour(rowX + 94, rowTop + 14, name, ink, ink, ink, ink, 1);
    rt::draw_text_colour(rowX + 94, rowTop + 37, "DMC " + number + " (x " + total + ")", ink, ink, ink, ink, 1);
    if (s >= 0 && static_cast<std::size_t>(s) < t.buildSymbolsInfoFlash.size() && t.buildSymbolsInfoFlash[s]) {
      // Alpha is global drawing state; unless it goes back to 1 after the outline, the following
      // rows would be drawn faded too.
      rt::draw_set_alpha(in.searchedAlpha);
      draw_rectangle_color_outline(paneLeft, rowTop, paneRight - 1, rowBottom, 4, flash);
      rt::draw_set_alpha(1);
    }
    // Both ends are inclusive, so the bottom stops one pixel short. With rows at 0 and 75, a
    // pointer at y = 75 belongs to the second row alone.
    if (canHover && mx >= paneLeft && mx <= paneRight && my >= rowTop && my <= rowBottom - 1) {
      hover.hovered = true;
      hover.symbol = s;
      // A click does the opposite of the symbol's present flag; a symbol outside the flag table
      // counts as unmarked.
      hover.markOnClick =
          !(s >= 0 && static_cast<std::size_t>(s) < t.buildSymbolsInfoFlash.size() && t.buildSymbolsInfoFlash[s]);
      hover.rowTop = rowTop;
    }
  }
  // Drawn after the loop, since the next row's fill and rule would otherwise cover the lower edge
  // of the outline.
  if (hover.hovered)
    draw_rectangle_color_outline(paneLeft, hover.rowTop, paneRight - 1, hover.rowTop + kRowHeight, 4, rt::Colour(220));
  rt::draw_set_font(rt::font_find(kBuildUiFont));
  // Panning has its own cursor, and canHover is false in that state, so the hand cursor for rows
  // cannot replace it below.
  if (!prompt && !dialog && overPane && (in.mouseMiddleHeld || in.keySpace)) {
    program().cursorHandFrame = 1;
    change_cursor(kCursorGrab);
  }
  // Called every time; without a hovered row or a left press it returns at once.
  build_colour_list_click(tab, hover, in);
  if (hover.hovered && overPane) change_cursor(kCursorHand);
  if (!program().tavrin_updating && !prompt && !dialog) {
    // A slider button takes precedence over the divider, and a hovered row also keeps the divider
    // from being handled. The divider's result is the one way this function returns true.
    if (over_slider() && overPane)
      change_cursor(kCursorHand);
    else if (!hover.hovered)
      return build_adjust_left_window_pane_width(ui, state, 2);
  }
  return false;
}

}  // namespace tavrin
