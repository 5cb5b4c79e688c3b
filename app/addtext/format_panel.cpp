/*
 * Draws the letter controls and the text-colour row, writing each choice straight into the Add
 * Text settings. The sliders are rows of a table run by one loop, so a further slider needs a row
 * and not more code. Changes set addTextDirty and leave the rendering to the dialog body, while
 * the colour row changes no setting and only hands its colour over. In the line fonts' mode the
 * stroke slider and the bold box are disabled.
 */
#include "addtext/format_panel.hpp"

#include <array>

#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_state.hpp"
#include "colorpicker/open_picker.hpp"
#include "dialogs/message_box.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "shell/controller.hpp"
#include "ui/controls/add_text_button.hpp"
#include "ui/controls/add_text_checkbox.hpp"
#include "ui/controls/add_text_radio_button.hpp"
#include "ui/controls/add_text_slider.hpp"
#include "ui/controls/control_look.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

// Ordered by weight: index 0 belongs to weight -2 and index 4 to weight 2.
const std::array<const char*, 5> kStrokeNames = {"Thinnest", "Thin", "Normal", "Heavy", "Heaviest"};
// The index is the value stored in addTextAlign, so reordering the names would change what a
// stored alignment means.
const std::array<const char*, 3> kAlignNames = {"Left", "Mid", "Right"};
constexpr double kSwatch = 30, kSwatchRadius = 10;

void label(const AddTextFrame& f, double x, double y, const std::string& text, double alpha = 1) {
  rt::draw_text_colour(x, y, text, f.labelColor, f.labelColor, f.labelColor, f.labelColor, alpha);
}

// The pointer to member lets the shared loop read and write the setting of its row; key tells the
// rows apart in the one latched-slider field they share.
struct SliderRow {
  const char* key;
  double AddTextState::*setting;
  double x, y, minimum, maximum;
  bool enabled;
  std::string readOut;
  double alpha;
};

}  // namespace

// Shifts the weight to an index and drops any fraction: 0 gives index 2, "Normal", and 1.5 gives
// 3.5, so index 3, "Heavy". The negated range test also turns a NaN weight into "", before the
// cast could see it.
std::string add_text_stroke_name(double weight) {
  const double i = weight + 2;
  if (!(i >= 0 && i < static_cast<double>(kStrokeNames.size()))) return "";
  return kStrokeNames[static_cast<size_t>(i)];
}

void add_text_format_panel(Controller& c, o_messageBox& d, const AddTextFrame& f) {
  AddTextState& s = c.addText;
  const int scheme = d.lightMode;
  const bool lines = add_text_lines_mode(s);
  // Built anew each frame, since the read-outs and the enabled state follow the current settings.
  // The stroke row alone depends on the line fonts' mode, which both disables it and dims its
  // read-out.
  const SliderRow rows[] = {
      {"height", &AddTextState::addTextLetterHeight, f.rightColumnX, f.optionsRow1Y, 5, 60, true,
       "Letter height: " + rt::string(s.addTextLetterHeight) + " stitches", 1},
      {"weight", &AddTextState::addTextWeight, f.optionsColumn2X, f.optionsRow1Y, -2, 2, !lines,
       "Stroke: " + add_text_stroke_name(s.addTextWeight), lines ? kControlDisabledAlpha : 1},
      {"letterSpacing", &AddTextState::addTextLetterSpacing, f.rightColumnX, f.optionsRow2Y, 0, 5, true,
       "Letter spacing: " + rt::string(s.addTextLetterSpacing), 1},
      {"lineSpacing", &AddTextState::addTextLineSpacing, f.optionsColumn2X, f.optionsRow2Y, 0, 8, true,
       "Line spacing: " + rt::string(s.addTextLineSpacing), 1},
  };
  for (const SliderRow& r : rows) {
    // Each read-out shows its value before this frame's change.
    label(f, r.x, r.y, r.readOut, r.alpha);
    // A reference into the settings, so the assignment below stores the new value directly.
    double& value = s.*r.setting;
    const double next = show_message_box_add_text_slider(c.schemes, scheme, d.addTextLatchedSlider, r.key, r.x, r.y + 32,
                                                          f.sliderWidth, value, r.minimum, r.maximum, f.mousePressed,
                                                          f.mouseHeld, r.enabled);
    // Without this comparison a resting slider would mark the dialog stale each frame and force a
    // render every time.
    if (next != value) {
      value = next;
      d.addTextDirty = true;
    }
  }

  label(f, f.optionsColumn3X, f.optionsRow1Y, "Align");
  // The three buttons sit 26 pixels apart, at 31, 57 and 83 below the row's top, and i serves as
  // position, name index and stored value alike.
  for (int i = 0; i < 3; ++i)
    if (show_message_box_add_text_radio_button(c.schemes, scheme, f.optionsColumn3X + 9, f.optionsRow1Y + 31 + 26 * i,
                                               kAlignNames[static_cast<size_t>(i)], s.addTextAlign == i,
                                               f.mousePressed)) {
      s.addTextAlign = i;
      d.addTextDirty = true;
    }
  label(f, f.optionsColumn4X, f.optionsRow1Y, "Style");
  // Bold is passed as disabled for line fonts, like the stroke slider; italic below stays
  // available in both modes.
  if (show_message_box_add_text_checkbox(c.schemes, scheme, f.optionsColumn4X, f.optionsRow1Y + 22, "Bold", s.addTextBold,
                                         f.mousePressed, !lines)) {
    s.addTextBold = !s.addTextBold;
    d.addTextDirty = true;
  }
  if (show_message_box_add_text_checkbox(c.schemes, scheme, f.optionsColumn4X, f.optionsRow1Y + 48, "Italic",
                                         s.addTextItalic, f.mousePressed)) {
    s.addTextItalic = !s.addTextItalic;
    d.addTextDirty = true;
  }
}

// The swatch is placed from the dialog's bottom edge, so it stays put whichever panel is drawn
// above it.
bool add_text_colour_row(Controller& c, o_messageBox& d, const AddTextFrame& f) {
  const rt::Colour colour(static_cast<uint32_t>(c.addText.addTextColor));
  const double x1 = f.contentX, y1 = f.bottomRightY - 29, x2 = f.contentX + kSwatch, y2 = f.bottomRightY + 1;
  rt::draw_set_alpha(1);
  rt::draw_roundrect_colour_ext(x1, y1, x2, y2, kSwatchRadius, kSwatchRadius, colour, colour, false);
  draw_roundrect_width_color(x1, y1, x2, y2, kSwatchRadius, 0, f.labelColor);
  if (show_message_box_add_text_button(c.schemes, d.lightMode, d.addTextPressed, "changeColor", f.contentX + kSwatch + 14,
                                       f.bottomRightY - 25, "Change Color", f.mousePressed, f.mouseReleased)) {
    // The hand-off comes before the false return, which tells the body to end without touching the
    // dialog again this frame.
    add_text_colour_hand_off(c, kColourSourceAddText);
    return false;
  }
  return true;
}

}  // namespace tavrin
