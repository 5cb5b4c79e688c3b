// Pictures of the renderer's fast paths checked against checksums of the
// pictures the straightforward per-pixel renderer made. Each scene draws over
// a noisy destination (every alpha, every colour) from a source that mixes
// opaque, translucent and empty pixels in runs and alone, so a fast path
// that treats a run, an edge or a rounding differently changes the sum.
#include <cstdint>
#include <functional>
#include <tuple>

#include "gfx_fixture.hpp"
#include "rt/gfx_vector.hpp"

using namespace rt;

namespace {

constexpr int kW = 160, kH = 120;
// The macro has to be a string literal, since it is joined to the path at compile time. The
// checksum of the text scene depends on the glyphs of this font file.
const std::string kFont = TAVRIN_BIN_DIR "/fonts/DejaVuSans.ttf";

// A small deterministic generator, so the pictures never depend on the library.
struct Noise {
  uint32_t s;
  uint32_t next() {
    // The multiplication wraps modulo 2^32 by design of unsigned arithmetic. The low bits of such
    // a generator repeat quickly, so the result folds the high bits into them while the stored
    // state stays unfolded. Changing a constant, or the number of calls made per pixel, changes
    // the pictures and with them the stored sums.
    s = s * 1664525u + 1013904223u;
    return s ^ (s >> 15);
  }
};

// Writes the raw pixels directly, so neither blend mode nor write mask affects the noise. All 32
// bits are random, alpha included. The single index over width times height relies on rows lying
// back to back.
void fill_noise(Surface s, uint32_t seed) {
  auto* px = reinterpret_cast<uint32_t*>(surface_pixels(s).data);
  Noise n{seed};
  for (int i = 0; i < surface_get_width(s) * surface_get_height(s); ++i) px[i] = n.next();
}

// 37 x 23: runs of opaque, empty and translucent pixels, and scattered ones.
Surface source() {
  constexpr int w = 37, h = 23;
  Surface s = surface_create(w, h);
  auto* px = reinterpret_cast<uint32_t*>(surface_pixels(s).data);
  Noise n{7};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // One number is taken for the colour here and a second one only in the branches that need a
      // random alpha, so the sequence depends on the block pattern as well as on the seed.
      uint32_t c = n.next() & 0xFFFFFFu, a;
      // Blocks of 5 x 4 pixels step through the four kinds along both axes. Pixel (12, 9) gives 2
      // + 2 = 4, and 4 % 4 = 0, so it is opaque. As 37 and 23 are not multiples of 5 and 4, the
      // last blocks are cut short, which gives runs of uneven length at the edges.
      switch ((x / 5 + y / 4) % 4) {
        case 0:
          a = 255;
          break;
        case 1:
          // The pixel keeps its random colour under alpha 0, so a path that lets the colour of an
          // empty pixel leak into the result changes the sum.
          a = 0;
          break;
        case 2:
          a = n.next() & 0xFF;
          break;
        default:
          // About one pixel in three is opaque and the rest are empty, which breaks the runs up
          // into single pixels.
          a = (n.next() % 3 == 0) ? 255 : 0;
          break;
      }
      px[y * w + x] = c | (a << 24);
    }
  return s;
}

// Each byte is mixed in before the multiplication, so the sum depends on the order of the bytes as
// well as their values, and the product wraps modulo 2^64. The colour of a fully transparent pixel
// counts too. The stored sums also assume the byte order in which the pixels lie in memory.
uint64_t checksum(Surface s) {
  SurfacePixels p = surface_pixels(s);
  uint64_t h = 1469598103934665603ull;
  for (int64_t i = 0; i < p.size_bytes(); ++i) h = (h ^ p.data[i]) * 1099511628211ull;
  return h;
}

// One sum serves all six runs of a scene, three vector levels each with a fresh and an already
// drawn source, so those paths must agree to the last bit.
struct Scene {
  const char* name;
  std::function<void(Surface src)> draw;
  uint64_t sum;
  friend void PrintTo(const Scene& c, std::ostream* os) { *os << c.name; }
};

// Each scene with the vector code the renderer may use (none, SSE2, AVX2),
// from a source drawn for the first time or drawn before unchanged (the
// renderer then knows which parts of it are empty).
class RenderMatch : public Gfx, public ::testing::WithParamInterface<std::tuple<Scene, int, bool>> {
 protected:
  void TearDown() override {
    // The level outlives the test that set it. Putting it back here, rather than at the end of the
    // test body, also covers a body that stops early.
    gfx::set_vector_level(2);
    Gfx::TearDown();
  }
};

TEST_P(RenderMatch, PictureIsUnchanged) {
  const auto& [c, level, warm] = GetParam();
  gfx::set_vector_level(level);
  Surface src = source();
  // This has to happen before the noisy target is made and with the source left untouched
  // afterwards, as the warm runs are about a source that has not changed since it was last drawn.
  if (warm) draw_once(src);
  Surface dst = target(kW, kH);
  fill_noise(dst, 11);
  c.draw(src);
  surface_reset_target();
  gpu_set_blendmode(bm_normal);
  gpu_set_colorwriteenable(true, true, true, true);
  // The message is built only on failure and shows the sum in hexadecimal, the form the scene
  // table uses.
  EXPECT_EQ(checksum(dst), c.sum) << c.name << std::hex << " got 0x" << checksum(dst);
}

// Draws through view 0 into the current target: the room rectangle
// (rx, ry, rw, rh) shown in the port (px, py, pw, ph) at that camera angle.
void through_view(double rx, double ry, double rw, double rh, int px, int py, int pw, int ph, double angle,
                  const std::function<void()>& draw) {
  // The view's own surface takes the drawing, so the target stack is emptied
  // for the pass and the target set again after it.
  Surface t = surface_get_target();
  surface_reset_target();
  Camera cam = camera_create();
  camera_set_view_pos(cam, rx, ry);
  camera_set_view_size(cam, rw, rh);
  camera_set_view_angle(cam, angle);
  view_set_camera(0, cam);
  // The view draws into the surface that was the target on entry, so the drawing lands on the
  // noise the caller prepared. The port's size over the room rectangle's size gives the scale: 80
  // x 60 shown in 140 x 100 is 1.75 across and about 1.67 down.
  view_set_surface_id(0, t);
  view_set_visible(0, true);
  view_set_xport(0, px);
  view_set_yport(0, py);
  view_set_wport(0, pw);
  view_set_hport(0, ph);
  gfx::begin_view_pass(0);
  draw();
  gfx::end_pass();
  // View 0 is hidden again before the old target returns, so the caller can go on drawing directly
  // into it.
  view_set_visible(0, false);
  surface_set_target(t);
}

void surf(Surface s, double x, double y, double sx, double sy, double rot = 0, Colour c = c_white,
          double a = 1) {
  draw_surface_ext(s, x, y, sx, sy, rot, c, a);
}

// The three channels differ, so a path that swaps or skips one changes the sum. Red at 255 leaves
// that channel as it was, while the other two force a rounding.
const Colour kTint = make_colour_rgb(255, 192, 128);

std::vector<Scene> scenes() {
  std::vector<Scene> v = {
      // Unscaled and scaled nearest blits, placed on and off whole pixels.
      {"copy", [](Surface s) { draw_surface(s, 10, 7); }, 0x2fd7c297ae5557b7ull},
      {"copy_off_pixel", [](Surface s) { draw_surface(s, 10.4, 7.6); }, 0x6c46b3414b3a542bull},
      {"up_4", [](Surface s) { surf(s, 3, 2, 4, 4); }, 0x5c7b9dc894ef205dull},
      {"up_3_2_5", [](Surface s) { surf(s, 1.3, 4.7, 3, 2.5); }, 0x2c7ee5f01e0a4bd7ull},
      {"down_0_5", [](Surface s) { surf(s, 20, 30, 0.5, 0.5); }, 0x1ab9c80b61b67aadull},
      {"down_0_27", [](Surface s) { surf(s, 20.2, 30.9, 0.27, 0.31); }, 0x30756ccff33dc5b3ull},
      {"mirrored", [](Surface s) { surf(s, 120, 100, -2, -1.5); }, 0xaca71fda895a9664ull},
      {"rotated_30", [](Surface s) { surf(s, 80, 20, 2, 2, 30); }, 0x2cc4d197ca2e6f6ull},
      {"rotated_90", [](Surface s) { surf(s, 80, 20, 2, 3, 90); }, 0xc2451de96b0749f6ull},
      // Past every edge of the target.
      {"clip_edges",
       [](Surface s) {
         // The four draws leave the target at its four corners in turn: top left, bottom right,
         // bottom left, top right. The first covers 111 x 69 pixels from (-20, -9), so its first
         // visible column starts inside a source pixel that is magnified three times.
         surf(s, -20, -9, 3, 3);
         surf(s, 140, 110, 2.5, 2.5);
         surf(s, -5.5, 100, 1, 1);
         surf(s, 150, -3, 1, 1);
       },
       0x36158330f2acdb8cull},
      // Tint, alpha, corner tints.
      {"tint_alpha", [](Surface s) { surf(s, 5, 5, 3.5, 3, 0, kTint, 0.6); }, 0x18222ece3bc575bfull},
      {"alpha_only", [](Surface s) { surf(s, 5, 5, 1, 1, 0, c_white, 0.25); }, 0x437f68ba0d223de0ull},
      {"alpha_zero", [](Surface s) { surf(s, 5, 5, 2, 2, 0, c_white, 0); }, 0xf20a81808df22e77ull},
      {"tinted_rotated", [](Surface s) { surf(s, 70, 60, 1.7, 1.7, 200, kTint, 0.8); },
       0x2ff07d3c8fdf780bull},
      // Bilinear filtering.
      {"linear_up",
       [](Surface s) {
         gpu_set_texfilter(true);
         surf(s, 2.25, 3.5, 3.7, 4.1);
       },
       0x4031be00bb2931b4ull},
      {"linear_down",
       [](Surface s) {
         gpu_set_texfilter(true);
         surf(s, 12.5, 60.2, 0.27, 0.5);
         surf(s, 40, 60, 0.73, 0.73, 0, kTint, 0.7);
       },
       0x20a88a32b9315cdeull},
      {"linear_whole_pixel_shift",
       [](Surface s) {
         // Unscaled and on whole pixels, each sample falls on the centre of a source pixel, where
         // the bilinear weights leave just that pixel. The filter is on, yet the result needs no
         // mixing.
         gpu_set_texfilter(true);
         draw_surface(s, 30, 40);
       },
       0xdf6a74aafceabfa2ull},
      {"linear_rotated",
       [](Surface s) {
         gpu_set_texfilter(true);
         surf(s, 80, 60, 2.2, 1.8, 33, kTint, 0.9);
       },
       0x513c52371eeb4cb4ull},
      {"part_stretched",
       [](Surface s) {
         // The part ends inside the source, so its border has real neighbours that must not show.
         // The stretched copy below has uneven factors, 60 / 37 and 100 / 23, so source pixels
         // take varying numbers of columns and rows.
         draw_surface_part_ext(s, 3, 2, 20, 15, 8, 9, 2.5, 3, kTint, 0.9);
         draw_surface_stretched(s, 90, 5, 60, 100);
       },
       0x66eb6e7a36b7edd5ull},
      // Blend modes and the colour-write mask.
      {"add",
       [](Surface s) {
         gpu_set_blendmode(bm_add);
         surf(s, 4, 4, 3, 3, 0, kTint, 0.7);
       },
       0x88dc351ea815055cull},
      {"subtract",
       [](Surface s) {
         gpu_set_blendmode(bm_subtract);
         surf(s, 4, 4, 3, 3);
       },
       0xf559564ad9d4ca2dull},
      {"max",
       [](Surface s) {
         gpu_set_blendmode(bm_max);
         surf(s, 4, 4, 2, 2);
       },
       0xbc502a8044ac0d5ull},
      {"ext_factors",
       [](Surface s) {
         // Both factors come from the destination, so they differ from pixel to pixel and a run of
         // one source colour cannot be blended with a single pair of factors.
         gpu_set_blendmode_ext(bm_dest_colour, bm_inv_dest_alpha);
         surf(s, 4, 4, 2, 2, 0, kTint, 0.5);
       },
       0xd7d7fb7bbcfd74c5ull},
      {"alpha_write_only",
       [](Surface s) {
         // The noise colours must survive while alpha changes. The rectangle that follows takes
         // the same mask through the rectangle path rather than the image path.
         gpu_set_colorwriteenable(false, false, false, true);
         surf(s, 4, 4, 2.5, 2.5, 0, kTint, 0.8);
         draw_set_alpha(0.4);
         draw_rectangle(20, 20, 140, 100, false);
       },
       0x622b6af798deaa91ull},
      {"colour_write_only",
       [](Surface s) {
         gpu_set_colorwriteenable(true, false, true, false);
         surf(s, 4, 4, 2.5, 2.5);
         // The mask is still set here, so the sum also fixes what a clear does with the channels
         // that are switched off.
         draw_clear_alpha(c_red, 0.5);
       },
       0x63911e2b4e25cda8ull},
      {"shader",
       [](Surface s) {
         // Swapping red and blue and halving alpha touches every kind of channel. The surface and
         // the rectangle after it both run through the shader.
         shader_set(shader_register("swap", [](ShaderPixel p) {
           return ShaderPixel{p.b, p.g, p.r, p.a * 0.5f};
         }));
         surf(s, 4, 4, 2, 2);
         draw_rectangle(100, 10, 150, 40, false);
       },
       0x1ec51d78b97418e6ull},
      // Views: scaled, offset and rotated cameras, clipped to the port.
      {"view_scaled",
       [](Surface s) {
         through_view(0, 0, 80, 60, 10, 10, 140, 100, 0, [&] {
           surf(s, 3, 2, 1, 1);
           gpu_set_texfilter(true);
           // The view's scale multiplies the drawing's own: 0.5 times 1.75 is 0.875 across, so
           // this is still a reduction although the view enlarges.
           surf(s, 40, 30, 0.5, 0.5);
           draw_roundrect_ext(2, 30, 70, 58, 8, 6, true);
         });
       },
       0x8283729e474cf2faull},
      {"view_shrunk",
       [](Surface s) {
         // The view shrinks by 0.5 across and 0.44 down, so the image drawn at 4 ends up at 2 by
         // 1.76. Room x 3 is 13 past the camera's left edge and lands at 5 + 6.5 = 11.5, between
         // whole pixels.
         through_view(-10, -5, 300, 250, 5, 5, 150, 110, 0, [&] {
           surf(s, 3, 2, 4, 4);
           draw_set_alpha(0.5);
           draw_roundrect_ext(2, 130, 280, 240, 20, 12, false);
         });
       },
       0xf3400c890cf3b1a3ull},
      {"view_rotated",
       [](Surface s) {
         through_view(0, 0, 160, 120, 0, 0, 160, 120, 20, [&] {
           surf(s, 30, 20, 2, 2);
           draw_roundrect(20, 20, 140, 100, true);
         });
       },
       0x60babb2ea127b7fbull},
      // Clears, rectangles and rounded rectangles.
      {"clears",
       [](Surface) {
         draw_clear_alpha(make_colour_rgb(10, 20, 30), 0.3);
         // This clear runs inside a view with a 50 x 50 port at (20, 30), so the sum also fixes
         // how much of the target it reaches.
         through_view(0, 0, 50, 50, 20, 30, 50, 50, 0, [] { draw_clear(c_red); });
       },
       0x438d94baef83ccbbull},
      {"rectangles",
       [](Surface) {
         draw_rectangle(-5, -5, 40, 30, false);
         draw_set_alpha(0.45);
         draw_set_colour(kTint);
         draw_rectangle(30, 20, 150, 110, false);
         // At alpha 0.45 a corner pixel drawn by two sides of the outline would be blended twice,
         // which changes the sum.
         draw_rectangle(3, 50, 60, 100, true);
         draw_rectangle_colour(70, 5, 150, 45, c_red, c_white, c_blue, c_black, false);
         draw_rectangle_colour(70, 60, 150, 115, c_red, c_white, c_blue, c_black, true);
       },
       0x60aacdb863906dd4ull},
      {"roundrects",
       [](Surface) {
         draw_roundrect(2, 2, 60, 40, false);
         draw_roundrect(62, 2, 158, 40, true);
         draw_set_alpha(0.6);
         // The box is 74 high, so the vertical radius of 40 is more than half of it. The later
         // calls add a horizontal radius of 0, an outline wholly outside the target and a box of
         // two pixels with radius 10.
         draw_roundrect_ext(2.5, 44.5, 60.5, 118.5, 29, 40, false);
         draw_roundrect_ext(64, 44, 100, 118, 0, 5, true);
         draw_roundrect_colour_ext(104, 44, 158, 80, 12, 7, c_red, c_blue, false);
         draw_roundrect_colour_ext(104, 84, 158, 118, 12, 7, c_red, c_blue, true);
         draw_roundrect_ext(-30, -20, 200, 150, 10, 10, true);
         draw_roundrect_ext(70, 90, 71, 91, 10, 10, false);
       },
       0x3dc695d747ec2b87ull},
      {"round_outline_stack",
       [](Surface) {
         // A frame drawn as stacked one-pixel outlines, as the canvas does.
         for (double i = -1; i < 3; ++i)
           for (int j = 0; j < 2; ++j)
             for (int k = 0; k < 2; ++k)
               draw_roundrect_colour_ext(10 - i + j, 10 - i + k, 150 + i + j, 110 + i + k, 10, 10, kTint,
                                         kTint, true);
       },
       0x696ae728691e37eull},
      {"lines_circles",
       [](Surface) {
         draw_line(3, 3, 150, 3);
         draw_line_width(3, 10, 150, 10, 3);
         draw_line_width_colour(5, 20, 150, 100, 2.5, c_red, c_blue);
         draw_set_alpha(0.7);
         draw_circle(80, 60, 30, false);
         draw_circle_colour(30, 90, 20, c_red, c_white, true);
         draw_ellipse(100, 70, 155, 115, false);
         draw_triangle_colour(5, 115, 60, 40, 90, 118, c_red, c_white, c_blue, false);
       },
       0x5b34a1692f04a3beull},
      // Text: glyphs plain, tinted, faded, cornered, scaled and turned.
      {"text",
       [](Surface) {
         Font f = font_add(kFont, 12, false, false, 32, 127);
         draw_set_font(f);
         draw_text(2, 2, "Tavrin gfx: 0123456789");
         // The colour and alpha set here stay in force for the later calls that take none of their
         // own; the text with four corner colours passes its own alpha.
         draw_set_colour(kTint);
         draw_set_alpha(0.7);
         draw_text_ext(2, 20, "Wrapped words over two lines", -1, 90);
         draw_text_colour(2, 60, "Corners", c_red, c_white, c_blue, c_black, 0.9);
         draw_text_transformed(60, 70, "Big", 2.5, 2, 0);
         draw_text_transformed(120, 110, "Turned", 1, 1, 40);
         draw_set_halign(fa_right);
         draw_text(158, 100, "Right edge cut off");
       },
       0x6c31fcb4fcf82b31ull},
  };
  return v;
}

// GoogleTest needs a distinct name for each combination, so the level and the warm flag are added
// to the scene's name, as in up_4_vector2_warm.
std::string scene_name(const ::testing::TestParamInfo<std::tuple<Scene, int, bool>>& info) {
  return std::string(std::get<0>(info.param).name) + "_vector" + std::to_string(std::get<1>(info.param)) +
         (std::get<2>(info.param) ? "_warm" : "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, RenderMatch,
                         ::testing::Combine(::testing::ValuesIn(scenes()), ::testing::Values(0, 1, 2),
                                            ::testing::Bool()),
                         scene_name);

}  // namespace

namespace {

// A rectangle of one colour and a stretched white pixel tinted that colour
// blend alike: the rectangle's runs against the image's per-pixel path.
struct RunCase {
  const char* name;
  int src, dst;  // blend factors
  bool r, g, b, a;
  Colour colour;
  double alpha;
};

class RectangleRuns : public Gfx, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RectangleRuns, BlendLikeTheImagePath) {
  const RunCase& c = GetParam();
  Surface white = surface_create(1, 1);
  surface_set_target(white);
  // White at alpha 1 is neutral under multiplication, so tint and alpha reach the blend unchanged,
  // as they do for the rectangle.
  draw_clear_alpha(c_white, 1);
  surface_reset_target();
  Surface by_rect = surface_create(40, 30), by_image = surface_create(40, 30);
  // The same seed gives both surfaces the same noise, so any difference at the end comes from the
  // drawing.
  fill_noise(by_rect, 5);
  fill_noise(by_image, 5);
  for (Surface s : {by_rect, by_image}) {
    surface_set_target(s);
    gpu_set_blendmode_ext(c.src, c.dst);
    gpu_set_colorwriteenable(c.r, c.g, c.b, c.a);
    if (s == by_rect) {
      draw_set_colour(c.colour);
      draw_set_alpha(c.alpha);
      draw_rectangle(3, 4, 33, 24, false);
    } else {
      // The rectangle includes both its corners, so columns 3 to 33 and rows 4 to 24 make 31 x 21
      // pixels, and the stretched pixel needs that size rather than 30 x 20.
      draw_surface_stretched_ext(white, 3, 4, 31, 21, c.colour, c.alpha);
    }
    gpu_set_blendmode(bm_normal);
    gpu_set_colorwriteenable(true, true, true, true);
    surface_reset_target();
  }
  EXPECT_EQ(checksum(by_rect), checksum(by_image)) << c.name;
}

// The factors lead to different kinds of run. A zero source factor with the inverse source colour
// turns white into a plain fill with zeros, whereas the tint clears red and scales green by 1 -
// 192 / 255. The masked cases must leave the switched-off channels of the noise as they were.
INSTANTIATE_TEST_SUITE_P(
    Blends, RectangleRuns,
    ::testing::Values(
        RunCase{"erase", bm_zero, bm_inv_src_colour, true, true, true, true, c_white, 1},
        RunCase{"zero_factors", bm_zero, bm_zero, true, true, true, true, kTint, 0.4},
        RunCase{"erase_alpha_only", bm_zero, bm_inv_src_colour, false, false, false, true, c_white, 1},
        RunCase{"subtract_grey", bm_zero, bm_inv_src_colour, true, true, true, true, kTint, 1},
        RunCase{"opaque_alpha_only", bm_src_alpha, bm_inv_src_alpha, false, false, false, true, c_black, 1},
        RunCase{"opaque_colour_only", bm_src_alpha, bm_inv_src_alpha, true, true, false, false, kTint, 1},
        RunCase{"translucent_masked", bm_src_alpha, bm_inv_src_alpha, false, true, true, true, kTint, 0.3},
        RunCase{"add", bm_src_alpha, bm_one, true, true, true, true, kTint, 0.6},
        RunCase{"plain", bm_src_alpha, bm_inv_src_alpha, true, true, true, true, kTint, 0.6}),
    CaseName{});

}  // namespace

namespace {

// 200 x 90, mostly empty: inked only in some 32-pixel pieces of some rows,
// with a last piece that is short.
Surface sparse_source() {
  Surface s = surface_create(200, 90);
  auto* px = reinterpret_cast<uint32_t*>(surface_pixels(s).data);
  Noise n{3};
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 200; ++x) {
      // Pieces 1 and 4 are inked, x 32 to 63 and 128 to 159, in three rows out of seven. Column
      // 199 puts ink at the very end of the short last piece, which is 8 pixels wide. Row 40 lies
      // outside the bands (40 % 7 is 5) and holds just x 64, the first pixel of a piece, and x
      // 199, so skipping a piece too eagerly loses them.
      const bool ink = (y % 7 < 3 && (x / 32) % 3 == 1) || (x == 199 && y % 5 == 0) || (x == 64 && y == 40);
      const uint32_t a = (x + y) % 4 == 0 ? 255 : n.next() & 0xFF;
      if (ink) px[y * 200 + x] = (n.next() & 0xFFFFFFu) | (a << 24);
    }
  return s;
}

struct Placement {
  const char* name;
  double x, y, xscale, yscale;
  Colour colour;
  double alpha;
};

class SparseSource : public Gfx, public ::testing::WithParamInterface<Placement> {};

// Drawn from a source seen for the first time and from one drawn before
// unchanged, the pictures are the same.
TEST_P(SparseSource, DrawsAlikeSeenOrNot) {
  const Placement& c = GetParam();
  Surface seen = sparse_source();
  draw_once(seen);
  uint64_t sums[2];
  for (int warm = 0; warm < 2; ++warm) {
    // The fresh source is a new surface with the same pixels, since the generator starts from a
    // fixed seed. The two therefore differ only in having been drawn before.
    Surface src = warm ? seen : sparse_source();
    Surface dst = target(kW, kH);
    fill_noise(dst, 9);
    draw_surface_ext(src, c.x, c.y, c.xscale, c.yscale, 0, c.colour, c.alpha);
    surface_reset_target();
    sums[warm] = checksum(dst);
  }
  EXPECT_EQ(sums[0], sums[1]) << c.name;
}

// At 0.27 a step covers almost four source pixels, so a 32-pixel piece yields only eight or nine
// samples. The two shrunk placements are also the ones that bring the short last piece into the
// target: column 199 lands near x 104 at 0.5, while the others push it past an edge.
INSTANTIATE_TEST_SUITE_P(Placements, SparseSource,
                         ::testing::Values(Placement{"unscaled", 3, 4, 1, 1, c_white, 1},
                                           Placement{"off_pixel", -20.5, 7.25, 1, 1, c_white, 1},
                                           Placement{"up_3", -50, -20, 3, 2.5, c_white, 1},
                                           Placement{"down", 5, 5, 0.5, 0.6, c_white, 1},
                                           Placement{"down_far", 5, 5, 0.27, 0.31, c_white, 1},
                                           Placement{"mirrored", 150, 100, -1.5, -1, c_white, 1},
                                           Placement{"tinted", 10, 10, 2, 2, kTint, 0.7},
                                           Placement{"faded", 0, 0, 1, 1, c_white, 0.5}),
                         CaseName{});

}  // namespace
