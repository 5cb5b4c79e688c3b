// The colour field of the picker's colour-field mode: the hue and saturation
// field drawn at the chosen brightness, the brightness slider, picking on the
// field and the marker on the picked cell.
#include <algorithm>
#include <cmath>

#include "colorpicker/colour_picker_state.hpp"
#include "colorpicker/picker_body.hpp"
#include "dialogs/dialog_parts.hpp"
#include "lib/colour.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "ui/cursor.hpp"
#include "ui/info_box.hpp"

namespace tavrin {

namespace {

// Turns a place on the hue and saturation field and a brightness into the chosen colour. rawCol
// holds the field's colour at full value; picker_derive_colour scales it by imageBrightness into
// adjustedCol and writes the three channel boxes. Dragging the slider changes the brightness,
// pointing changes rawCol, and a colour handed over in incomingCol is mapped to a field cell when
// setRawCol is up. The marker stage then draws the chosen cell, unless a pick in the same frame
// has drawn its coordinates already.
double track_x(const o_messageBox& d) { return d.topLeftX + d.colorPickerDrawWidth + 34; }
// picker_set_brightness places the knob with the same offset of 36, so the two must change
// together.
double track_top(const o_messageBox& d) { return d.topLeftY + 36; }

// Makes the field surface again from the controller's field picture.
void rebuild_field(const ColourPickerState& p, o_messageBox& d) {
  picker_restore_surface(d.surfColorPicker, p.colorPickerWidth, p.colorPickerHeight, p.buffColorPicker);
}

// The box naming the picked cell beside the anchor, flipped left or up near
// the field's right or bottom edge.
void coordinates_box(const ColourSchemeState& schemes, const SettingsState& settings, const o_messageBox& d,
                     double ax, double ay) {
  const std::string t = "x: " + rt::string(d.colorPickerX) + ", y: " + rt::string(d.colorPickerY);
  const double w = rt::string_width(t);
  double bx = ax + 20, by = ay + 20;
  // The box needs 20 pixels of offset, the text and 7 more. With text 80 wide and the field's edge
  // at 256, an anchor at 160 would reach 267, so the box goes left to 61.
  if (ax + w + 27 > d.colorPickerTopLeftX + d.colorPickerDrawWidth) bx = ax - w - 19;
  if (ay + 45 > d.colorPickerTopLeftY + d.colorPickerDrawHeight) by = ay - 40;
  draw_info_box(schemes, settings, bx, by, t, "");
}

void caret_to_start(TextBoxModel& m) {
  m.carrotLocIndex[static_cast<size_t>(m.carrotWindowIndex)] = 1;
  m.carrotLocX = m.carrotLocXInitial;
}

}  // namespace

// Leaves rawCol as it is, so that lowering the brightness and raising it again loses nothing.
// rawCol must hold a colour here, not -1.
void picker_derive_colour(o_messageBox& d) {
  const rt::Colour raw = picker_colour(d.rawCol);
  const rt::Colour col = rt::make_colour_hsv(rt::colour_get_hue(raw), rt::colour_get_saturation(raw),
                                             rt::colour_get_value(raw) * d.imageBrightness);
  d.adjustedCol = static_cast<double>(col.bgr);
  d.boxes.windowTextBox[0] = rt::string(rt::colour_get_red(col));
  d.boxes.windowTextBox[1] = rt::string(rt::colour_get_green(col));
  d.boxes.windowTextBox[2] = rt::string(rt::colour_get_blue(col));
}

void picker_field_draw(const ColourPickerState& p, PickerFrame& f, o_messageBox& d) {
  if (!rt::surface_exists(d.surfColorPicker)) {
    // Shown from the next frame on.
    rebuild_field(p, d);
    return;
  }
  const double X = d.colorPickerTopLeftX, Y = d.colorPickerTopLeftY;
  // The black ground is what the field's alpha blends with: at a brightness of 0.5 a channel of
  // 200 comes out as 100.
  rt::draw_rectangle_colour(X, Y, X + d.colorPickerDrawWidth, Y + d.colorPickerDrawHeight, rt::c_black, rt::c_black,
                            rt::c_black, rt::c_black, false);
  const bool filter = rt::gpu_get_texfilter();
  rt::gpu_set_texfilter(true);
  // The brightness as alpha over black: the field at that value.
  rt::draw_surface_ext(d.surfColorPicker, X, Y, f.fieldScaleX, f.fieldScaleY, 0, rt::c_white, d.imageBrightness);
  rt::gpu_set_texfilter(filter);
}

void picker_slider(const ColourSchemeState& schemes, const SettingsState& settings, PickerFrame& f,
                   o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  const double tx = track_x(d), y0 = track_top(d), H = d.colorPickerDrawHeight;
  const double my = rt::mouse_y();
  // The latch is set further down, so a press starts moving the knob in the next frame. With no
  // colour picked yet there is nothing to scale.
  const bool dragging = d.latched && f.mouseHeld && d.rawCol != -1;
  if (dragging) {
    d.imageColorPickerSliderY = std::clamp(my, y0, y0 + H);
    const double t = std::clamp(map_range(my, y0, y0 + H, 0, 1), 0.0, 1.0);
    // The top of the track is 1 and the bottom 0, in steps of a thousandth: 50 pixels down a track
    // of 200 gives 0.75.
    d.imageBrightness = std::floor((1 - t) * 1000) * 0.001;
    picker_derive_colour(d);
    if (m.carrotWindowIndex >= 0) caret_to_start(m);
  }
  const rt::Colour knob = dialog_role(schemes, d, 15);
  rt::draw_line_width_colour(tx, y0, tx, y0 + H, 1, knob, knob);
  rt::draw_circle_colour(tx, d.imageColorPickerSliderY, 7, knob, knob, false);
  const bool hover = rt::point_distance(rt::mouse_x(), my, tx, d.imageColorPickerSliderY) < 7;
  if (hover && f.mousePressed) d.latched = true;
  // Cleared wherever the pointer is, so a drag goes on outside the knob until the release.
  if (f.mouseReleased) d.latched = false;
  if (d.latched || hover) change_cursor(kCursorHand);
  if (d.latched && f.mouseHeld && d.rawCol != -1) {
    const std::string text = rt::string(std::floor(d.imageBrightness * 100)) + "%";
    draw_info_box(schemes, settings, tx - std::floor(rt::string_width(text) / 2),
                  d.imageColorPickerSliderY + 40, text, "");
  }
}

void picker_field_pointer(const ColourPickerState& p, const ColourSchemeState& schemes,
                          const SettingsState& settings, PickerFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  const double X = d.colorPickerTopLeftX, Y = d.colorPickerTopLeftY;
  const double mx = rt::mouse_x(), my = rt::mouse_y();
  if (!rt::surface_exists(d.surfColorPicker) || !f.mouseHeld ||
      !rt::point_in_rectangle(mx, my, X, Y, X + d.colorPickerDrawWidth - 1, Y + d.colorPickerDrawHeight - 1))
    return;
  // caret_to_start below indexes by the focused box, so a pick without focus first puts it on box
  // 0, whose Tab stop is 4.
  if (m.carrotWindowIndex == -1) {
    m.tabSelectedIndex = 4;
    m.carrotWindowIndex = 0;
    m.carrotLocXInitial = m.textBoxX[0] + 3;
    m.carrotLocYInitial = m.textBoxY[0] + 1;
  }
  d.colorPickerX = std::clamp(std::floor((mx - X) / f.fieldScaleX), 0.0, p.colorPickerWidth - 1);
  d.colorPickerY = std::clamp(std::floor((my - Y) / f.fieldScaleY), 0.0, p.colorPickerHeight - 1);
  change_cursor(7);
  // The cell's coordinates are themselves hue and saturation on 0-255 scales, so the colour is
  // computed, not read from the surface.
  d.rawCol = static_cast<double>(rt::make_colour_hsv(d.colorPickerX, d.colorPickerY, 255).bgr);
  picker_derive_colour(d);
  caret_to_start(m);
  f.pickedByClick = true;
  coordinates_box(schemes, settings, d, mx, my);
}

void picker_field_marker(const ColourPickerState& p, const ColourSchemeState& schemes,
                         const SettingsState& settings, PickerFrame& f, o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  if (d.setRawCol) {
    const rt::Colour in = picker_colour(d.incomingCol);
    // Hue and saturation name the cell; the incoming value is dropped here, so imageBrightness
    // must already match the colour. A hue of 120 degrees is 85 on this scale and lands on column
    // 85.
    d.colorPickerX = rt::round(rt::color_get_hue(in));
    d.colorPickerY = rt::round(rt::color_get_saturation(in));
    if (!rt::surface_exists(d.surfColorPicker)) rebuild_field(p, d);
    d.rawCol = rt::surface_exists(d.surfColorPicker)
                   ? static_cast<double>(rt::surface_getpixel(d.surfColorPicker, d.colorPickerX, d.colorPickerY).bgr)
                   : static_cast<double>(rt::make_colour_hsv(d.colorPickerX, d.colorPickerY, 255).bgr);
    picker_derive_colour(d);
    picker_click_into(f, d, 0, m.carrotLocXInitial, m.carrotLocYInitial, true, false);
    text_box_highlight_all(m);
    d.setRawCol = false;
  }
  // The inverse of the pointer's division: cell 50 at a scale of 2 is drawn 100 pixels in.
  const double mx = d.colorPickerTopLeftX + std::floor(d.colorPickerX * f.fieldScaleX);
  const double my = d.colorPickerTopLeftY + std::floor(d.colorPickerY * f.fieldScaleY);
  const rt::Sprite marker = rt::sprite_find(kSpriteFieldMarker);
  if (rt::sprite_exists(marker)) rt::draw_sprite(marker, 0, mx, my);
  coordinates_box(schemes, settings, d, mx, my);
}

}  // namespace tavrin
