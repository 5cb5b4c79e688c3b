#pragma once
// Surfaces as caches: a surface found missing or of the wrong size is made
// anew and filled from its pixel copy; the caller draws it from the next
// frame on.
#include <functional>

#include "lib/owned.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {

// Whether the surface exists at w x h. When not, it is made (w and h at
// least 1) and handed to fill, and false is returned.
inline bool lazy_surface(Owned<rt::Surface>& s, int w, int h, const std::function<void(rt::Surface)>& fill) {
  if (rt::surface_exists(s) && rt::surface_get_width(s) == w && rt::surface_get_height(s) == h) return true;
  if (w < 1 || h < 1) return false;
  s = rt::surface_create(w, h);
  fill(s);
  return false;
}

// Whether the buffer holds exactly the surface's pixels.
inline bool holds_surface_pixels(rt::Surface s, rt::Buffer b) {
  return rt::buffer_exists(b) &&
         rt::buffer_get_size(b) == int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s) * 4;
}

// Copies the buffer into the surface when it holds exactly its pixels.
inline bool fill_from_buffer(rt::Surface s, rt::Buffer b) {
  if (!holds_surface_pixels(s, b)) return false;
  rt::buffer_set_surface(b, s, 0);
  return true;
}

// As fill_from_buffer, without copying: the surface shows the buffer's bytes
// until either is changed, when the runtime gives the surface its own copy.
inline bool share_from_buffer(rt::Surface s, rt::Buffer b) {
  if (!holds_surface_pixels(s, b)) return false;
  rt::buffer_set_surface_shared(b, s);
  return true;
}

}  // namespace tavrin
