// Thick lines are filled row by row from where the line crosses each row.
// They must cover and colour exactly the pixels of the per-pixel coverage
// test they replace, kept here as the reference: every pixel of the line's
// box is tested at its centre, mapped back into draw coordinates by the same
// summed steps.
#include <numbers>
#include <random>

#include "../../../runtime/src/gfx/gfx_internal.hpp"
#include "gfx_fixture.hpp"

using namespace rt;
using namespace rt::gfx::detail;

namespace {

constexpr int kW = 48, kH = 40;

struct Rgb {
  double r, g, b;
};
Rgb rgb_of(Colour c) {
  return {double(c.bgr & 0xFF), double((c.bgr >> 8) & 0xFF), double((c.bgr >> 16) & 0xFF)};
}

// The per-pixel line: a pixel is in when its centre lies within half a pixel
// past the ends along the line and within half the width across it.
void reference_line(double x1, double y1, double x2, double y2, double w, Colour c1, Colour c2) {
  const uint32_t a = alpha_byte(state().alpha);
  const double ax = x1 + 0.5, ay = y1 + 0.5, bx = x2 + 0.5, by = y2 + 0.5;
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  const double ux = len > 0 ? dx / len : 1, uy = len > 0 ? dy / len : 0;
  const double hw = w > 0 ? w / 2 : 0.0;
  const Rgb k1 = rgb_of(c1), k2 = rgb_of(c2);
  const double ext = hw + 0.5;
  const double bx0 = std::min(ax, bx) - ext, by0 = std::min(ay, by) - ext, bx1 = std::max(ax, bx) + ext,
               by1 = std::max(ay, by) + ext;
  Canvas cv;
  if (!current_canvas(cv) || !cv.m.invertible()) return;
  double xs[4], ys[4];
  cv.m.apply(bx0, by0, xs[0], ys[0]);
  cv.m.apply(bx1, by0, xs[1], ys[1]);
  cv.m.apply(bx1, by1, xs[2], ys[2]);
  cv.m.apply(bx0, by1, xs[3], ys[3]);
  const Clip box = Clip{to_int(std::floor(std::min({xs[0], xs[1], xs[2], xs[3]})) - 1),
                        to_int(std::floor(std::min({ys[0], ys[1], ys[2], ys[3]})) - 1),
                        to_int(std::ceil(std::max({xs[0], xs[1], xs[2], xs[3]})) + 1),
                        to_int(std::ceil(std::max({ys[0], ys[1], ys[2], ys[3]})) + 1)}
                       .intersect(cv.clip);
  if (box.empty()) return;
  const Affine inv = cv.m.inverse();
  Painter paint;
  for (int py = box.y0; py < box.y1; ++py) {
    double x, y;
    inv.apply(box.x0 + 0.5, py + 0.5, x, y);
    uint32_t* row = cv.px + static_cast<size_t>(py) * static_cast<size_t>(cv.w);
    for (int px = box.x0; px < box.x1; ++px, x += inv.a, y += inv.b) {
      const double ox = x - ax, oy = y - ay;
      const double u = ox * ux + oy * uy, v = -ox * uy + oy * ux;
      if (u < -0.5 || u >= len + 0.5 || v < -hw || v >= hw) continue;
      const double t = len > 0 ? std::clamp(u / len, 0.0, 1.0) : 0.0;
      auto q = [&](double from, double to) {
        return static_cast<uint32_t>(std::clamp(std::lround(from + (to - from) * t), 0L, 255L));
      };
      paint.put(row + px, pack(q(k1.r, k2.r), q(k1.g, k2.g), q(k1.b, k2.b), a));
    }
  }
}

struct Seg {
  const char* name;
  double x1, y1, x2, y2;
};

// Lines over a 48 x 40 target: steep, shallow, either way round, near the
// axes, sub-pixel ends, zero length, short, and across or beyond its edges.
const Seg kSegs[] = {
    {"shallow", 3.2, 5.7, 44.6, 12.1},
    {"steep", 10.4, 2.3, 14.9, 37.6},
    {"diagonal on centres", 4, 4, 30, 30},
    {"diagonal upwards", 5, 34, 33, 6},
    {"reversed", 40.5, 35.25, 6.75, 3.5},
    {"almost horizontal", 2, 20, 45, 20.0001},
    {"almost vertical", 20, 2, 20.0001, 38},
    {"horizontal", 2.3, 9.6, 41.8, 9.6},
    {"vertical", 30.7, 36.1, 30.7, 1.2},
    {"zero length", 12.3, 17.8, 12.3, 17.8},
    {"zero length on a centre", 7, 7, 7, 7},
    {"short", 5.5, 5.5, 6.1, 6.4},
    {"quarter pixel ends", 8.25, 30.75, 36.75, 22.25},
    {"across every edge", -20, -7, 70, 50},
    {"in from the left", -15.5, 30.2, 20.1, -9.3},
    {"out at the bottom right", 30.4, 20.6, 60.2, 52.9},
    {"along the right edge", 47.4, 0.2, 47.6, 39.9},
    {"along the top edge", -3, 0.1, 50, -0.3},
    {"wholly outside", -30, -30, -5, -2},
    {"far outside", -4000, 12, -3000, 30},
};

// Draw-space to pixel maps: none, a view scaling by an odd factor with a
// sub-pixel camera, a mirrored-free tall view, and a turned view (which keeps
// the per-pixel test).
struct Canvases {
  const char* name;
  bool view;
  double rx, ry, rw, rh, angle;
};
const Canvases kCanvases[] = {
    {"surface", false, 0, 0, 0, 0, 0},
    {"scaled view", true, 3.3, 1.7, 37, 23, 0},
    {"stretched view", true, -2.25, 4.5, 64, 75, 0},
    {"turned view", true, 0, 0, 48, 40, 30},
};

// A background whose every pixel differs, so blending shows.
void paint_background() {
  Canvas cv;
  ASSERT_TRUE(current_canvas(cv));
  for (int i = 0; i < cv.w * cv.h; ++i) cv.px[i] = 0x80000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
}

std::vector<uint32_t> pixels_now() {
  Canvas cv;
  EXPECT_TRUE(current_canvas(cv));
  return {cv.px, cv.px + static_cast<size_t>(cv.w) * static_cast<size_t>(cv.h)};
}

class LineSpans : public Gfx {
 protected:
  // The pixels of a fresh background after draw, through the canvas.
  std::vector<uint32_t> drawn(const Canvases& c, const std::function<void()>& draw) {
    Surface s = target(kW, kH);
    paint_background();
    if (c.view) {
      surface_reset_target();
      Camera cam = camera_create();
      camera_set_view_pos(cam, c.rx, c.ry);
      camera_set_view_size(cam, c.rw, c.rh);
      camera_set_view_angle(cam, c.angle);
      view_set_camera(0, cam);
      view_set_surface_id(0, s);
      view_set_visible(0, true);
      view_set_xport(0, 0);
      view_set_yport(0, 0);
      view_set_wport(0, kW);
      view_set_hport(0, kH);
      gfx::begin_view_pass(0);
      draw();
      gfx::end_pass();
      view_set_visible(0, false);
      camera_destroy(cam);
      surface_set_target(s);
    } else {
      draw();
    }
    std::vector<uint32_t> px = pixels_now();
    surface_reset_target();
    surface_free(s);
    return px;
  }

  void expect_same(const Canvases& c, double x1, double y1, double x2, double y2, double w, Colour c1,
                   Colour c2) {
    const auto want = drawn(c, [&] { reference_line(x1, y1, x2, y2, w, c1, c2); });
    const auto got = drawn(c, [&] { draw_line_width_colour(x1, y1, x2, y2, w, c1, c2); });
    ASSERT_EQ(got.size(), want.size());
    int wrong = 0, first = -1;
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i]) ++wrong, first = first < 0 ? static_cast<int>(i) : first;
    EXPECT_EQ(wrong, 0) << "first at (" << first % kW << ", " << first / kW << ")";
  }
};

// Every line of the table, at widths 1-8 and in between, in one colour and
// in a gradient, opaque and faded, on every canvas.
TEST_F(LineSpans, CoverExactlyThePixelsOfThePerPixelTest) {
  const double widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0.5, 2.5, 5.75};
  for (const Canvases& c : kCanvases)
    for (const Seg& s : kSegs)
      for (double w : widths)
        for (bool gradient : {false, true})
          for (double alpha : {1.0, 0.45}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << s.name << ", width " << w
                                            << (gradient ? ", gradient" : "") << ", alpha " << alpha);
            draw_set_alpha(alpha);
            expect_same(c, s.x1, s.y1, s.x2, s.y2, w, c_red, gradient ? c_blue : c_red);
          }
  draw_set_alpha(1);
}

// Lines at every angle round a sub-pixel centre, and random ones, also
// blended additively (the per-pixel blend rather than the run's).
TEST_F(LineSpans, MatchAtEveryAngleAndRandomly) {
  for (int i = 0; i < 64; ++i) {
    const double t = i * std::numbers::pi / 32, r = 17.3;
    SCOPED_TRACE(testing::Message() << "angle step " << i);
    expect_same(kCanvases[0], 23.6 - r * std::cos(t), 19.2 - r * std::sin(t), 23.6 + r * std::cos(t),
                19.2 + r * std::sin(t), 1 + i % 8, c_aqua, c_aqua);
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> x(-10, kW + 10), y(-10, kH + 10), w(0, 9);
  std::uniform_int_distribution<int> pick(0, 3);
  for (int i = 0; i < 400; ++i) {
    const double x1 = x(rng), y1 = y(rng), x2 = pick(rng) == 0 ? x1 : x(rng), y2 = y(rng), width = w(rng);
    const Canvases& c = kCanvases[static_cast<size_t>(pick(rng))];
    const bool add = i % 5 == 0;
    SCOPED_TRACE(testing::Message() << c.name << ": " << x1 << "," << y1 << " to " << x2 << "," << y2
                                    << " width " << width << (add ? " added" : ""));
    gpu_set_blendmode(add ? bm_add : bm_normal);
    expect_same(c, x1, y1, x2, y2, width, c_orange, i % 2 ? c_orange : c_lime);
  }
  gpu_set_blendmode(bm_normal);
}

// The cases where a row's run ends fall on or next to a column centre or
// move little from row to row: lines a hair off the diagonals and the axes,
// ends on pixel edges and at eighths of a pixel, lines far longer than the
// target, lines cut by each edge, at widths 1-12; then many random ones.
TEST_F(LineSpans, MatchWhereRunEndsAreClose) {
  struct Turn {
    const char* name;
    double angle;  // radians
  };
  const double q = std::numbers::pi / 4;
  const Turn turns[] = {{"diagonal", q},           {"diagonal less 1e-9", q - 1e-9}, {"diagonal plus 1e-6", q + 1e-6},
                        {"other diagonal", 3 * q}, {"a hair off across", 1e-9},      {"a hair off down", 2 * q - 1e-7},
                        {"steep", 2 * q - 0.01},   {"shallow", 0.013}};
  for (const Turn& t : turns)
    for (int w = 1; w <= 12; ++w)
      for (double sub : {0.0, 0.125, 0.5}) {
        SCOPED_TRACE(testing::Message() << t.name << ", width " << w << ", offset " << sub);
        const double cx = 23 + sub, cy = 19.5 + sub, r = 15;
        expect_same(kCanvases[0], cx - r * std::cos(t.angle), cy - r * std::sin(t.angle), cx + r * std::cos(t.angle),
                    cy + r * std::sin(t.angle), w, c_red, c_red);
      }
  const Seg more[] = {
      {"ends on pixel edges", 4.5, 6.5, 40.5, 30.5},
      {"ends at eighths", 3.125, 35.875, 44.375, 2.625},
      {"long", -900.3, -700.6, 950.2, 760.1},
      {"long and shallow", -2000, 17.2, 2000, 23.9},
      {"cut by the left edge", -6.2, 10.4, 9.7, 31.3},
      {"cut by the right edge", 39.1, 3.3, 55.6, 22.8},
      {"cut by the top edge", 12.6, -7.7, 30.2, 8.1},
      {"cut by the bottom edge", 20.3, 33.9, 35.4, 47.2},
      {"cut at a corner", -4.4, -3.6, 5.3, 4.1},
  };
  for (const Canvases& c : kCanvases)
    for (const Seg& s : more)
      for (int w = 1; w <= 12; ++w) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << s.name << ", width " << w);
        expect_same(c, s.x1, s.y1, s.x2, s.y2, w, c_red, c_red);
      }
  std::mt19937 rng(35);
  std::uniform_real_distribution<double> x(-12, kW + 12), y(-12, kH + 12), w(1, 12);
  std::uniform_int_distribution<int> pick(0, 2), eighth(0, 7);
  for (int i = 0; i < 2000; ++i) {
    // Every other line with its ends on eighths of a pixel.
    auto at = [&](double v) { return i % 2 ? v : std::floor(v) + eighth(rng) / 8.0; };
    const double x1 = at(x(rng)), y1 = at(y(rng)), x2 = at(x(rng)), y2 = at(y(rng));
    const double width = i % 3 ? w(rng) : std::floor(w(rng));
    const Canvases& c = kCanvases[static_cast<size_t>(pick(rng))];
    SCOPED_TRACE(testing::Message() << c.name << ": " << x1 << "," << y1 << " to " << x2 << "," << y2
                                    << " width " << width);
    expect_same(c, x1, y1, x2, y2, width, c_green, c_green);
  }
}

}  // namespace
