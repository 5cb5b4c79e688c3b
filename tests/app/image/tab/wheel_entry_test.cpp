// The wheel (zoom, or the draw size with CTRL), the magic-wand timer and the
// developer access code.
#include "image/tools.hpp"
#include "lib/developer.hpp"
#include "rt/instance.hpp"
#include "tab_fixture.hpp"

using namespace tavrin;

namespace {
// Sends wheel steps and typed keys to the controller and checks the zoom, the draw size with its
// knob, the magic-wand timer and the developer overlay. SetUp leaves the pointer over stitch (3,
// 3), so wheel input arrives above the chart. The keys go through tap(), which gives each one a
// frame down and a frame up.
constexpr int kCtrl = 17, kEnter = 13;
}

class WheelEntryTest : public TabTest {
 protected:
  void SetUp() override {
    TabTest::SetUp();
    make_tab(12, 8, 2);
    move_to_stitch(3, 3);
  }
  void wheel(int steps) {
    rt::headless::mouse_wheel(steps);
    frame();
  }
  // A line break is sent as Enter; other characters are used as key codes just as they stand.
  void type(const std::string& keys) {
    for (char k : keys) tap(k == '\n' ? kEnter : k);
  }
  bool overlay() { return rt::instance_exists<o_developer>(); }
};

TEST_F(WheelEntryTest, CtrlWheelStepsTheSizeAndPicksThePencilForToolsWithoutOne) {
  rt::headless::key_down(kCtrl);
  struct Case {
    int tool, after;
    double size, knob, wantSize, wantKnob;
    int steps;
  } cases[] = {{kToolLine, kToolLine, 5, 4, 6, 5, 1},
               {kToolDropper, kToolPencil, 5, 4, 4, 3, -1},
               {kToolPencil, kToolPencil, 54, 54, 54, 54, 1},
               {kToolEraser, kToolEraser, 1, 0, 1, 0, -1}};
  // Size and knob move together by one per wheel step, and both stay put at the ends, 1 and 54.
  // CTRL is held through all the cases, so the zoom must not change.
  for (const Case& c : cases) {
    tab().imageToolTypeIndex = c.tool;
    tab().imageDrawSize = static_cast<int>(c.size);
    tab().imageDrawSizeSliderCircleRelativeX = c.knob;
    const double zoom = tab().imageZoomVal;
    wheel(c.steps);
    EXPECT_EQ(tab().imageToolTypeIndex, c.after) << c.tool;
    EXPECT_EQ(tab().imageDrawSize, c.wantSize) << c.tool;
    EXPECT_EQ(tab().imageDrawSizeSliderCircleRelativeX, c.wantKnob) << c.tool;
    EXPECT_EQ(tab().imageZoomVal, zoom);
  }
  rt::headless::key_up(kCtrl);
  // This frame lets the release of CTRL take effect before the next wheel step, which then zooms.
  frame();
  const double zoom = tab().imageZoomVal;
  wheel(1);
  EXPECT_GT(tab().imageZoomVal, zoom);
}

TEST_F(WheelEntryTest, MagicWandTimerRunsOutOnce) {
  control.imageState.imageSelectMagicWandTimer = 10;
  // The timer drops by one per frame, though the controller runs once for each of three views.
  frames(10);
  EXPECT_EQ(control.imageState.imageSelectMagicWandTimer, 0);
  frame();
  EXPECT_EQ(control.imageState.imageSelectMagicWandTimer, -1);
}

TEST_F(WheelEntryTest, AccessCodeOpensTheOverlayOnlyWhenTypedAlone) {
  const std::string code = developer_access_code();
  type(code.substr(0, 1) + code);
  EXPECT_FALSE(overlay());
  // Enter discards the characters typed so far; without it the code would follow them and not
  // count as typed alone.
  type("\n" + code);
  EXPECT_TRUE(overlay());
  // Removed so that the last check can't find the overlay opened above.
  rt::with<o_developer>([](o_developer& d) { rt::instance_destroy(&d); });
  program().tavrin_is_production = true;
  type("\n" + code);
  EXPECT_FALSE(overlay());
  // program() is shared state, so the flag is put back for whatever runs next.
  program().tavrin_is_production = false;
}
