// The release notes in place of the canvas, with their close button.
#include "dialogs/actions.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/files.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "image/image_state.hpp"
#include "shell/shell_state.hpp"
#include "ui/cursor.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

// Reads the notes from the updater's folder into the home state and draws them in the work area,
// with a close button at the top right. The first call just loads the text and draws nothing;
// later calls draw it and return whether the button was released on. Text is kept for the session,
// and a read that failed is not repeated.
std::string read_release_notes() {
  const std::string path = updater_folder() + "Release Notes/release_notes.txt";
  if (!rt::file_exists(path)) return "";
  rt::TextFile f = rt::file_text_open_read(path);
  if (f.is_none()) return "";
  std::string line = rt::file_text_read_string(f);
  rt::file_text_close(f);
  // One control character other than a tab rejects the whole text. The unsigned type matters: as
  // signed values, the bytes of accented UTF-8 letters could be negative and would count as
  // control characters.
  for (unsigned char ch : line)
    if ((ch < 0x20 && ch != '\t') || ch == 0x7F) return "";
  return line;
}

// Returns true just for the call that read the file. The flag is set even when nothing was read,
// so an absent file is not looked for in each frame.
bool load_release_notes_once(HomeState& home) {
  ImageTabControlState& s = image_tab_control();
  if (!home.releaseNotes.empty() || s.releaseNotesRead) return false;
  home.releaseNotes = read_release_notes();
  s.releaseNotesRead = true;
  return true;
}

bool image_release_notes(HomeState& home, const ImageState& state, FrameInput& in) {
  // The file is read once: a missing or empty one leaves the text empty, and
  // the close button still shows so the tab can be left.
  if (load_release_notes_once(home)) return false;
  const std::string& notes = home.releaseNotes;
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea), vw = view_get(2, kViewWorkArea);
  const rt::Colour t = in.paletteColor7;
  rt::draw_text_colour(vx + 5, vy + 5, rt::string_hash_to_newline(notes), t, t, t, t, 1);

  const rt::Sprite close = rt::sprite_find(kCloseButtonSprite);
  const double w = rt::sprite_get_width(close), h = rt::sprite_get_height(close);
  const double x = vx + vw - w, y = vy;
  rt::draw_sprite_ext(close, 0, x, y, 1, 1, 0, rt::c_white, 1 - 0.5 * (state.toggleDLLProcessing ? 1 : 0));
  // The view under the cursor is checked too, so a pointer over another view does not light up the
  // button.
  if (!pointer_in(x, y, x + w, y + h) || program().cursorInWindow != kViewWorkArea) return false;
  rt::draw_sprite_ext(close, 1, x, y, 1, 1, 0, rt::c_white, 1);
  change_cursor(kCursorHand);
  return released_on(in, kViewWorkArea, x, y, x + w, y + h);
}

}  // namespace tavrin
