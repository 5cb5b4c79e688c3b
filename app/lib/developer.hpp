#pragma once
// The developer overlay of builds that are not production builds: read-outs
// beside the pointer, screenshots of the application surface, pixel nudges of
// the work area and the Tab adjustment of debugX, debugY and debugZ; and the
// text-file converter of o_control's M key.
#if !TAVRIN_IS_PRODUCTION

#include <string>

#include "rt/instance.hpp"

namespace tavrin {

// The access code typed on the digit keys to open the overlay (a setting of
// the build).
const char* developer_access_code();

// Appends to typed each digit of the access code pressed this frame, each
// distinct digit once, in the order of its first place in the code (a code
// with a repeated digit is typed by pressing it again).
void developer_entry_digits(std::string& typed);

class o_developer : public rt::Instance {
 public:
  static constexpr const char* object_name = "o_developer";

  double startUpTimer = 0;
  std::string text;
  double timer = 0;
  double startTimer = 0;
  double debugTimer = 0;
  bool debugMouse = false;

  void on_create() override;
  // The overlay's pass over the active tab (a top-level entry: it reads the
  // controller).
  void on_draw() override;

 private:
  // The key action of this pass; false when the overlay destroyed itself.
  bool key_action();
  void save_screenshots(int key);
  void draw_readouts();
  void draw_centred_message();
  // The text centred in the work area in the message font.
  static void draw_centred(const std::string& text);
};

// The M key of o_control: while an overlay exists, asks for a text file and
// writes it as "Files/<base name>.bin" in the save area, one record per line:
// the base64 of the line's bytes (its line break included), then a 0 byte.
void developer_convert_text_file();

}  // namespace tavrin

#endif
