#pragma once
// Drawing state (colour, alpha, blending, colour-write mask, filtering,
// shaders) and the shape primitives. Coordinates are those of the current
// target: room coordinates during a view pass, pixels otherwise.
#include <cstddef>
#include <functional>
#include <string>

#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

namespace rt {

// Blend modes.
inline constexpr int bm_normal = 0;
inline constexpr int bm_add = 1;
inline constexpr int bm_max = 2;
inline constexpr int bm_subtract = 3;

// Blend factors for gpu_set_blendmode_ext.
inline constexpr int bm_zero = 1;
inline constexpr int bm_one = 2;
inline constexpr int bm_src_colour = 3;
inline constexpr int bm_inv_src_colour = 4;
inline constexpr int bm_src_alpha = 5;
inline constexpr int bm_inv_src_alpha = 6;
inline constexpr int bm_dest_alpha = 7;
inline constexpr int bm_inv_dest_alpha = 8;
inline constexpr int bm_dest_colour = 9;
inline constexpr int bm_inv_dest_colour = 10;
inline constexpr int bm_src_alpha_sat = 11;
inline constexpr int bm_src_color = bm_src_colour;
inline constexpr int bm_inv_src_color = bm_inv_src_colour;
inline constexpr int bm_dest_color = bm_dest_colour;
inline constexpr int bm_inv_dest_color = bm_inv_dest_colour;

void draw_set_colour(Colour c);
Colour draw_get_colour();
// Alpha 0-1 (clamped) of the shapes, text and sprites drawn after.
void draw_set_alpha(double alpha);
double draw_get_alpha();

// One of bm_normal, bm_add, bm_max, bm_subtract; raises rt::Error otherwise.
void gpu_set_blendmode(int mode);
// Source and destination factors (bm_zero ... bm_src_alpha_sat), used for the
// colour and the alpha channels alike.
void gpu_set_blendmode_ext(int src, int dest);
// The same as gpu_set_blendmode.
void draw_set_blend_mode(int mode);
// The blend mode last set with gpu_set_blendmode, or -1 after an _ext call.
int gpu_get_blendmode();
void gpu_set_colorwriteenable(bool red, bool green, bool blue, bool alpha);
// On: bilinear filtering when sprites, surfaces and text are scaled or
// rotated; off: nearest pixel.
void gpu_set_texfilter(bool linear);
bool gpu_get_texfilter();
// Narrows the current target's clip to the pixels whose centres lie inside
// (x1, y1)-(x2, y2) in draw coordinates (the bounding box when the target is
// turned) until the matching draw_clip_pop. Pushes nest; the clip holds for
// the target that was current at the push, and a pass or target change
// starts afresh.
void draw_clip_push(double x1, double y1, double x2, double y2);
void draw_clip_pop();

// Shaders are named CPU effects: a function applied to every source pixel
// (straight-alpha R, G, B, A in 0-1) before it is blended.
struct ShaderPixel {
  float r, g, b, a;
};
using ShaderEffect = std::function<ShaderPixel(ShaderPixel)>;
// Registers (or replaces) the effect under the name and returns its handle.
Shader shader_register(const std::string& name, ShaderEffect effect);
// The handle of a registered shader, or none.
Shader shader_find(const std::string& name);
void shader_set(Shader shader);
void shader_reset();
Shader shader_current();

// Primitives. Rectangles include both corners; lines are centred on the
// segment between the two pixels' centres.
void draw_clear(Colour c);
void draw_clear_alpha(Colour c, double alpha);
void draw_point(double x, double y);
void draw_point_colour(double x, double y, Colour c);
void draw_line(double x1, double y1, double x2, double y2);
void draw_line_colour(double x1, double y1, double x2, double y2, Colour c1, Colour c2);
void draw_line_width(double x1, double y1, double x2, double y2, double w);
void draw_line_width_colour(double x1, double y1, double x2, double y2, double w, Colour c1, Colour c2);
// One segment of draw_line_width_colour_batch.
struct LineSegment {
  double x1, y1, x2, y2;
  Colour colour;
};
// The segments in order, each as draw_line_width_colour(x1, y1, x2, y2, w,
// colour, colour) would draw it, in one call. The draw recorder lists them as
// those calls.
void draw_line_width_colour_batch(const LineSegment* segments, std::size_t count, double w);
void draw_rectangle(double x1, double y1, double x2, double y2, bool outline);
// Corner colours: c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left.
void draw_rectangle_colour(double x1, double y1, double x2, double y2, Colour c1, Colour c2, Colour c3,
                           Colour c4, bool outline);
void draw_roundrect(double x1, double y1, double x2, double y2, bool outline);
void draw_roundrect_ext(double x1, double y1, double x2, double y2, double xrad, double yrad, bool outline);
// c1 the colour at the centre, c2 at the edge.
void draw_roundrect_colour_ext(double x1, double y1, double x2, double y2, double xrad, double yrad,
                               Colour c1, Colour c2, bool outline);
void draw_circle(double x, double y, double r, bool outline);
// c1 the colour at the centre, c2 at the edge.
void draw_circle_colour(double x, double y, double r, Colour c1, Colour c2, bool outline);
void draw_ellipse(double x1, double y1, double x2, double y2, bool outline);
void draw_triangle(double x1, double y1, double x2, double y2, double x3, double y3, bool outline);
void draw_triangle_colour(double x1, double y1, double x2, double y2, double x3, double y3, Colour c1,
                          Colour c2, Colour c3, bool outline);

}  // namespace rt
