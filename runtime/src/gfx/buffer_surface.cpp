// Copies between byte buffers and surfaces, and surfaces showing a buffer's
// bytes.
#include <algorithm>
#include <cstring>

#include "../core/shared_block.hpp"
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

// Before a buffer changes bytes that surfaces show, each of them takes a copy
// of its own. Their pixels stay as they were, so their content versions do
// too, but calls the frame holds back that draw one of them read the old
// memory: those are drawn first, as for a change of the surface.
void part_from_block(const rt::detail::ByteBlock* block) {
  auto& st = gfx::detail::state();
  for (size_t id = 1; id < st.surfaces.size(); ++id) {
    if (!st.surfaces[id].alive || !st.surfaces[id].px.shows(block)) continue;
    const auto& reads = st.capture.held_reads;
    if (st.capture.deferring && std::find(reads.begin(), reads.end(), static_cast<int32_t>(id)) != reads.end())
      gfx::detail::touch_write(Surface(static_cast<int32_t>(id)));
    gfx::detail::own_pixels(st.surfaces[id], "buffer change", true);
  }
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
  // A surface showing this buffer's bytes from the start holds them already.
  if (offset == 0 && px.data == rt::detail::buffer_bytes(buffer, "buffer_get_surface")) {
    buffer_mark_written(buffer, 0, bytes);
    return;
  }
  // Taking the address may part the surface from the buffer's bytes: its
  // pixels are read after.
  auto* to = static_cast<uint8_t*>(buffer_get_address(buffer)) + offset;
  std::memcpy(to, gfx::detail::pixels_of(surface).data, static_cast<size_t>(bytes));
  buffer_mark_written(buffer, offset, bytes);
}

void buffer_set_surface(Buffer buffer, Surface surface, int64_t offset) {
  SurfacePixels px = checked("buffer_set_surface", buffer, surface, offset);
  int64_t bytes = px.size_bytes();
  if (offset > buffer_get_size(buffer) || bytes > buffer_get_size(buffer) - offset)
    rt::raise(too_small("buffer_set_surface", buffer, bytes, offset));
  gfx::detail::touch_write(surface);
  // Every pixel is replaced: pixels shared with a buffer need no copy first.
  gfx::detail::own_pixels(*gfx::detail::surface_rec(surface), "buffer_set_surface", false);
  px = gfx::detail::pixels_of(surface);
  std::memcpy(px.data, rt::detail::buffer_bytes(buffer, "buffer_set_surface") + offset, static_cast<size_t>(bytes));
}

void buffer_set_surface_shared(Buffer buffer, Surface surface) {
  SurfacePixels px = checked("buffer_set_surface_shared", buffer, surface, 0);
  if (px.size_bytes() > buffer_get_size(buffer))
    rt::raise(too_small("buffer_set_surface_shared", buffer, px.size_bytes(), 0));
  // The frame loop resizes the application surface and the window reads it:
  // it takes a copy.
  if (surface == application_surface) return buffer_set_surface(buffer, surface, 0);
  rt::detail::set_part_from_block(&part_from_block);
  gfx::detail::touch_write(surface);
  gfx::detail::surface_rec(surface)->px.share(rt::detail::buffer_share_block(buffer, "buffer_set_surface_shared"));
}

}  // namespace rt
