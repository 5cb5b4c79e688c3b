// The info box.
#include "ui/info_box.hpp"

#include "rt/gfx_draw.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "ui/colour_schemes.hpp"

namespace tavrin {

namespace {
constexpr int kInfoFillRole = 21;
constexpr int kTextRole = 3;
constexpr double kMargin = 5, kRadius = 10;
}  // namespace

void draw_info_box(const ColourSchemeState& schemes, const SettingsState& settings, double x, double y, const std::string& first, const std::string& second) {
  const rt::Colour fill(static_cast<uint32_t>(palette_colour(schemes, settings, kInfoFillRole)));
  const rt::Colour text(static_cast<uint32_t>(palette_colour(schemes, settings, kTextRole)));
  // The "#" goes in even when the second line is empty. The box's height is therefore taken from
  // the first line alone and not from this string.
  const std::string all = rt::string_hash_to_newline(first + "#" + second);
  const double w = rt::string_width(all);
  // The second line counts as tall as the first.
  const double h = rt::string_height(rt::string_hash_to_newline(first)) * (second.empty() ? 1 : 2);
  // The margin is added outside the text: a text 100 wide and 20 high at (50, 50) gets a box from
  // (45, 45) to (155, 75). The fill goes first so that the black outline and then the text land on
  // top of it.
  rt::draw_roundrect_colour_ext(x - kMargin, y - kMargin, x + w + kMargin, y + h + kMargin, kRadius, kRadius, fill,
                                fill, false);
  rt::draw_roundrect_colour_ext(x - kMargin, y - kMargin, x + w + kMargin, y + h + kMargin, kRadius, kRadius,
                                rt::Colour(0), rt::Colour(0), true);
  rt::draw_text_colour(x, y, all, text, text, text, text, rt::draw_get_alpha());
}

}  // namespace tavrin
