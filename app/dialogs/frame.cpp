// The dialog's size by kind, its place in the centre of the work area, and
// its frame, title strip, text and bottom edge.
#include <algorithm>
#include <cmath>

#include "dialogs/dialog_parts.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "ui/button_ids.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

// Works out where a dialog stands and paints its frame and text. dialog_place measures the content
// of the kind, centres it and stores the four corners in the dialog; dialog_draw_frame only reads
// those corners, so placing has to come first. Strings are measured and drawn in whichever font is
// selected at that moment. When the colour picker moves, placing also shifts the coordinates
// stored at its set-up.
void select_font(const char* name) { rt::draw_set_font(rt::font_find(name)); }

// The value must not be negative: converting a field that still holds -1 to an unsigned type is
// undefined.
rt::Colour colour_of(double value) { return rt::Colour(static_cast<uint32_t>(value)); }

// The scheme comes from lightMode and the role picks the colour in it. Neither index is checked,
// so both must be inside the palette.
rt::Colour dialog_role(const ColourSchemeState& s, const o_messageBox& d, int role) {
  return colour_of(s.colorPalette[static_cast<size_t>(d.lightMode)][static_cast<size_t>(role)]);
}

// Measuring and drawing both go through this, so that a "#" counts as a line break in both.
std::string dialog_lines(const std::string& text) { return rt::string_hash_to_newline(text); }

bool help_paged(const o_messageBox& d) { return d.subRoutineInfoPages.size() > 1; }

namespace {

// Content width and height of the kind.
void content_size(o_messageBox& d, double& w, double& h) {
  const std::string s = dialog_lines(d.displayedText);
  const double vw = view_get(2, kViewWorkArea);
  switch (d.messageBoxIndex) {
    // The draw size is stored as well as used, because set-up and the slider derive positions from
    // it. The content is 575 by 422.
    case messageBoxColorPicker:
      d.colorPickerDrawWidth = 375;
      d.colorPickerDrawHeight = 356;
      w = d.colorPickerDrawWidth + 200;
      h = d.colorPickerDrawHeight + 66;
      return;
    case messageBoxAddText:
      // Leaves 60 of the work area free: a width of 700 gives 640, and from 840 on it stays at
      // 780.
      w = std::min(780.0, vw - 60);
      h = 470;
      return;
    case messageBoxMyStash:
      // With the default widths the grid layout is 410+20+420+20+132 = 1002 wide and the slim one
      // 370+20+132 = 522.
      w = d.myStashDrawGrid ? d.myStashListWidth + d.myStashGap + d.myStashCardWidth + d.myStashGap +
                                  d.myStashRightWidth
                            : d.myStashSlimListWidth + d.myStashGap + d.myStashRightWidth;
      h = 442;
      return;
    case messageBoxHelpInfo:
      // Longer lines wrap at this width. It is kept in the dialog so that drawing wraps exactly
      // where the height was measured.
      w = std::min(vw - 60, rt::string_width(s));
      d.subRoutineInfoWidth = w;
      h = rt::string_height_ext(s, -1, w) + (help_paged(d) ? 66 : 44);
      return;
    default:
      // An empty text has no lines: 0 by 0.
      w = s.empty() ? 0 : rt::string_width(s);
      h = s.empty() ? 0 : rt::string_height(s);
  }
}

// The colour picker keeps its boxes, field, slider and caret on the dialog
// when the dialog moves.
void colour_picker_follow(o_messageBox& d) {
  TextBoxModel& m = d.boxes;
  // The same offsets as in setup_colour_picker; change them together.
  const double bx = d.topLeftX + d.colorPickerDrawWidth + 116;
  // Box 0 stands for all three, since they move together. Exact comparison works because the
  // corner is floored and the offsets are whole numbers.
  if (d.createChildButtonsTimer != -1 || (m.textBoxX[0] == bx && m.textBoxY[0] == d.topLeftY + 33)) return;
  m.textBoxX[0] = m.textBoxX[1] = m.textBoxX[2] = bx;
  m.textBoxY[0] = d.topLeftY + 33;
  m.textBoxY[1] = d.topLeftY + 69;
  m.textBoxY[2] = d.topLeftY + 106;
  d.colorPickerTopLeftX = d.topLeftX;
  d.colorPickerTopLeftY = d.topLeftY + 36;
  d.imageColorPickerSliderX = d.topLeftX + d.colorPickerDrawWidth + 22;
  d.imageColorPickerSliderY = d.topLeftY + 36 + std::floor((1 - d.imageBrightness) * d.colorPickerDrawHeight);
  m.highlighting = false;
  if (m.carrotWindowIndex > -1) {
    const auto i = static_cast<size_t>(m.carrotWindowIndex);
    m.carrotLocXInitial = m.textBoxX[i] + 3;
    m.carrotLocYInitial = m.textBoxY[i] + 1;
    text_box_sort_listX(m);
    // The caret index counts from 1, so caret 1 reads listX[0]. The result is held inside the
    // list, which must not be empty.
    size_t k = static_cast<size_t>(std::max(0, m.carrotLocIndex[i] - 1));
    m.carrotLocX = m.listX[std::min(k, m.listX.size() - 1)];
  }
  dialog_place_pair(d, {ButtonId::Okay, ButtonId::Cancel});
}

}  // namespace

void dialog_place(o_messageBox& d) {
  double w = 0, h = 0;
  content_size(d, w, h);
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea);
  const double vw = view_get(2, kViewWorkArea), vh = view_get(3, kViewWorkArea);
  // Floored to whole pixels: a work area from 0, 1000 wide, with content 575 wide gives 212.5, so
  // 212.
  d.topLeftX = std::floor(vx + 0.5 * vw - 0.5 * w);
  d.topLeftY = std::floor(vy + 0.5 * vh - 0.5 * h) - 25;
  d.bottomRightX = d.topLeftX + w;
  // The extra 37 makes room for the title strip, as the text starts 36 below the top.
  d.bottomRightY = d.topLeftY + 37 + h;
  // Has to follow the corner assignments, which it reads.
  if (d.messageBoxIndex == messageBoxColorPicker) colour_picker_follow(d);
}

void dialog_draw_frame(o_messageBox& d, const ColourSchemeState& schemes, const SettingsState& settings) {
  const double L = d.topLeftX, T = d.topLeftY, R = d.bottomRightX, B = d.bottomRightY;
  const rt::Colour body = dialog_role(schemes, d, 1), text = dialog_role(schemes, d, 3), white = rt::c_white;
  const rt::Sprite frame = rt::sprite_find(kSpriteDialogFrame);
  if (rt::sprite_exists(frame)) {
    rt::draw_sprite(frame, 0, L - 10, T);
    rt::draw_sprite(frame, 1, R + 4, T);
  }
  rt::draw_rectangle_colour(L - 11, T + 26, R + 11, B, body, body, body, body, false);
  rt::draw_rectangle_colour(L - 3, T, R + 3, T + 25, white, white, white, white, false);
  select_font(kFontDialogTitle);
  const rt::Colour black{0};
  rt::draw_text_colour(L, T - 14, "Tavrin", black, black, black, black, 1);
  select_font(kFontText);
  // The heading layer changes the font, so the body font is selected again before the text is
  // drawn.
  if (d.messageBoxIndex == messageBoxCaptureTerms) {
    terms_heading_layer(d, schemes, settings);
    select_font(kFontTermsBody);
  }
  const std::string s = dialog_lines(d.displayedText);
  if (d.messageBoxIndex == messageBoxHelpInfo)
    rt::draw_text_ext_colour(L, T + 36, s, -1, d.subRoutineInfoWidth, text, text, text, text, 1);
  else
    rt::draw_text_colour(L, T + 36, s, text, text, text, text, 1);
  select_font(kFontText);
  if (rt::sprite_exists(frame)) {
    // The bottom pieces are tinted with the body colour so that they join the strip between them.
    rt::draw_sprite_ext(frame, 2, L - 11, B + 1, 1, 1, 0, body, 1);
    rt::draw_sprite_ext(frame, 3, R + 4, B + 1, 1, 1, 0, body, 1);
  }
  rt::draw_rectangle_colour(L - 3, B, R + 3, B + 10, body, body, body, body, false);
}

}  // namespace tavrin
