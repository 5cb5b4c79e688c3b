// RenderTextMask with arbitrary text bytes: the first two bytes pick the
// settings, the rest is the text. Every result is a status the export lists,
// and the buffer holds exactly what it reports.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/text.h"
#include "core/args.hpp"

// Packs two bytes of options into a settings block, renders into a buffer prefilled with a marker
// byte, then judges by the status: a refusal must leave the marker intact, a success must report a
// size within the capacity given.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const uint8_t a = data[0], b = data[1];
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<unsigned char> settings(TAVRIN_TEXT_SETTINGS_SIZE, 0);
  tavrin::ext::Block s(settings.data());
  // With a = 0x53 the height is 1 + 3 = 4, bold 1, italic 0 and alignment 1; the added 1 keeps the
  // height above zero.
  s.set_f64(TAVRIN_TEXT_SETTINGS_LETTER_HEIGHT, 1 + (a & 15));
  s.set_f64(TAVRIN_TEXT_SETTINGS_BOLD, (a >> 4) & 1);
  s.set_f64(TAVRIN_TEXT_SETTINGS_ITALIC, (a >> 5) & 1);
  s.set_f64(TAVRIN_TEXT_SETTINGS_ALIGNMENT, (a >> 6) & 3);
  s.set_f64(TAVRIN_TEXT_SETTINGS_LETTER_SPACING, b & 3);
  s.set_f64(TAVRIN_TEXT_SETTINGS_LINE_SPACING, (b >> 2) & 3);
  s.set_f64(TAVRIN_TEXT_SETTINGS_BACK_STITCH_MODE, (b >> 4) & 3);
  s.set_f64(TAVRIN_TEXT_SETTINGS_BACK_STITCH_ONLY, (b >> 6) & 1);
  s.set_f64(TAVRIN_TEXT_SETTINGS_RED, 255);
  // The top bit of b picks a cramped buffer, so even modest results can exceed it.
  const std::size_t capacity = (b & 128) ? 600 : (std::size_t{1} << 20);
  s.set_f64(TAVRIN_TEXT_SETTINGS_CAPACITY, static_cast<double>(capacity));
  std::vector<unsigned char> out(capacity, 0x5A);

  // No length is passed, so a zero byte inside the input ends the text early.
  const double rc = RenderTextMask(nullptr, text.c_str(), settings.data(), out.data());
  if (rc != TAVRIN_API_OK) {
    if (rc != TAVRIN_API_NOTHING_DONE && rc != TAVRIN_TEXT_TOO_LARGE) std::abort();
    for (unsigned char c : out)
      if (c != 0x5A) std::abort();
    return 0;
  }
  const tavrin::ext::Block r(out.data());
  const int32_t w = r.i32(TAVRIN_TEXT_RESULT_WIDTH), h = r.i32(TAVRIN_TEXT_RESULT_HEIGHT);
  if (w <= 0 || h <= 0) std::abort();
  // The count n follows the cells, four bytes each: 10 by 5 puts it 200 bytes past their start.
  const std::size_t at = TAVRIN_TEXT_RESULT_CELLS + 4 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const int32_t n = r.i32(at);
  if (n < 0 || TAVRIN_TEXT_RESULT_SIZE(w, h, n) > static_cast<double>(capacity)) std::abort();
  return 0;
}
