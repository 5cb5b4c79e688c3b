// The details column: the "DMC:" search box and its exact search, the
// colour name, the hue, saturation, value and hex read-out, the swatch and
// the copy icon.
#include <cmath>

#include "colorpicker/picker_body.hpp"
#include "colorpicker/stash/stash_frame.hpp"
#include "dialogs/message_box.hpp"
#include "dialogs/value_entry.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/math.hpp"
#include "rt/window.hpp"
#include "ui/cursor.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

void text(double x, double y, const std::string& s, rt::Colour colour) {
  rt::draw_text_colour(x, y, s, colour, colour, colour, colour, 1);
}

// Both coordinates are checked against both ends because -1 stands for no selection and the
// callers use them directly as array indexes.
bool selection_in_grid(const o_messageBox& d) {
  return d.myStashSelectedX >= 0 && d.myStashSelectedX < kDmcColumns && d.myStashSelectedY >= 0 &&
         d.myStashSelectedY < kDmcRows;
}

rt::Colour selected_colour(const CatalogueState& catalogue, const o_messageBox& d) {
  // Black is only a filler here: my_stash_details repeats the same grid test and draws neither the
  // swatch fill nor the values when it fails.
  if (!selection_in_grid(d)) return rt::Colour(0);
  // An empty cell holds -1, and its low 24 bits are 0xFFFFFF, so it would come out as white.
  return picker_colour(catalogue.colorPickerDMC[static_cast<size_t>(d.myStashSelectedX)]
                                               [static_cast<size_t>(d.myStashSelectedY)]);
}

// An exact, case-sensitive match of the box text against every thread.
void search(const CatalogueState& catalogue, o_messageBox& d) {
  // The text is stored before the scan, so the comparison in my_stash_search finds both texts
  // equal afterwards and the scan runs only when the text changes.
  d.myStashSearchText = d.boxes.windowTextBox[0];
  d.myStashSearchMatched = false;
  bool found = false;
  for (int x = 0; x < kDmcColumns; ++x)
    for (int y = 0; y < kDmcRows; ++y) {
      const auto col = static_cast<size_t>(x), row = static_cast<size_t>(y);
      // Cells holding -1 carry no thread and are skipped before their name is compared.
      if (catalogue.colorPickerDMC[col][row] == -1 ||
          catalogue.colorPickerDMCNames[col][row] != d.myStashSearchText)
        continue;
      show_message_box_my_stash_select_cell(catalogue, d, x, y, false);
      d.myStashSearchMatched = found = true;
      // Only a thread that is a key of the working stash is named for centring; a match outside it
      // is selected without that.
      if (rt::ds_map_exists(d.mapMyStashWorking, d.myStashSearchText)) d.myStashCenterOnName = d.myStashSearchText;
    }
  // Without a match the earlier selection goes too, so the details never show a thread that
  // differs from the typed text.
  if (!found) d.myStashSelectedX = d.myStashSelectedY = -1;
}

}  // namespace

// Each component is rounded down, not to the nearest: 127.9 gives 127.
std::array<int, 3> my_stash_hsv(rt::Colour colour) {
  return {static_cast<int>(std::floor(rt::colour_get_hue(colour))),
          static_cast<int>(std::floor(rt::colour_get_saturation(colour))),
          static_cast<int>(std::floor(rt::colour_get_value(colour)))};
}

DialogAnswer my_stash_search(const PickerRecords& r, StashFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  const double X = f.detailsLeft, s = f.unit;
  // Box 0 is marked invalid when it holds text but no thread is selected; an empty box is never
  // marked. This is worked out before the search below, so text that has just stopped matching is
  // marked from the next frame.
  d.textBoxInvalidIndex = !m.windowTextBox[0].empty() && d.myStashSelectedX == -1 ? 0 : -1;
  text(X, f.T + rt::round(4 * s), "DMC:", f.foreground);
  // The box handles its input before the comparison below, so an edit is searched in the frame it
  // is made. An answer returns before rowY is filled, and the body then skips my_stash_details,
  // which needs it.
  const DialogAnswer answer = show_message_box_set_one_number(d, r.image, r.catalogue);
  if (answer != DialogAnswer::None) return answer;
  if (m.windowTextBox[0] != d.myStashSearchText) search(r.catalogue, d);
  f.selected = d.myStashSelectedX != -1;
  if (f.selected && selection_in_grid(d)) {
    const std::string& name = r.catalogue.colorPickerDMCDescr[static_cast<size_t>(d.myStashSelectedX)]
                                                             [static_cast<size_t>(d.myStashSelectedY)];
    rt::draw_text_ext_colour(X, f.T + rt::round(23 * s), name, -1, d.myStashRightWidth, f.foreground, f.foreground,
                             f.foreground, f.foreground, 1);
  }
  // With a unit of 1 the four rows lie 129, 165, 201 and 237 below the top; my_stash_details draws
  // its labels and values there.
  for (size_t i = 0; i < 4; ++i) f.rowY[i] = f.T + rt::round((129 + 36 * static_cast<double>(i)) * s);
  return DialogAnswer::None;
}

void my_stash_details(const CatalogueState& catalogue, UiState& ui, StashFrame& f, o_messageBox& d) {
  const double X = f.detailsLeft, DW = d.myStashRightWidth;
  // The flag tests only the column for -1, so the grid test is added before the catalogue is
  // indexed.
  const bool selected = f.selected && selection_in_grid(d);
  const rt::Colour colour = selected_colour(catalogue, d);
  const std::string hex = selected ? picker_hex_code(colour) : "";
  static constexpr const char* kLabels[] = {"Hue:", "Sat:", "Val:", "HEX:"};
  std::array<std::string, 4> values{};
  if (selected) {
    const std::array<int, 3> hsv = my_stash_hsv(colour);
    for (size_t i = 0; i < 3; ++i) values[i] = std::to_string(hsv[i]);
    values[3] = hex;
  }
  for (size_t i = 0; i < 4; ++i) {
    text(X, f.rowY[i], kLabels[i], f.foreground);
    text(X + 55, f.rowY[i], values[i], f.foreground);
  }
  // The swatch uses the same unit as the rows: at 1 it starts 267 below the top, 30 under the hex
  // row. Its height stays 20 at any unit.
  const double sy = f.T + rt::round(267 * f.unit);
  if (selected) rt::draw_roundrect_colour_ext(X + 1, sy, X + DW, sy + 20, 6, 6, colour, colour, false);
  rt::draw_roundrect_colour_ext(X + 1, sy, X + DW, sy + 20, 6, 6, rt::c_black, rt::c_black, true);
  const rt::Sprite icon = rt::sprite_find(kSpriteCopyIcon);
  const double iw = rt::sprite_get_width(icon), ih = rt::sprite_get_height(icon);
  const double ix = X + DW - iw;
  rt::draw_sprite_ext(icon, 0, ix, f.B, 1, 1, 0, rt::c_white, selected ? 1 : 0.35);
  // Everything below needs a selection, as hex is empty without one; the dimmed icon therefore
  // shows no highlight and takes no press.
  if (!selected || !f.inWindow || !rt::point_in_rectangle(f.mouseX, f.mouseY, ix, f.B, ix + iw, f.B + ih)) return;
  rt::draw_sprite_ext(icon, 1, ix, f.B, 1, 1, 0, rt::c_white, 1);
  change_cursor(kCursorHand);
  if (!f.pressed) return;
  rt::clipboard_set_text(hex);
  display_toast_message(ui, "Copied " + hex + " to clipboard", 120);
}

}  // namespace tavrin
