#pragma once
// Surfaces: CPU RGBA pixel grids that drawing targets and that can be drawn.
// Pixels are stored as 4 bytes R, G, B, A, rows top to bottom, no padding.
#include <cstdint>
#include <string>

#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

namespace rt {

// The surface the views compose the frame into; sized to the window by the
// frame loop (gfx::application_surface_fit). It always has id 0.
inline constexpr Surface application_surface{0};

// Largest surface side and byte size; larger requests raise rt::Error.
inline constexpr int kSurfaceMaxSide = 16384;
inline constexpr int64_t kSurfaceMaxBytes = int64_t{1} << 30;

// A new surface of w x h pixels, cleared to transparent black. Raises
// rt::Error (and allocates nothing) for sizes below 1 or beyond the limits.
Surface surface_create(int w, int h);
// Frees the surface; does nothing for a surface that does not exist. The
// application surface cannot be freed.
void surface_free(Surface s);
bool surface_exists(Surface s);
// The number of live surfaces besides the application surface (leak checks
// in tests).
int64_t surface_count();
// Gives the surface a new size, cleared to transparent black; in the memory
// it holds when that has room (its pixels no buffer shares).
void surface_resize(Surface s, int w, int h);
// Width and height in pixels; -1 for a surface that does not exist.
int surface_get_width(Surface s);
int surface_get_height(Surface s);

// Pushes the surface on the target stack: drawing goes into it, in its own
// pixel coordinates, until surface_reset_target. Raises rt::Error for a
// surface that does not exist.
bool surface_set_target(Surface s);
// Pops the target stack; false when it was empty.
bool surface_reset_target();
// The surface drawing currently goes into.
Surface surface_get_target();

// The pixel's colour 0xBBGGRR; 0 outside the surface or for a missing one.
Colour surface_getpixel(Surface s, double x, double y);
// The pixel's colour in bits 0-23 and its alpha (0-255) in bits 24-31.
uint32_t surface_getpixel_ext(Surface s, double x, double y);

// Copies the whole of src into dest with its top-left at (x, y), replacing
// the pixels (no blending), clipped to dest.
void surface_copy(Surface dest, int x, int y, Surface src);
// Copies the part (xs, ys, ws, hs) of src likewise.
void surface_copy_part(Surface dest, int x, int y, Surface src, int xs, int ys, int ws, int hs);

// Writes the surface as a PNG file (to a temporary name, then renamed).
// False when the surface does not exist or the file cannot be written.
bool surface_save(Surface s, const std::string& path);

// Copies the surface's pixels (4 bytes R, G, B, A each, rows top to bottom)
// into the buffer from the byte offset on. A grow buffer grows to hold them;
// any other buffer too small, a negative offset, or a surface or buffer that
// does not exist raises rt::Error and writes nothing.
void buffer_get_surface(Buffer buffer, Surface surface, int64_t offset);
// Copies width x height x 4 bytes of the buffer from the byte offset on into
// the surface, replacing every pixel, alpha included. Raises rt::Error, and
// changes nothing, when the buffer holds fewer bytes from the offset or
// either does not exist.
void buffer_set_surface(Buffer buffer, Surface surface, int64_t offset);
// As buffer_set_surface(buffer, surface, 0), without copying: the surface
// shows the buffer's bytes until either of the two changes, when the surface
// takes a copy of its own first and the buffer keeps its bytes and address.
// Changes are drawing, surface_pixels, copies and resizes of the surface, and
// the buffer's writes, resizes and buffer_get_address. Deleting, freeing or
// losing either leaves the other as it was. A write through an address of the
// buffer taken before this call, with no buffer call since, would reach the
// surface too: take the address again. The application surface gets a copy.
// Raises rt::Error as buffer_set_surface does.
void buffer_set_surface_shared(Buffer buffer, Surface surface);

// Direct pixel access for the runtime's own facilities (buffer copies, the
// window backend): rows of 4-byte R, G, B, A pixels. data is null for a
// surface that does not exist.
struct SurfacePixels {
  uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int64_t size_bytes() const { return int64_t{width} * height * 4; }
};
SurfacePixels surface_pixels(Surface s);
// The pixels for reading only, as buffer_get_surface reads them: no change is
// counted and a surface showing a buffer's bytes goes on showing them.
// Nothing may be written through it; valid until the surface next changes.
// Null for a surface that does not exist.
const uint8_t* surface_get_read_address(Surface s);

}  // namespace rt
