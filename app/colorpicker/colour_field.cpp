// The colour field of the colour picker.
#include "colorpicker/colour_picker_state.hpp"

#include "lib/colour.hpp"
#include "rt/buffer.hpp"

namespace tavrin {

void fill_colour_field(ColourPickerState& f) {
  f.buffColorPicker = rt::buffer_create(256 * 256 * 4, rt::buffer_fixed, 1);
  rt::buffer_seek(f.buffColorPicker, rt::buffer_seek_start, 0);
  auto* p = static_cast<uint8_t*>(rt::buffer_get_address(f.buffColorPicker));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x, p += 4) {
      // Hue and saturation on the runtime's 0-255 scales, full value.
      const uint32_t c = hsv_to_rgb(x / 255.0 * 360.0, y / 255.0, 1.0).bgr;
      p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = 255;
    }
  rt::buffer_mark_written(f.buffColorPicker, 0, 256 * 256 * 4);
}

}  // namespace tavrin
