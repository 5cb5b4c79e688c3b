// The thread grid of the grid layout: the owned-count label, the catalogue
// picture, the fade and owned marks, hover and click, the selection frame
// with its bobbing pointer; and the arrow keys, which step the selection
// through the catalogue in both layouts.
#include <cmath>

#include "colorpicker/picker_body.hpp"
#include "colorpicker/stash/stash_frame.hpp"
#include "dialogs/message_box.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/math.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// A colour of -1 marks a cell that holds no thread. The indices are not checked here, so x and y
// must already lie inside the grid, by loop bounds or by in_grid.
bool filled(const CatalogueState& catalogue, int x, int y) {
  return catalogue.colorPickerDMC[static_cast<size_t>(x)][static_cast<size_t>(y)] != -1;
}

// Takes doubles so that the selection fields can be tested before they are cast to an index; the
// -1 of "no selection" fails here.
bool in_grid(double x, double y) { return x >= 0 && x < kDmcColumns && y >= 0 && y < kDmcRows; }

// Draws over the catalogue picture, so it must run after it. In each cell the cover comes before
// the owned mark, which keeps the mark at full strength on top.
void cell_marks(const CatalogueState& catalogue, const StashFrame& f, const o_messageBox& d) {
  const double X0 = f.gridLeft, Y0 = f.listTop, CW = f.cellWidth, CH = kStashCellHeight;
  const rt::Colour cover = f.background, white = rt::c_white;
  for (int x = 0; x < kDmcColumns; ++x)
    for (int y = 0; y < kDmcRows; ++y) {
      if (!filled(catalogue, x, y)) continue;
      const double cx = X0 + x * CW, cy = Y0 + y * CH;
      const bool owned = rt::ds_map_exists(
          d.mapMyStashWorking, catalogue.colorPickerDMCNames[static_cast<size_t>(x)][static_cast<size_t>(y)]);
      // After a matched search every thread but the selected one is faded, owned or not.
      const bool searchFaded = d.myStashSearchMatched && (x != d.myStashSelectedX || y != d.myStashSelectedY);
      if ((d.myStashShowOwned && !owned) || searchFaded) {
        rt::draw_set_alpha(0.82);
        rt::draw_rectangle_colour(cx, cy, cx + CW - 1, cy + CH - 1, cover, cover, cover, cover, false);
        // Alpha is shared drawing state: left at 0.82 it would also thin the marks and whatever is
        // drawn later.
        rt::draw_set_alpha(1);
      }
      // A cell faded by the search loses its owned mark too.
      if (!owned || searchFaded) continue;
      // Centres a 6 x 6 mark: with a cell width of 21 and height of 14 it starts 10 - 3 = 7 right
      // and 7 - 3 = 4 down from the cell's corner.
      const double mx = cx + std::floor(CW / 2) - 3, my = cy + std::floor(CH / 2) - 3;
      // Two diagonals of single steps form an X: k = 0 draws at offsets 0 and 5, k = 5 at offsets
      // 5 and 0.
      for (int k = 0; k < 6; ++k) {
        rt::draw_rectangle_colour(mx + k, my + k, mx + k + 1, my + k + 1, white, white, white, white, false);
        rt::draw_rectangle_colour(mx + 5 - k, my + k, mx + 6 - k, my + k + 1, white, white, white, white, false);
      }
    }
}

}  // namespace

// Besides drawing, this fills the frame record: hoverColumn and hoverRow feed the information box
// in my_stash_switching, and selected is what my_stash_arrow_keys tests, so the keys have to be
// handled after it.
void my_stash_grid(const CatalogueState& catalogue, StashFrame& f, o_messageBox& d) {
  const double X0 = f.gridLeft, Y0 = f.listTop, CW = f.cellWidth, CH = kStashCellHeight;
  const rt::Colour white = rt::c_white;
  // The first number counts the working stash's entries, not its skeins; the second falls back to
  // 0 when the colour list does not exist.
  const std::string label =
      std::to_string(my_stash_owned_count(d.mapMyStashWorking)) + "/" +
      std::to_string(rt::ds_exists(catalogue.listDmcColors.get()) ? rt::ds_list_size(catalogue.listDmcColors)
                                                                  : 0) +
      " colors";
  rt::draw_text_colour(X0, d.topLeftY + 38, label, f.foreground, f.foreground, f.foreground, f.foreground, 1);
  // The picture is copied from the catalogue's pixels when missing; that
  // frame shows it from the next one on.
  if (rt::surface_exists(d.surfColorPickerDMC))
    rt::draw_surface_ext(d.surfColorPickerDMC, X0, Y0, CW / 15, CH / 10, 0, white, 1);
  else
    picker_restore_surface(d.surfColorPickerDMC, catalogue.colorPickerDMCWidth,
                           catalogue.colorPickerDMCHeight, catalogue.buffColorPickerDMC);
  cell_marks(catalogue, f, d);
  if (f.inWindow &&
      rt::point_in_rectangle(f.mouseX, f.mouseY, X0, Y0, X0 + kDmcColumns * CW - 1, Y0 + kDmcRows * CH - 1)) {
    // Pointer to cell: 50 pixels right of the grid's left edge with a cell width of 21 gives
    // floor(2.38), column 2.
    const int x = static_cast<int>(std::floor((f.mouseX - X0) / CW));
    const int y = static_cast<int>(std::floor((f.mouseY - Y0) / CH));
    if (in_grid(x, y) && filled(catalogue, x, y)) {
      const double cx = X0 + x * CW, cy = Y0 + y * CH;
      f.hoverColumn = x;
      f.hoverRow = y;
      change_cursor(kCursorHand);
      draw_roundrect_width_color(cx - 1, cy - 1, cx + CW - 2, cy + CH - 2, 4, 0, white);
      // The marks are already drawn by now, so a click changes the fading from the next frame on,
      // while the selection frame below moves at once.
      if (f.pressed) show_message_box_my_stash_select_cell(catalogue, d, x, y, true);
    }
  }
  // Read after the click above, so a thread picked in this frame already counts as selected.
  f.selected = d.myStashSelectedX != -1;
  if (!f.selected || !in_grid(d.myStashSelectedX, d.myStashSelectedY)) return;
  const double sx = X0 + d.myStashSelectedX * CW - 1, sy = Y0 + d.myStashSelectedY * CH - 1;
  draw_roundrect_width_color(sx, sy, sx + CW - 1, sy + CH - 1, 4, 0, white);
  // Four degrees a frame make one full bob last 90 frames.
  d.myStashArrowTimer = rt::mod(d.myStashArrowTimer + 4, 360);
  const double ax = sx + std::floor(CW / 2);
  // The rounded term runs from 0 to 6, so the pointer's tip moves between sy and sy + 6.
  const double ay = sy + 6 - rt::round(3 + 3 * rt::dsin(d.myStashArrowTimer));
  rt::draw_triangle_colour(ax - 10, ay - 14, ax + 10, ay - 14, ax, ay, white, white, white, false);
}

void my_stash_arrow_keys(const CatalogueState& catalogue, StashFrame& f, o_messageBox& d) {
  // While a text box has the caret, the arrow keys leave the selection alone.
  if (!f.selected || d.boxes.carrotWindowIndex != -1) return;
  if (!in_grid(d.myStashSelectedX, d.myStashSelectedY)) return;
  // Opposite keys cancel out; a horizontal and a vertical key together step diagonally.
  const int dx = f.keyRight - f.keyLeft, dy = f.keyDown - f.keyUp;
  if (dx == 0 && dy == 0) return;
  int x = static_cast<int>(d.myStashSelectedX), y = static_cast<int>(d.myStashSelectedY);
  // Steps over empty cells to the next thread in that direction. With 20 columns and 26 rows, 30
  // steps are enough to leave the grid from any cell.
  for (int k = 0; k < 30; ++k) {
    x += dx;
    y += dy;
    // There is no wrapping: when no thread lies further that way, the selection stays where it
    // was.
    if (!in_grid(x, y)) return;
    if (filled(catalogue, x, y)) {
      show_message_box_my_stash_select_cell(catalogue, d, x, y, true);
      return;
    }
  }
}

}  // namespace tavrin
