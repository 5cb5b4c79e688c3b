// A screen at rest: after a few frames that drew the same picture with
// nothing happening, a frame with no input, no alarm, key or async event and
// nothing changed on the graphics side keeps the picture without running the
// Draw events (Skip), while every other event still runs each frame; anything
// that happens draws in that very frame. Check draws every frame and ends the
// game when a frame at rest would have shown something new.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rt/loop.hpp"
#include "rt/loop_graphics.hpp"
#include "loop_test_support.hpp"

namespace {

// What the scene shows; tests change it between frames.
struct Look {
  uint32_t colour = 0x0000FF;
  rt::Surface layer;  // drawn at (20, 0) when it exists
  int hint_after = -1;  // a hint square shows after this many frames, counted in Draw
  bool keep_counting = true;  // the count keeps the frames drawing
};
Look look;

struct Scene : rt::Instance {
  static constexpr const char* object_name = "o_rest_scene";
  static constexpr uint32_t alarm_events = rt::alarm_bit(0);
  int draws = 0, steps = 0, alarms = 0, counted = 0;
  void on_step() override { ++steps; }
  void on_alarm(int) override { ++alarms; }
  void on_draw() override {
    ++draws;
    rt::draw_set_colour(rt::Colour(look.colour));
    rt::draw_rectangle(2, 2, 11, 11, false);
    if (rt::surface_exists(look.layer)) rt::draw_surface(look.layer, 20, 0);
    if (rt::mouse_check_button(1)) rt::draw_rectangle(40, 2, 45, 7, false);
    if (look.hint_after >= 0) {
      if (counted < look.hint_after) {
        ++counted;
        if (look.keep_counting) rt::frame_keep_drawing();
      } else {
        rt::draw_rectangle(50, 2, 55, 7, false);
      }
    }
  }
};

struct Other : rt::Instance {
  static constexpr const char* object_name = "o_rest_other";
};

class AtRest : public ::testing::Test {
 protected:
  void SetUp() override { start(rt::StillFrames::Skip); }
  void TearDown() override { loop_test::end_drawn_game(); }
  void start(rt::StillFrames mode) {
    look = Look{};
    loop_test::start_drawn_game();
    rt::game_set_still_frames(mode);
    scene = rt::instance_create_depth<Scene>(0, 0, 0);
  }
  // Runs a frame; true when its Draw events ran.
  static bool drew() {
    const uint64_t before = rt::game_draw_count();
    rt::game_step();
    return rt::game_draw_count() != before;
  }
  // Runs frames until one keeps its picture without drawing.
  void rest() {
    for (int i = 0; i < 10; ++i)
      if (!drew()) return;
    FAIL() << "the scene never came to rest";
  }
  static uint32_t window_pixel(int x, int y) { return loop_test::window_pixel(x, y); }
  Scene* scene = nullptr;
};

TEST_F(AtRest, AStillScreenStopsDrawingWhileEveryOtherEventRunsAndTheWindowKeepsItsPicture) {
  // The first frame and three that draw the same picture again.
  for (int frame = 1; frame <= 4; ++frame) EXPECT_TRUE(drew()) << "frame " << frame;
  for (int frame = 5; frame <= 60; ++frame) EXPECT_FALSE(drew()) << "frame " << frame;
  EXPECT_EQ(scene->draws, 4);
  EXPECT_EQ(scene->steps, 60);
  EXPECT_EQ(rt::game_frame_count(), 60u);
  EXPECT_EQ(window_pixel(5, 5), 0x0000FFu);
  EXPECT_EQ(window_pixel(30, 30), 0x202020u);
}

TEST_F(AtRest, AnythingThatHappensDrawsInThatFrame) {
  struct Case {
    const char* what;
    std::function<void()> happen;
    int x = 5, y = 5;
    uint32_t expected = 0x0000FF;  // window pixel (x, y) after the frame
  };
  const std::vector<Case> cases = {
      {"a pointer move", [] { rt::headless::mouse_move(30, 20); }},
      {"a button held", [] { rt::headless::mouse_down(1); }, 42, 4, 0x0000FF},
      {"a key press", [] { rt::headless::key_down('A'); }},
      {"typed text", [] { rt::headless::type_text("a"); }},
      {"a wheel step", [] { rt::headless::mouse_wheel(1); }},
      {"an async event", [] { rt::post_async_event(rt::AsyncKind::Dialog, rt::AsyncLoad{}); }},
      {"an alarm armed", [this] { scene->alarm[0] = 3; }},
      {"an instance made", [] { rt::instance_create_depth<Other>(0, 0, 0); }},
      {"a resize", [] { rt::headless::set_window_size(80, 60); }, 70, 50, 0x202020},
      {"the focus lost", [] { rt::headless::set_focus(false); }},
      {"a surface the scene reads, drawn into",
       [] {
         rt::surface_set_target(look.layer);
         rt::draw_clear(rt::Colour(0x00FFFF));
         rt::surface_reset_target();
       },
       21, 1, 0x00FFFF},
      {"a view shown", [] { rt::view_set_visible(0, true), rt::view_set_wport(0, 64), rt::view_set_hport(0, 48); }},
      {"the drawing colour set between frames", [] { rt::draw_set_colour(rt::Colour(0xFF00FF)); }},
      {"an event that asks for the next frame", [] { rt::frame_keep_drawing(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    look.layer = rt::surface_create(8, 8);
    rest();
    const int draws = scene->draws;
    c.happen();
    EXPECT_TRUE(drew());
    EXPECT_EQ(scene->draws, draws + 1);
    EXPECT_EQ(window_pixel(c.x, c.y), c.expected);
  }
}

TEST_F(AtRest, AButtonHeldOrAnAlarmCountingKeepsEveryFrameDrawing) {
  rest();
  rt::headless::mouse_down(1);
  for (int frame = 0; frame < 10; ++frame) EXPECT_TRUE(drew()) << "held, frame " << frame;
  rt::headless::mouse_up(1);
  scene->alarm[0] = 8;
  for (int frame = 0; frame < 9; ++frame) EXPECT_TRUE(drew()) << "alarm, frame " << frame;
  EXPECT_EQ(scene->alarms, 1);
  rest();
}

TEST_F(AtRest, AnExposePresentsTheKeptPictureWithoutDrawing) {
  rest();
  const uint64_t presented = rt::headless::frames_presented();
  rt::headless::expose();
  EXPECT_FALSE(drew());
  EXPECT_EQ(rt::headless::frames_presented(), presented + 1);
  EXPECT_EQ(window_pixel(5, 5), 0x0000FFu);
}

TEST_F(AtRest, ADrawEventThatCountsFramesKeepsThemComingUntilItsPictureShows) {
  look.hint_after = 40;
  int frames = 0;
  while (window_pixel(52, 4) != 0x0000FFu && frames < 100) {
    rt::game_step();
    ++frames;
  }
  EXPECT_EQ(frames, 41);
  rest();
}

TEST_F(AtRest, CheckEndsTheGameWhenAFrameAtRestWouldHaveShownSomethingNew) {
  struct Case {
    rt::StillFrames mode;
    bool keep_counting;
    bool ends;
  };
  for (const Case c : {Case{rt::StillFrames::Check, false, true}, Case{rt::StillFrames::Check, true, false},
                       Case{rt::StillFrames::Draw, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.keep_counting);
    TearDown();
    start(c.mode);
    look.hint_after = 20;
    look.keep_counting = c.keep_counting;
    rt::game_step(30);
    EXPECT_EQ(rt::game_running(), !c.ends);
    EXPECT_EQ(scene->draws, c.ends ? 21 : 30) << "every frame draws";
    if (c.ends) {
      ASSERT_FALSE(rt::headless::messages().empty());
      EXPECT_NE(rt::headless::messages().back().find("frame_keep_drawing"), std::string::npos);
    } else {
      EXPECT_EQ(window_pixel(52, 4), 0x0000FFu);
    }
  }
}

}  // namespace
