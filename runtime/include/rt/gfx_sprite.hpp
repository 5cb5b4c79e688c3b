#pragma once
// Sprites (frame strips with an origin), the game-data manifest, and the
// drawing of sprites and surfaces.
#include <string>
#include <string_view>

#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

namespace rt {

// Loads a PNG or JPEG file as a sprite of `frames` frames laid side by side,
// as an image viewer shows it: in sRGB (converted from an embedded colour
// profile; CMYK through the standard CMYK profile), upright by its EXIF
// orientation, straight alpha;
// with origin (xorig, yorig); none when the file cannot be loaded.
Sprite sprite_add(const std::string& path, int frames, bool remove_back, bool smooth, int xorig, int yorig);
void sprite_delete(Sprite s);
bool sprite_exists(Sprite s);
int sprite_get_width(Sprite s);
int sprite_get_height(Sprite s);
int sprite_get_number(Sprite s);
int sprite_get_xoffset(Sprite s);
int sprite_get_yoffset(Sprite s);
// A one-frame sprite copied from the part (x, y, w, h) of the surface; none
// when the surface does not exist or the part lies outside it.
Sprite sprite_create_from_surface(Surface s, int x, int y, int w, int h, bool remove_back, bool smooth,
                                  int xorig, int yorig);
// The sprite the game data names, or none.
Sprite sprite_find(std::string_view name);

// Frame numbers wrap around the sprite's frame count (negative ones too).
void draw_sprite(Sprite s, double frame, double x, double y);
// Scale, rotation in degrees (counter-clockwise on screen), blend colour and
// alpha; the origin stays at (x, y).
void draw_sprite_ext(Sprite s, double frame, double x, double y, double xscale, double yscale, double rot,
                     Colour colour, double alpha);
void draw_sprite_part(Sprite s, double frame, double left, double top, double w, double h, double x,
                      double y);
void draw_sprite_stretched(Sprite s, double frame, double x, double y, double w, double h);

// Surfaces are drawn from their top-left corner. Drawing a surface that does
// not exist raises rt::Error.
void draw_surface(Surface s, double x, double y);
void draw_surface_ext(Surface s, double x, double y, double xscale, double yscale, double rot, Colour colour,
                      double alpha);
void draw_surface_part(Surface s, double left, double top, double w, double h, double x, double y);
void draw_surface_part_ext(Surface s, double left, double top, double w, double h, double x, double y,
                           double xscale, double yscale, Colour colour, double alpha);
void draw_surface_stretched(Surface s, double x, double y, double w, double h);
void draw_surface_stretched_ext(Surface s, double x, double y, double w, double h, Colour colour,
                                double alpha);

}  // namespace rt
