#pragma once
// A surface's pixels read through a buffer (so they count as unchanged).
#include <cstdint>
#include <vector>

#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"

inline std::vector<uint32_t> pixels_of(rt::Surface s) {
  const int64_t n = int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s);
  rt::Buffer b = rt::buffer_create(n * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(b, s, 0);
  const auto* p = static_cast<const uint32_t*>(rt::buffer_get_address(b));
  std::vector<uint32_t> out(p, p + n);
  rt::buffer_delete(b);
  return out;
}
