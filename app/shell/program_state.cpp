// Containers and the colour field that a normal start creates.
#include "shell/program_state.hpp"

#include <cmath>

namespace tavrin {

void create_containers(ContainerState& c) {
  c.priSortSymbols = rt::ds_priority_create();
  c.listImageButtonsCreate = rt::ds_list_create();
  c.listBuildButtonsCreate = rt::ds_list_create();
  c.listExtractPdfImages = rt::ds_list_create();
  c.listColors = rt::ds_list_create();
  c.listTabs = rt::ds_list_create();
  c.listTabIndicesFree = rt::ds_list_create();
  c.mapMyStash = rt::ds_map_create();
}

namespace {

// The runtime's HSV colour on its 0-255 scales, as red, green, blue bytes.
std::array<uint8_t, 3> hsv_bytes(double h, double s, double v) {
  // Hue 255 becomes 360 degrees, which the fmod below folds back to 0, so both ends of the scale
  // are red.
  const double hue = h / 255.0 * 360.0, sat = s / 255.0, val = v / 255.0;
  // hp is the sixth of the colour circle, 0 up to 6. Hue 85 is 120 degrees, so hp is 2 and x is 0,
  // which gives pure green at full saturation.
  const double c = val * sat, hp = std::fmod(hue / 60.0, 6.0), x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  const double m = val - c;
  auto byte = [](double u) { return static_cast<uint8_t>(rt::round(u * 255.0)); };
  return {byte(r + m), byte(g + m), byte(b + m)};
}

}  // namespace

// Pixels lie row by row, with pixel (x, y) at byte (y * 256 + x) * 4. Value stays at 255, so row 0
// is white and saturation grows downwards.
void fill_colour_field(ColourFieldState& f) {
  f.buffColorPicker = rt::buffer_create(256 * 256 * 4, rt::buffer_fixed, 1);
  rt::buffer_seek(f.buffColorPicker, rt::buffer_seek_start, 0);
  auto* p = static_cast<uint8_t*>(rt::buffer_get_address(f.buffColorPicker));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x, p += 4) {
      auto rgb = hsv_bytes(x, y, 255);
      p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
    }
  // The loop wrote through the raw address, past the buffer's own write calls, so the filled range
  // is reported here.
  rt::buffer_mark_written(f.buffColorPicker, 0, 256 * 256 * 4);
}

}  // namespace tavrin
