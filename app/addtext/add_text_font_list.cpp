/*
 * Draws one frame of a scrolling list of font names and handles its mouse input, loading TrueType
 * faces on demand. The rows are painted in local coordinates into a surface, which clips them, and
 * the surface is then placed one pixel inside the frame. Scroll position and handle latch live on
 * the dialog; the selected index and the face cache live in AddTextState. Rows are drawn before
 * wheel and handle input is read, so a scroll moves them in the next frame while the handle moves
 * at once.
 */
#include "addtext/add_text_font_list.hpp"

#include <cmath>
#include <fstream>

#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_render.hpp"
#include "addtext/add_text_state.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "truetype/font_check.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"

namespace tavrin {

namespace {

constexpr double kRow = 42;
constexpr double kHandleStrip = 19;
constexpr double kHandleLength = 79;
constexpr double kWheelStep = 84;
constexpr double kNameInset = 10;
constexpr uint32_t kHighlight = 220;
constexpr double kFacePoints = 20;
constexpr int kFaceFirst = 32, kFaceLast = 127;
constexpr double kUnavailableAlpha = 0.4;
constexpr std::streamoff kMaxFaceBytes = std::streamoff{64} << 20;

rt::Colour role(const Controller& c, const MessageBoxState& d, int r) {
  return rt::Colour(static_cast<uint32_t>(c.schemes.colorPalette[d.lightMode != 0 ? 1 : 0][static_cast<size_t>(r)]));
}

double clamp_round(double v, double m) { return rt::round(rt::clamp(v, 0, m)); }

// A face for the list: the file passes the same structure check as the text
// mask's font loader first, so a truncated or damaged file is refused, never
// read out of bounds.
rt::Font load_face(const std::string& path) {
  // Opening at the end makes tellg give the file size; on failure it gives -1, which the lower
  // limit below also refuses.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return rt::Font();
  const std::streamoff size = in.tellg();
  if (size < 12 || size > kMaxFaceBytes) return rt::Font();
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) return rt::Font();
  uint32_t start = 0;
  if (!truetype::CheckTrueTypeFile(bytes, start)) return rt::Font();
  return rt::font_add(path, kFacePoints, false, false, kFaceFirst, kFaceLast);
}

// The face of TrueType row i, loaded on its first use; none when it failed.
rt::Font row_face(AddTextState& s, size_t i) {
  if (i >= s.addedTextFontAsset.size() || i >= s.addedTextFontFile.size()) return rt::Font();
  rt::Font& face = s.addedTextFontAsset[i];
  if (face.id == kAddTextFontNotLoaded) {
    const std::string& file = s.addedTextFontFile[i].empty() ? std::string(kAddTextBlockFaceFile) : s.addedTextFontFile[i];
    const rt::Font loaded = load_face(add_text_font_path(file));
    // Storing the failed marker instead of an empty handle keeps the test above false from now on,
    // so a bad file is not read again in each frame that shows its row.
    face = rt::font_exists(loaded) ? loaded : rt::Font(kAddTextFontFailed);
  }
  return rt::font_exists(face) ? face : rt::Font();
}

}  // namespace

bool show_message_box_add_text_font_list(Controller& c, MessageBoxState& d, double x, double y, double w, double h,
                                         bool pressed, bool held) {
  AddTextState& s = c.addText;
  const rt::Font interfaceFont = rt::draw_get_font();
  const double W = w - 1, V = h - 1;
  const bool lines = add_text_lines_mode(s);
  const std::vector<std::string>& names = lines ? s.addedLineFontName : s.addedTextFontName;
  double& selection = lines ? s.addTextLineFontIndex : s.addTextFontIndex;
  const double n = static_cast<double>(names.size());
  const double S = selection;
  // M is the largest scroll offset and T the distance the handle can travel. With 51 rows and V =
  // 420, M is 2142 - 420 = 1722 and T is 341; a scroll of 861 puts the handle 170.5 pixels down.
  const double M = rt::max(0.0, kRow * n - V);
  const double T = V - kHandleLength;
  const double X = x + w - 17;
  const auto handle_top = [&] { return M > 0 ? y + 1 + d.addTextFontScrollY / M * T : y + 1; };
  bool result = false;

  if (d.addTextScrollToFont) {
    // Centres the selected row: for S = 10 and V = 420 the offset is 420 + 21 - 210 = 231, which
    // puts the row's middle at 210. The clamp below corrects it near the ends.
    d.addTextFontScrollY = kRow * S + 21 - V / 2;
    d.addTextScrollToFont = false;
  }
  // Clamped in each frame, as the list can shrink from 51 to 11 rows when lines mode comes on.
  d.addTextFontScrollY = clamp_round(d.addTextFontScrollY, M);

  const double mx = rt::mouse_x(), my = rt::mouse_y();
  const bool inWork = program().cursorInWindow == 1;
  const bool overRows = inWork && rt::point_in_rectangle(mx, my, x + 1, y + 1, x + W - kHandleStrip, y + V);
  const double hoverRow = std::floor((my - (y + 1) + d.addTextFontScrollY) / kRow);

  add_text_fit_surface(d.addTextFontListSurf, static_cast<int>(W), static_cast<int>(V));
  rt::surface_set_target(d.addTextFontListSurf);
  rt::draw_clear_alpha(role(c, d, 22), 1);

  const rt::Colour nameColour = role(c, d, 3), separator = role(c, d, 16);
  for (size_t i = 0; i < names.size(); ++i) {
    const double r = kRow * static_cast<double>(i) - d.addTextFontScrollY;
    // Skipping hidden rows also keeps row_face from loading their files.
    if (r + kRow < 0 || r > V) continue;
    const bool line = r + 41 < V - 1;
    if (line) rt::draw_line_colour(0, r + 41, W, r + 41, separator, separator);
    rt::draw_set_valign(rt::fa_middle);
    // A face that could not be loaded shows its row as unavailable: the
    // name in the interface font, dimmed (still selectable).
    double alpha = 1;
    if (!lines) {
      const rt::Font face = row_face(s, i);
      if (rt::font_exists(face)) rt::draw_set_font(face);
      else alpha = kUnavailableAlpha;
    }
    rt::draw_text_colour(kNameInset, r + 21, names[i], nameColour, nameColour, nameColour, nameColour, alpha);
    // Back to the caller's font, so that a later row without a face does not inherit this one's.
    rt::draw_set_font(interfaceFont);
    rt::draw_set_valign(rt::fa_top);
    const double b = line ? r + 40 : r + 41;
    const bool hovered = overRows && hoverRow == static_cast<double>(i);
    if (static_cast<double>(i) == S || hovered) draw_rectangle_color_outline(0, r, W - 1, b, 3, rt::Colour(kHighlight));
    if (hovered) {
      change_cursor(kCursorHand);
      // S still holds the index from the start of the frame, so writing through selection does not
      // affect the comparisons for the remaining rows.
      if (pressed && static_cast<double>(i) != S) {
        selection = static_cast<double>(i);
        result = true;
      }
    }
  }

  rt::surface_reset_target();
  rt::draw_surface(d.addTextFontListSurf, x + 1, y + 1);
  draw_rectangle_color_outline(x, y, x + w, y + h, 1, rt::Colour(d.lightMode != 0 ? 0xFFFFFF : 0));

  // The scroll handle.
  double Y = handle_top();
  const bool overHandle = inWork && rt::point_in_rectangle(mx, my, X, Y, X + kHandleStrip, Y + kHandleLength);
  if (pressed && overHandle) {
    d.addTextFontLatched = true;
    // The grab point within the handle is kept, so the handle does not jump to put its top under
    // the pointer.
    d.addTextFontLatchOffset = my - Y;
  }
  if (!held) d.addTextFontLatched = false;
  if (d.addTextFontLatched) {
    // Inverts handle_top: with T = 341 and M = 1722, a handle top 170.5 pixels down gives 861. An
    // area too short for the handle to travel gives 0 instead of a division by zero.
    d.addTextFontScrollY = T > 0 ? rt::clamp((my - d.addTextFontLatchOffset - (y + 1)) / T, 0, 1) * M : 0;
  } else if (inWork && rt::point_in_rectangle(mx, my, x, y, x + w, y + h) &&
             (rt::mouse_wheel_up() || rt::mouse_wheel_down())) {
    d.addTextFontScrollY += rt::mouse_wheel_down() ? kWheelStep : -kWheelStep;
  }
  d.addTextFontScrollY = clamp_round(d.addTextFontScrollY, M);
  Y = handle_top();
  const rt::Sprite handle = rt::sprite_find(kSpriteAddTextScrollHandle);
  if (rt::sprite_exists(handle)) {
    const rt::Colour white(0xFFFFFF);
    // Turned by 90 degrees, the sprite extends upward from the point it is drawn at, hence the
    // handle's lower end as the position.
    rt::draw_sprite_ext(handle, d.lightMode != 0 ? 1 : 0, X, Y + kHandleLength, 1, 1, 90, white, 1);
    if (overHandle || d.addTextFontLatched) rt::draw_sprite_ext(handle, 2, X, Y + kHandleLength, 1, 1, 90, white, 0.5);
  }
  if (overHandle || d.addTextFontLatched) change_cursor(kCursorHand);
  return result;
}

}  // namespace tavrin
