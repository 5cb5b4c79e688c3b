// The controller's frame: the gates in front of the blocks, the temporary
// grab, the dim overlay and the toast.
#include <cmath>
#include <functional>

#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/tools.hpp"
#include "rt/gfx_view.hpp"
#include "rt/instance.hpp"
#include "tab_fixture.hpp"
#include "ui/toast.hpp"

using namespace tavrin;

namespace {

constexpr int kKeyD = 'D', kKeySpace = 32;

int tool_palette_draws() {
  int n = 0;
  for (const auto& d : rt::gfx::recorder_calls()) n += d.name == "draw_sprite_ext" && d.view == 1;
  return n;
}

}  // namespace

class FrameTest : public TabTest {};

TEST_F(FrameTest, EachModalCauseClosesTheEditGate) {
  struct Cause {
    const char* name;
    std::function<void(Controller&)> set;
  };
  const std::vector<Cause> causes{
      {"update", [](Controller&) { program().tavrin_updating = true; }},
      {"notes on load", [](Controller& c) { c.settings.settingsDisplayReleaseNotesOnLoad = true; }},
      {"notes", [](Controller& c) { c.settings.settingsDisplayReleaseNotes = true; }},
      {"prompt", [](Controller& c) { c.dialogs.toggleAsyncDialogue = true; }},
      {"dialog", [](Controller& c) { show_message_box(c.ui, "x###", messageBoxHelpInfo); }},
  };
  make_tab(12, 8, 2);
  for (const Cause& cause : causes) {
    SCOPED_TRACE(cause.name);
    tab().imageToolTypeIndex = kToolGrab;
    cause.set(control);
    tap(kKeyD);
    EXPECT_EQ(tab().imageToolTypeIndex, kToolGrab) << "a hot key acted";
    // Nothing of the toolbar: the layer bar's texts are not drawn.
    for (const auto& d : drawn("draw_text_colour")) EXPECT_NE(d.text, "Quarter");
    program().tavrin_updating = false;
    control.settings.settingsDisplayReleaseNotesOnLoad = control.settings.settingsDisplayReleaseNotes = false;
    control.dialogs.toggleAsyncDialogue = false;
    rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); });
  }
  tap(kKeyD);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolPencil);
}

TEST_F(FrameTest, HelpPaneOrSettingsPageShownLeaveTheCanvasViewIdle) {
  make_tab(12, 8, 2);
  frame();
  ASSERT_FALSE(drawn("draw_surface_ext").empty());
  for (int pane : {3, 4}) {
    rt::view_set_visible(pane, true);
    frame();
    EXPECT_TRUE(drawn("draw_surface_ext").empty()) << pane;
    EXPECT_EQ(tool_palette_draws(), 0) << pane;
    rt::view_set_visible(pane, false);
  }
}

TEST_F(FrameTest, OffTheChartOnlyGrabSelectAndWandRun) {
  make_tab(12, 8, 2);
  move(kChartX - 40, kChartY + 300);  // left of and below the chart, in the work area
  // The pencil is skipped: a press paints nothing anywhere.
  rt::headless::mouse_down(1);
  frames(2);
  rt::headless::mouse_up(1);
  frame();
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), 1u);
  // The grab runs there: a drag pans.
  tab().imageToolTypeIndex = kToolGrab;
  rt::headless::mouse_down(1);
  frame();
  move(kChartX - 10, kChartY + 320);
  frame();
  rt::headless::mouse_up(1);
  frame();
  EXPECT_EQ(tab().imageMainStitchTopLeftX, kChartX + 30);
  EXPECT_EQ(tab().imageMainStitchTopLeftY, kChartY + 20);
}

TEST_F(FrameTest, TemporaryGrabBySpaceAndByTheMiddleButton) {
  make_tab(12, 8, 2);
  move_to_stitch(3, 3);
  rt::headless::key_down(kKeySpace);
  frame();
  EXPECT_EQ(tab().imageToolTypeIndex, kToolGrab);
  EXPECT_TRUE(tab().imageTemporaryGrab);
  rt::headless::key_up(kKeySpace);
  frames(2);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolPencil);
  EXPECT_FALSE(tab().imageTemporaryGrab);

  // The middle button pans in whole pixels and hands back the pencil.
  rt::headless::mouse_down(3);
  frame();
  EXPECT_EQ(tab().imageToolTypeIndex, kToolGrab);
  move(stitch_point(3, 3).first + 7.5, stitch_point(3, 3).second - 3.25);
  frame();
  EXPECT_EQ(tab().imageMainStitchTopLeftX, kChartX + 7);
  EXPECT_EQ(tab().imageMainStitchTopLeftY, std::floor(kChartY - 3.25));
  rt::headless::mouse_up(3);
  frames(2);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolPencil);
}

TEST_F(FrameTest, DimOverlayFadesInSixteenCallsAndOut) {
  make_tab(12, 8, 2);
  control.ui.toggleFadeToBlack = true;
  for (int i = 0; i < 16; ++i) call(0);
  EXPECT_DOUBLE_EQ(control.ui.fadeToBlackAlpha, 0.75);
  call(1);
  EXPECT_DOUBLE_EQ(control.ui.fadeToBlackAlpha, 0.75);
  control.ui.toggleFadeToBlack = false;
  for (int i = 0; i < 16; ++i) call(2);
  EXPECT_DOUBLE_EQ(control.ui.fadeToBlackAlpha, 0);
}

TEST_F(FrameTest, ToastCountsOncePerFrameWithTheHelpPaneShown) {
  make_tab(12, 8, 2);
  display_toast_message(control.ui, "Saved", 10);
  frames(3, {0, 1, 2});
  EXPECT_EQ(control.ui.toastTimer, 7);
  EXPECT_EQ(control.ui.toastMessageY, -14);
  rt::view_set_visible(3, true);
  frames(3, {0, 1, 2, 3});
  EXPECT_EQ(control.ui.toastTimer, 4);
  EXPECT_EQ(control.ui.toastMessageY, -8);
  // The last count is in view 1's call; view 2's call then ends the toast.
  frames(4, {0, 1, 2, 3});
  EXPECT_EQ(control.ui.toastTimer, -1);
  EXPECT_EQ(control.ui.toastMessageY, -20);
}
