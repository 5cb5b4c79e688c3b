// Resize Image, Resize Canvas and Crop: slider targets, typed sizes, the
// canvas pan, and Apply's layers.
#include "dialogs/actions.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tab/previews/working_copies.hpp"
#include "panels_fixture.hpp"
#include "rt/instance.hpp"

using namespace tavrin;

namespace {
// Set size is at the same place in all three panels. Crop shares the image panel's Apply point,
// while in the canvas panel that row, T + 107, holds Reset and Apply sits 44 pixels lower.
constexpr double kSetSizeX = 1200 - 72 + 5, kSetSizeY = 124 + 63 + 5;
constexpr double kImageApplyX = 1200 - 59 + 5, kImageApplyY = 124 + 107 + 5;
constexpr double kResetX = 1200 - 56 + 5, kResetY = 124 + 107 + 5;
constexpr double kCanvasApplyX = 1200 - 59 + 5, kCanvasApplyY = 124 + 151 + 5;
}  // namespace

// Adds the dialog steps to the panel fixture: a click on Set size opens a message box, answer()
// types into it and confirms, and dialog_kind() tells which box is open afterwards. A refused size
// shows up as a different kind of box.
class Resize : public PanelsTest {
 protected:
  // Fills both text boxes and calls the confirm handler directly, without clicking. The ASSERT
  // ends just this helper when no box is open, so the calling test carries on after the failure.
  void answer(const std::string& w, const std::string& h) {
    o_messageBox* box = message_box_current();
    ASSERT_NE(box, nullptr);
    box->boxes.windowTextBox[0] = w;
    box->boxes.windowTextBox[1] = h;
    show_message_box_continue_okay(control);
  }
  // Gives -1 when no box is open, so a comparison with an expected kind fails without touching a
  // null pointer.
  int dialog_kind() {
    o_messageBox* box = message_box_current();
    return box ? static_cast<int>(box->messageBoxIndex) : -1;
  }
  void close_dialogs() { rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); }); }
};

TEST_F(Resize, ImageSliderTargetsAndApplyKeepsOnlyFullStitches) {
  make_coloured(40, 20, 6, 2);
  image_toggle_resize_image(active_image_records(control));
  frame();
  // Apply is disabled at 100 %.
  click_at(kImageApplyX, kImageApplyY);
  EXPECT_TRUE(tab().imageToggleResizeImage);
  // The slider track is 200 pixels long and the knob starts at its right end, 100 %. Dragging 50
  // pixels past the left end shows the clamp at 1 %, where 0.4 and 0.2 stitches are raised to 1.
  drag(kSliderX + 200, kSliderY, {{kSliderX - 50, kSliderY}});
  EXPECT_EQ(tab().imageSliderVal, 1);
  EXPECT_EQ(tab().imageResizeImageStitchWidth, 1) << "1 % of 40 is at least one stitch";
  EXPECT_EQ(tab().imageResizeImageStitchHeight, 1);
  // The knob is now at the left end, so the drag starts there. Half the track is 50 %, which turns
  // 40 x 20 into 20 x 10.
  drag(kSliderX, kSliderY, {{kSliderX + 100, kSliderY}});
  EXPECT_EQ(tab().imageResizeImageStitchWidth, 20);
  EXPECT_EQ(tab().imageResizeImageStitchHeight, 10);
  frame();
  ASSERT_TRUE(rt::surface_exists(tab().surfImageIntermediateStitch[0]));
  const size_t undo = tab().listImageCompressedUndoRedo.size();
  click_at(kImageApplyX, kImageApplyY);
  EXPECT_FALSE(tab().imageToggleResizeImage);
  EXPECT_EQ(tab().imageMainStitchWidth, 20);
  // The quarter layer still exists at two pixels per stitch, 2 x 20 = 40, but it is empty.
  EXPECT_EQ(tab().imagePartialStitchWidth, 40);
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 3, 3), 0u) << "quarter stitches are dropped";
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo + 1);
}

TEST_F(Resize, TypedSizesAreCheckedByTheDialogs) {
  make_coloured(40, 20, 6, 2);
  image_toggle_resize_image(active_image_records(control));
  frame();
  click_at(kSetSizeX, kSetSizeY);
  ASSERT_EQ(dialog_kind(), messageBoxResizeImageSize);
  EXPECT_EQ(message_box_current()->boxes.windowTextBox[0], "40");
  // One stitch more than the chart's own width of 40 is refused.
  answer("41", "20");
  EXPECT_EQ(dialog_kind(), 4);
  close_dialogs();
  // The panel is toggled off before the chart is replaced, so that the next toggle opens it on the
  // new chart.
  image_toggle_resize_image(active_image_records(control));
  // One stitch of 400 is a quarter per cent: the value stays at 1.
  make_coloured(400, 20, 6, 0.5);
  image_toggle_resize_image(active_image_records(control));
  frame();
  click_at(kSetSizeX, kSetSizeY);
  answer("1", "1");
  EXPECT_EQ(tab().imageSliderVal, 1);
  EXPECT_EQ(tab().imageResizeImageStitchWidth, 1);
  close_dialogs();
  image_toggle_resize_image(active_image_records(control));

  image_toggle_resize_canvas(active_image_records(control));
  frame();
  click_at(kSetSizeX, kSetSizeY);
  ASSERT_EQ(dialog_kind(), messageBoxResizeCanvasSize);
  // The canvas goes up to 500 stitches a side, so 501 is the first width to be refused.
  answer("501", "10");
  EXPECT_EQ(dialog_kind(), 5);
  close_dialogs();
}

// For 120 x 80 the 100 % end puts the longer side at 500 and scales the other, 80 * 500 / 120 =
// 333 rounded down. The 1000 x 800 chart ends at 500 on both sides, so its proportions are not
// kept.
TEST_F(Resize, CanvasSliderBaseAndReset) {
  struct Case {
    int w, h;
    double canvasW, canvasH;  // at 100 %
  };
  for (const Case k : {Case{120, 80, 500, 333}, Case{1000, 800, 500, 500}}) {
    SCOPED_TRACE(k.w);
    make_tab(k.w, k.h, 0.1);
    image_toggle_resize_canvas(active_image_records(control));
    frame();
    // The knob's start depends on the chart's size, so it is read from the tab. The drag ends 100
    // pixels beyond the track to land on exactly 100.
    drag(kSliderX + tab().imageSliderCircleRelativeX, kSliderY, {{kSliderX + 300, kSliderY}});
    EXPECT_EQ(tab().imageSliderVal, 100);
    EXPECT_EQ(tab().imageResizeCanvasStitchWidth, k.canvasW);
    EXPECT_EQ(tab().imageResizeCanvasStitchHeight, k.canvasH);
    image_toggle_resize_canvas(active_image_records(control));
  }
  make_tab(120, 80, 1);
  image_toggle_resize_canvas(active_image_records(control));
  frame();
  click_at(kResetX, kResetY);
  EXPECT_EQ(tab().imageResizeCanvasStitchWidth, 120) << "Reset is disabled while nothing changed";
  // A pan counts as a change even though the size is still the chart's own, so Reset becomes
  // active.
  tab().imageResizeCanvasPanX = 3;
  click_at(kResetX, kResetY);
  EXPECT_EQ(tab().imageResizeCanvasPanX, 0);
}

// The offset is (NW - W) / 2 + pan, rounded down, then limited so that at least one stitch stays
// on the canvas. For 21 on 10 it is -5.5, which becomes -6 and not -5. For 10 on 20 the limits are
// 1 - 10 = -9 and 20 - 1 = 19, and a pan of 2.7 gives 7.7, so 7.
TEST(ResizeCanvasOffset, CentredPannedAndKeptOnTheCanvas) {
  struct Case {
    double pan, W, NW, offset;
  };
  const Case cases[] = {{0, 10, 20, 5},  {0, 21, 10, -6}, {-100, 10, 20, -9},
                        {100, 10, 20, 19}, {2.7, 10, 20, 7}, {-0.5, 10, 20, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pan);
    EXPECT_EQ(resize_canvas_offset(k.pan, 0, k.W, k.W, k.NW, k.NW)[0], k.offset);
  }
}

TEST_F(Resize, CanvasPansWithTheRightButtonOnlyAndApplyKeepsSubLayers) {
  make_tab(10, 10, 2, rgba(200, 0, 0), rgba(0, 200, 0), rgba(0, 0, 200));
  image_toggle_resize_canvas(active_image_records(control));
  tab().imageResizeCanvasStitchWidth = tab().imageResizeCanvasStitchHeight = 20;
  tab().imageSetInitialZoomVal = true;
  frame();
  frame();
  // c is the width of one stitch on screen, so drags can be given in whole stitches. The point 10
  // * c from the corner is the middle of the 20-stitch canvas.
  const double c = 4 * tab().imageZoomVal, x0 = tab().imageMainStitchTopLeftX, y0 = tab().imageMainStitchTopLeftY;
  const auto [px, py] = window_of(x0 + 10 * c, y0 + 10 * c);
  // The left button does not pan.
  drag(px, py, {{px + 3 * c, py}});
  EXPECT_EQ(tab().imageResizeCanvasPanX, 0);
  // Worked out afresh, so the right-button drag starts at the middle wherever the picture now
  // lies.
  const auto [qx, qy] = window_of(tab().imageMainStitchTopLeftX + 10 * c, tab().imageMainStitchTopLeftY + 10 * c);
  move(qx, qy);
  // Written out step by step because drag() presses button 1.
  rt::headless::mouse_down(2);
  frame();
  move(qx + 2 * c, qy);
  frame();
  rt::headless::mouse_up(2);
  frame();
  EXPECT_DOUBLE_EQ(tab().imageResizeCanvasPanX, 2);
  frame();
  // Apply builds the new layers from the working copies, so all three have to be ready before the
  // click.
  ASSERT_TRUE(working_copies_ready(tab(), 3));
  const size_t undo = tab().listImageCompressedUndoRedo.size();
  click_at(kCanvasApplyX, kCanvasApplyY);
  EXPECT_FALSE(tab().imageToggleResizeCanvas);
  EXPECT_EQ(tab().imageMainStitchWidth, 20);
  EXPECT_EQ(tab().imagePartialStitchWidth, 40);
  // The 10-stitch chart is centred at 5 on the 20-stitch canvas, and the pan of 2 moves it to
  // column 7, with the row still 5. The other layers scale that corner: (14, 10) at two pixels per
  // stitch and (56, 40) at eight.
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 7, 5), rgba(200, 0, 0)) << "the chart starts at 5 + 2";
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 6, 5), 0u);
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 14, 10), rgba(0, 200, 0));
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 56, 40), rgba(0, 0, 200));
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo + 1);
}

// Reuses Resize for its dialog helpers.
class Crop : public Resize {};

TEST_F(Crop, SetSizeOffersTheWholeChartUnlessARectangleIsShown) {
  make_tab(30, 20, 2);
  image_toggle_crop(active_image_records(control), false);
  frame();
  click_at(kSetSizeX, kSetSizeY);
  ASSERT_EQ(dialog_kind(), messageBoxCropSize);
  EXPECT_EQ(message_box_current()->boxes.windowTextBox[0], "30");
  EXPECT_EQ(message_box_current()->boxes.windowTextBox[1], "20");
  close_dialogs();
  tab().imageCropState = CropState::Settled;
  // The start lies to the right of the end on purpose. Both corners belong to the rectangle, so
  // the size is |9 - 5| + 1 = 5 by |2 - 3| + 1 = 2.
  tab().imageCropStartX = 9;
  tab().imageCropEndX = 5;
  tab().imageCropStartY = 2;
  tab().imageCropEndY = 3;
  click_at(kSetSizeX, kSetSizeY);
  EXPECT_EQ(message_box_current()->boxes.windowTextBox[0], "5");
  EXPECT_EQ(message_box_current()->boxes.windowTextBox[1], "2");
  close_dialogs();
}

TEST_F(Crop, ApplyCutsEveryLayerAndEmptiesThePalette) {
  struct Case {
    int w, h;
    double x0, y0, x1, y1;  // corners, in either order
    int partW, backW;
  };
  // Columns 499 to 0 make 500 stitches, which keep quarter and back layers of 1000 and 4000.
  // Columns 0 to 500 make 501, and both widths become -1 although the height is just 400. The
  // small case, 12 to 3, gives 10 stitches, hence 20 and 80.
  const Case cases[] = {{600, 600, 499, 499, 0, 0, 1000, 4000},
                        {600, 600, 0, 0, 500, 399, -1, -1},
                        {30, 20, 12, 8, 3, 2, 20, 80}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.w);
    make_tab(k.w, k.h, 0.2, rgba(1, 2, 3), rgba(4, 5, 6), rgba(7, 8, 9));
    // Puts an entry in the palette so that the later check for size 0 shows it was emptied.
    rt::ds_list_add_map(palette_list(tab()), rt::ds_map_create());
    image_toggle_crop(active_image_records(control), false);
    tab().imageCropState = CropState::Settled;
    tab().imageCropStartX = static_cast<int>(k.x0);
    tab().imageCropStartY = static_cast<int>(k.y0);
    tab().imageCropEndX = static_cast<int>(k.x1);
    tab().imageCropEndY = static_cast<int>(k.y1);
    const size_t undo = tab().listImageCompressedUndoRedo.size();
    frame();
    click_at(kImageApplyX, kImageApplyY);
    EXPECT_FALSE(tab().imageToggleCrop);
    EXPECT_EQ(tab().imageMainStitchWidth, std::abs(k.x1 - k.x0) + 1);
    EXPECT_EQ(tab().imagePartialStitchWidth, k.partW);
    EXPECT_EQ(tab().imageBackStitchWidth, k.backW);
    EXPECT_EQ(rt::ds_list_size(tab().listCentroids), 0);
    EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo + 1);
    EXPECT_EQ(pixel(tab().surfImageMainStitch, 0, 0), rgba(1, 2, 3));
    // The quarter colour is checked where the chart was within 500 stitches before the crop. For
    // the 600-stitch chart just the layer widths are checked.
    if (k.partW > 0 && k.w <= 500) {
      EXPECT_EQ(pixel(tab().surfImagePartialStitch, 1, 1), rgba(4, 5, 6));
    }
  }
}
