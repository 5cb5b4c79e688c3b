// Room points to layer cells, and the layer hit under the pointer.
#include <cmath>

#include "image/layer_buffers.hpp"
#include "image/layer_mapping.hpp"
#include "image_fixture.hpp"

using namespace tavrin;

// Checks how a point in the view maps to pixels of the main, quarter and back-stitch layers, and
// which layer the pointer then hits. The fixture gives the tab a 10 x 10 chart whose quarter layer
// has 2, and whose back-stitch layer 8, pixels per main pixel along a side. Tests draw single
// pixels with put, change the zoom or the layer toggles, and read the array from hit: element 0 is
// the layer (0 main, 1 quarter, 2 back stitch, -1 none), elements 1 and 2 are the pixel.
class LayerMapping : public ImageTabTest {
 protected:
  void SetUp() override {
    ImageTabTest::SetUp();
    tab().imageMainStitchWidth = tab().imageMainStitchHeight = 10;
    tab().surfImageMainStitch = rt::surface_create(10, 10);
    tab().surfImagePartialStitch = rt::surface_create(20, 20);
    tab().surfImageBackStitch = rt::surface_create(80, 80);
  }
  // Draws v by way of a 1 x 1 surface filled from a 4-byte buffer. Both temporaries are released
  // here, so callers have nothing to free.
  static void put(rt::Surface s, int x, int y, uint32_t v) {
    rt::Buffer b = rt::buffer_create(4, rt::buffer_fixed, 1);
    rt::buffer_poke(b, 0, rt::buffer_u32, v);
    rt::Surface one = rt::surface_create(1, 1);
    rt::buffer_set_surface(b, one, 0);
    rt::surface_copy(s, x, y, one);
    rt::surface_free(one);
    rt::buffer_delete(b);
  }
  LayerHit hit(double x, double y, bool force = false) {
    return image_determine_surface_to_draw_at(tab(), x, y, force);
  }
};

TEST_F(LayerMapping, PointsOnEachLayer) {
  struct Case {
    const char* name;
    // Elements 0 and 1 are the position in layer pixels, 2 and 3 the view position of that pixel's
    // corner, 4 its size in the view. On the main layer x 10 gives 10 / 4 = 2.5, kept as a
    // fraction, and a corner at floor(2.5) x 4 = 8.
    LayerPoint got, want;
  };
  const ImageTab& t = tab();
  const Case cases[] = {
      {"main", image_translate_xy_to_main_stitch_coordinates(t, 10, 7), {2.5, 1.75, 8, 4, 4}},
      {"partial", image_translate_xy_to_partial_stitch_coordinates(t, 10, 7), {5, 3, 10, 6, 2}},
      {"partial nearest", image_translate_xy_to_partial_stitch_coordinates(t, 10, 7, true), {5, 4, 10, 8, 2}},
      {"back", image_translate_xy_to_back_stitch_coordinates(t, 10, 7), {20, 14, 10, 7, 0.5}},
      {"partial nearest 2.5 to even", image_translate_xy_to_partial_stitch_coordinates(t, 5, 7, true),
       {2, 4, 4, 8, 2}},
      {"main off the chart", image_translate_xy_to_main_stitch_coordinates(t, -1, -1), {-0.25, -0.25, -4, -4, 4}},
  };
  for (const Case& k : cases)
    for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(k.got[i], k.want[i]) << k.name << " element " << i;
}

TEST_F(LayerMapping, SubLayerCoordinatesAreWholeAtOddZooms) {
  tab().imageZoomVal = 0.3;
  tab().imageMainStitchTopLeftX = 17;
  // The odd step and offset make divisions that rarely come out even, so a position left unrounded
  // would show as a fraction.
  for (double x = 17; x < 60; x += 0.37) {
    const LayerPoint p = image_translate_xy_to_back_stitch_coordinates(tab(), x, 3);
    EXPECT_EQ(p[0], std::floor(p[0])) << x;
    const LayerPoint q = image_translate_xy_to_partial_stitch_coordinates(tab(), x, 3, true);
    EXPECT_EQ(q[0], std::floor(q[0])) << x;
  }
}

TEST_F(LayerMapping, BackStitchesWinFromNearbyThenQuarterThenFull) {
  // Zoom 1: a quarter pixel is 2 view pixels, a back-stitch pixel 0.5.
  put(tab().surfImagePartialStitch, 5, 3, 0xFF0000FF);
  put(tab().surfImageMainStitch, 2, 1, 0xFF00FF00);
  // Cursor mid quarter pixel (5, 3) = view (11, 7): back-stitch point (22, 14).
  put(tab().surfImageBackStitch, 23, 14, 0xFFFF0000);  // one back-stitch pixel right of the point
  LayerHit h = hit(11, 7);
  EXPECT_EQ(h[0], 2);
  EXPECT_EQ(h[1], 23);
  EXPECT_EQ(h[2], 14);
  EXPECT_DOUBLE_EQ(h[5], 0.5);
  tab().imageToggleBackStitch = false;
  h = hit(11, 7);
  EXPECT_EQ(h[0], 1);
  EXPECT_EQ(h[1], 5);
  EXPECT_EQ(h[2], 3);
  tab().imageTogglePartialStitch = false;
  // (9, 5) / 4 is (2.25, 1.25), so main pixel (2, 1) is hit and its corner lies at view x 2 x 4 =
  // 8.
  h = hit(9, 5);
  EXPECT_EQ(h[0], 0);
  EXPECT_EQ(h[1], 2);
  EXPECT_EQ(h[3], 8);
}

TEST_F(LayerMapping, BackStitchSearchRadiusAndTies) {
  // Zoom 1: R = min(3 x 2, 2) = 2 back-stitch pixels. Point (20.5, 20.5) in
  // back-stitch pixels is view (10.25, 10.25).
  put(tab().surfImageBackStitch, 23, 20, 0xFF000001);  // square from 23: dx 2.5 > R
  EXPECT_EQ(hit(10.25, 10.25)[0], -1);
  put(tab().surfImageBackStitch, 22, 21, 0xFF000002);  // dx 1.5, dy 0.5
  put(tab().surfImageBackStitch, 21, 22, 0xFF000003);  // dx 0.5, dy 1.5: a tie, later row
  LayerHit h = hit(10.25, 10.25);
  EXPECT_EQ(h[0], 2);
  EXPECT_EQ(h[1], 22);
  EXPECT_EQ(h[2], 21);
  // Zoom 4: L = 0.5, R = 1.5 (three view pixels).
  tab().imageZoomVal = 4;
  // Point (20.5, 20.5) is now view (41, 41): the two pixels above lie sqrt(2.5)
  // away, outside; pixel (22, 20) lies 1.5 right, on the edge.
  EXPECT_EQ(hit(41, 41)[0], -1);
  // Its square starts at x 22, 22 - 20.5 = 1.5 from the point, which equals R: the radius is
  // inclusive.
  put(tab().surfImageBackStitch, 22, 20, 0xFF000004);
  h = hit(41, 41);
  EXPECT_EQ(h[0], 2);
  EXPECT_EQ(h[1], 22);
  EXPECT_EQ(h[2], 20);
}

TEST_F(LayerMapping, EmptyMainPixelNeedsForceMainAndAShownLayer) {
  struct Case {
    bool shown, force;
    double layer;
  };
  for (const Case k : {Case{true, false, -1}, Case{true, true, 0}, Case{false, true, -1}, Case{false, false, -1}}) {
    tab().imageToggleMainStitch = k.shown;
    const LayerHit h = hit(-1, -1, k.force);
    EXPECT_EQ(h[0], k.layer) << k.shown << k.force;
    // The main pixel is reported even when no layer is hit: floor(-1 / 4) = -1.
    EXPECT_EQ(h[1], -1);
    EXPECT_EQ(h[2], -1);
  }
}

TEST_F(LayerMapping, LostMainSurfaceComesBackFromTheCache) {
  tab().surfImageMainStitch.reset();
  EXPECT_EQ(hit(9, 5)[0], -1);  // nothing to make it from
  EXPECT_FALSE(rt::surface_exists(tab().surfImageMainStitch));

  rt::Buffer main = rt::buffer_create(10 * 10 * 4, rt::buffer_fixed, 1);
  // Pixel (2, 1) of a row-major image 10 wide starts at byte (10 + 2) x 4 = 48; it is the pixel
  // under view point (9, 5).
  rt::buffer_poke(main, (1 * 10 + 2) * 4, rt::buffer_u32, 0xFF123456u);
  image_set_current_buffers(tab(), {main, rt::Buffer::none(), rt::Buffer::none()});
  EXPECT_EQ(hit(9, 5)[0], 0);
  EXPECT_TRUE(rt::surface_exists(tab().surfImageMainStitch));
}
