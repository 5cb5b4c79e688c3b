// The picker's mode tab ("DMC colors"), the My Stash link, the check of the
// typed thread number, and the read-outs: labels, hue, saturation, value,
// the hexadecimal code, the swatch and the copy icon.
#include <algorithm>
#include <cmath>

#include "colorpicker/colour_picker_state.hpp"
#include "colorpicker/open_picker.hpp"
#include "colorpicker/picker_body.hpp"
#include "dialogs/dialog_parts.hpp"
#include "lib/colour.hpp"
#include "lib/program_state.hpp"
#include "palette/catalogue.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "rt/window.hpp"
#include "shell/settings_state.hpp"
#include "ui/cursor.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

// Draws the controls around the field or grid and acts on clicks on them. switch_mode hands the
// shown colour to the other mode through incomingCol and setRawCol, which a later stage of the
// frame maps to a cell. The name check compares the typed thread number with the selected cell and
// so decides whether the read-outs show values. The mode tabs come before both and report false
// once the dialog is gone, after which the frame must stop.
void text(double x, double y, const std::string& s, rt::Colour c, double alpha = 1) {
  rt::draw_text_colour(x, y, s, c, c, c, c, alpha);
}

// The pointer over a sprite drawn at (x, y).
bool over_sprite(rt::Sprite s, double x, double y) {
  return rt::sprite_exists(s) && rt::point_in_rectangle(rt::mouse_x(), rt::mouse_y(), x, y,
                                                        x + rt::sprite_get_width(s), y + rt::sprite_get_height(s));
}

void toggle(rt::Sprite s, int frame, double x, double y, double alpha) {
  if (rt::sprite_exists(s)) rt::draw_sprite_ext(s, frame, x, y, 1, 1, 0, rt::c_white, alpha);
}

// The other mode starts from the colour shown now.
void switch_mode(PickerFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  // Saved before the flip, with the brightness already applied, because the new mode recomputes
  // adjustedCol from it.
  d.incomingCol = d.adjustedCol;
  bool& dmc = picker_dmc(f);
  dmc = !dmc;
  if (dmc) {
    m.textBoxCharLimit[0] = 5;
  } else {
    m.textBoxCharLimit[0] = 3;
    // A colour channel needs a number, so an empty thread box becomes 0, with the caret at the
    // start if it is there.
    if (m.windowTextBox[0].empty()) {
      m.windowTextBox[0].assign(1, '0');
      if (m.carrotWindowIndex == 0) {
        m.carrotLocX = m.carrotLocXInitial;
        m.carrotLocIndex[0] = 1;
      }
    }
    // The field's mapping takes just hue and saturation from the incoming colour, so its value has
    // to go into the brightness here.
    picker_set_brightness(d, picker_colour(d.incomingCol));
  }
  d.setRawCol = true;
  picker_click_into(f, d, 0, m.textBoxX[0] + 3, m.textBoxY[0], true, f.mouseHeld);
  // Relies on the click above having given a box the focus, as the index must not be -1.
  m.carrotLocIndex[static_cast<size_t>(m.carrotWindowIndex)] = 1;
  m.carrotLocX = m.carrotLocXInitial;
}

}  // namespace

// Channels go red, green, blue, the reverse of the stored number, whose low byte is red.
std::string picker_hex_code(rt::Colour colour) {
  std::string s(1, '$');
  for (int channel : {rt::colour_get_red(colour), rt::colour_get_green(colour), rt::colour_get_blue(colour)})
    s += get_hex_string_from_color(channel);
  return s;
}

void picker_set_brightness(o_messageBox& d, rt::Colour colour) {
  // Rounded down to thousandths as in the slider: a value of 128 gives 0.501, and with a height of
  // 200 the knob then sits 99 pixels below the track's top.
  d.imageBrightness = std::floor(rt::colour_get_value(colour) / 255 * 1000) * 0.001;
  d.imageColorPickerSliderY = d.topLeftY + 36 + std::floor((1 - d.imageBrightness) * d.colorPickerDrawHeight);
}

bool picker_mode_tabs(ColourPickerState& p, UiState& ui, const SettingsState& settings, PickerFrame& f,
                      o_messageBox& d) {
  const double X = d.topLeftX, Y = d.topLeftY, H = d.colorPickerDrawHeight;
  const int scheme = static_cast<int>(settings.settingsToggleLightMode) == 1 ? 1 : 0;
  const rt::Sprite sw = rt::sprite_find(kSpriteToggleSwitch);
  double tx = X - 1, ty = Y + H + 47;
  // A capture cell takes a thread: the mode tab is shown dimmed and inert.
  const double alpha = p.imageColorPickerColorSource == kColourSourceCapture ? 0.5 : 1;
  // Sprite frames go in pairs by light mode, the second of a pair being on: scheme 1 in DMC mode
  // shows frame 3.
  toggle(sw, 2 * scheme + (picker_dmc(f) ? 1 : 0), tx, ty, alpha);
  text(tx + 27, ty + 2, "DMC colors", f.textColour, alpha);
  // The alpha doubles as the enabled flag.
  if (alpha == 1 && over_sprite(sw, tx, ty)) {
    change_cursor(kCursorHand);
    if (f.mousePressed) switch_mode(f, d);
  }
  // Asked anew, so the link appears or goes in the very frame of the switch.
  if (!picker_dmc(f)) return true;
  ty = Y + H + 73;
  toggle(sw, 2 * scheme, tx, ty, 1);
  text(tx + 27, ty + 2, "My Stash", f.textColour);
  if (over_sprite(sw, tx, ty)) {
    change_cursor(kCursorHand);
    if (f.mousePressed) {
      p.colorPickerUseMyStash = true;
      message_box_destroy(ui);
      show_message_box_create_my_stash(ui, false, true);
      return false;
    }
  }
  return true;
}

void picker_name_check(const CatalogueState& catalogue, PickerFrame& f, o_messageBox& d) {
  const std::string& typed = d.boxes.windowTextBox[0];
  // Clamped here as well, since the grid stages fix the selection later in the frame and these
  // values index the catalogue.
  const auto col = static_cast<size_t>(std::clamp(d.colorPickerXDMC, 0.0, kGridColumns - 1.0));
  const auto row = static_cast<size_t>(std::clamp(d.colorPickerYDMC, 0.0, kGridRows - 1.0));
  f.nameEdited = picker_dmc(f) && typed != catalogue.colorPickerDMCNames[col][row];
  // An empty box counts as edited but not as invalid: with 310 selected, 31 is flagged and an
  // empty text is not.
  d.textBoxInvalidIndex = f.nameEdited && !typed.empty() ? 0 : -1;
}

void picker_readouts(UiState& ui, PickerFrame& f, o_messageBox& d) {
  const double X = d.topLeftX, Y = d.topLeftY, W = d.colorPickerDrawWidth, E = f.fieldExtraHeight;
  const double lx = X + W + 64;
  if (picker_dmc(f)) {
    text(lx, Y + 37, "DMC:", f.labelColour);
  } else {
    text(lx, Y + 36, "Red:", f.labelColour);
    text(lx, Y + 72, "Green:", f.labelColour);
    text(lx, Y + 108, "Blue:", f.labelColour);
  }
  text(lx, Y + E + 162, "Hue:", f.labelColour);
  text(lx, Y + E + 198, "Sat:", f.labelColour);
  text(lx, Y + E + 234, "Val:", f.labelColour);
  text(lx, Y + E + 270, "HEX:", f.labelColour);
  // Without a colour, or while the typed number differs from the selected one, the labels stand
  // alone and nothing can be copied.
  if (d.adjustedCol == -1 || f.nameEdited) return;
  const rt::Colour col = picker_colour(d.adjustedCol);
  text(X + W + 119, Y + E + 163, rt::string(std::floor(rt::colour_get_hue(col))), f.textColour);
  text(X + W + 119, Y + E + 198, rt::string(std::floor(rt::colour_get_saturation(col))), f.textColour);
  text(X + W + 119, Y + E + 233, rt::string(std::floor(rt::colour_get_value(col))), f.textColour);
  const std::string hex = picker_hex_code(col);
  text(X + W + 120, Y + E + 270, hex, f.textColour);
  rt::draw_roundrect_colour_ext(X + W + 65, Y + E + 300, X + W + 196, Y + E + 320, 6, 6, col, col, false);
  // The outline comes second, or the filled swatch would cover it.
  rt::draw_roundrect_colour_ext(X + W + 65, Y + E + 300, X + W + 196, Y + E + 320, 6, 6, rt::c_black, rt::c_black,
                                true);
  const rt::Sprite icon = rt::sprite_find(kSpriteCopyIcon);
  const double cx = X + W + 182, cy = Y + E + 337;
  if (!rt::sprite_exists(icon)) return;
  rt::draw_sprite(icon, 0, cx, cy);
  if (!over_sprite(icon, cx, cy)) return;
  rt::draw_sprite(icon, 1, cx, cy);
  change_cursor(kCursorHand);
  if (f.mousePressed) {
    rt::clipboard_set_text(hex);
    display_toast_message(ui, "Copied " + hex + " to clipboard", 120);
  }
}

}  // namespace tavrin
