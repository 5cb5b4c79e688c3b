// The developer overlay's access code, its centred messages and the text-file
// converter; its pass over the controller is in shell/developer_overlay.cpp.
#include "lib/developer.hpp"

#if !TAVRIN_IS_PRODUCTION

#include "lib/buffers.hpp"
#include "lib/text.hpp"
#include "lib/views.hpp"
#include "rt/buffer.hpp"
#include "rt/dialogs.hpp"
#include "rt/files.hpp"
#include "rt/game.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

// Font of the centred message and of the read-outs (the default font when
// the game data has none of that name).
constexpr const char* kMessageFont = "fnt_developer_message";
constexpr const char* kReadoutFont = "fnt_developer_readout";

void set_font(const char* name, int halign, int valign) {
  rt::draw_set_font(rt::font_find(name));
  rt::draw_set_halign(halign);
  rt::draw_set_valign(valign);
}

}  // namespace

const char* developer_access_code() { return TAVRIN_DEVELOPER_CODE; }

void developer_entry_digits(std::string& typed) {
  // Digit characters double as their key codes, so each can be passed to the key test. A code of
  // 4, 1, 4 watches 4 and 1 once each, so one press of 4 adds a single 4.
  std::string watched;
  for (const char* d = developer_access_code(); *d != '\0'; ++d)
    if (*d >= '0' && *d <= '9' && watched.find(*d) == std::string::npos) watched += *d;
  for (char digit : watched)
    if (rt::keyboard_check_pressed(digit)) typed += digit;
}

void o_developer::on_create() {
  startUpTimer = 90;
  text = "Dev mode activated";
  timer = 90;
  startTimer = 0;
  debugTimer = 0;
  debugMouse = true;
}

// Centres on view 1 by adding half its width and height to its corner, then goes back to the
// read-out font with left and top alignment, because the draw settings outlive the call and would
// shift text drawn later.
void o_developer::draw_centred(const std::string& text) {
  set_font(kMessageFont, rt::fa_center, rt::fa_middle);
  rt::draw_text(view_get(0, 1) + view_get(2, 1) / 2, view_get(1, 1) + view_get(3, 1) / 2, rt::string_hash_to_newline(text));
  set_font(kReadoutFont, rt::fa_left, rt::fa_top);
}

void o_developer::draw_centred_message() {
  // The delay runs out before the message time starts: a startTimer of 2 gives two calls without
  // text, then a timer of 90 shows it on the next 90 calls.
  if (startTimer > 0) {
    startTimer -= 1;
  } else if (timer > 0) {
    draw_centred(text);
    timer -= 1;
  }
}

void developer_convert_text_file() {
  if (!rt::instance_exists<o_developer>()) return;
  std::string path = rt::get_open_filename("text file|*.txt", "");
  if (path.empty()) return;
  rt::TextFile file = rt::file_text_open_read(path);
  if (file.is_none()) return;
  std::string name = get_file_name_from_file_path(path);
  // Created only after the last early return, so none of them has a buffer to free.
  rt::Buffer out = rt::buffer_create(1024, rt::buffer_grow, 1);
  rt::buffer_seek(out, rt::buffer_seek_start, 0);
  while (!rt::file_text_eof(file)) rt::buffer_write(out, rt::buffer_string, rt::base64_encode(rt::file_text_readln(file)));
  rt::file_text_close(file);
  rt::buffer_save(out, rt::game_save_id() + "Files/" + name + ".bin");
  delete_buffer(out);
}

}  // namespace tavrin

#endif
