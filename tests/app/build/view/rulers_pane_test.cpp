// The rulers, the pane divider and the collapsible top-panel buttons.
#include <map>

#include "build/build_view_entry.hpp"
#include "build/view/pane_divider.hpp"
#include "build/view/rulers.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/gfx_recorder.hpp"
#include "rt/gfx_text.hpp"
#include "rt/gfx_view.hpp"
#include "rt/headless.hpp"
#include "rt/input.hpp"
#include "ui/button.hpp"
#include "view_fixture.hpp"

using namespace tavrin;

namespace {

class Rulers : public BuildViewTest {
 protected:
  // One ruler drawing, sorted from the recorded calls by their name and coordinates, so a change
  // to where or with which call the rulers draw has to be matched in draw().
  struct Drawn {
    std::vector<std::string> numbers;           // top-bar numbers, in order
    std::map<double, double> topTicks;          // x -> length
    std::vector<std::vector<double>> markers;   // x, y of each marker
    int bars = 0, lightLines = 0;
  };
  // Puts the chart's corner at 100, 60 with s pixels per stitch, so column j starts at x = 100 + s
  // * j. The recorder is cleared just before the call, which keeps the calls of an earlier draw()
  // out of the result.
  Drawn draw(int W, int H, double s, double centreCol = 0, double centreRow = 0, double gate = 8) {
    make_chart(W, H, 1);
    BuildTab& t = tab();
    t.buildCellSize = s;
    t.buildMainStitchTopLeftX = 100;
    t.buildMainStitchTopLeftY = 60;
    rt::gfx::recorder_set_enabled(true);
    rt::gfx::recorder_clear();
    build_draw_bars_coordinates_triangles(control.build[control.projectState.tabIndex], control.schemes,
                                          control.settings, centreCol, centreRow, gate);
    Drawn d;
    for (const auto& c : rt::gfx::recorder_calls()) {
      // The height 18 picks out the top bar's numbers; those of the left bar are drawn at other
      // heights.
      if (c.name == "draw_text_colour" && rt::eq(c.args[1], 18)) d.numbers.push_back(c.text);
      // A vertical line that starts at y = 0 is a tick of the top bar, and because it starts at 0
      // its end y is also its length.
      if ((c.name == "draw_line_width_colour" || c.name == "draw_line_colour") && rt::eq(c.args[0], c.args[2]) &&
          rt::eq(c.args[1], 0))
        d.topTicks[c.args[0]] = c.args[3];
      if (c.name == "draw_sprite_ext") d.markers.push_back({c.args[2], c.args[3]});
      if (c.name == "draw_rectangle_colour") {
        // A rectangle with no width or no height is a separator line; one with both is a bar.
        const bool line = rt::eq(c.args[0], c.args[2]) || rt::eq(c.args[1], c.args[3]);
        (line ? d.lightLines : d.bars)++;
      }
    }
    rt::gfx::recorder_set_enabled(false);
    return d;
  }
};

TEST_F(Rulers, NumbersAndTicksByChartWidth) {
  struct Case {
    int W;
    std::vector<std::string> numbers;
  };
  // Width 30 gives no "30", since the boundaries stop at W - 1 = 29.
  for (const Case& k : {Case{25, {"0", "10", "20"}}, Case{30, {"0", "10", "20"}}, Case{7, {"0"}}}) {
    const Drawn d = draw(k.W, 12, 8);
    EXPECT_EQ(d.numbers, k.numbers) << k.W;
    ASSERT_EQ(d.topTicks.size(), static_cast<size_t>(k.W)) << k.W;  // boundaries 0 .. W-1
    for (int j = 0; j < k.W; ++j)
      EXPECT_EQ(d.topTicks.at(100 + 8 * j), j % 10 == 0 ? 30 : j % 10 == 5 ? 15 : 10) << k.W << " " << j;
  }
}

TEST_F(Rulers, DensityFollowsTheStitchSize) {
  struct Case {
    double s;
    size_t numbers, ticks;
  };
  // 45 stitches: blocks 0-4.
  const Case cases[] = {{5.5, 5, 45}, {5, 5, 5}, {3, 3, 3}, {1.7, 0, 0}};
  for (const Case& k : cases) {
    const Drawn d = draw(45, 12, k.s);
    EXPECT_EQ(d.numbers.size(), k.numbers) << k.s;
    EXPECT_EQ(d.topTicks.size(), k.ticks) << k.s;
  }
  // A zoomable view at zoom 0.5: 4 pixels per stitch.
  make_chart(45, 12, 1);
  tab().buildViewTypeIndex = 2;
  tab().buildZoomableVal = 0.5;
  tab().buildZoomableStitchTopLeftX = 100;
  tab().buildZoomableStitchTopLeftY = 60;
  rt::gfx::recorder_set_enabled(true);
  rt::gfx::recorder_clear();
  build_draw_bars_coordinates_triangles(control.build[control.projectState.tabIndex], control.schemes,
                                        control.settings, 0, 0, 8);
  int numbers = 0;
  // Both bars are counted here, as there is no test of the height.
  for (const auto& c : rt::gfx::recorder_calls()) numbers += c.name == "draw_text_colour";
  EXPECT_EQ(numbers, 5 + 2);  // top 0-40, left 0 and 10
  rt::gfx::recorder_set_enabled(false);
}

TEST_F(Rulers, MarkersGateAndLightLines) {
  Drawn d = draw(40, 60, 8, 20, 30);
  // Column 20 lies at 100 + 20 * 8 = 260 and row 30 at 60 + 30 * 8 = 300. Each centre line has a
  // marker at both ends, the far ones being 40 * 8 = 320 and 60 * 8 = 480 pixels away.
  const std::vector<std::vector<double>> markers = {{100, 300}, {260, 60}, {100 + 320, 300}, {260, 60 + 480}};
  EXPECT_EQ(d.markers, markers);
  EXPECT_EQ(d.bars, 2);
  // The separator lines belong to the Teal scheme (1), whose bars have the
  // work area's colour; the Cream scheme's grey bars stand out without them.
  control.settings.settingsToggleLightMode = 1;
  EXPECT_EQ(draw(40, 60, 8).lightLines, 2);
  control.settings.settingsToggleLightMode = 0;
  EXPECT_EQ(draw(40, 60, 8).lightLines, 0);
  d = draw(40, 60, 8, 20, 30, 2);  // the gate: markers only
  EXPECT_EQ(d.markers.size(), 4u);
  EXPECT_EQ(d.bars, 0);
  EXPECT_TRUE(d.numbers.empty());
  // The gated drawing was the last one, so these two lines check that the alignment and font are
  // also left as expected when no numbers are drawn.
  EXPECT_EQ(rt::draw_get_halign(), rt::fa_left);
  EXPECT_EQ(rt::draw_get_font(), rt::font_find(kInterfaceFont));
}

class Divider : public BuildViewTest {
 protected:
  // A frame with the pointer at window x, the button pressed or released in it.
  void frame(double x, int phase, bool press = false, bool release = false) {
    rt::headless::mouse_move(x, 300);
    if (press) rt::headless::mouse_down(1);
    if (release) rt::headless::mouse_up(1);
    step();
    // The phase is set after step(), so that nothing in the step can change it before the divider
    // reads it.
    program().cursorInWindow = phase;
    build_adjust_left_window_pane_width(control.ui[control.projectState.tabIndex], control.buildState, phase);
  }
};

TEST_F(Divider, GrabZoneDragCapAndRelease) {
  // The pane is 300 wide (view 2's camera).
  struct Case {
    double x;
    int phase;
    bool grabs;
  };
  // The edge at 300 can be grabbed from less than 10 pixels away on either side: 291 to 299 in
  // phase 2 and 301 to 309 in phase 1. The distances of exactly 10, at 290 and 310, fail.
  const Case cases[] = {{291, 2, true}, {299, 2, true}, {300, 2, false}, {301, 1, true},
                        {309, 1, true}, {290, 2, false}, {310, 1, false}};
  for (const Case& k : cases) {
    control.buildState.buildAdjustingLeftWindowX = false;
    frame(k.x, k.phase, true);
    EXPECT_EQ(control.buildState.buildAdjustingLeftWindowX, k.grabs) << k.x;
    // Clearing the flag and releasing the button makes the press of the next case a new one.
    control.buildState.buildAdjustingLeftWindowX = false;
    frame(k.x, k.phase, false, true);
  }
  // The drag is started by the flag alone, without a press. Dragging to 500 stops at the cap of
  // 412, and dragging to 0 may close the pane fully.
  control.buildState.buildAdjustingLeftWindowX = true;
  frame(500, 1);
  EXPECT_EQ(control.ui[0].leftWindowPaneX, 412);
  frame(0, 0, false, true);  // released over the top panel: the drag goes on
  EXPECT_TRUE(control.buildState.buildAdjustingLeftWindowX);
  frame(0, 2);
  EXPECT_EQ(control.ui[0].leftWindowPaneX, 0);
}

TEST_F(Divider, CollapsibleButtonsByWindowWidth) {
  using enum ButtonId;
  // Each button starts at x = 10 × its id.
  auto start_x = [](ButtonId id) { return 10.0 * id_value(id); };
  std::map<ButtonId, o_button*> buttons;
  for (ButtonId id : {AddBlock, RemoveBlock, PencilSearch, SetGrid, ChangeView, Undo, Redo, Build}) {
    // PencilSearch starts at y = 9999999, unlike the others at 31. Collapsing the panel brings it
    // to y = 33 and expanding has to send it back.
    o_button* b = rt::instance_create_depth<o_button>(start_x(id), id == PencilSearch ? 9999999 : 31, 0);
    b->ID = id_value(id);
    buttons[id] = b;
  }
  // The offsets below count back from this edge, so -57 places Redo 57 pixels to its left.
  const double right = view_get(0, 0) + view_get(2, 0);
  // The two widths stand on either side of a limit: AddBlock and RemoveBlock move at 1371 but stay
  // put at 1370, while the other five move at both.
  for (double width : {1370.0, 1371.0}) {
    program().windowWidth = width;
    control.ui[0].collapseTopPanel = true;
    build_place_collapsible_buttons(control.ui[control.projectState.tabIndex], false);
    const std::map<ButtonId, double> offsets = {{PencilSearch, -468}, {SetGrid, -368}, {ChangeView, -261},
                                                {Undo, -146},         {Redo, -57},     {AddBlock, -753},
                                                {RemoveBlock, -623}};
    for (auto [id, offset] : offsets) {
      const bool moves = width > 1370 || (id != AddBlock && id != RemoveBlock);
      EXPECT_EQ(buttons[id]->x, moves ? right + offset : start_x(id)) << width << " " << id_value(id);
      EXPECT_EQ(buttons[id]->y, moves ? 33 : 31) << width << " " << id_value(id);
    }
    // Build has no offset and keeps its start, 10 * 5 = 50, even while the panel is collapsed.
    EXPECT_EQ(buttons[Build]->x, 50);
    control.ui[0].collapseTopPanel = false;
    build_place_collapsible_buttons(control.ui[control.projectState.tabIndex], false);
    for (auto [id, b] : buttons) {
      EXPECT_EQ(b->x, start_x(id)) << id_value(id);
      EXPECT_EQ(b->y, id == PencilSearch ? 9999999 : 31) << id_value(id);
    }
  }
}

}  // namespace
