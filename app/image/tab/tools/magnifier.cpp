// The magnifying glass (tool 3): shows the cell under the pointer, its
// colour as hexadecimal RGB and its thread number; changes nothing.
#include <cmath>
#include <string>

#include "image/layer_mapping.hpp"
#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/tools/tool_common.hpp"
#include "lib/colour.hpp"
#include "palette/catalogue.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/strings.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/info_box.hpp"

namespace tavrin {

namespace {
// Finds the layer cell under the pointer, reads its pixel and writes position, colour and thread
// beside it. image_thread_text does the catalogue lookup, and its "DMC: N/A" answer also selects
// the status sprite's frame, so that text must stay the same in both places.
constexpr int kMagnifierCursor = 18;
}

// Tests that the catalogue exists, holds the colour and has a map under it before reading "DMC"; a
// failure of any of these gives the N/A text rather than an error.
std::string image_thread_text(const CatalogueState& catalogue, double colour) {
  const rt::DsMap info = catalogue.mapAllColorsToInfo;
  if (rt::ds_exists(info) && rt::ds_map_exists(info, colour) && rt::ds_map_is_map(info, colour))
    return "DMC: " + rt::string(rt::ds_map_find_value(rt::as_map(rt::ds_map_find_value(info, colour)), "DMC"));
  return "DMC: N/A";
}

void image_tool_magnifier(ImageTab& t, const CatalogueState& catalogue, const ColourSchemeState& schemes,
                          const SettingsState& settings, FrameInput& in) {
  if (in.keyQ) return change_cursor(0);
  const LayerPoint& m = in.mouseStitch;
  const LayerHit u = image_determine_surface_to_draw(t, false);
  // Outlines the chart cell in every case; a hit adds the outline of the layer's own cell, which
  // has its own position and size.
  draw_rectangle_cursor_outline(m[2], m[3], m[2] + m[4], m[3] + m[4]);
  const std::string where = "x: " + rt::string(std::floor(m[0])) + ", y: " + rt::string(std::floor(m[1]));
  // With no layer hit there is no pixel to read, so this leaves before the surface lookup, which
  // needs a real layer index.
  if (u[0] == -1) {
    draw_info_box(schemes, settings, u[3] + u[5] + 7, u[4] + u[5] + 7, where, "");
    draw_info_box(schemes, settings, m[2] + m[4] + 7, m[3] + m[4] + 38, "Color: N/A", "DMC: N/A");
    return change_cursor(kMagnifierCursor);
  }
  draw_rectangle_cursor_outline(u[3], u[4], u[3] + u[5], u[4] + u[5]);
  const rt::Colour colour = rt::surface_getpixel(tool_layer_surface(t, static_cast<int>(u[0])), u[1], u[2]);
  const std::string hex = get_hex_string_from_color(rt::colour_get_red(colour)) +
                          get_hex_string_from_color(rt::colour_get_green(colour)) +
                          get_hex_string_from_color(rt::colour_get_blue(colour));
  const std::string dmc = image_thread_text(catalogue, colour.bgr);
  const double x = u[3] + u[5] + 7;
  draw_info_box(schemes, settings, x, u[4] + u[5] + 7, where, "");
  draw_info_box(schemes, settings, x, u[4] + u[5] + 38, "Color: $" + hex, dmc);
  // Frame 0 marks a missing thread and frame 1 a found one; the measured text width keeps the
  // sprite 4 pixels past the thread text, however long it is.
  rt::draw_sprite(rt::sprite_find(kDmcStatusSprite), dmc == "DMC: N/A" ? 0 : 1, x + rt::string_width(dmc) + 4,
                  u[4] + u[5] + 57);
  change_cursor(kMagnifierCursor);
}

}  // namespace tavrin
