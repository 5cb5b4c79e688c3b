// The release notes in place of a build tab's work-area content, with their
// close button.
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "shell/build/work_area.hpp"
#include "shell/controller.hpp"
#include "shell/release_notes_hide.hpp"
#include "ui/cursor.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

void build_release_notes_panel(Controller& c, BuildInput& in) {
  // Read once a run: a missing, empty or binary file leaves the text empty
  // and the close button still shows, so the panel can be left.
  if (load_release_notes_once(c.home)) return;
  const double left = view_get(0, kViewWorkArea), top = view_get(1, kViewWorkArea);
  const double width = view_get(2, kViewWorkArea);
  const rt::Colour t = in.paletteColor3;
  rt::draw_set_font(rt::font_find(kUiFont));
  rt::draw_set_halign(0);
  rt::draw_set_valign(0);
  rt::draw_text_colour(left + 5, top + 5, rt::string_hash_to_newline(c.home.releaseNotes), t, t, t, t, 1);

  const rt::Sprite close = rt::sprite_find(kCloseButtonSprite);
  const double w = rt::sprite_get_width(close), h = rt::sprite_get_height(close);
  const double x = left + width - w;
  rt::draw_sprite_ext(close, 0, x, top, 1, 1, 0, rt::c_white, 1 - 0.5 * (c.imageState.toggleDLLProcessing ? 1 : 0));
  if (!pointer_in(x, top, x + w, top + h) || program().cursorInWindow != kViewWorkArea) return;
  change_cursor(kCursorHand);
  rt::draw_sprite_ext(close, 1, x, top, 1, 1, 0, rt::c_white, 1);
  if (in.mouseLeftReleased) hide_release_notes(c);
}

}  // namespace tavrin
