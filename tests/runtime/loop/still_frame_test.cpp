// A still screen: a frame whose picture equals the previous one is neither
// drawn nor presented again, while every event of the frame still runs; any
// change of what reaches the window (a call, the drawing state, a surface a
// call reads, the window size, an expose) draws or presents again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "rt/buffer.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"

namespace {

// What the scene draws; tests change it between frames.
struct Look {
  // Colours are 0xBBGGRR, so this is red.
  uint32_t colour = 0x0000FF;
  rt::Surface layer;  // drawn at (20, 0) when it exists
  bool extra = false;  // a last square at (50, 2)
};
// Global so that the scene's Draw event and the capture-free lambdas in the case tables reach the
// same values; SetUp puts the defaults back.
Look look;

// One counter for each event the scene handles, so a test can tell an event that ran from a frame
// that was drawn.
struct Counts {
  int begin_step = 0, alarm = 0, step = 0, async = 0, draw = 0, gui = 0;
};

struct Scene : rt::Instance {
  static constexpr const char* object_name = "o_still_scene";
  static constexpr uint32_t alarm_events = rt::alarm_bit(0);
  Counts n;
  // Arming the alarm at creation makes it fire in the first frame, and on_alarm arms it again, so
  // the alarm count equals the frame count.
  void on_create() override { alarm[0] = 1; }
  void on_begin_step() override { ++n.begin_step; }
  void on_alarm(int) override {
    ++n.alarm;
    alarm[0] = 1;  // fires every frame
  }
  void on_step() override { ++n.step; }
  void on_async_dialog() override { ++n.async; }
  void on_draw() override {
    ++n.draw;
    // The colour has to be set on every run because on_draw_gui leaves green behind. Alpha is not
    // set, which lets the changed drawing state case make this square vanish.
    rt::draw_set_colour(rt::Colour(look.colour));
    rt::draw_rectangle(2, 2, 11, 11, false);
    if (rt::surface_exists(look.layer)) rt::draw_surface(look.layer, 20, 0);
    if (look.extra) rt::draw_rectangle(50, 2, 55, 7, false);
  }
  void on_draw_gui() override {
    ++n.gui;
    rt::draw_set_colour(rt::Colour(0x00FF00));
    rt::draw_rectangle(0, 40, 3, 43, false);
  }
};

// Kept as two flags because an expose presents the kept picture without drawing it.
struct FrameResult {
  bool drawn = false, presented = false;
};

class StillFrame : public ::testing::Test {
 protected:
  // Tests with a case table also call TearDown and SetUp by hand, so each case starts from a new
  // game, reset graphics and a default look. The look goes first, dropping any surface handle from
  // the graphics state about to be reset.
  void SetUp() override {
    look = Look{};
    rt::gfx::reset();
    rt::loop_use_graphics();
    rt::GameOptions options;
    options.window_width = 64;
    options.window_height = 48;
    rt::RoomSetup room;
    room.background_colour = 0x202020;
    rt::game_start(options, room);
  }
  // The game ends while the graphics hooks are still installed; only then are they emptied and the
  // graphics reset.
  void TearDown() override {
    rt::game_shutdown();
    rt::set_graphics_hooks({});
    rt::gfx::reset();
  }
  // Compares the running totals before and after one game step, so earlier frames do not matter.
  static FrameResult step() {
    const uint64_t drawn = rt::gfx::frames_drawn(), presented = rt::headless::frames_presented();
    rt::game_step();
    return {rt::gfx::frames_drawn() != drawn, rt::headless::frames_presented() != presented};
  }
  // The window pixel as 0xBBGGRR.
  static uint32_t window_pixel(int x, int y) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba = rt::headless::window_rgba(w, h);
    // A colour has only 24 bits, so this value matches no expected pixel. In the resize case (70,
    // 50) lies outside the 64 x 48 window and passes only once the window has grown.
    if (x >= w || y >= h) return 0xFFFFFFFFu;
    // Four bytes a pixel, row by row: in a window 64 wide, (5, 5) starts at byte (5 * 64 + 5) * 4
    // = 1300.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
  // Makes an 8 x 8 surface of one colour; the target is reset before returning so that later
  // drawing does not land in it.
  static rt::Surface filled_surface(uint32_t colour) {
    rt::Surface s = rt::surface_create(8, 8);
    rt::surface_set_target(s);
    rt::draw_clear(rt::Colour(colour));
    rt::surface_reset_target();
    return s;
  }
};

TEST_F(StillFrame, IsNeitherDrawnNorPresentedAgainWhileEveryEventRuns) {
  auto* scene = rt::instance_create_depth<Scene>(0, 0, 0);
  FrameResult first = step();
  EXPECT_TRUE(first.drawn);
  EXPECT_TRUE(first.presented);
  rt::gfx::recorder_set_enabled(true);
  for (int frame = 2; frame <= 6; ++frame) {
    // Emptied before each step, so the calls found afterwards come from this frame alone.
    rt::gfx::recorder_clear();
    rt::post_async_event(rt::AsyncKind::Dialog, rt::AsyncLoad{});
    FrameResult r = step();
    EXPECT_FALSE(r.drawn) << "frame " << frame;
    EXPECT_FALSE(r.presented) << "frame " << frame;
    EXPECT_FALSE(rt::gfx::recorder_calls().empty()) << "the Draw events still record";
  }
  rt::gfx::recorder_set_enabled(false);
  const Counts& n = scene->n;
  EXPECT_EQ(n.begin_step, 6);
  EXPECT_EQ(n.alarm, 6);
  EXPECT_EQ(n.step, 6);
  // One fewer than the frames, since the dialog event is posted only for frames 2 to 6.
  EXPECT_EQ(n.async, 5);
  EXPECT_EQ(n.draw, 6);
  EXPECT_EQ(n.gui, 6);
  // The window and the application surface still hold the picture.
  EXPECT_EQ(window_pixel(5, 5), 0x0000FFu);
  // This square comes from the Draw GUI event, so both drawing events are seen to have left their
  // picture.
  EXPECT_EQ(window_pixel(1, 41), 0x00FF00u);
  EXPECT_EQ(window_pixel(30, 30), 0x202020u);
  EXPECT_EQ(rt::surface_getpixel(rt::application_surface, 5, 5).bgr, 0x0000FFu);
}

// Each case brings a new game to rest, makes one change and expects the next frame to present it
// and the one after to be still again. The change is then repeated, which must leave the first
// square as the first change left it.
TEST_F(StillFrame, AnyChangeOfWhatReachesTheWindowShowsInTheNextFrame) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool drawn;  // an expose presents the kept picture without drawing it
    int x, y;
    uint32_t expected;  // window pixel (x, y) after the change
    bool extra_before = false;
    // Window pixel (5, 5) after it: the first call's square, which the calls
    // that repeat the previous frame's still draw when a later one differs.
    uint32_t first = 0x0000FF;
  };
  const std::vector<Case> cases = {
      {"a changed call", [] { look.colour = 0xFF0000; }, true, 5, 5, 0xFF0000, false, 0xFF0000},
      {"a call added after the same calls", [] { look.extra = true; }, true, 52, 4, 0x0000FF},
      {"the last call left out", [] { look.extra = false; }, true, 52, 4, 0x202020, true},
      {"a changed drawing state", [] { rt::draw_set_alpha(0); }, true, 5, 5, 0x202020, false, 0x202020},
      {"a surface a call reads, drawn into between frames",
       [] {
         // The scene's calls stay the same here; only the pixels of the surface they read differ.
         rt::surface_set_target(look.layer);
         rt::draw_clear(rt::Colour(0x00FFFF));
         rt::surface_reset_target();
       },
       true, 21, 1, 0x00FFFF},
      {"a surface a call reads, written from a buffer",
       [] {
         rt::Buffer b = rt::buffer_create(8 * 8 * 4, rt::buffer_fixed, 1);
         // Reading the surface first keeps the other channels. The loop then writes the first byte
         // of each four, which is red, so 0x0000FF becomes 0x000040.
         rt::buffer_get_surface(b, look.layer, 0);
         for (int i = 0; i < 8 * 8 * 4; i += 4) rt::buffer_poke_integer(b, i, rt::buffer_u8, 0x40);
         rt::buffer_set_surface(b, look.layer, 0);
         rt::buffer_delete(b);
       },
       true, 21, 1, 0x000040},
      {"the application surface drawn outside the frame",
       [] {
         // The frame's own calls match the previous ones, yet it must be drawn again to cover this
         // stray square, so the expected pixel is the background.
         rt::surface_set_target(rt::application_surface);
         rt::draw_rectangle(30, 30, 31, 31, false);
         rt::surface_reset_target();
       },
       true, 30, 30, 0x202020},
      {"a resize", [] { rt::headless::set_window_size(80, 60); }, true, 70, 50, 0x202020},
      {"an expose", [] { rt::headless::expose(); }, false, 5, 5, 0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    look.layer = filled_surface(0x0000FF);
    look.extra = c.extra_before;
    rt::instance_create_depth<Scene>(0, 0, 0);
    step();
    // Without a still frame here, a drawn frame after the change would prove nothing.
    ASSERT_FALSE(step().drawn);
    c.change();
    FrameResult r = step();
    EXPECT_EQ(r.drawn, c.drawn);
    EXPECT_TRUE(r.presented);
    EXPECT_EQ(window_pixel(c.x, c.y), c.expected);
    EXPECT_EQ(window_pixel(5, 5), c.first);
    EXPECT_FALSE(step().presented) << "still again after the change";
    c.change();
    step();
    EXPECT_EQ(window_pixel(5, 5), c.first) << "after a second change";
  }
}

TEST_F(StillFrame, ReplacingAShaderInUseDrawsAgain) {
  // The shader stays set across frames, so the scene is drawn through it without setting it
  // itself.
  rt::shader_set(rt::shader_register("still_tint", [](rt::ShaderPixel p) { return p; }));
  rt::instance_create_depth<Scene>(0, 0, 0);
  step();
  ASSERT_FALSE(step().drawn);
  // Registering the same name again swaps the function behind the shader in use. The scene's calls
  // do not change, but its red square must now come out green.
  rt::shader_register("still_tint", [](rt::ShaderPixel p) {
    p.r = 0, p.g = 1, p.b = 0;
    return p;
  });
  EXPECT_TRUE(step().drawn);
  EXPECT_EQ(window_pixel(5, 5), 0x00FF00u);
  rt::shader_reset();
}

// Draws an off-screen surface into the window, then changes it and draws it
// again, every frame: each call must show the surface as it was when made.
struct Layered : rt::Instance {
  static constexpr const char* object_name = "o_still_layered";
  // Left off for the first three frames, so the pictures are first checked without a read of the
  // window's surface in mid-frame.
  bool read_window = false;
  uint32_t seen = 0;
  static void fill(uint32_t colour) {
    rt::surface_set_target(look.layer);
    rt::draw_clear(rt::Colour(colour));
    rt::surface_reset_target();
  }
  void on_draw() override {
    // Red is drawn at x 20 and green at x 40 from the same surface. If both calls read it only at
    // the end of the frame, both places would show green.
    fill(0x0000FF);
    rt::draw_surface(look.layer, 20, 0);
    fill(0x00FF00);
    rt::draw_surface(look.layer, 40, 0);
    if (read_window) seen = rt::surface_getpixel(rt::application_surface, 21, 1).bgr;
  }
};

TEST_F(StillFrame, SurfacesDrawnDuringTheFrameShowAsTheyWereWhenRead) {
  look.layer = rt::surface_create(8, 8);
  auto* l = rt::instance_create_depth<Layered>(0, 0, 0);
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    FrameResult r = step();
    EXPECT_TRUE(r.drawn);  // the layer's pixels change within every frame
    EXPECT_EQ(window_pixel(21, 1), 0x0000FFu);
    EXPECT_EQ(window_pixel(41, 1), 0x00FF00u);
  }
  l->read_window = true;
  step();
  EXPECT_EQ(l->seen, 0x0000FFu) << "reading the window's surface mid-frame sees the calls made so far";
}

// Draws a faint square without clearing first: every frame adds to the last.
struct Accumulating : rt::Instance {
  static constexpr const char* object_name = "o_still_accumulating";
  void on_draw() override {
    rt::draw_set_alpha(0.25);
    rt::draw_rectangle(0, 0, 9, 9, false);
    rt::draw_set_alpha(1);
  }
};

// The fixture's room clears to its background, so this test ends that game and starts one whose
// room does not. The calls are the same in every frame, but each adds to the last picture, so
// skipping a frame would change the result.
TEST_F(StillFrame, AFrameThatDoesNotClearTheWindowFirstIsAlwaysDrawn) {
  TearDown();
  rt::gfx::reset();
  rt::loop_use_graphics();
  rt::RoomSetup room;
  room.show_background_colour = false;
  rt::game_start({}, room);
  rt::instance_create_depth<Accumulating>(0, 0, 0);
  std::vector<uint32_t> alpha;
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_TRUE(step().drawn);
    // The top byte is the alpha, which must rise from frame to frame as the faint squares pile up.
    alpha.push_back(rt::surface_getpixel_ext(rt::application_surface, 1, 1) >> 24);
  }
  EXPECT_LT(alpha[0], alpha[1]);
  EXPECT_LT(alpha[1], alpha[2]);
}

// Draws a new colour over the scene, reads the window's surface (which draws
// the frame's calls at once), then fails.
struct FailingAfterRead : rt::Instance {
  static constexpr const char* object_name = "o_still_failing";
  void on_draw() override {
    rt::draw_set_colour(rt::Colour(0xFFFF00));
    // Covers the whole 64 x 48 window, so any leak of the failed frame into the shown picture
    // would alter the pixels compared.
    rt::draw_rectangle(0, 0, 63, 47, false);
    (void)rt::surface_getpixel(rt::application_surface, 5, 5);
    rt::raise("failed mid-frame");
  }
};

// Draws into the window's surface in its Step event, outside any frame.
struct StepPainter : rt::Instance {
  static constexpr const char* object_name = "o_still_step_painter";
  void on_step() override {
    rt::draw_set_colour(rt::Colour(0xFF00FF));
    rt::draw_rectangle(0, 0, 63, 47, false);
  }
};

// The picture shown must not depend on the application surface after it was presented. Each case
// records the window, disturbs that surface and expects the same window until another frame
// completes.
TEST_F(StillFrame, TheWindowKeepsThePresentedPictureWhateverLaterBecomesOfItsSurface) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool runs_on;  // the game still runs after the change and a frame
  };
  const std::vector<Case> cases = {
      {"drawn into outside the frame",
       [] {
         rt::surface_set_target(rt::application_surface);
         rt::draw_clear(rt::Colour(0x00FFFF));
         rt::surface_reset_target();
       },
       true},
      {"written through its pixels",
       [] {
         rt::SurfacePixels p = rt::surface_pixels(rt::application_surface);
         // Sets every byte directly, with no drawing call that could announce the change.
         std::fill(p.data, p.data + p.size_bytes(), uint8_t{0x77});
       },
       true},
      {"lost with every surface", [] { rt::gfx::lose_all_surfaces(); }, true},
      {"freed by a reset of the graphics", [] { rt::gfx::reset(); }, true},
      {"drawn by a frame that fails after reading it",
       [] {
         rt::instance_create_depth<FailingAfterRead>(0, 0, 0);
         // The failing frame runs inside the change itself, so the comparison below sees the
         // window just after the failure.
         rt::game_step();
       },
       false},
      {"drawn into by a Step event, then a frame fails after reading it",
       [] {
         // The painter fills the surface in Step, before the failing Draw event of the same frame
         // reads it.
         rt::instance_create_depth<StepPainter>(0, 0, 0);
         rt::instance_create_depth<FailingAfterRead>(0, 0, 0);
         rt::game_step();
       },
       false},
      {"refitted to a resized window by a frame that fails",
       [] {
         rt::headless::set_window_size(80, 60);
         rt::instance_create_depth<FailingAfterRead>(0, 0, 0);
         rt::game_step();
       },
       false},
      {"refitted to another size by outside code", [] { rt::gfx::application_surface_fit(80, 60); }, true},
      {"presented again unchanged after an expose, then drawn into",
       [] {
         rt::headless::expose();
         // In a lambda a failed ASSERT returns only from the lambda, so the case would still go on
         // to its checks.
         ASSERT_TRUE(step().presented);
         rt::surface_set_target(rt::application_surface);
         rt::draw_clear(rt::Colour(0x00FFFF));
         rt::surface_reset_target();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    rt::instance_create_depth<Scene>(0, 0, 0);
    step();
    ASSERT_FALSE(step().presented);
    int w = 0, h = 0;
    // Both records are taken before the change, as pixels and as an encoded shot, since each is
    // read by its own call.
    const std::vector<uint8_t> shown = rt::headless::window_rgba(w, h);
    const std::vector<uint8_t> shot = rt::headless::window_png();
    ASSERT_EQ(w, 64);
    ASSERT_EQ(window_pixel(5, 5), 0x0000FFu);
    c.change();
    int w2 = 0, h2 = 0;
    EXPECT_EQ(rt::headless::window_rgba(w2, h2), shown);
    // In the resize case the window is asked to become 80 x 60, but its frame fails, so the
    // picture must still measure 64 x 48.
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
    EXPECT_EQ(rt::headless::window_png(), shot) << "a shot is the same picture";
    // A frame that raised has ended the game, so there is no next frame to check.
    if (!c.runs_on) {
      EXPECT_FALSE(rt::game_running());
      continue;
    }
    // The next frame draws and presents the scene again over the change.
    EXPECT_TRUE(step().presented);
    EXPECT_EQ(window_pixel(5, 5), 0x0000FFu);
    EXPECT_EQ(window_pixel(30, 30), 0x202020u);
  }
}

}  // namespace
