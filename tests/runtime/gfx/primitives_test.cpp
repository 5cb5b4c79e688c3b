/*
 * Draws basic shapes into tiny surfaces and checks which pixels they touch and what colour those
 * pixels get. A table of shapes is run through one parameterised test that compares the target's
 * mask, rows of # and dots, with a picture written in the source. Separate tests read single
 * pixels for colour blends, clears and subtractive cuts. Rounded outlines are checked against a
 * second picture built from two filled shapes, and the last test feeds in non-finite and huge
 * numbers. Each test makes its target before drawing, because the draw calls go to whichever
 * surface is current.
 */
#include <cmath>

#include "gfx_fixture.hpp"

using namespace rt;

namespace {

using Rows = std::vector<std::string>;

struct ShapeCase {
  const char* name;
  std::function<void()> draw;
  Rows expect;  // 7 x 7 target
  // GoogleTest finds this friend through the argument's type and prints the name for a failing
  // parameter, instead of a dump of the struct's bytes.
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class Shape : public Gfx, public ::testing::WithParamInterface<ShapeCase> {};

// Strings are rows from the top and characters are columns from the left, so draw_point(2, 3) must
// mark character 2 of string 3. An extra pixel fails the comparison just as a missing one does.
TEST_P(Shape, CoversExactlyItsPixels) {
  Surface s = target(7, 7);
  GetParam().draw();
  EXPECT_EQ(mask(s), GetParam().expect) << GetParam().name;
}

// Coordinates name whole pixels, and a line runs through pixel centres with a half-open band
// across it. At y 3 the centre line is 3.5: width 2 spans 2.5 up to but not including 4.5, which
// takes the centres of rows 2 and 3 and leaves out row 4. Width 3 spans 2 to 5 and takes rows 2, 3
// and 4.
INSTANTIATE_TEST_SUITE_P(
    Primitives, Shape,
    ::testing::Values(
        ShapeCase{"point",
                  [] { draw_point(2, 3); },
                  {".......", ".......", ".......", "..#....", ".......", ".......", "......."}},
        ShapeCase{"filled rectangle includes both corners",
                  [] { draw_rectangle(1, 1, 3, 2, false); },
                  {".......", ".###...", ".###...", ".......", ".......", ".......", "......."}},
        ShapeCase{"corners given backwards",
                  [] { draw_rectangle(3, 2, 1, 1, false); },
                  {".......", ".###...", ".###...", ".......", ".......", ".......", "......."}},
        ShapeCase{"outline rectangle",
                  [] { draw_rectangle(1, 1, 5, 4, true); },
                  {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", ".......", "......."}},
        ShapeCase{"rectangle clipped to the target",
                  [] { draw_rectangle(-3, 5, 10, 20, false); },
                  {".......", ".......", ".......", ".......", ".......", "#######", "#######"}},
        ShapeCase{"horizontal line includes both ends",
                  [] { draw_line(1, 2, 4, 2); },
                  {".......", ".......", ".####..", ".......", ".......", ".......", "......."}},
        ShapeCase{"vertical line",
                  [] { draw_line(5, 4, 5, 1); },
                  {".......", ".....#.", ".....#.", ".....#.", ".....#.", ".......", "......."}},
        ShapeCase{"diagonal line",
                  [] { draw_line(0, 0, 4, 4); },
                  {"#......", ".#.....", "..#....", "...#...", "....#..", ".......", "......."}},
        ShapeCase{"line of width 3 is centred",
                  [] { draw_line_width(1, 3, 5, 3, 3); },
                  {".......", ".......", ".#####.", ".#####.", ".#####.", ".......", "......."}},
        ShapeCase{"line of width 2 takes the row above",
                  [] { draw_line_width(0, 3, 2, 3, 2); },
                  {".......", ".......", "###....", "###....", ".......", ".......", "......."}},
        ShapeCase{"filled circle",
                  [] { draw_circle(3, 3, 2, false); },
                  {".......", "...#...", "..###..", ".#####.", "..###..", "...#...", "......."}},
        ShapeCase{"outline circle",
                  [] { draw_circle(3, 3, 3, true); },
                  {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}},
        ShapeCase{"circle of radius 0 is its centre",
                  [] { draw_circle(1, 1, 0, false); },
                  {".......", ".#.....", ".......", ".......", ".......", ".......", "......."}},
        ShapeCase{"ellipse fills its box",
                  [] { draw_ellipse(0, 2, 6, 4, false); },
                  {".......", ".......", ".#####.", "#######", ".#####.", ".......", "......."}},
        ShapeCase{"filled triangle",
                  [] { draw_triangle(0, 0, 4, 0, 0, 4, false); },
                  {"#####..", "####...", "###....", "##.....", "#......", ".......", "......."}},
        ShapeCase{"roundrect cuts its corners",
                  [] { draw_roundrect_ext(0, 0, 6, 6, 2, 2, false); },
                  {".#####.", "#######", "#######", "#######", "#######", "#######", ".#####."}},
        ShapeCase{"roundrect outline",
                  [] { draw_roundrect_ext(0, 0, 6, 4, 2, 2, true); },
                  {".#####.", "#.....#", "#.....#", "#.....#", ".#####.", ".......", "......."}}),
    CaseName());

// The four colours go clockwise from the top left: top right, bottom right, bottom left. The
// corner pixels must hold them unmixed, so the blend runs between pixel centres and not between
// the rectangle's outer edges.
TEST_F(Gfx, RectangleCornerColoursLandOnTheCornerPixels) {
  Surface s = target(3, 3);
  draw_rectangle_colour(0, 0, 2, 2, c_red, c_lime, c_blue, c_white, false);
  EXPECT_EQ(surface_getpixel(s, 0, 0), c_red);
  EXPECT_EQ(surface_getpixel(s, 2, 0), c_lime);
  EXPECT_EQ(surface_getpixel(s, 2, 2), c_blue);
  EXPECT_EQ(surface_getpixel(s, 0, 2), c_white);
  // The top edge's middle is the mix of its two corners.
  EXPECT_EQ(surface_getpixel(s, 1, 0), make_colour_rgb(128, 128, 0));
}

// Five pixels put the middle one exactly halfway: 255 * 2 / 4 is 127.5, which must round up to
// 128. The end pixels must hold the pure end colours.
TEST_F(Gfx, LineColoursRunFromStartToEnd) {
  Surface s = target(5, 1);
  draw_line_colour(0, 0, 4, 0, c_black, c_white);
  EXPECT_EQ(surface_getpixel(s, 0, 0), c_black);
  EXPECT_EQ(surface_getpixel(s, 2, 0), make_colour_rgb(128, 128, 128));
  EXPECT_EQ(surface_getpixel(s, 4, 0), c_white);
}

// The blend follows distance over radius. Pixel (8, 4) is 4 away from the centre, the full radius,
// and takes the edge colour; pixel (6, 4) is 2 away, so it is half of white, 127.5 rounded to 128.
TEST_F(Gfx, CircleColourGoesFromCentreToEdge) {
  Surface s = target(9, 9);
  draw_circle_colour(4, 4, 4, c_white, c_black, false);
  EXPECT_EQ(surface_getpixel(s, 4, 4), c_white);
  EXPECT_EQ(surface_getpixel(s, 8, 4), c_black);
  EXPECT_EQ(surface_getpixel(s, 6, 4), make_colour_rgb(128, 128, 128));
}

TEST_F(Gfx, TriangleVertexColours) {
  Surface s = target(5, 5);
  draw_triangle_colour(0, 0, 4, 0, 0, 4, c_red, c_lime, c_blue, false);
  EXPECT_EQ(surface_getpixel(s, 0, 0), c_red);
  EXPECT_EQ(surface_getpixel(s, 4, 0), c_lime);
  EXPECT_EQ(surface_getpixel(s, 0, 4), c_blue);
}

// A clear replaces pixels even while additive blending is set. Alpha sits in the top byte, then
// blue, green and red: alpha 0.5 becomes 0x80 and the colour (1, 2, 3) becomes 030201. The second
// clear takes no alpha and must leave 0xFF there.
TEST_F(Gfx, ClearFillsTheWholeTargetIgnoringBlending) {
  Surface s = target(3, 2);
  gpu_set_blendmode(bm_add);
  draw_clear_alpha(make_colour_rgb(1, 2, 3), 0.5);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(surface_getpixel_ext(s, x, y), 0x80030201u);
  draw_clear(c_red);
  EXPECT_EQ(surface_getpixel_ext(s, 2, 1), 0xFF0000FFu);
}

TEST_F(Gfx, SubtractiveRectangleCutsAHole) {
  // The crop veil: black at alpha 1, a kept area cut out of it.
  Surface s = target(5, 5);
  // The colour channels start at zero and subtraction cannot lower them, so the hole can show only
  // in alpha.
  draw_clear_alpha(c_black, 1);
  gpu_set_blendmode(bm_subtract);
  draw_rectangle(1, 1, 3, 3, false);
  gpu_set_blendmode(bm_normal);
  EXPECT_EQ(mask(s), (Rows{"#####", "#...#", "#...#", "#...#", "#####"}));
}

}  // namespace

namespace {

// An outline is the filled shape less the filled shape one pixel inside it,
// also where it is far larger than the target (as a frame around a chart).
TEST_F(Gfx, RoundrectOutlineIsTheShapeLessItsInside) {
  // The cases include outlines that miss the 36 x 26 target altogether, one whose sides lie far
  // outside while its top and bottom cross it, a radius of 0 and a radius larger than the box.
  struct Case {
    double x1, y1, x2, y2, r;
  } cases[] = {{2, 2, 30, 20, 5},   {0, 0, 6, 4, 2},       {3.4, 1.6, 27.2, 22.7, 4.5}, {-40, -30, 80, 70, 15},
               {-500, 5, 500, 19, 3}, {4, 4, 9, 30, 0},    {1, 1, 3, 3, 10},            {-2, -7, 40, 28, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2 << " r " << c.r);
    Surface outline = target(36, 26);
    draw_clear_alpha(c_black, 0);
    draw_roundrect_colour_ext(c.x1, c.y1, c.x2, c.y2, c.r, c.r, c_white, c_white, true);
    surface_reset_target();
    Surface shape = target(36, 26);
    draw_clear_alpha(c_black, 0);
    draw_roundrect_colour_ext(c.x1, c.y1, c.x2, c.y2, c.r, c.r, c_white, c_white, false);
    gpu_set_blendmode(bm_subtract);
    // The inner shape is one pixel smaller on each side and its radius one less: (2, 2) to (30,
    // 20) with radius 5 gives (3, 3) to (29, 19) with radius 4. Radius 0 gives -1 here, so the
    // filled shape must also cope with a negative radius.
    draw_roundrect_colour_ext(c.x1 + 1, c.y1 + 1, c.x2 - 1, c.y2 - 1, c.r - 1, c.r - 1, c_white, c_white, false);
    gpu_set_blendmode(bm_normal);
    surface_reset_target();
    EXPECT_EQ(mask(outline), mask(shape));
    surface_free(outline);
    surface_free(shape);
  }
}

// No pixel is checked. The test passes when every call returns and the target still has its size.
TEST_F(Gfx, AbsurdCoordinatesClipWithoutFailing) {
  Surface s = target(4, 4);
  Surface img = surface_create(2, 2);
  const double nan = std::nan(""), inf = HUGE_VAL;
  // The finite 1e300 matters as much as the infinities: converting a double that does not fit an
  // int is undefined behaviour in C++, so coordinates have to be limited before they become pixel
  // indices. NaN fails every ordered comparison, so a plain range test can let it through.
  for (double v : {nan, inf, -inf, 1e300, -1e300}) {
    draw_point(v, 0);
    draw_line_width(0, 0, v, v, 3);
    draw_line_colour(v, 0, 1, v, c_red, c_blue);
    draw_rectangle(v, 0, 2, v, false);
    draw_rectangle_colour(0, 0, v, 2, c_red, c_red, c_blue, c_blue, true);
    draw_roundrect_ext(0, v, 3, 3, v, 2, false);
    draw_circle_colour(1, 1, v, c_red, c_blue, false);
    draw_ellipse(v, v, 3, 3, true);
    draw_triangle(0, 0, v, 0, 0, 3, false);
    draw_surface_ext(img, v, 0, 1, 1, 0, c_white, 1);
    draw_surface_ext(img, 0, 0, v, 1, v, c_white, 1);
    draw_surface_part(img, v, 0, v, 1, 0, 0);
    draw_surface_stretched(img, 0, 0, v, v);
    draw_text_transformed(0, 0, "x", v, 1, v);
    draw_text_ext(0, 0, "a b", v, v);
  }
  EXPECT_EQ(surface_get_width(s), 4);
}

}  // namespace
