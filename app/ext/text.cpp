/*
 * Binds text rendering to its export, writes the settings block it takes and checks the result
 * block it fills. The reader trusts no size in the result until it has been compared with the
 * buffer's real length.
 */
#include "ext/text.hpp"

#include "ext/block.hpp"
#include "rt/buffer.hpp"
#include "rt/value.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_render_text_mask, RenderTextMask);

namespace ext {

// Every field is a double, flags and colour channels included.
void write_text_mask_settings(rt::Buffer b, const TextMaskSettings& s) {
  put_f64(b, TAVRIN_TEXT_SETTINGS_LETTER_HEIGHT, s.letterHeight);
  put_f64(b, TAVRIN_TEXT_SETTINGS_WEIGHT, s.weight);
  put_f64(b, TAVRIN_TEXT_SETTINGS_BOLD, s.bold);
  put_f64(b, TAVRIN_TEXT_SETTINGS_ITALIC, s.italic);
  put_f64(b, TAVRIN_TEXT_SETTINGS_LETTER_SPACING, s.letterSpacing);
  put_f64(b, TAVRIN_TEXT_SETTINGS_LINE_SPACING, s.lineSpacing);
  put_f64(b, TAVRIN_TEXT_SETTINGS_ALIGNMENT, s.alignment);
  put_f64(b, TAVRIN_TEXT_SETTINGS_RED, s.red);
  put_f64(b, TAVRIN_TEXT_SETTINGS_GREEN, s.green);
  put_f64(b, TAVRIN_TEXT_SETTINGS_BLUE, s.blue);
  put_f64(b, TAVRIN_TEXT_SETTINGS_CAPACITY, s.capacity);
  put_f64(b, TAVRIN_TEXT_SETTINGS_BACK_STITCH_MODE, s.backStitchMode);
  put_f64(b, TAVRIN_TEXT_SETTINGS_BACK_STITCH_ONLY, s.backStitchOnly);
}

namespace {

int32_t peek_s32(rt::Buffer b, int64_t offset) {
  return static_cast<int32_t>(rt::as_number(rt::buffer_peek(b, offset, rt::buffer_s32)));
}

}  // namespace

// The output is cleared first and filled only after the last check, so a failure leaves all zeros.
bool read_text_mask_layout(rt::Buffer b, TextMaskLayout& out) {
  out = TextMaskLayout{};
  if (!rt::buffer_exists(b)) return false;
  const int64_t size = rt::buffer_get_size(b);
  // Width and height can be read only once the fixed part is known to be there.
  if (size < TAVRIN_TEXT_RESULT_CELLS) return false;
  const int64_t w = peek_s32(b, TAVRIN_TEXT_RESULT_WIDTH), h = peek_s32(b, TAVRIN_TEXT_RESULT_HEIGHT);
  if (w < 1 || h < 1) return false;
  // W and H are below 2^31 each, so W H stays below 2^62; the cell count is
  // compared before it is turned into bytes.
  if (w * h > (size - TAVRIN_TEXT_RESULT_CELLS - 4) / 4) return false;
  const int64_t cells = 4 * w * h;
  // The count follows the cells, four bytes each: a 10 x 5 mask puts it 200 bytes after their
  // start.
  const int64_t countAt = TAVRIN_TEXT_RESULT_CELLS + cells;
  const int64_t n = peek_s32(b, countAt);
  // The 4 is the count field itself; the check above has already made sure that it fits.
  if (n < 0 || n * TAVRIN_TEXT_SEGMENT_SIZE > size - countAt - 4) return false;
  out.width = static_cast<int32_t>(w);
  out.height = static_cast<int32_t>(h);
  out.segments = static_cast<int32_t>(n);
  out.segmentsOffset = countAt;
  return true;
}

}  // namespace ext
}  // namespace tavrin
