// The border estimate over the main layer.
#include "capture/border_estimate.hpp"
#include "capture_fixture.hpp"
#include "image/layer_buffers.hpp"
#include "rt/gfx_frame.hpp"

using namespace tavrin;

// Paints small white layers with a few changed pixels and checks the box the border estimate
// returns as left, top, right and bottom, both ends inclusive. Four times -1 means that nothing
// stood out or the library could not be called. The estimate reads the layer's surface, or the
// current step's buffer once the surface is lost.
class Borders : public CaptureTest {
 protected:
  static constexpr uint32_t kWhite = 0xFFFFFFFF;
  // A W x H main layer of white with the given pixels changed.
  void layer(int w, int h, const std::vector<std::array<uint32_t, 3>>& pixels) {
    tab().imageMainStitchWidth = w;
    tab().imageMainStitchHeight = h;
    rt::Buffer b = buffer(int64_t{w} * h * 4, 0xFF);
    // Each entry is x, y and the pixel word, whose lowest byte is red.
    for (const auto& p : pixels) set_word(b, int64_t{p[1]} * w + p[0], p[2]);
    tab().surfImageMainStitch = rt::surface_create(w, h);
    rt::buffer_set_surface(b, tab().surfImageMainStitch, 0);
    rt::buffer_delete(b);
  }
};

TEST_F(Borders, FindsWhatStandsOutOfTheMargin) {
  std::vector<std::array<uint32_t, 3>> frame;
  // Columns 3 to 12 and rows 2 to 9 are drawn; the corners are pushed twice, which does no harm.
  for (uint32_t x = 3; x <= 12; ++x) frame.push_back({x, 2, 0xFF000000}), frame.push_back({x, 9, 0xFF000000});
  for (uint32_t y = 2; y <= 9; ++y) frame.push_back({3, y, 0xFF000000}), frame.push_back({12, y, 0xFF000000});
  struct Case {
    const char* name;
    std::vector<std::array<uint32_t, 3>> pixels;
    std::array<double, 4> expected;
  } cases[] = {
      {"one colour", {}, {-1, -1, -1, -1}},
      {"a frame, inclusive", frame, {3, 2, 12, 9}},
      {"within the tolerance", {{4, 4, 0xFFFAFFFF}}, {-1, -1, -1, -1}},  // blue 250: 5 away
      {"one past it", {{4, 4, 0xFFF9FFFF}, {6, 5, 0xFFFFFFF9}}, {4, 4, 6, 5}},  // 6 away in one channel
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    layer(16, 12, k.pixels);
    // Without a current step the answer can only come from the surface just painted.
    tab().mapImageCurrentBuffs.reset();
    EXPECT_EQ(image_capture_estimate_borders(tab(), 5), k.expected);
  }
}

TEST_F(Borders, UsesTheCurrentStepWhenTheSurfaceIsLost) {
  layer(16, 12, {{7, 8, 0xFF0000FF}});
  // The current step holds the layer; the surface then goes.
  LayerBuffers raw{rt::buffer_create(16 * 12 * 4, rt::buffer_fixed, 1), rt::Buffer::none(), rt::Buffer::none()};
  // The copy has to be taken while the surface still exists.
  rt::buffer_get_surface(raw[0], tab().surfImageMainStitch, 0);
  image_set_current_buffers(tab(), raw);
  rt::gfx::lose_all_surfaces();
  // A single differing pixel is its own box, so left equals right and top equals bottom.
  EXPECT_EQ(image_capture_estimate_borders(tab(), 5), (std::array<double, 4>{7, 8, 7, 8}));
  ext_estimate_borders.bind(nullptr);
  EXPECT_EQ(image_capture_estimate_borders(tab(), 5), (std::array<double, 4>{-1, -1, -1, -1}));
}
