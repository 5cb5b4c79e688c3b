/*
 * Frees, refills and reads surfaces, testing that a handle exists before it is freed or restored.
 */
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

bool surface_restore_from_buffer(Owned<rt::Surface>& s, int64_t w, int64_t h, rt::Buffer b) {
  if (rt::surface_exists(s)) return true;
  // Tested before anything is created, so a mismatch leaves s untouched. At 4 bytes a pixel, a 100
  // x 50 surface needs a buffer of exactly 20000 bytes.
  if (w < 1 || h < 1 || !rt::buffer_exists(b) || rt::buffer_get_size(b) != 4 * w * h) return false;
  s = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
  rt::buffer_set_surface(b, s, 0);
  return true;
}

rt::Surface surface_create_debug(LibraryState& lib, int w, int h) {
  debug_call_stack(lib);
  return rt::surface_create(w, h);
}

std::array<double, 2> surface_getpixel_with_alpha(rt::Surface s, double x, double y) {
  uint64_t p = rt::surface_getpixel_ext(s, x, y);
  // The colour is in the low 24 bits and the alpha in the next 8: 0x80FF0000 gives 0xFF0000 and
  // 128.
  return {static_cast<double>(p & 0xFFFFFF), static_cast<double>((p >> 24) & 0xFF)};
}

}  // namespace tavrin
