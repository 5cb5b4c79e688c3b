// Copies between byte buffers and surfaces.
#include <cstring>

#include "gfx_internal.hpp"
#include "rt/buffer.hpp"
#include "rt/error.hpp"
#include "rt/gfx_surface.hpp"

namespace rt {

namespace {

// The surface's pixels and the buffer's room from the offset, checked.
SurfacePixels checked(const char* fn, Buffer buffer, Surface surface, int64_t offset) {
  SurfacePixels px = gfx::detail::pixels_of(surface);
  if (!px.data) rt::raise(std::string(fn) + ": surface " + std::to_string(surface.id) + " does not exist");
  if (!buffer_exists(buffer))
    rt::raise(std::string(fn) + ": buffer " + std::to_string(buffer.id) + " does not exist");
  if (offset < 0) rt::raise(std::string(fn) + ": negative offset " + std::to_string(offset));
  return px;
}

std::string too_small(const char* fn, Buffer buffer, int64_t need, int64_t offset) {
  return std::string(fn) + ": buffer of " + std::to_string(buffer_get_size(buffer)) + " bytes cannot hold " +
         std::to_string(need) + " bytes of pixels at offset " + std::to_string(offset);
}

}  // namespace

void buffer_get_surface(Buffer buffer, Surface surface, int64_t offset) {
  SurfacePixels px = checked("buffer_get_surface", buffer, surface, offset);
  gfx::detail::touch_read(surface);
  int64_t bytes = px.size_bytes();
  if (offset > buffer_get_size(buffer) || bytes > buffer_get_size(buffer) - offset) {
    if (buffer_get_type(buffer) != buffer_grow)
      rt::raise(too_small("buffer_get_surface", buffer, bytes, offset));
    buffer_resize(buffer, offset + bytes);
  }
  std::memcpy(static_cast<uint8_t*>(buffer_get_address(buffer)) + offset, px.data,
              static_cast<size_t>(bytes));
  buffer_mark_written(buffer, offset, bytes);
}

void buffer_set_surface(Buffer buffer, Surface surface, int64_t offset) {
  SurfacePixels px = checked("buffer_set_surface", buffer, surface, offset);
  int64_t bytes = px.size_bytes();
  if (offset > buffer_get_size(buffer) || bytes > buffer_get_size(buffer) - offset)
    rt::raise(too_small("buffer_set_surface", buffer, bytes, offset));
  gfx::detail::touch_write(surface);
  std::memcpy(px.data, static_cast<const uint8_t*>(buffer_get_address(buffer)) + offset,
              static_cast<size_t>(bytes));
}

}  // namespace rt
