// The project tabs' pass in the top panel: their look by the scheme, the
// hover and its info box, activation, the close question, and the drag,
// snap and packing of the strip.
#include <algorithm>
#include <limits>
#include <vector>

#include "dialogs/message_box.hpp"
#include "lib/views.hpp"
#include "project/tab_kinds.hpp"
#include "rt/game.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "shell/controller.hpp"
#include "ui/cursor.hpp"
#include "ui/info_box.hpp"
#include "ui/o_tab.hpp"
#include "shell/tab_activation.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

rt::Colour role(const Controller& c, int slot) {
  return rt::Colour(static_cast<uint32_t>(palette_colour(c.schemes, c.settings, slot)));
}

bool tabs_hidden(const Controller& c) {
  return program().tavrin_updating || c.settings.settingsDisplayReleaseNotesOnLoad ||
         c.settings.settingsDisplayReleaseNotes || message_box_current() != nullptr ||
         c.imageState.toggleDLLProcessing || c.dialogs.toggleAsyncDialogue ||
         rt::eq(c.projectState.targetFileTypeIndex, kTabNone) || rt::view_get_visible(kViewInfoPage) ||
         rt::view_get_visible(kViewSettingsPage);
}

// The drag's end: the strip is held at the anchor and snapped to the pitch.
void snap_strip(Controller& c) {
  const double anchor = program().tabAnchor;
  std::vector<o_tab*> tabs;
  rt::with<o_tab>([&](o_tab& t) { tabs.push_back(&t); });
  double least = std::numeric_limits<double>::infinity(), most = -least;
  for (const o_tab* t : tabs) least = std::min(least, t->x), most = std::max(most, t->x);
  const double m = std::min(view_get(2, kViewWorkArea), least);
  if (m > anchor)
    for (o_tab* t : tabs) t->x -= m - anchor;
  if (most < anchor)
    for (o_tab* t : tabs) t->x += anchor - most;
  double p = anchor;
  while (p - kTabButtonWidth > 0) p -= kTabButtonWidth;
  c.ui.tabsLatched = false;
  for (o_tab* t : tabs) {
    t->latched = false;
    t->x = p + kTabButtonWidth * rt::floor(t->x / kTabButtonWidth);
  }
}

}  // namespace

void o_tab::on_draw() {
  Controller* cp = program().control;
  if (cp == nullptr || rt::view_current() != kViewTopPanel) return;
  Controller& c = *cp;
  const double anchor = program().tabAnchor;
  // 1-3: the button, shown or hidden, the fade.
  const bool held = rt::mouse_check_button(1), pressed = rt::mouse_check_button_pressed(1),
             released = rt::mouse_check_button_released(1);
  const bool shown = !tabs_hidden(c) && x >= anchor - 30;
  const double target = shown ? 1 : 0;
  image_alpha += rt::sign(target - image_alpha) * kTabFadeStep;
  // 4-5: kind and colours.
  const std::string kind = rt::eq(tabFileTypeIndex, kTabImage) ? "[Edit]" : "[Build]";
  const bool active = rt::eq(tabSlot, c.projectState.tabIndex);
  // An inactive tab's name and close mark take the text role: white (role 9)
  // would vanish on the Cream scheme's cream body; the Teal scheme's text
  // role is that same white.
  rt::Colour label = role(c, active ? 13 : 3);
  rt::Colour close = active ? rt::Colour(0) : role(c, 3);
  image_blend = role(c, active ? 12 : 8);
  image_index = active ? 1 : 0;
  // 6: the body, where the tab stood before it moves this frame.
  rt::draw_sprite_ext(sprite_index, image_index, x, y, 1, 1, 0, image_blend, image_alpha);
  // 7: the name as shown.
  const rt::Font font_before = rt::draw_get_font();
  rt::draw_set_font(rt::font_find(kTabNameFont));
  const std::string name = tab_shown_name(tabFileName);
  // 8: the pointer.
  bool hovered = false;
  if (latched) {
    x = rt::mouse_x() - xOffset;
  } else {
    const double mx = rt::mouse_x(), my = rt::mouse_y();
    hovered = shown && rt::window_mouse_get_y() < view_get(14, kViewTopPanel) &&
              rt::point_in_rectangle(mx, my, x + 18, y + 1, x + 193, y + 26);
    if (hovered) {
      change_cursor(kCursorHand);
      if (!active) rt::draw_sprite_ext(sprite_index, 3, x, y, 1, 1, 0, role(c, 10), image_alpha);
      if (infoTimer > 0) {
        infoTimer -= 1;
        rt::frame_keep_drawing();  // the info box shows when the count ends
      } else
        draw_info_box(c.schemes, c.settings, mx + 20, my + 25, tabFileName, "");
      if (rt::point_in_rectangle(mx, my, x + 173, y + 5, x + 188, y + 21)) {
        rt::draw_sprite_ext(sprite_index, 4, x, y - 1, 1, 1, 0, rt::Colour(0), image_alpha / 2);
        if (pressed) {
          clicked = true;
        } else if (released && clicked) {
          clicked = false;
          c.dialogs.targetTabToDelete = tabSlot;
          show_message_box(c.ui, kTabCloseQuestion, messageBoxDeleteTab);
        }
      } else if (pressed) {
        clicked = true;
      } else if (held && clicked) {
        if (latchTimer > 0) {
          latchTimer -= 1;
          rt::frame_keep_drawing();
        } else {
          c.ui.tabsLatched = true;
          rt::with<o_tab>([&](o_tab& t) {
            t.xOffset = mx - t.x;
            t.latched = true;
          });
        }
      } else if (released && clicked &&
                 (tabFileName != c.projectState.targetFileName ||
                  !rt::eq(tabFileTypeIndex, c.projectState.targetFileTypeIndex))) {
        clicked = false;
        rt::draw_set_font(font_before);
        activate_tab(c, *this);
        rt::draw_set_font(rt::font_find(kTabNameFont));
      }
    }
    // Packing: the gap of a closed tab closes by itself.
    if (x > anchor && rt::instance_place(*this, x - kTabPackStep, y, rt::object_index<o_tab>()) == rt::noone)
      x -= kTabPackStep;
  }
  // 9-11: the close mark and the labels at the new place.
  if (!hovered) {
    infoTimer = infoTimerInitial;
  } else {
    label = role(c, 11);
    close = rt::Colour(0);
  }
  rt::draw_sprite_ext(sprite_index, 2, x, y - 1, 1, 1, 0, close, image_alpha);
  rt::draw_set_font(rt::font_find(kTabKindFont));
  rt::draw_text_colour(x + 23, y + 5, kind, label, label, label, label, image_alpha);
  const double w = rt::string_width(kind + "  ");
  rt::draw_set_font(rt::font_find(kTabNameFont));
  rt::draw_text_colour(x + 23 + w, y + 5, name, label, label, label, label, image_alpha);
  rt::draw_set_font(font_before);
  // 12: the end of a drag, by the tab it started from. A press that no
  // release over this tab consumed ends here too, so it never acts later.
  if (released) {
    if (latched && latchTimer <= 0) snap_strip(c);
    latchTimer = initialLatchTimer;
    clicked = false;
  }
}

}  // namespace tavrin
