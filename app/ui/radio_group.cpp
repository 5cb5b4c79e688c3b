// Radio option groups of the dialogs.
#include "ui/radio_group.hpp"

#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"

namespace tavrin {

bool radio_group_run(const RadioGroup& g, rt::Sprite sprite, rt::Colour c, int scheme, bool released) {
  bool hover = false;
  // Stops at the shorter of the two lists, so g.flags[i] below stays in range.
  for (size_t i = 0; i < g.labels.size() && i < g.flags.size(); ++i) {
    double x = g.x, y = g.y + kRadioStep * static_cast<double>(i);
    bool on = !g.enabled || g.enabled(i);
    double alpha = on ? 1 : 0.5;
    rt::draw_text_colour(x + 21, y - 8, g.labels[i], c, c, c, c, alpha);
    // Marks lie 28 apart and the hit radius is 9, so the hit circles cannot overlap and one
    // release chooses at most one option.
    if (on && rt::point_distance(x, y, rt::mouse_x(), rt::mouse_y()) < kRadioHitRadius) {
      hover = true;
      if (released && !g.flags[i]) {
        // Clears the whole list, including flags without a label, so exactly one is left set.
        // Releasing on the option already chosen changes nothing.
        for (size_t j = 0; j < g.flags.size(); ++j) g.flags[j] = false;
        g.flags[i] = true;
      }
    }
    // Reads the flag after the release is handled, so a newly chosen option shows its new mark in
    // the same call. Frames come in pairs: scheme 1 uses frame 2 when unset and 3 when set.
    if (rt::sprite_exists(sprite))
      rt::draw_sprite_ext(sprite, (g.flags[i] ? 1 : 0) + 2 * scheme, x, y, 1, 1, 0, rt::c_white, alpha);
  }
  return hover;
}

}  // namespace tavrin
