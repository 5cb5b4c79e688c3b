// The text-box set-up of a dialog kind, run with its buttons once the dialog
// is placed and again after every re-layout; and the live updates that
// follow a typed digit.
#include <algorithm>
#include <cmath>

#include "dialogs/dialog_parts.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_colour.hpp"
#include "rt/input.hpp"
#include "rt/value.hpp"
#include "addtext/add_text_state.hpp"
#include "colorpicker/colour_picker_state.hpp"
#include "image/image_state.hpp"
#include "palette/catalogue.hpp"
#include "palette/catalogue_tables.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

// Prepares a dialog's text boxes and starting values, and keeps dependent values in step while the
// user types. dialog_setup needs the corners from dialog_place, because each row here is an offset
// from the top left corner. Its first run sets the starting state; later runs mainly move things
// and keep what the user has entered. dialog_live_update works on the same text box model and
// recalculates the other box or the picked colour after an edit.
struct BoxRow {
  double x, y, width;
  int limit;
};

// Needs at least one row, since box 0 is read below. carrotLocIndex is left alone, which lets
// keep_caret restore the caret afterwards.
void place_boxes(o_messageBox& d, std::initializer_list<BoxRow> rows, bool caret) {
  TextBoxModel& m = d.boxes;
  size_t i = 0;
  for (const BoxRow& r : rows) {
    m.textBoxX[i] = d.topLeftX + r.x;
    m.textBoxY[i] = d.topLeftY + r.y;
    m.textBoxXLen[i] = r.width;
    m.textBoxCharLimit[i] = r.limit;
    ++i;
  }
  // The index of the last box, not the count: three rows give 2.
  m.loopLim = static_cast<int>(rows.size()) - 1;
  if (caret) {
    m.carrotWindowIndex = 0;
    m.carrotLocXInitial = m.textBoxX[0] + 3;
    m.carrotLocYInitial = m.textBoxY[0] + 1;
  } else {
    // With -1 no box has the caret, so typing goes nowhere until one is focused.
    m.carrotWindowIndex = -1;
    m.carrotLocXInitial = m.textBoxX[0] + 3;
    m.carrotLocYInitial = m.textBoxY[0];
  }
  m.carrotLocX = m.carrotLocXInitial;
}

// After a re-layout the caret keeps its place in the text: its x follows
// the moved box.
void keep_caret(o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  if (m.carrotWindowIndex < 0) return;
  // The list has to be rebuilt from the moved box before a caret position is read from it.
  text_box_sort_listX(m);
  // The caret index counts from 1. With four entries in listX, 0 becomes 1 and 9 becomes 4, so the
  // lookup below stays inside the list.
  const int c = std::clamp(m.carrotLocIndex[static_cast<size_t>(m.carrotWindowIndex)], 1,
                           static_cast<int>(m.listX.size()));
  m.carrotLocIndex[static_cast<size_t>(m.carrotWindowIndex)] = c;
  m.carrotLocX = m.listX[static_cast<size_t>(c - 1)];
}

// The colour the picker starts from; a target outside its list starts at
// the near-white of the background colour.
double picker_incoming(const DialogSetupRecords& r, double current) {
  // All three bytes are equal, so the channel order does not matter.
  constexpr double kNearWhite = 0xFCFCFC;
  const int source = r.picker.imageColorPickerColorSource;
  const auto index = static_cast<int64_t>(r.picker.imageColorPickerIndex);
  ImageTab* tab = r.image;
  // With map set, the entries are maps holding the colour under "color"; otherwise they are the
  // colours themselves. A list that does not exist or an index outside it gives near-white.
  auto from_list = [&](rt::DsList list, bool map) {
    if (!rt::ds_exists(list) || index < 0 || index >= rt::ds_list_size(list)) return kNearWhite;
    rt::Value v = rt::ds_list_find_value(list, index);
    if (map) return rt::as_number(rt::ds_map_find_value(rt::as_map(v), "color"));
    return rt::as_number(v);
  };
  if (source == 0) return tab == nullptr ? kNearWhite : index == 0 ? tab->imageColorRectangleLeft
                                                      : index == 1 ? tab->imageColorRectangleRight
                                                                   : kNearWhite;
  if (source == 1) return tab == nullptr ? kNearWhite : from_list(tab->listCentroids, true);
  if (source == 2) return tab == nullptr ? kNearWhite : from_list(tab->listDropperColors, false);
  if (source == 3) return kNearWhite;
  if (source == 4) {
    // A side effect besides the returned colour: this source also switches the tab to DMC picking.
    if (tab != nullptr) tab->imageToggleColorPickerDMC = true;
    return kNearWhite;
  }
  if (source == 5) return r.addText.addTextColor;
  if (source == 6) return r.addText.addTextBackStitchColor;
  // Any other source keeps the colour the dialog already holds.
  return current;
}

// Brightness is kept in thousandths, rounded down: a value of 128 gives 501.96, so 0.501. On a
// height of 356 the slider then stands 177 below its top, and full brightness puts it at the top.
// The draw height must already have been set by placing.
void set_brightness(o_messageBox& d, double colour) {
  const double v = rt::colour_get_value(colour_of(colour));
  d.imageBrightness = std::floor(v / 255 * 1000) * 0.001;
  d.imageColorPickerSliderX = d.topLeftX + d.colorPickerDrawWidth + 22;
  d.imageColorPickerSliderY = d.topLeftY + 36 + std::floor((1 - d.imageBrightness) * d.colorPickerDrawHeight);
}

// Relies on dialog_place having stored the draw width; until then it is -1 and the boxes would
// land on the wrong side.
void setup_colour_picker(o_messageBox& d, const DialogSetupRecords& r, bool again) {
  const double W = d.colorPickerDrawWidth;
  place_boxes(d, {{W + 116, 33, 80, -1}, {W + 116, 69, 80, 3}, {W + 116, 106, 80, 3}}, true);
  d.colorPickerTopLeftX = d.topLeftX;
  d.colorPickerTopLeftY = d.topLeftY + 36;
  if (again) {
    // The colour being picked stays; only the slider follows the dialog.
    keep_caret(d);
    d.imageColorPickerSliderX = d.topLeftX + W + 22;
    d.imageColorPickerSliderY = d.topLeftY + 36 + std::floor((1 - d.imageBrightness) * d.colorPickerDrawHeight);
    d.latched = false;
    return;
  }
  d.colorPickerXDMC = 0;
  d.colorPickerYDMC = 0;
  // Must come before set_brightness, which takes the slider position from this colour.
  d.incomingCol = picker_incoming(r, d.incomingCol);
  d.setRawCol = true;
  d.colorPickerX = d.colorPickerY = d.rawCol = d.adjustedCol = -1;
  set_brightness(d, d.incomingCol);
  d.latched = false;
}

void setup_my_stash(o_messageBox& d, const DialogSetupRecords& r, bool again) {
  // The limit of 5 is just enough for "BLANC". No caret is placed, so the box has no focus at
  // first.
  place_boxes(d, {{0, 0, 80, 5}}, false);
  // A repeat keeps the working copy, the selection and the search.
  if (again) return;
  // Changes go to this copy and leave the stored stash alone. Without a stored map the copy starts
  // empty.
  d.mapMyStashWorking = rt::ds_map_create();
  if (rt::ds_exists(r.picker.mapMyStash)) rt::ds_map_copy(d.mapMyStashWorking, r.picker.mapMyStash);
  const auto& names = r.catalogue.colorPickerDMCNames;
  // The scan does not stop at a match, so the last cell with this name would be the one selected.
  for (size_t x = 0; x < names.size(); ++x)
    for (size_t y = 0; y < names[x].size(); ++y)
      if (names[x][y] == "BLANC") {
        d.myStashSelectedX = static_cast<double>(x);
        d.myStashSelectedY = static_cast<double>(y);
      }
  d.boxes.windowTextBox[0] = "BLANC";
  d.myStashSearchText = d.boxes.windowTextBox[0];
  d.myStashSelectFirstRow = !d.myStashDrawGrid;
}

void setup_add_text(o_messageBox& d, const AddTextState& s, bool again) {
  // A repeat keeps the buffers, the caret and what was typed.
  if (again) return;
  // A fixed buffer does not grow, so writers must stay within this size.
  d.addTextOutBuff = rt::buffer_create(16777216, rt::buffer_fixed, 1);
  d.addTextSettingsBuff = rt::buffer_create(104, rt::buffer_fixed, 1);
  d.addTextCaret = static_cast<double>(rt::string_length(s.addTextString));  // characters, not bytes
  // Together with the caret at the end, the range covers the whole text: "abc" gives caret 3 and
  // anchor 0.
  d.addTextAnchor = 0;
  // Drops characters typed before the dialog was set up, so that they are not taken as input.
  rt::keyboard_string().clear();
}

}  // namespace

void dialog_setup(o_messageBox& d, const DialogSetupRecords& r) {
  // Read before the flag is set, so only the first call sees false.
  const bool again = d.setupRan;
  d.setupRan = true;
  switch (d.messageBoxIndex) {
    case messageBoxCropSize:
    case messageBoxResizeImageSize:
    case messageBoxResizeCanvasSize:
      // Four characters allow values up to 9999.
      place_boxes(d, {{74, 52, 80, 4}, {79, 88, 80, 4}}, true);
      if (again) keep_caret(d);
      break;
    case messageBoxGridCellSize:
      place_boxes(d, {{53, 34, 80, 5}, {58, 70, 80, 5}}, true);
      if (again) keep_caret(d);
      break;
    case messageBoxRenameProject:
      // A limit of -1 means that the pixel width of the box, not a character count, ends the
      // typing.
      place_boxes(d, {{10, 65, 250, -1}}, true);
      if (again) keep_caret(d);
      break;
    case messageBoxMyStash:
      setup_my_stash(d, r, again);
      break;
    case messageBoxColorPicker:
      setup_colour_picker(d, r, again);
      break;
    case messageBoxAddText:
      setup_add_text(d, r.addText, again);
      break;
    default:
      break;
  }
}

// Does nothing for kinds other than image resizing and the colour picker. The tab may be null.
void dialog_live_update(o_messageBox& d, ImageTab* tab, const CatalogueState& catalogue, int box) {
  TextBoxModel& m = d.boxes;
  if (d.messageBoxIndex == messageBoxResizeImageSize) {
    // Written as a negation so that NaN is refused along with zero and negative sizes; both sizes
    // are used as divisors.
    if (tab == nullptr || !(tab->imageMainStitchWidth > 0) || !(tab->imageMainStitchHeight > 0)) return;
    const double W = tab->imageMainStitchWidth, H = tab->imageMainStitchHeight;
    const int from = box == 1 ? 1 : 0, to = 1 - from;
    const std::string& s = m.windowTextBox[static_cast<size_t>(from)];
    // Keeps the proportions: for an image of 200 by 100, typing 51 in box 0 gives 25.5, so 25 in
    // box 1. Typing 25 in box 1 gives 50.
    const double ratio = from == 1 ? W / H : H / W;
    // The text is written directly, without another live update, so the two boxes do not trigger
    // each other. Emptying one empties the other.
    m.windowTextBox[static_cast<size_t>(to)] =
        s.empty() ? "" : rt::string(std::floor(text_box_number(s) * ratio));
    return;
  }
  if (d.messageBoxIndex != messageBoxColorPicker) return;
  // In DMC mode box 0 holds a colour name; an unknown name leaves the picked colour unchanged.
  if (tab != nullptr && tab->imageToggleColorPickerDMC) {
    const std::string& name = m.windowTextBox[0];
    rt::DsList names = catalogue.listDmcColorsNames, colours = catalogue.listDmcColors;
    if (name.empty() || !rt::ds_exists(names) || !rt::ds_exists(colours)) return;
    // Names and colours are paired by position, so the loop ends with the shorter list.
    for (int64_t n = 0; n < rt::ds_list_size(names) && n < rt::ds_list_size(colours); ++n) {
      if (rt::as_string(rt::ds_list_find_value(names, n)) != name) continue;
      const double col = rt::as_number(rt::ds_list_find_value(colours, n));
      for (size_t y = 0; y < static_cast<size_t>(kDmcRows); ++y)
        for (size_t x = 0; x < static_cast<size_t>(kDmcColumns); ++x)
          if (catalogue.colorPickerDMC[x][y] == col) {
            d.colorPickerXDMC = static_cast<double>(x);
            d.colorPickerYDMC = static_cast<double>(y);
            d.adjustedCol = col;
            return;
          }
      return;
    }
    return;
  }
  // RGB: each box clamped to 0-255 and written back; an empty box counts as
  // 0 and stays empty.
  int rgb[3];
  for (size_t i = 0; i < 3; ++i) {
    std::string& s = m.windowTextBox[i];
    const double v = std::clamp(text_box_number(s), 0.0, 255.0);
    // "300" becomes "255" in the box as soon as it is typed.
    if (!s.empty()) s = rt::string(v);
    rgb[i] = static_cast<int>(v);
  }
  const rt::Colour col = rt::make_colour_rgb(rgb[0], rgb[1], rgb[2]);
  d.adjustedCol = static_cast<double>(col.bgr);
  set_brightness(d, d.adjustedCol);
  // The same hue and saturation at full value; the darkness is held only by the brightness. Hue
  // and saturation then give the marker's x and y.
  d.rawCol = static_cast<double>(rt::make_colour_hsv(rt::colour_get_hue(col), rt::colour_get_saturation(col), 255).bgr);
  d.colorPickerX = std::round(rt::colour_get_hue(col));
  d.colorPickerY = std::round(rt::colour_get_saturation(col));
}

}  // namespace tavrin
