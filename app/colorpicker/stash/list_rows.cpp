// The thread list's visible rows, drawn into the list surface: number,
// swatch, thread and colour name, skein count and, in the grid layout, the
// minus, plus and remove buttons with their pointer logic; the outline of
// the selected and the hovered row; the row click.
#include <algorithm>
#include <cmath>

#include "colorpicker/stash/stash_frame.hpp"
#include "dialogs/dialog_parts.hpp"
#include "dialogs/message_box.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

void text(double x, double y, const std::string& s, rt::Colour colour) {
  rt::draw_text_colour(x, y, s, colour, colour, colour, colour, 1);
}

// Tests the pointer in list content coordinates, so callers pass a position that includes the
// scrolled part, not the one on the surface. The far edge is x + w - 1: a button 19 wide ends at x
// + 18.
bool in_square(const StashFrame& f, double x, double y, double w, double h) {
  return rt::point_in_rectangle(f.localX, f.contentY, x, y, x + w - 1, y + h - 1);
}

// The list surface, W x 360, made again when lost or when the width changed.
void prepare_surface(StashFrame& f, o_messageBox& d) {
  const int W = static_cast<int>(f.W);
  // The two layouts have their own list widths, so a layout switch can leave a surface of the
  // wrong width; it is released here and made again below.
  if (rt::surface_exists(d.surfMyStashList) && rt::surface_get_width(d.surfMyStashList) != W)
    d.surfMyStashList.reset();
  if (!rt::surface_exists(d.surfMyStashList))
    d.surfMyStashList = rt::surface_create(W, static_cast<int>(kStashListHeight));
  // The target stays set on return, so the rows draw in surface coordinates until
  // my_stash_list_finish resets it.
  rt::surface_set_target(d.surfMyStashList);
  rt::draw_clear_alpha(f.listBackground, 1);
}

}  // namespace

// Draws each visible row and works out its hits, but only records the outcome in the frame:
// rowToSelect for a row, actedThread and skeinChange for a button. my_stash_list_finish applies
// them after the loop, so the stash does not change while the rows read it.
void my_stash_list_rows(Controller& c, StashFrame& f, o_messageBox& d) {
  prepare_surface(f, d);
  const rt::Colour ink = dialog_role(c.schemes, d, 3), separator = dialog_role(c.schemes, d, 16), bg = f.listBackground;
  const rt::Sprite step = rt::sprite_find(kSpriteSkeinStep), remove = rt::sprite_find(kSpriteRemove);
  const double removeW = rt::sprite_get_width(remove), removeH = rt::sprite_get_height(remove);
  // The fixed buttons are placed from the right edge: remove at W - 66 and plus, 19 wide with a
  // gap of 28 after it, at W - 113.
  const double W = f.W, removeX = W - 66, plusX = removeX - 28 - 19;
  const int L = d.lightMode;
  const double hoveredRow = std::floor(f.contentY / kStashRowHeight);
  for (size_t i = 0; i < f.threadList.size(); ++i) {
    const double top = static_cast<double>(i) * kStashRowHeight;
    // Each row has two positions: top within the whole list, for pointer tests, and y0 on the
    // surface, for drawing. Mixing them up would shift the hit areas by the scroll.
    const double y0 = top - d.myStashScrollY;
    // Rows wholly outside the surface are skipped together with their pointer logic; partly
    // visible ones are kept.
    if (y0 + kStashRowHeight < 0 || y0 > kStashListHeight) continue;
    const auto col = static_cast<size_t>(f.threadList[i][0]), row = static_cast<size_t>(f.threadList[i][1]);
    const rt::Colour colour{static_cast<uint32_t>(c.catalogue.colorPickerDMC[col][row]) & 0xFFFFFF};
    const std::string& number = c.catalogue.colorPickerDMCNames[col][row];
    double skeins = 0;
    my_stash_count_from(rt::ds_map_find_value(d.mapMyStashWorking, number), skeins);
    // The row.
    const bool separated = y0 + 59 < 359;
    rt::draw_rectangle_colour(0, y0, W, y0 + 59, bg, bg, bg, bg, false);
    if (separated) rt::draw_line_colour(0, y0 + 59, W, y0 + 59, separator, separator);
    // Only the row's running number is centred; the alignment is put back at once because the
    // other texts are placed by their left and top edges.
    rt::draw_set_halign(1);
    rt::draw_set_valign(1);
    text(18, y0 + 30, std::to_string(i + 1), ink);
    rt::draw_set_halign(0);
    rt::draw_set_valign(0);
    rt::draw_roundrect_colour_ext(38, y0 + 12, 38 + 36, y0 + 12 + 36, 10, 10, colour, colour, false);
    text(84, y0 + 9, "DMC " + number, ink);
    text(84, y0 + 31, c.catalogue.colorPickerDMCDescr[col][row], ink);
    // The skein count and the buttons.
    const std::string count = std::to_string(static_cast<int64_t>(skeins));
    const double countW = rt::string_width(count);
    // The box is 22 wide or the text plus 10, whichever is more: a text of 12 gives 22, one of 20
    // gives 30.
    const double boxW = std::max(22.0, countW + 10);
    // The right edge is fixed, so a wide count pushes the box and the minus button to the left. In
    // the grid layout a box of 22 starts at W - 142 and puts minus at W - 167.
    const double boxLeft = f.grid ? plusX - 6 - boxW - 1 : W - 46 - boxW;
    const double minusX = boxLeft - 25;
    // The list hover is needed too: a row cut off at the edge still has button areas beyond the
    // visible list.
    const bool live = f.grid && f.listHover;
    const bool minusHover = live && in_square(f, minusX, top + 10, 19, 19);
    const bool plusHover = live && in_square(f, plusX, top + 10, 19, 19);
    const bool removeHover = live && in_square(f, removeX, top + 9, removeW, removeH);
    if (f.grid)
      show_message_box_my_stash_draw_button(minusX, y0 + 10, step, 2 * L, skeins > 1, minusHover, L);
    text(boxLeft + std::floor((boxW - countW) / 2), y0 + 10, count, ink);
    if (f.grid) {
      show_message_box_my_stash_draw_button(plusX, y0 + 10, step, 2 * L + 1, true, plusHover, L);
      show_message_box_my_stash_draw_button(removeX, y0 + 9, remove, 2 * L, true, removeHover, L);
    }
    // The outline: the selected row, else the row under the pointer.
    const bool isSelected = d.myStashSelectedX == f.threadList[i][0] && d.myStashSelectedY == f.threadList[i][1];
    const bool underPointer = f.listHover && hoveredRow == static_cast<double>(i);
    // With a separator the outline ends one pixel higher, so it does not cover the line.
    if (isSelected || underPointer)
      draw_rectangle_color_outline(0, y0, W - 1, separated ? y0 + 58 : y0 + 59, 4, kStashSelectionColour);
    // The pointer: a row button, else the row itself.
    if (minusHover || plusHover || removeHover) {
      change_cursor(kCursorHand);
      const SkeinButton button = removeHover ? SkeinButton::Remove : plusHover ? SkeinButton::Plus : SkeinButton::Minus;
      // The key holds the thread number as well as the button, so a press on one row's plus and a
      // release on another's does nothing.
      const std::string key = (removeHover ? "remove " : plusHover ? "plus " : "minus ") + number;
      if (f.pressed) d.myStashPressedButton = key;
      if (f.released && d.myStashPressedButton == key) {
        f.actedThread = number;
        // The current count goes along so that the change can depend on it; a result of 0 is
        // ignored by my_stash_list_finish.
        f.skeinChange = my_stash_skein_delta(button, skeins);
      }
    } else if (underPointer) {
      change_cursor(kCursorHand);
      // A row reacts to the press itself, whereas the buttons wait for the release.
      if (f.pressed) f.rowToSelect = static_cast<int>(i);
    }
  }
}

}  // namespace tavrin
