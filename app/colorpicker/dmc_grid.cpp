// The thread grid of the picker's DMC mode: the grid picture with the other
// threads dimmed while a typed number names the selected one, pointing and
// picking, the nearest thread of a colour handed to the picker, the caption
// of the selected thread, and the frame and bouncing arrow that mark it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "colorpicker/picker_body.hpp"
#include "dialogs/dialog_parts.hpp"
#include "lib/lab.hpp"
#include "palette/catalogue.hpp"
#include "palette/colour_table_state.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "rt/value.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

// Keeps one selected thread cell in the dialog and sets it by pointing or by mapping a colour. A
// frame draws the grid first, then tests the pointer, then runs the match and caption unless a
// click has just picked, and ends with the marker. These stages share the column and row in
// o_messageBox, the text of box 0 and a remembered copy of that text. The marker compares the two
// to find a typed match, and the grid drawing of the next frame dims the other threads by that
// result.
size_t at(double v) { return static_cast<size_t>(v); }

// The selected cell, kept inside the grid.
void clamp_selection(o_messageBox& d) {
  // Floored before clamping, so that the result is a whole number within the arrays: -0.5 becomes
  // -1 and then 0.
  d.colorPickerXDMC = std::clamp(std::floor(d.colorPickerXDMC), 0.0, kGridColumns - 1.0);
  d.colorPickerYDMC = std::clamp(std::floor(d.colorPickerYDMC), 0.0, kGridRows - 1.0);
}

// The colour name over two lines, broken at the first " - ".
void draw_caption(const CatalogueState& catalogue, const PickerFrame& f, const o_messageBox& d, size_t col,
                  size_t row) {
  const std::string lines =
      rt::string_hash_to_newline(rt::string_replace(catalogue.colorPickerDMCDescr[col][row], " - ", "#- "));
  const rt::Colour t = f.textColour;
  rt::draw_text_colour(d.topLeftX + d.colorPickerDrawWidth + 64, d.topLeftY + 56, lines, t, t, t, t, 1);
}

// Needs a focused box: a window index of -1 would turn into a huge array index. Index 1 goes with
// the caret's initial x, so positions count from 1.
void caret_to_start(TextBoxModel& m) {
  m.carrotLocIndex[static_cast<size_t>(m.carrotWindowIndex)] = 1;
  m.carrotLocX = m.carrotLocXInitial;
}

}  // namespace

// Returns an index into listDmcColors, not a grid cell, by scanning the list once;
// picker_thread_cell turns the entry's colour into a cell. The result is -1 when the table is
// absent or too short, or the list is absent or empty.
int picker_nearest_thread(const ColourTableState& colourTable, const CatalogueState& catalogue,
                          rt::Colour colour) {
  const rt::Buffer table = colourTable.buffLABLookUpTable;
  const rt::DsList list = catalogue.listDmcColors;
  if (!rt::buffer_exists(table) || rt::buffer_get_size(table) < kLabTableBytes || !rt::ds_exists(list)) return -1;
  const Lab lab =
      image_lab_lookup(table, rt::colour_get_red(colour), rt::colour_get_green(colour), rt::colour_get_blue(colour));
  double best = std::numeric_limits<double>::infinity();
  int bestIndex = -1;
  const int64_t n = rt::ds_list_size(list);
  for (int64_t i = 0; i < n; ++i) {
    const rt::Colour t = picker_colour(rt::as_number(rt::ds_list_find_value(list, i)));
    const Lab other = image_lab_lookup(table, rt::colour_get_red(t), rt::colour_get_green(t), rt::colour_get_blue(t));
    const double dl = lab[0] - other[0], da = lab[1] - other[1], db = lab[2] - other[2];
    // The squared distance orders threads just as the distance does, so no root is taken:
    // differences of 3, 4 and 0 give 25 and lose to 2, 2 and 2 with 12.
    const double dist = dl * dl + da * da + db * db;
    // Strictly closer: of equal threads the first in list order wins.
    if (dist < best) {
      best = dist;
      bestIndex = static_cast<int>(i);
    }
  }
  return bestIndex;
}

// Scans row by row, so of two cells with one colour the upper one is found, and the left one
// within a row. Column and row stay untouched when nothing matches exactly.
bool picker_thread_cell(const CatalogueState& catalogue, double colour, int& column, int& row) {
  for (int r = 0; r < kGridRows; ++r)
    for (int col = 0; col < kGridColumns; ++col)
      if (catalogue.colorPickerDMC[static_cast<size_t>(col)][static_cast<size_t>(r)] == colour) {
        column = col;
        row = r;
        return true;
      }
  return false;
}

void picker_grid_draw(const CatalogueState& catalogue, const ColourSchemeState& schemes, PickerFrame& f,
                      o_messageBox& d) {
  if (!rt::surface_exists(d.surfColorPickerDMC)) {
    // Made again from the stored picture; shown from the next frame on.
    picker_restore_surface(d.surfColorPickerDMC, catalogue.colorPickerDMCWidth,
                           catalogue.colorPickerDMCHeight, catalogue.buffColorPickerDMC);
    return;
  }
  const double X = d.colorPickerTopLeftX, Y = d.colorPickerTopLeftY, cw = f.dmcCellWidth, ch = f.dmcCellHeight;
  rt::draw_surface_ext(d.surfColorPickerDMC, X, Y, cw / kPickerCellWidth, ch / kPickerCellHeight, 0, rt::c_white, 1);
  if (!d.colorPickerSearchMatched) return;
  const rt::Colour dim = dialog_role(schemes, d, 1);
  // The alpha is drawing state that outlasts this loop, hence the reset to 1 after it. At 0.82 the
  // cover lets 18 percent of a thread's colour through.
  rt::draw_set_alpha(0.82);
  for (int col = 0; col < kGridColumns; ++col)
    for (int row = 0; row < kGridRows; ++row) {
      if (catalogue.colorPickerDMC[at(col)][at(row)] == -1 ||
          (col == d.colorPickerXDMC && row == d.colorPickerYDMC))
        continue;
      const double left = X + col * cw, top = Y + row * ch;
      // The far corner stops one pixel short of the next cell: with a width of 12, a cell at 100
      // covers 100 to 111 and its neighbour starts at 112.
      rt::draw_rectangle_colour(left, top, left + cw - 1, top + ch - 1, dim, dim, dim, dim, false);
    }
  rt::draw_set_alpha(1);
}

void picker_grid_pointer(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d) {
  const double X = d.colorPickerTopLeftX, Y = d.colorPickerTopLeftY, cw = f.dmcCellWidth, ch = f.dmcCellHeight;
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  // The bounds also keep the indices below in range: they end one pixel before the grid's far
  // edge, so the divisions stay under kGridColumns and kGridRows.
  if (!rt::surface_exists(d.surfColorPickerDMC) ||
      !rt::point_in_rectangle(mx, my, X, Y, X + cw * kGridColumns - 1, Y + ch * kGridRows - 1))
    return;
  const double col = std::floor((mx - X) / cw), row = std::floor((my - Y) / ch);
  const std::string& name = catalogue.colorPickerDMCNames[at(col)][at(row)];
  if (name.empty()) return;
  f.hoverColumn = static_cast<int>(col);
  f.hoverRow = static_cast<int>(row);
  change_cursor(kCursorHand);
  const double x1 = X + col * cw - 1, y1 = Y + row * ch - 1;
  draw_roundrect_width_color(x1, y1, x1 + cw - 1, y1 + ch - 1, 4, 0, rt::c_white);
  if (!f.mousePressed) return;
  TextBoxModel& m = d.boxes;
  d.colorPickerXDMC = col;
  d.colorPickerYDMC = row;
  m.windowTextBox[0] = name;
  // The remembered text is set along with the box, so the marker sees no change and a click does
  // not count as a typed match.
  d.colorPickerSearchText = name;
  d.colorPickerSearchMatched = false;
  d.adjustedCol = catalogue.colorPickerDMC[at(col)][at(row)];
  // With the focus on Okay or Cancel no box has a caret to move.
  if (m.carrotWindowIndex >= 0) caret_to_start(m);
  // Makes the frame skip picker_grid_match, which is why the caption is drawn here.
  f.pickedByClick = true;
  draw_caption(catalogue, f, d, at(col), at(row));
}

void picker_grid_match(const ColourTableState& colourTable, const CatalogueState& catalogue, UiState& ui,
                       PickerFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  if (d.setRawCol) {
    const int best = picker_nearest_thread(colourTable, catalogue, picker_colour(d.incomingCol));
    int col = 0, row = 0;
    // Both steps must succeed: a nearest list entry, and a grid cell holding exactly that number.
    // Otherwise the first cell is selected and a toast reports it.
    if (best >= 0 &&
        picker_thread_cell(catalogue, rt::as_number(rt::ds_list_find_value(catalogue.listDmcColors, best)),
                           col, row)) {
      d.colorPickerXDMC = col;
      d.colorPickerYDMC = row;
      d.adjustedCol = catalogue.colorPickerDMC[at(col)][at(row)];
      m.windowTextBox[0] = rt::as_string(rt::ds_list_find_value(catalogue.listDmcColorsNames, best));
    } else {
      d.colorPickerXDMC = 0;
      d.colorPickerYDMC = 0;
      d.adjustedCol = catalogue.colorPickerDMC[0][0];
      m.windowTextBox[0] = catalogue.colorPickerDMCNames[0][0];
      display_toast_message(ui, "Failed to find similar DMC color", 180);
    }
    d.setRawCol = false;
    d.colorPickerSearchText = m.windowTextBox[0];
    d.colorPickerSearchMatched = false;
    // A typed number replaces the mapped one.
    picker_click_into(f, d, 0, m.carrotLocXInitial, m.carrotLocYInitial, true, false);
    text_box_highlight_all(m);
  }
  clamp_selection(d);
  if (!f.nameEdited) draw_caption(catalogue, f, d, at(d.colorPickerXDMC), at(d.colorPickerYDMC));
}

void picker_grid_marker(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d) {
  const std::string& text = d.boxes.windowTextBox[0];
  const bool dmc = picker_dmc(f);
  clamp_selection(d);
  const size_t sx = at(d.colorPickerXDMC), sy = at(d.colorPickerYDMC);
  // The match is worked out when the text changes and holds until the next change. With a selected
  // thread named 310, the text 31 gives no match and 310 does. Text changed later in the frame is
  // noticed here in the next one.
  if (text != d.colorPickerSearchText) {
    d.colorPickerSearchText = text;
    d.colorPickerSearchMatched = dmc && !text.empty() && text == catalogue.colorPickerDMCNames[sx][sy];
  }
  if (!dmc) d.colorPickerSearchMatched = false;
  if (!dmc || f.nameEdited) return;
  const double cw = f.dmcCellWidth, ch = f.dmcCellHeight;
  const double ax = d.colorPickerTopLeftX + d.colorPickerXDMC * cw - 1, ay = d.colorPickerTopLeftY + d.colorPickerYDMC * ch - 1;
  draw_roundrect_width_color(ax, ay, ax + cw - 1, ay + ch - 1, 4, 0, rt::c_white);
  d.colorPickerArrowTimer = std::fmod(d.colorPickerArrowTimer + 4, 360);
  const double tipX = ax + std::floor(cw / 2);
  // The tip moves between ay and ay + 6: it is at ay + 3 for 0 degrees, at ay for 90 and at ay + 6
  // for 270.
  const double tipY = ay + 6 - rt::round(3 + 3 * rt::dsin(d.colorPickerArrowTimer));
  rt::draw_triangle_colour(tipX - 10, tipY - 14, tipX + 10, tipY - 14, tipX, tipY, rt::c_white, rt::c_white, rt::c_white,
                           false);
}

}  // namespace tavrin
