// The colour picker's body: the input snapshot, the frame values, the stages
// in their order, Okay and Cancel by keyboard focus (reported to the top,
// which carries them out) and the information box of the thread under the
// pointer.
#include "colorpicker/picker_body.hpp"

#include <algorithm>
#include <cmath>

#include "colorpicker/colour_picker_state.hpp"
#include "dialogs/dialog_parts.hpp"
#include "image/image_state.hpp"
#include "lib/program_state.hpp"
#include "palette/catalogue.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"
#include "ui/button.hpp"
#include "ui/button_ids.hpp"
#include "ui/info_box.hpp"

namespace tavrin {

namespace {

// Runs one frame of the picker: input is read once into a PickerFrame, sizes and scales are
// derived from the dialog, and the drawing and input stages then run in a fixed order on both. The
// PickerFrame lasts for a single call, while o_messageBox carries the selection, texts and focus
// over to the next. Stages pass results forward through the frame, such as a click that replaces
// the matching stage. The answer is None unless Enter falls on a focused button.
void snapshot(ImageTab* image, PickerFrame& f) {
  f.image = image;
  f.mousePressed = rt::mouse_check_button_pressed(1);
  f.mouseHeld = rt::mouse_check_button(1);
  f.mouseReleased = rt::mouse_check_button_released(1);
  // Takes a digit from the main row or the numeric keypad: for 5 the key codes are 53 and 101.
  for (int k = 0; k < 10; ++k)
    f.digitPressed[static_cast<size_t>(k)] = rt::keyboard_check_pressed(48 + k) || rt::keyboard_check_pressed(96 + k);
  f.keyAPressed = rt::keyboard_check_pressed(65);
  f.keyBPressed = rt::keyboard_check_pressed(66);
  f.keyCPressed = rt::keyboard_check_pressed(67);
  f.keyLPressed = rt::keyboard_check_pressed(76);
  f.keyNPressed = rt::keyboard_check_pressed(78);
  f.enterPressed = rt::keyboard_check_pressed(13);
  f.backspacePressed = rt::keyboard_check_pressed(8);
  f.backspaceHeld = rt::keyboard_check(8);
  f.backspaceReleased = rt::keyboard_check_released(8);
  f.tabPressed = rt::keyboard_check_pressed(9);
  f.shiftHeld = rt::keyboard_check(16);
  f.ctrlHeld = rt::keyboard_check(17);
  f.leftPressed = rt::keyboard_check_pressed(37);
  f.rightPressed = rt::keyboard_check_pressed(39);
}

void frame_values(const PickerRecords& r, PickerFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  f.textColour = d.lightMode == 1 ? rt::c_white : rt::c_black;
  m.textBoxCharLimit[0] = picker_dmc(f) ? 5 : 3;
  // Waits until the child-button timer is at -1 and the mouse button is neither down nor just
  // released; the flag is then cleared so that this happens once.
  if (d.textBoxHighlightOnOpen && d.createChildButtonsTimer == -1 && !f.mouseHeld && !f.mouseReleased) {
    d.textBoxHighlightOnOpen = false;
    picker_click_into(f, d, 0, m.textBoxX[0] + 3, m.textBoxY[0], true, false);
    text_box_highlight_all(m);
  }
  f.fieldScaleX = d.colorPickerDrawWidth / r.picker.colorPickerWidth;
  f.fieldScaleY = d.colorPickerDrawHeight / r.picker.colorPickerHeight;
  // Whole pixels, so 301 pixels over 20 columns would give cells of 15. The lower bound of 1
  // matters because the pointer test divides by these sizes.
  f.dmcCellWidth = std::max(1.0, std::floor((d.colorPickerDrawWidth + 45) / kGridColumns));
  f.dmcCellHeight = std::max(1.0, std::floor((d.colorPickerDrawHeight + 8) / kGridRows));
  f.hoverColumn = f.hoverRow = -1;
  f.fieldExtraHeight = d.colorPickerDrawHeight - r.picker.colorPickerHeight;
  f.labelColour = dialog_role(r.schemes, d, 3);
}

// The button with the Tab focus is outlined in red and Enter answers with
// its action.
DialogAnswer focused_button(PickerFrame& f, o_messageBox& d) {
  const bool dmc = picker_dmc(f);
  const int stop = d.boxes.tabSelectedIndex;
  // Okay and Cancel follow the last text box in the Tab order: DMC mode has them at 0 and 1, the
  // colour field at 2 and 3, since its second and third boxes take 0 and 1.
  const int okay = dmc ? 0 : 2, cancel = dmc ? 1 : 3;
  if (stop != okay && stop != cancel) return DialogAnswer::None;
  const double id = id_value(stop == okay ? ButtonId::Okay : ButtonId::Cancel);
  double bx = -1, by = -1;
  bool found = false;
  rt::with<o_button>([&](o_button& b) {
    if (b.ID != id) return;
    bx = b.x, by = b.y, found = true;
  });
  // The number is in blue-green-red order, with red in the low byte.
  const rt::Colour red{0x0000FF};
  if (found) rt::draw_rectangle_colour(bx, by, bx + 83, by + 20, red, red, red, red, true);
  if (!f.enterPressed) return DialogAnswer::None;
  return stop == okay ? DialogAnswer::Okay : DialogAnswer::Cancel;
}

}  // namespace

// Returns a reference so that switch_mode can flip the flag in place; with an image open the
// choice lives in its tab.
bool& picker_dmc(PickerFrame& f) {
  return f.image == nullptr ? f.noTabDmc : f.image->imageToggleColorPickerDMC;
}

void picker_restore_surface(Owned<rt::Surface>& surface, double w, double h, rt::Buffer pixels) {
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  if (iw < 1 || ih < 1) return;
  surface = rt::surface_create(iw, ih);
  // Four bytes per pixel, so 256 by 256 needs 262144. A smaller buffer is not copied, and the
  // 64-bit cast keeps a large product from overflowing.
  if (rt::buffer_exists(pixels) && rt::buffer_get_size(pixels) >= static_cast<int64_t>(iw) * ih * 4)
    rt::buffer_set_surface(pixels, surface, 0);
}

void picker_click_into(PickerFrame& f, o_messageBox& d, int box, double x, double y, bool pressed, bool held) {
  TextBoxModel& m = d.boxes;
  if (!text_box_click_into(m, box, x, y, pressed, held)) return;
  m.tabSelectedIndex = picker_dmc(f) ? -1 : box == 0 ? 4 : box == 1 ? 0 : 1;
}

DialogAnswer show_message_box_color_picker(const PickerRecords& r, o_messageBox& d) {
  PickerFrame f;
  snapshot(r.image, f);
  frame_values(r, f, d);
  if (picker_dmc(f))
    picker_grid_draw(r.catalogue, r.schemes, f, d);
  else
    picker_field_draw(r.picker, f, d);
  // The My Stash link closes the picker: nothing of it is used after.
  if (!picker_mode_tabs(r.picker, r.ui, r.settings, f, d)) return DialogAnswer::None;
  // Read after the mode tab, because a click there may have flipped it; the stages below then
  // follow the new mode.
  const bool dmc = picker_dmc(f);
  if (!dmc) picker_slider(r.schemes, r.settings, f, d);
  // Must precede the read-outs, the caption and the marker, which hold back while the typed name
  // differs from the selected one.
  picker_name_check(r.catalogue, f, d);
  picker_readouts(r.ui, f, d);
  picker_boxes_draw(f, d);
  if (program().cursorInWindow == 1) {
    if (dmc)
      picker_grid_pointer(r.catalogue, f, d);
    else
      picker_field_pointer(r.picker, r.schemes, r.settings, f, d);
    picker_boxes_pointer(f, d);
  }
  // After a click the pointer stage has already set the selection and drawn its caption or
  // coordinates.
  if (!f.pickedByClick) {
    if (dmc)
      picker_grid_match(r.colourTable, r.catalogue, r.ui, f, d);
    else
      picker_field_marker(r.picker, r.schemes, r.settings, f, d);
  }
  picker_grid_marker(r.catalogue, f, d);
  if (d.boxes.carrotWindowIndex > -1) {
    picker_caret(f, d);
    picker_text_entry(r.catalogue, f, d);
  }
  picker_tab_key(f, d);
  // Enter on a focused button answers the dialog: the frame ends there.
  const DialogAnswer answer = focused_button(f, d);
  if (answer != DialogAnswer::None) return answer;
  if (f.hoverColumn != -1) {
    const auto col = static_cast<size_t>(f.hoverColumn), row = static_cast<size_t>(f.hoverRow);
    draw_info_box(r.schemes, r.settings, rt::mouse_x() + 16, rt::mouse_y() + 16,
                  "DMC " + r.catalogue.colorPickerDMCNames[col][row], r.catalogue.colorPickerDMCDescr[col][row]);
  }
  return DialogAnswer::None;
}

}  // namespace tavrin
