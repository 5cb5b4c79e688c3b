// The magic wand, the floating card, Escape, the selection clipboard and the
// overlays through the real controller.
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/selection/floating_box.hpp"
#include "image/tab/selection/overlays.hpp"
#include "rt/headless.hpp"
#include "tools_fixture.hpp"

using namespace tavrin;

class WandClipTest : public ToolTest {
 protected:
  void click_stitch(double x, double y) {
    move_to_stitch(x, y);
    press();
    release();
  }
  // Tapping a key with CTRL held.
  void ctrl_tap(int vk) {
    rt::headless::key_down(rt::vk_control);
    rt::headless::key_down(vk);
    frame();
    rt::headless::key_up(vk);
    rt::headless::key_up(rt::vk_control);
    frame();
  }
  std::array<int, 4> selection() {
    const auto& t = control.image[0];
    return {t.imageSelectStartX, t.imageSelectStartY, t.imageSelectEndX, t.imageSelectEndY};
  }
};

TEST_F(WandClipTest, WandPicksTheLayerUnderThePointerLiftsOnceAndDrops) {
  use(kToolMagicWand);
  tab().imageDrawMainPartialBack = {true, false, false, false};
  // Full stitches (2..4, 2); a back stitch along the middle row of (2, 2).
  for (int x = 2; x <= 4; ++x) put(tab().surfImageMainStitch, x, 2, kGreen);
  for (int x = 16; x < 24; ++x) put(tab().surfImageBackStitch, x, 20, kRed);
  put(tab().surfImageMainStitch, 8, 8, kGreen);  // same colour, not connected
  click_stitch(2, 2);
  ASSERT_EQ(tab().imageMagicWandState, MagicWandState::Selected);
  EXPECT_EQ(tab().imageMagicWandSurfaceIndex, kLayerBack);
  tab().surfImageBackStitch = filled(96, 80, kNone);
  // Now a region of the full stitches.
  tab().imageMagicWandState = MagicWandState::Empty;
  tab().imageMagicWandTopLeftX = tab().imageMagicWandTopLeftY = -1;
  click_stitch(3, 2);
  ASSERT_EQ(tab().imageMagicWandSurfaceIndex, kLayerMain);
  EXPECT_EQ(tab().imageMagicWandGridWidth, 3);
  // The first press on the region empties it and drags it.
  move_to_stitch(3, 2);
  press();
  EXPECT_EQ(tab().imageMagicWandState, MagicWandState::Dragging);
  EXPECT_EQ(stitched(tab().surfImageMainStitch), (Cells{{8, 8}}));
  move_to_stitch(3, 5);
  frame();
  release();
  EXPECT_EQ(tab().imageMagicWandTopLeftY, 5);
  // A press on the unconnected stitch of the same colour puts it down.
  const size_t before = steps();
  click_stitch(8, 8);
  EXPECT_EQ(tab().imageMagicWandState, MagicWandState::Empty);
  EXPECT_EQ(stitched(tab().surfImageMainStitch), (Cells{{2, 5}, {3, 5}, {4, 5}, {8, 8}}));
  EXPECT_EQ(steps(), before + 1);
  // A press on nothing changes nothing.
  click_stitch(10, 9);
  EXPECT_EQ(tab().imageMagicWandState, MagicWandState::Empty);
  EXPECT_EQ(steps(), before + 1);
}

TEST_F(WandClipTest, CardStandsBesideTheSelectionPerLayerScale) {
  const auto sel = floating_box_select_place(4, 2, 1, 400.4, 200);
  EXPECT_EQ(sel[0], 400 + 20 + 3);
  EXPECT_EQ(sel[1], 200 + 8 - 32);
  struct Case {
    int layer;
    double x, y;
  } cases[] = {{kLayerMain, 400 + 4 * 4 + 8 * 4 + 3, 200 + 16 - 32},
               {kLayerPartial, 400 + 4 * 2 + 8 * 2 + 3, 200 + 8 - 32},
               {kLayerBack, 400 + 2 + 4 + 3, 200 + 2 - 32}};
  for (const Case& c : cases) {
    const auto p = floating_box_wand_place(c.layer, 4, 8, 4, 1, 400, 200);
    EXPECT_EQ(p[0], c.x) << c.layer;
    EXPECT_EQ(p[1], c.y) << c.layer;
  }
}

TEST_F(WandClipTest, CardFlipsAndRotatesAfterLiftingAndHidesWhileTheTimerRuns) {
  use(kToolSelect);
  put(tab().surfImageMainStitch, 1, 1, kRed);
  drag(1, 1, 3, 1);
  const auto place = floating_box_select_place(3, 1, 2, kChartX, kChartY);
  // The flip button: lifted and mirrored.
  move(place[0] + 5 + 4, place[1] + 5 + 4);
  press();
  release();
  ASSERT_TRUE(rt::buffer_exists(tab().buffImageSelectMainStitch));
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 1, 1) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImageSelectMainStitch, 2, 0), kRed);
  // While the outline timer runs the card is gone: a click there is a tool
  // press outside the selection instead.
  control.imageState.imageSelectMagicWandTimer = 5;
  frame();
  bool card = false;
  for (const auto& d : drawn("draw_roundrect_colour_ext")) card |= d.args[0] == place[0];
  EXPECT_FALSE(card);
  control.imageState.imageSelectMagicWandTimer = -1;
  frame();
  for (const auto& d : drawn("draw_roundrect_colour_ext")) card |= d.args[0] == place[0];
  EXPECT_TRUE(card);
}

TEST_F(WandClipTest, EscapeCancelsOnlyWithTheSelectOrWandTool) {
  use(kToolSelect);
  drag(1, 1, 2, 2);
  struct Case {
    int tool;
    bool panel;
    SelectState stateAfter;
  } cases[] = {{kToolGrab, false, SelectState::Selected},
               {kToolSelect, true, SelectState::Selected},
               {kToolSelect, false, SelectState::Empty}};
  for (const Case& c : cases) {
    use(c.tool);
    tab().imageToggleCrop = c.panel;
    tap(rt::vk_escape);
    tab().imageToggleCrop = false;
    EXPECT_EQ(tab().imageSelectState, c.stateAfter) << c.tool << c.panel;
  }
}

TEST_F(WandClipTest, OneCellCopyGivesOneTwoAndEightPixelEntries) {
  use(kToolSelect);
  tab().imageDrawMainPartialBack = {true, false, false, false};
  put(tab().surfImageMainStitch, 3, 3, kRed);
  put(tab().surfImageBackStitch, 27, 27, kBlue);
  drag(3, 3, 3, 3);
  ctrl_tap('C');
  for (int k = 0; k < 3; ++k) {
    const double side = k == 0 ? 1 : k == 1 ? 2 : 8;
    EXPECT_EQ(tab().imageCopiedWidth[static_cast<size_t>(k)], side);
    EXPECT_EQ(rt::buffer_get_size(tab().buffImageCopied[static_cast<size_t>(k)]), side * side * 4);
  }
  EXPECT_EQ(control.ui.toastMessage, "Image copied");
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 3, 3), kRed);  // a copy clears nothing
  // Paste at (0, 0): the rectangle starts at the pointer and floats.
  move_to_stitch(0, 0);
  ctrl_tap('V');
  EXPECT_EQ(tab().imageSelectState, SelectState::Selected);
  EXPECT_EQ(selection(), (std::array<int, 4>{0, 0, 0, 0}));
  // Committed by a press outside: the pixels land at (0, 0).
  click_stitch(9, 9);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 0, 0), kRed);
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 3, 3), kBlue);
}

TEST_F(WandClipTest, CutAndDeleteRecordStepsOnlyWhenTheyAct) {
  tab().imageDrawMainPartialBack = {true, false, false, false};
  put(tab().surfImageMainStitch, 2, 2, kRed);
  put(tab().surfImagePartialStitch, 4, 4, kBlue);
  struct Case {
    int tool;
    int key;  // 'X' with CTRL, or backspace
    bool acts;
  } cases[] = {{kToolGrab, 'X', false}, {kToolGrab, rt::vk_backspace, false}, {kToolSelect, 'X', true}};
  for (const Case& c : cases) {
    use(kToolSelect);
    tab().imageSelectState = SelectState::Empty;
    drag(2, 2, 3, 3);
    use(c.tool);
    const size_t before = steps();
    if (c.key == 'X')
      ctrl_tap('X');
    else
      tap(c.key);
    EXPECT_EQ(steps(), before + (c.acts ? 1 : 0)) << c.tool << " " << c.key;
  }
  // The cut cleared the cells and took both layers.
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 2, 2) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 4, 4) >> 24, 0u);
  EXPECT_EQ(pixel(tab().surfImageCopied[1], 0, 0), kBlue);
  // A cut with only the full stitches chosen leaves the quarter entry empty.
  put(tab().surfImagePartialStitch, 4, 4, kBlue);
  put(tab().surfImageMainStitch, 2, 2, kRed);
  use(kToolSelect);
  tab().imageDrawMainPartialBack = {false, true, false, false};
  ctrl_tap('X');
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 4, 4), kBlue);
  EXPECT_EQ(pixel(tab().surfImageCopied[1], 0, 0) >> 24, 0u);
  // BACKSPACE with a rectangle clears it as one step.
  const size_t before = steps();
  tab().imageDrawMainPartialBack = {true, false, false, false};
  tap(rt::vk_backspace);
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 4, 4) >> 24, 0u);
  EXPECT_EQ(steps(), before + 1);
}

TEST_F(WandClipTest, PastedRegionsAreIndependent) {
  use(kToolMagicWand);
  for (int x = 0; x <= 1; ++x) put(tab().surfImageMainStitch, x, 0, kGreen);
  click_stitch(0, 0);
  ctrl_tap('C');
  ASSERT_EQ(tab().imageCopiedToolTypeIndex, kToolMagicWand);
  move_to_stitch(5, 5);
  ctrl_tap('V');
  ASSERT_EQ(tab().imageMagicWandState, MagicWandState::Selected);
  EXPECT_EQ(tab().imageMagicWandTopLeftX, 4);
  move_to_stitch(8, 8);
  ctrl_tap('V');  // commits the first, floats the second
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 4, 5), kGreen);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 5, 5), kGreen);
  click_stitch(11, 0);  // drops the second
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 7, 8), kGreen);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 8, 8), kGreen);
  // The clipboard still pastes.
  EXPECT_TRUE(rt::buffer_exists(tab().buffImageCopied[0]));
}

TEST_F(WandClipTest, ClipboardOfALargeChartKeepsOnlyTheFullStitches) {
  // The toolbar keeps the grab tool on such a chart; the commands are called
  // as the shortcut chain would with the select tool.
  tab() = {};
  make_tab(501, 4, 1, kNone, kNone, kNone);
  put(tab().surfImageMainStitch, 1, 1, kRed);
  use(kToolSelect);
  tab().imageDrawMainPartialBack = {true, false, false, false};
  tab().imageSelectStartX = tab().imageSelectStartY = 1;
  tab().imageSelectEndX = tab().imageSelectEndY = 2;
  tab().imageSelectState = SelectState::Selected;
  FrameInput in;
  in.currentBuffers = image_get_current_buffers(tab());
  in.mouseStitch = {10.5, 2.5, 0, 0, 4};
  image_selection_copy(active_image_records(control), control.ui, in);
  EXPECT_TRUE(rt::buffer_exists(tab().buffImageCopied[0]));
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageCopied[1]));
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageCopied[2]));
  image_selection_paste(active_image_records(control), in);
  EXPECT_TRUE(rt::buffer_exists(tab().buffImageSelectMainStitch));
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageSelectPartialStitch));
  EXPECT_EQ(tab().imageSelectStartX, 10);
}

TEST(OverlayGaps, SpacingAndPhase) {
  EXPECT_EQ(overlay_gap_spacing(4), 10);
  EXPECT_EQ(overlay_gap_spacing(12), 12);
  double phase = 0;
  for (int i = 0; i < 10; ++i) phase = overlay_next_phase(phase, 10);
  EXPECT_EQ(phase, 10);
  EXPECT_EQ(overlay_next_phase(phase, 10), 0);
}

TEST_F(WandClipTest, OverlaysShowWithSelectOrGrabAndAdvanceOncePerBorder) {
  tab() = {};
  make_tab(12, 10, 1, kNone, kNone, kNone);
  use(kToolSelect);
  drag(2, 2, 2, 2);
  frame();
  // One stitch at zoom 1: a 6 x 6 border picture.
  ASSERT_TRUE(rt::surface_exists(tab().surfImageSelectOutline));
  EXPECT_EQ(rt::surface_get_width(tab().surfImageSelectOutline), 6);
  const double p0 = control.imageState.imageMagicWandSelectAnimate;
  frame();
  EXPECT_EQ(control.imageState.imageMagicWandSelectAnimate, overlay_next_phase(p0, 10));
  // Hidden by the timer and by a panel: the phase stands.
  struct Case {
    double timer;
    bool panel;
  } hidden[] = {{3, false}, {-1, true}};
  for (const Case& c : hidden) {
    control.imageState.imageSelectMagicWandTimer = c.timer;
    tab().imageToggleCrop = c.panel;
    const double p = control.imageState.imageMagicWandSelectAnimate;
    frame();
    EXPECT_EQ(control.imageState.imageMagicWandSelectAnimate, p);
  }
  control.imageState.imageSelectMagicWandTimer = -1;
  tab().imageToggleCrop = false;
  // With the grab tool, a selection and a wand region both advance it.
  put(tab().surfImageMainStitch, 8, 8, kGreen);
  ASSERT_TRUE(image_magic_wand_select_at(active_image_records(control), control.ui, kLayerMain, 8, 8));
  use(kToolGrab);
  frame();  // the wand border picture is made
  const double p = control.imageState.imageMagicWandSelectAnimate;
  frame();
  EXPECT_EQ(control.imageState.imageMagicWandSelectAnimate, overlay_next_phase(overlay_next_phase(p, 10), 10));
}

TEST_F(WandClipTest, ABorderOver12000PixelsResetsTheViewAndEndsTheCall) {
  use(kToolSelect);
  drag(0, 0, 11, 9);
  // D (the pencil) goes up in the frame that resets: nothing after the
  // canvas is handled in that frame, so the tool stays.
  rt::headless::key_down('D');
  frame();
  tab().imageZoomVal = 300;  // 12 stitches of 1200 pixels
  rt::headless::key_up('D');
  const size_t shown = rt::headless::messages().size();
  frame();
  ASSERT_EQ(rt::headless::messages().size(), shown + 1);
  EXPECT_EQ(rt::headless::messages().back(), "Surface texture is too large to draw! View will be reset.");
  EXPECT_LT(tab().imageZoomVal, 300);
  EXPECT_EQ(tab().imageToolTypeIndex, kToolSelect);
}

TEST_F(WandClipTest, RectangleGapsCutOnlyAtTheEdgesLeaveTheSamePixels) {
  struct Case {
    int w, h;
    double phase, step, width;
  } cases[] = {{6, 6, 0, 10, 6}, {42, 18, 3, 12, 8}, {802, 802, 7, 10, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    rt::Surface a = filled(c.w, c.h, rgba(255, 255, 255)), b = filled(c.w, c.h, rgba(255, 255, 255));
    overlay_cut_gaps(a, c.w, c.h, c.phase, c.step, c.width, 2, 0, false);
    overlay_cut_gaps(b, c.w, c.h, c.phase, c.step, c.width, 2, 0, true);
    int differ = 0, cut = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        if (x >= 3 && x < c.w - 3 && y >= 3 && y < c.h - 3) continue;  // not the border
        differ += (pixel(a, x, y) >> 24) != (pixel(b, x, y) >> 24);
        cut += (pixel(a, x, y) >> 24) == 0;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(cut, 0);
    rt::surface_free(a);
    rt::surface_free(b);
  }
}
