// The panels' column of radio choices.
#include "image/tab/panels/radio_column.hpp"

#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"
#include "ui/radio_group.hpp"

namespace tavrin {

namespace {
// Draws a column of labelled radio marks and moves the choice on a mouse release, keeping the
// flags exclusive. The caller owns the flag array, and the returned index tells it in the same
// frame that the choice changed.
constexpr const char* kRadioButtonSprite = "spr_radio";  // 2 x scheme + state, centred
}

int panel_radio_column(const SettingsState& settings, FrameInput& in, const std::vector<std::string>& labels,
                       bool* chosen, size_t count, double x, double y, bool enabled) {
  const rt::Sprite sprite = rt::sprite_find(kRadioButtonSprite);
  const double scheme = settings.settingsToggleLightMode;
  int picked = -1;
  rt::draw_set_halign(rt::fa_right);
  for (size_t i = 0; i < count && i < labels.size(); ++i) {
    const double ry = y + kRadioStep * static_cast<double>(i);
    rt::draw_text_colour(x - 19, ry - 8, labels[i], in.paletteColor3, in.paletteColor3, in.paletteColor3,
                         in.paletteColor3, 1);
    if (enabled && rt::point_distance(x, ry, rt::mouse_x(), rt::mouse_y()) < kRadioHitRadius) {
      in.widgetHovered = true;
      if (in.mouseLeftReleased && !chosen[i]) {
        // Clears all count flags, including those beyond the labels, which get no mark.
        for (size_t j = 0; j < count; ++j) chosen[j] = false;
        chosen[i] = true;
        picked = static_cast<int>(i);
      }
    }
    // Drawn after the flags change, so a new choice shows at once; scheme 1 and chosen gives frame
    // 3.
    rt::draw_sprite(sprite, 2 * scheme + (chosen[i] ? 1 : 0), x, ry);
  }
  rt::draw_set_halign(rt::fa_left);
  return picked;
}

}  // namespace tavrin
