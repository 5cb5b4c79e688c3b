// The controller's computed values and the top strip's zoom slider.
#include <cmath>

#include "image/tab/computed_values.hpp"
#include "lib/views.hpp"
#include "tab_fixture.hpp"
#include "ui/button.hpp"

using namespace tavrin;

// Checks the controller's calculations in two ways. The ComputedValues tests call the functions
// directly with tables of inputs and exact or near results. The TopStripTest tests run the
// controller for view 0 alone, drag the zoom knob or set flags, and then compare the tab's zoom,
// chart position and slider fields, or the recorded sprites, with the same rules. Throughout, knob
// position 37 means zoom 100 and 112 means the minimum zoom.
TEST(ComputedValues, ZoomKnobScaleBothWays) {
  struct Case {
    double min, knob, zoom;
  } cases[] = {
      {0.5, 37, 100},
      {0.5, 112, 0.5},
      {0.5, 74.5, std::sqrt(100 * 0.5)},
      {4, 74.5, 20},
  };
  // The scale is logarithmic: the middle of the track, (37 + 112) / 2 = 74.5, gives the geometric
  // mean of the ends, so a minimum of 4 yields sqrt(4 * 100) = 20. Checking each pair both ways
  // keeps the two functions inverse to each other.
  for (const Case& c : cases) {
    EXPECT_NEAR(zoom_for_knob(c.knob, c.min), c.zoom, 1e-9) << c.min << " " << c.knob;
    EXPECT_NEAR(knob_for_zoom(c.zoom, c.min), c.knob, 1e-9) << c.min << " " << c.zoom;
  }
}

TEST(ComputedValues, KnobClampsAndNeverDividesByAFlatScale) {
  struct Case {
    double zoom, min, knob;
  } cases[] = {
      {0.1, 0.5, 112},  // below the range
      {500, 0.5, 37},   // above it
      {5, 0, 112},      // no minimum
      {5, -1, 112},
      {100, 100, 112},  // ln(100 / 100) = 0
      {150, 120, 112},
      {0, 0.5, 112},
  };
  // Zooms beyond the range stop at the nearer end. A minimum that is zero, negative, or at or
  // above 100 leaves no usable logarithmic scale, and the knob then rests at 112, as it does for
  // zoom 0.
  for (const Case& c : cases) {
    const double knob = knob_for_zoom(c.zoom, c.min);
    EXPECT_TRUE(std::isfinite(knob));
    EXPECT_EQ(knob, c.knob) << c.zoom << " " << c.min;
  }
}

TEST(ComputedValues, ChoicesByCondition) {
  EXPECT_EQ(colour_count_shown(true, 12, 40), 12);
  EXPECT_EQ(colour_count_shown(false, 12, 40), 40);
  EXPECT_EQ(size_shown(true, 30, 20, 600, 400), (std::array<double, 2>{30, 20}));
  EXPECT_EQ(size_shown(false, 30, 20, 600, 400), (std::array<double, 2>{600, 400}));
  // Half alpha needs the first flag set and the second clear.
  EXPECT_EQ(collapse_button_alpha(true, false), 0.5);
  EXPECT_EQ(collapse_button_alpha(true, true), 1);
  EXPECT_EQ(collapse_button_alpha(false, false), 1);
  EXPECT_EQ(corner_ornament_offset(false, false, false, -1, false, 500), 48);
  // 485 is 500 - 15. An index of 0 instead of -1, or the third flag, gives plain 15 even though
  // the fifth flag is set.
  EXPECT_EQ(corner_ornament_offset(false, false, false, -1, true, 500), 485);
  EXPECT_EQ(corner_ornament_offset(false, false, false, 0, true, 500), 15);
  EXPECT_EQ(corner_ornament_offset(false, false, true, -1, true, 500), 15);
  EXPECT_EQ(toolbar_right_edge(true, 300, 900), 1200);
  // The first flag moves the edge from 300 + 900 = 1200 to 402 pixels further left.
  EXPECT_EQ(toolbar_right_edge(false, 300, 900), 798);
  EXPECT_EQ(hand_cursor_frame(true, false, false, true, false), 1);
  EXPECT_EQ(hand_cursor_frame(false, false, false, true, true), 0);
  EXPECT_EQ(hand_cursor_frame(false, true, false, false, false), 0);
  EXPECT_EQ(hand_cursor_frame(false, false, true, false, true), 1);
  // The point 100 stays fixed: 40 lies 60 before it, doubling the zoom makes that 120, and 100 -
  // 120 = -20.
  EXPECT_EQ(zoom_about(100, 40, 2, 4), -20);
}

TEST(ComputedValues, DragRectangles) {
  EXPECT_EQ(crop_drag_edges(5, 5), (std::array<double, 2>{5, 5}));
  // A forward drag leaves out the end cell, so 5 to 8 covers 5 to 7. A backward drag keeps the
  // start cell and returns the edges in ascending order.
  EXPECT_EQ(crop_drag_edges(5, 8), (std::array<double, 2>{5, 7}));
  EXPECT_EQ(crop_drag_edges(5, 2), (std::array<double, 2>{2, 5}));
  EXPECT_EQ(capture_drag_edges(4, 9, -1), (std::array<double, 2>{4, 9}));
  // The edges are put in order as 9 and 14, then the lower one is raised to the limit 10. The -1
  // above leaves the edges as they are.
  EXPECT_EQ(capture_drag_edges(14, 9, 10), (std::array<double, 2>{10, 14}));
}

class TopStripTest : public TabTest {
 protected:
  // The knob of the zoom slider: Reset View at x 200 puts it at x 301.
  void SetUp() override {
    TabTest::SetUp();
    reset = instance_create<o_button>(200, 40);
    reset->ID = id_value(ButtonId::ResetView);
    reset->visible = false;
  }
  // Each step gets its own frame because input is latched once per frame. Start with fromY at the
  // knob's current position, or the press won't land on it. The cursorInWindow value 0 stays in
  // force after the drag.
  void drag_knob(double fromY, double toY) {
    program().cursorInWindow = 0;
    move(301, fromY);
    rt::headless::mouse_down(1);
    frame({0});
    move(301, toY);
    frame({0});
    rt::headless::mouse_up(1);
    frame({0});
  }
  o_button* reset = nullptr;
};

TEST_F(TopStripTest, DragZoomsAboutTheViewCentreAndSnapsAtTheFit) {
  make_tab(12, 8, 1);
  frame({0});
  EXPECT_EQ(tab().imageZoomSliderCircleRelativeY, knob_for_zoom(1, 0.5));
  // The centre of the work area: half of its 900 by 516 size added to its corner (300, 124).
  const double cx = 300 + 450, cy = 124 + 258;
  drag_knob(tab().imageZoomSliderCircleRelativeY, 37);
  EXPECT_DOUBLE_EQ(tab().imageZoomVal, 100);
  // From zoom 1 to 100 the distance to the centre grows a hundredfold: the left edge at 400 is 350
  // away, so it ends at 750 - 35000 = -34250.
  EXPECT_NEAR(tab().imageMainStitchTopLeftX, cx - 100 * (cx - kChartX), 1e-6);
  EXPECT_NEAR(tab().imageMainStitchTopLeftY, cy - 100 * (cy - kChartY), 1e-6);
  EXPECT_EQ(tab().imageZoomSliderCircleRelativeY, 37);
  // Down to the bottom: the fitted zoom, and the view is reset there.
  drag_knob(37, 200);
  EXPECT_DOUBLE_EQ(tab().imageZoomVal, tab().imageInitialZoomVal);
  // The pointer went down to 200, but the knob stops at the end of its track.
  EXPECT_EQ(tab().imageZoomSliderCircleRelativeY, 112);
}

TEST_F(TopStripTest, InPreviewTheDragSetsOnlyTheSliderValue) {
  make_tab(12, 8, 1);
  tab().imageTogglePreview = true;
  // Minimum and current zoom are equal, which puts the knob at 112, where the drag below begins.
  tab().imageZoomableMinZoomVal = 2;
  tab().imageZoomableZoomVal = 2;
  frame({0});
  drag_knob(112, 37);
  EXPECT_DOUBLE_EQ(tab().imageZoomVal, 1);
  EXPECT_EQ(tab().imageMainStitchTopLeftX, kChartX);
  EXPECT_DOUBLE_EQ(tab().imageZoomSliderVal, 2);  // followed the preview's zoom after the release
}

TEST_F(TopStripTest, TogglesHiddenDuringAJobAndTheCollapseButtonHalfUnderAPanel) {
  make_tab(12, 8, 1);
  // Distinct x positions let sprites_at tell the two toggles apart by x alone.
  tab().imageButtonToggleFlipX = 500;
  tab().imageButtonToggleRotateX = 540;
  auto sprites_at = [&](double x) {
    int n = 0;
    for (const auto& d : drawn("draw_sprite_ext")) n += d.view == 0 && d.args.size() > 2 && d.args[2] == x;
    return n;
  };
  frame({0});
  // Shown to be drawn first, so that the zero counts below mean hidden and not misplaced.
  EXPECT_GT(sprites_at(500), 0);
  control.imageState.toggleDLLProcessing = true;
  frame({0});
  EXPECT_EQ(sprites_at(500), 0);
  EXPECT_EQ(sprites_at(540), 0);
  // Cleared so that the half alpha below comes from the open panel alone.
  control.imageState.toggleDLLProcessing = false;

  tab().imageToggleCrop = true;
  frame({0});
  // Without this flag the loop would pass even if no sprite were drawn at x 174. Argument 8 is the
  // alpha.
  bool seen = false;
  for (const auto& d : drawn("draw_sprite_ext"))
    if (d.view == 0 && d.args.size() > 8 && d.args[2] == 174) {
      seen = true;
      EXPECT_EQ(d.args[8], 0.5);
    }
  EXPECT_TRUE(seen);
}
