#pragma once
// Text masks through the extension library: the script-side name of
// RenderTextMask, the writer of its settings block and the checked reading of
// its result block.
#include <cstdint>

#include "api/text.h"
#include "ext/binding.hpp"
#include "rt/handles.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_render_text_mask, RenderTextMask);

namespace ext {

// The 13 values of a RenderTextMaskSettings block, written as they stand.
struct TextMaskSettings {
  double letterHeight = 0, weight = 0, bold = 0, italic = 0, letterSpacing = 0, lineSpacing = 0, alignment = 0;
  double red = 0, green = 0, blue = 0, capacity = 0, backStitchMode = 0, backStitchOnly = 0;
};
void write_text_mask_settings(rt::Buffer block, const TextMaskSettings& s);

// The sizes a TextMaskResult block at the start of a buffer of `size` bytes
// gives, when they describe a block that lies inside it (W, H >= 1, N >= 0,
// the whole block within size bytes, in 64-bit arithmetic); false otherwise.
struct TextMaskLayout {
  int32_t width = 0, height = 0, segments = 0;
  int64_t segmentsOffset = 0;  // of the count N; the records follow it
};
bool read_text_mask_layout(rt::Buffer result, TextMaskLayout& out);

}  // namespace ext
}  // namespace tavrin
