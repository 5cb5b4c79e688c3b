// Brightness, saturation and sharpness of a working surface, and the erase
// of one layer pixel.
#include <cstring>

#include "ext/colour.hpp"
#include "image/edit/image_tools.hpp"
#include "lib/buffers.hpp"
#include "lib/colour.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/math.hpp"

namespace tavrin {

namespace {

// Copies the surface into a buffer, adjusts it and copies it back.
void adjust(rt::Surface surface, double value, ImageAdjustment kind) {
  const int w = rt::surface_get_width(surface), h = rt::surface_get_height(surface);
  if (w < 1 || h < 1) return;
  rt::Buffer b = rt::buffer_create(int64_t{w} * h * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(b, surface, 0);
  image_adjust_pixels(kind, rt::buffer_get_address(b), w, h, value);
  rt::buffer_set_surface(b, surface, 0);
  delete_buffer(b);
}

}  // namespace

// An export that is not bound or refuses leaves the pixels as they were.
void image_adjust_pixels(ImageAdjustment kind, void* p, int w, int h, double value) {
  if (p == nullptr || w < 1 || h < 1) return;
  const double factor = map_range(value, 1, 100, 0, 2);
  const double n = static_cast<double>(w) * h;
  switch (kind) {
    case ImageAdjustment::brightness:
      if (ext_adjust_brightness.bound()) ext_adjust_brightness(p, n, factor);
      break;
    case ImageAdjustment::saturation:
      if (ext_adjust_saturation.bound()) ext_adjust_saturation(p, n, factor);
      break;
    case ImageAdjustment::sharpness:
      if (ext_adjust_sharpness.bound()) ext_adjust_sharpness(p, w, n, factor);
      break;
  }
}

void image_adjust_brightness(rt::Surface surface, double value) { adjust(surface, value, ImageAdjustment::brightness); }
void image_adjust_saturation(rt::Surface surface, double value) { adjust(surface, value, ImageAdjustment::saturation); }
void image_adjust_sharpen(rt::Surface surface, double value) { adjust(surface, value, ImageAdjustment::sharpness); }

void image_erase_pixel_through_buff(rt::Surface surface, double x, double y) {
  // The surface is in memory: the one pixel is written in place.
  const int w = rt::surface_get_width(surface), h = rt::surface_get_height(surface);
  if (w < 1 || !(x >= 0) || !(y >= 0) || x >= w || y >= h) return;
  rt::SurfacePixels px = rt::surface_pixels(surface);
  const int64_t at = (static_cast<int64_t>(y) * px.width + static_cast<int64_t>(x)) * 4;
  std::memset(px.data + at, 0, 4);
}

}  // namespace tavrin
