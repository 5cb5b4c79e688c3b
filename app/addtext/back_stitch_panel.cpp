/*
 * Runs the back-stitch options of the dialog: it draws the controls, changes the choices in
 * AddTextState on a click and marks the dialog dirty where the text mask depends on them.
 * add_text_lines_switch compares lines mode with the state last handled and swaps the options tied
 * to it, so it has to run after a control may have changed the mode. The panel returns false once
 * it has handed over to the colour picker.
 */
#include "addtext/back_stitch_panel.hpp"

#include <array>
#include <string>

#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_state.hpp"
#include "colorpicker/open_picker.hpp"
#include "dialogs/message_box.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "shell/controller.hpp"
#include "ui/controls/add_text_button.hpp"
#include "ui/controls/add_text_checkbox.hpp"
#include "ui/controls/add_text_light_button.hpp"
#include "ui/controls/add_text_radio_button.hpp"
#include "ui/controls/control_look.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// The position is the value of addTextBackStitchMode; "Lines only" has to stay at 2, which
// add_text_lines_mode tests.
const std::array<const char*, 3> kStyleNames = {"Outline", "Smooth outline", "Lines only"};
constexpr double kSwatch = 30, kSwatchRadius = 10;

}  // namespace

void add_text_lines_switch(Controller& c, o_messageBox& d) {
  AddTextState& s = c.addText;
  const bool lines = add_text_lines_mode(s);
  // Acting on a change alone protects the saved values: a second pass in lines mode would save the
  // forced ones over the user's.
  if (lines == d.addTextLinesWas) return;
  if (lines) {
    s.addTextBackStitchOnlySaved = s.addTextBackStitchOnly;
    s.addTextBackStitchOnly = true;
    s.addTextLetterHeightSaved = s.addTextLetterHeight;
    s.addTextLetterHeight = kAddTextLinesHeight;
  } else {
    // A height set while in lines mode is dropped here; a user who entered with 9 gets 9 back.
    s.addTextBackStitchOnly = s.addTextBackStitchOnlySaved;
    s.addTextLetterHeight = s.addTextLetterHeightSaved;
  }
  d.addTextLinesWas = lines;
  // The index in force now belongs to the other catalogue, so the list scrolls to it and the
  // preview fits the new text.
  d.addTextScrollToFont = true;
  d.addTextViewFit = true;
  d.addTextDirty = true;
}

bool add_text_back_stitch_panel(Controller& c, o_messageBox& d, const AddTextFrame& f) {
  AddTextState& s = c.addText;
  // Read before the controls run, so a click on the panel button changes the layout in the next
  // frame.
  const bool shown = s.addTextShowBackOptions, on = s.addTextBackStitch;
  const int scheme = d.lightMode;
  if (show_message_box_add_text_light_button(c.schemes, scheme, d.addTextPressed, "panel", f.rightColumnX + 9,
                                             f.contentY + 290, shown ? "Back Stitches" : "Format Text", 10,
                                             f.mousePressed, f.mouseReleased))
    s.addTextShowBackOptions = !s.addTextShowBackOptions;
  if (show_message_box_add_text_light_button(c.schemes, scheme, d.addTextPressed, "resetView",
                                             f.bottomRightX - rt::string_width("Reset View") - 9, f.contentY + 290,
                                             "Reset View", 10, f.mousePressed, f.mouseReleased))
    d.addTextViewFit = true;
  if (!shown) return true;

  for (int i = 0; i < 3; ++i)
    if (show_message_box_add_text_radio_button(c.schemes, scheme, f.optionsColumn2X + 9, f.optionsRow1Y + 9 + 26 * i,
                                               kStyleNames[static_cast<size_t>(i)], s.addTextBackStitchMode == i,
                                               f.mousePressed, on)) {
      s.addTextBackStitchMode = i;
      d.addTextDirty = true;
    }
  if (show_message_box_add_text_checkbox(c.schemes, scheme, f.rightColumnX, f.optionsRow1Y, "Toggle back stitches", on,
                                         f.mousePressed)) {
    s.addTextBackStitch = !s.addTextBackStitch;
    d.addTextDirty = true;
  }
  // Either kind of control above can enter or leave lines mode. Handling it here lets the checkbox
  // below show the swapped value in this frame.
  add_text_lines_switch(c, d);
  if (show_message_box_add_text_checkbox(c.schemes, scheme, f.rightColumnX, f.optionsRow1Y + 26, "Back stitches only",
                                         s.addTextBackStitchOnly, f.mousePressed, on && !add_text_lines_mode(s))) {
    s.addTextBackStitchOnly = !s.addTextBackStitchOnly;
    d.addTextDirty = true;
  }

  // The swatch sits beyond the style labels, measured by "Smooth outline": a width of 100 puts it
  // 151 pixels right of the column.
  const double sx = f.optionsColumn2X + 29 + rt::string_width(kStyleNames[1]) + 22, sy = f.optionsRow1Y - 6;
  const rt::Colour colour(static_cast<uint32_t>(s.addTextBackStitchColor));
  rt::draw_set_alpha(on ? 1 : kControlDisabledAlpha);
  rt::draw_roundrect_colour_ext(sx, sy, sx + kSwatch, sy + kSwatch, kSwatchRadius, kSwatchRadius, colour, colour,
                                false);
  draw_roundrect_width_color(sx, sy, sx + kSwatch, sy + kSwatch, kSwatchRadius, 0, f.labelColor);
  // The alpha is shared drawing state, so it is put back before the button is drawn.
  rt::draw_set_alpha(1);
  if (show_message_box_add_text_button(c.schemes, scheme, d.addTextPressed, "changeBackStitchColor", sx + 44, sy + 4,
                                       "Change Color", f.mousePressed, f.mouseReleased, on)) {
    add_text_colour_hand_off(c, kColourSourceAddTextBackStitch);
    return false;
  }
  return true;
}

}  // namespace tavrin
