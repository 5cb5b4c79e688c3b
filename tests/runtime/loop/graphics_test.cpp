// The frame loop drawing through the graphics runtime: view passes through
// cameras, the GUI pass, the window image, the pointer and sprite masks.
#include <gtest/gtest.h>

#include "rt/loop.hpp"

#if __has_include("rt/gfx_frame.hpp")
#include "rt/loop_graphics.hpp"

namespace {

// Renders frames through the graphics runtime and checks the pixels of the window image, the
// pointer position and the collision boxes taken from sprites. The fixture sets up two views side
// by side with different cameras, Painter draws into them, and Masked instances carry a sprite as
// their mask. Where the graphics header is absent, a single skipped test takes the place of all
// this.
std::vector<std::string> seen;

struct Painter : rt::Instance {
  static constexpr const char* object_name = "o_painter";
  void on_step() override { seen.push_back(std::to_string(int(rt::mouse_x())) + "," + std::to_string(int(rt::mouse_y()))); }
  void on_draw() override {
    rt::draw_set_colour(rt::Colour(0x0000FF));
    // Both corners are included, so this is 10 by 10 pixels.
    rt::draw_rectangle(1000, 0, 1009, 9, false);  // only view 1 shows it
  }
  void on_draw_gui() override {
    rt::draw_set_colour(rt::Colour(0x00FF00));
    rt::draw_rectangle(0, 90, 4, 94, false);
  }
};

struct Masked : rt::Instance {
  static constexpr const char* object_name = "o_masked";
};

class LoopGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::gfx::reset();
    // Connects the loop to the graphics runtime before the game starts. The views and cameras are
    // set afterwards, on the running game.
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = 200;
    options.window_height = 100;
    rt::game_start(options, {});
    for (int v : {0, 1}) {
      rt::view_set_visible(v, true);
      rt::view_set_xport(v, 100 * v);
      rt::view_set_yport(v, 0);
      rt::view_set_wport(v, 100);
      rt::view_set_hport(v, 100);
    }
    struct CameraRect {
      double x, y, w, h;
    };
    // Each port is 100 by 100, with view 1 starting at x = 100. Its camera covers only 50 by 50,
    // so everything in it appears at twice the size.
    const CameraRect cameras[] = {{0, 0, 100, 100}, {1000, 0, 50, 50}};
    for (int v : {0, 1}) {
      rt::Camera c = rt::camera_create();
      rt::camera_set_view_pos(c, cameras[v].x, cameras[v].y);
      rt::camera_set_view_size(c, cameras[v].w, cameras[v].h);
      rt::view_set_camera(v, c);
    }
  }
  // The game ends before its hooks and the graphics state are taken away.
  void TearDown() override {
    rt::game_shutdown();
    rt::set_graphics_hooks({});
    rt::set_sprite_mask_hook(nullptr);
    rt::gfx::reset();
  }
};

TEST_F(LoopGraphics, ViewsDrawThroughTheirCamerasAndTheGuiInWindowPixels) {
  seen.clear();
  rt::instance_create_depth<Painter>(0, 0, 0);
  rt::headless::mouse_move(150, 50);
  rt::game_step();
  // The pointer is 50, 50 into view 1's port; halved and added to the camera position that is
  // 1025, 25.
  EXPECT_EQ(seen, std::vector<std::string>{"1025,25"});
  int w = 0, h = 0;
  std::vector<uint8_t> rgba = rt::headless::window_rgba(w, h);
  ASSERT_EQ(w, 200);
  ASSERT_EQ(h, 100);
  // Packs the bytes with red lowest, the layout of rt::Colour, so results compare directly with
  // the colours Painter uses.
  auto pixel = [&](int x, int y) {
    size_t p = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return uint32_t(rgba[p]) | uint32_t(rgba[p + 1]) << 8 | uint32_t(rgba[p + 2]) << 16;
  };
  EXPECT_EQ(pixel(105, 5), 0x0000FFu);   // the rectangle, twice the size in view 1
  // The doubled rectangle fills x 100 to 119 and y 0 to 19, so this is its last pixel and 121, 21
  // lies outside.
  EXPECT_EQ(pixel(119, 19), 0x0000FFu);
  EXPECT_EQ(pixel(121, 21), 0x000000u);
  EXPECT_EQ(pixel(5, 5), 0x000000u);      // not in view 0's camera
  EXPECT_EQ(pixel(2, 92), 0x00FF00u);     // GUI pass
}

TEST_F(LoopGraphics, SpriteFramesAreCollisionMasks) {
  rt::Surface s = rt::surface_create(10, 8);
  rt::Sprite sprite = rt::sprite_create_from_surface(s, 0, 0, 10, 8, false, false, 5, 4);
  // The sprite must hold its own copy of the image, since it is used after the surface is gone.
  rt::surface_free(s);
  auto* a = rt::instance_create_depth<Masked>(100, 50, 0);
  a->sprite_index = sprite;
  // The origin 5, 4 puts the left edge at 100 - 5 = 95. The right edge is the last covered pixel,
  // 95 + 10 - 1 = 104.
  EXPECT_EQ(a->bbox_left(), 95);
  EXPECT_EQ(a->bbox_right(), 104);
  EXPECT_EQ(a->bbox_top(), 46);
  EXPECT_EQ(a->bbox_bottom(), 53);
  auto* b = rt::instance_create_depth<Masked>(120, 50, 0);
  b->sprite_index = sprite;
  // The second box begins at 115. Moved to 111 the first one ends at 115 and shares that column;
  // at 110 it ends at 114 and misses.
  EXPECT_EQ(rt::instance_place(*a, 111, 50, rt::object_index<Masked>()), b->id());
  EXPECT_EQ(rt::instance_place(*a, 110, 50, rt::object_index<Masked>()), rt::noone);
  EXPECT_EQ(rt::instance_position(104, 53, rt::object_index<Masked>()), a->id());
  EXPECT_EQ(rt::instance_position(105, 53, rt::object_index<Masked>()), rt::noone);
}

}  // namespace

#else

TEST(LoopGraphics, NeedsTheGraphicsRuntime) { GTEST_SKIP() << "the runtime is built without its graphics part"; }

#endif
