// The text mask render: the settings block from the Add Text
// choices, one call of the library, and the mask and segments read back.
#include "addtext/add_text_render.hpp"

#include "addtext/add_text_fonts.hpp"
#include "addtext/add_text_state.hpp"
#include "ext/text.hpp"
#include "lib/debug_log.hpp"
#include "lib/program_state.hpp"
#include "lib/surfaces.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/value.hpp"

namespace tavrin {

namespace {

ext::TextMaskSettings settings_of(const AddTextState& s) {
  const bool lines = add_text_lines_mode(s);
  // The cast through int64_t is defined for a small negative double, which a direct cast to
  // uint32_t is not. Red is the low byte, so 255 gives red 255 with green and blue 0.
  const auto colour = static_cast<uint32_t>(static_cast<int64_t>(s.addTextColor));
  ext::TextMaskSettings b;
  b.letterHeight = s.addTextLetterHeight;
  b.weight = s.addTextWeight;
  b.bold = s.addTextBold ? 1 : 0;
  b.italic = s.addTextItalic ? 1 : 0;
  b.letterSpacing = s.addTextLetterSpacing;
  b.lineSpacing = s.addTextLineSpacing;
  b.alignment = s.addTextAlign;
  b.red = colour & 0xFF;
  b.green = (colour >> 8) & 0xFF;
  b.blue = (colour >> 16) & 0xFF;
  b.capacity = static_cast<double>(kAddTextOutBytes);
  // 0 means off, so the styles 0 to 2 are sent as 1 to 3.
  b.backStitchMode = s.addTextBackStitch ? s.addTextBackStitchMode + 1 : 0;
  // Lines mode forces this on whatever the stored option says.
  b.backStitchOnly = s.addTextBackStitch && (s.addTextBackStitchOnly || lines) ? 1 : 0;
  return b;
}

double call_library(const std::string& path, const std::string& text, MessageBoxState& d) {
  if (!ext_render_text_mask.bound()) return -1;
  if (!rt::buffer_exists(d.addTextSettingsBuff) || !rt::buffer_exists(d.addTextOutBuff)) return -1;
  return ext_render_text_mask(path.c_str(), text.c_str(), rt::buffer_get_address(d.addTextSettingsBuff),
                              rt::buffer_get_address(d.addTextOutBuff));
}

int32_t peek_s32(rt::Buffer b, int64_t offset) {
  return static_cast<int32_t>(rt::as_number(rt::buffer_peek(b, offset, rt::buffer_s32)));
}

}  // namespace

// Runs in a fixed order: write the settings, call the library, drop the former mask, then check
// the result block before reading it. Any result other than 1 leaves the dialog without a mask, as
// the sizes stay 0 and the segments empty.
void show_message_box_add_text_render(const AddTextState& s, LibraryState& lib, MessageBoxState& d) {
  const std::string path = add_text_font_path(add_text_selected_font_file(s));
  if (rt::buffer_exists(d.addTextSettingsBuff) && rt::buffer_exists(d.addTextOutBuff)) {
    ext::TextMaskSettings b = settings_of(s);
    // The library is told the buffer's real size, in place of the constant from settings_of.
    b.capacity = static_cast<double>(rt::buffer_get_size(d.addTextOutBuff.get()));
    ext::write_text_mask_settings(d.addTextSettingsBuff, b);
  }
  d.addTextResult = call_library(path, s.addTextString, d);

  // Whatever the result, the old mask goes.
  d.addTextMaskSurf.reset();
  d.addTextMaskWidth = 0;
  d.addTextMaskHeight = 0;
  d.addTextBackSegs.clear();
  if (d.addTextResult != 1) return;

  // The block's sizes are checked against the buffer before anything is read.
  ext::TextMaskLayout layout;
  if (!ext::read_text_mask_layout(d.addTextOutBuff, layout)) {
    debug(lib, {"ADD TEXT", "text mask result sizes do not fit the buffer"});
    d.addTextResult = -2;
    return;
  }
  d.addTextMaskWidth = layout.width;
  d.addTextMaskHeight = layout.height;
  add_text_restore_mask(d);
  d.addTextBackSegs.reserve(static_cast<size_t>(layout.segments) * 4);
  // The four-byte values begin 4 bytes past segmentsOffset; the first value of segment 2, counted
  // from 0, is i = 8, at segmentsOffset + 36.
  for (int64_t i = 0; i < static_cast<int64_t>(layout.segments) * 4; ++i)
    d.addTextBackSegs.push_back(peek_s32(d.addTextOutBuff, layout.segmentsOffset + 4 + 4 * i));
}

void add_text_fit_surface(Owned<rt::Surface>& surface, int w, int h) {
  if (rt::surface_exists(surface) && (rt::surface_get_width(surface) != w || rt::surface_get_height(surface) != h))
    surface.reset();
  if (!rt::surface_exists(surface)) surface = rt::surface_create(w, h);
}

void add_text_restore_mask(MessageBoxState& d) {
  // A surface can be lost while the sizes stay on the dialog. The result buffer still holds the
  // cells, so the picture comes back without another library call, provided the buffer is left
  // untouched between renders.
  if (!(d.addTextMaskWidth > 0) || !(d.addTextMaskHeight > 0) || rt::surface_exists(d.addTextMaskSurf)) return;
  if (!rt::buffer_exists(d.addTextOutBuff)) return;
  const int w = static_cast<int>(d.addTextMaskWidth), h = static_cast<int>(d.addTextMaskHeight);
  d.addTextMaskSurf = rt::surface_create(w, h);
  rt::buffer_set_surface(d.addTextOutBuff, d.addTextMaskSurf, TAVRIN_TEXT_RESULT_CELLS);
}

}  // namespace tavrin
