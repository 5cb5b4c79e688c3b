#include "lib/surfaces.hpp"

#include "lib/buffers.hpp"
#include "lib/error_log.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

void delete_surface(rt::Surface s) {
  if (rt::surface_exists(s)) rt::surface_free(s);
}

void delete_surface_buffer(rt::Surface s, rt::Buffer b) {
  delete_surface(s);
  delete_buffer(b);
}

rt::Surface surface_create_debug(LibraryState& lib, int w, int h) {
  debug_call_stack(lib);
  return rt::surface_create(w, h);
}

std::array<double, 2> surface_getpixel_with_alpha(rt::Surface s, double x, double y) {
  uint64_t p = rt::surface_getpixel_ext(s, x, y);
  return {static_cast<double>(p & 0xFFFFFF), static_cast<double>((p >> 24) & 0xFF)};
}

}  // namespace tavrin
