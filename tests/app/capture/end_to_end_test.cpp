// A synthetic printed chart read end to end: the rectangle confirmed, the
// real grid estimate, and what the capture shows against the chart's truth.
#include <cstdlib>

#include "../../../tools/grid-corpus/chart_render.hpp"
#include "capture/grid_estimate.hpp"
#include "capture_fixture.hpp"
#include "dialogs/actions.hpp"
#include "shell/capture_actions.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/layer_buffers.hpp"
#include "rt/gfx_frame.hpp"
#include "support/temp_dir.hpp"

using namespace tavrin;

// Renders a synthetic chart with known lines, palette and cells, confirms the capture rectangle
// through the message box, and compares what the estimate produced with the chart. SetUp puts the
// picture in the tab as a buffer and a surface and sets the rectangle to the chart's edges, so the
// estimate has a settled capture to read. expect_truth() checks preview colours, grid lines and
// cell middles, and runs once after the confirmation and again after the surfaces are lost.
class EndToEnd : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // The XDG rules ask for a runtime directory that belongs to its user with mode 0700, hence
    // owner-only rights before the variable is set.
    std::filesystem::permissions(logs_.path(), std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", logs_.path().c_str(), 1);  // the library's logs
    // Without the registered actions, confirming the box later would have no handler to start the
    // estimate.
    register_capture_dialog_actions();
    gridcorpus::ChartSpec spec;
    spec.columns = 12;
    spec.rows = 9;
    spec.pitch = 11;
    spec.margin = 9;
    spec.frame = true;
    spec.seed = 3;
    chart_ = gridcorpus::render_chart(spec);
    const gridcorpus::Image& im = chart_.image;
    ImageTab& t = tab();
    t.imageMainStitchWidth = im.width;
    t.imageMainStitchHeight = im.height;
    Owned<rt::Buffer> main(buffer(int64_t{im.width} * im.height * 4));
    std::memcpy(rt::buffer_get_address(main), im.rgba.data(), im.rgba.size());
    t.surfImageMainStitch = rt::surface_create(im.width, im.height);
    // The surface is filled while main still owns the buffer; release() on the next line gives
    // that ownership up.
    rt::buffer_set_surface(main, t.surfImageMainStitch, 0);
    image_set_current_buffers(t, {main.release(), rt::Buffer::none(), rt::Buffer::none()});
    t.imageToggleCapture = true;
    t.imageCaptureState = CaptureStep::Settled;
    t.imageCaptureStartX = chart_.left;
    t.imageCaptureStartY = chart_.top;
    t.imageCaptureEndX = chart_.right;
    t.imageCaptureEndY = chart_.bottom;
    // Both edges belong to the rectangle, so a chart from 9 to 141 would be 133 pixels wide.
    sizes(chart_.right - chart_.left + 1, chart_.bottom - chart_.top + 1, spec.columns, spec.rows);
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    CaptureTest::TearDown();
  }
  // Every cell of the chart preview within a few levels of its thread.
  void expect_truth() {
    // These repeat the columns and rows set in SetUp and must change together with them.
    const int C = 12, R = 9;
    ASSERT_TRUE(cap().imageCaptureEstimateGridSuccess);
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < C; ++c) {
        // Cells run row by row: column 2 of row 1 is word 1 * 12 + 2 = 14.
        const uint32_t got = word(cap().buffImageCapturePreviewMainStitch, r * C + c);
        const gridcorpus::Rgb want = chart_.palette[size_t(chart_.cells[size_t(r) * C + c])];
        EXPECT_EQ(got >> 24, 255u);
        EXPECT_NEAR(int(got & 0xFF), want.r, 3) << c << "," << r;
        EXPECT_NEAR(int((got >> 8) & 0xFF), want.g, 3) << c << "," << r;
        EXPECT_NEAR(int((got >> 16) & 0xFF), want.b, 3) << c << "," << r;
      }
    EXPECT_TRUE(same_pixels(cap().surfImageCapturePreviewMainStitch, cap().buffImageCapturePreviewMainStitch));
    // Grid lines blue, cell middles red, in picture coordinates.
    const int midY = (chart_.yLines[4] + chart_.yLines[5]) / 2 - chart_.top;
    // Chart lines are in whole-picture coordinates while the overlays start at the rectangle's
    // corner, so left and top are subtracted.
    const int midX = (chart_.xLines[6] + chart_.xLines[7]) / 2 - chart_.left;
    // Twelve columns have thirteen lines, both outer ones included.
    for (int i = 0; i <= 12; ++i)
      EXPECT_EQ(rt::surface_getpixel_ext(cap().surfImageCaptureBlueOverlayStitch, chart_.xLines[i] - chart_.left, midY) >> 24,
                255u) << i;
    EXPECT_EQ(rt::surface_getpixel_ext(cap().surfImageCaptureRedOverlayStitch, midX, midY), 0xFF0000FFu);
    EXPECT_EQ(rt::surface_getpixel_ext(cap().surfImageCaptureBlueOverlayStitch, midX, midY), 0u);
  }

  gridcorpus::Chart chart_;
  tavrin::test::TempDir logs_;
};

TEST_F(EndToEnd, TheConfirmedRectangleReadsTheChart) {
  show_message_box(control.ui, "borders###", messageBoxVerifyBorders);
  show_message_box_continue_okay(control);
  expect_truth();
  ASSERT_EQ(cap().listImageCaptureCompressedUndoRedo.size(), 1u);
  EXPECT_EQ(cap().imageCaptureUndoRedoIndex, 0);
  EXPECT_GE(tab().imageTotalUniqueColors[1], 1);
  EXPECT_LE(tab().imageTotalUniqueColors[1], 6);

  // Surfaces lost between frames: the next estimate rebuilds what it needs.
  rt::gfx::lose_all_surfaces();
  image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask(records());
  expect_truth();
  EXPECT_EQ(cap().listImageCaptureCompressedUndoRedo.size(), 2u);
  // An unchanged chart must give the same bytes in slot 0 of both steps.
  EXPECT_EQ(std::memcmp(rt::buffer_get_address(cap().listImageCaptureCompressedUndoRedo[0].buffs[0]),
                        rt::buffer_get_address(cap().listImageCaptureCompressedUndoRedo[1].buffs[0]),
                        size_t(rt::buffer_get_size(cap().listImageCaptureCompressedUndoRedo[1].buffs[0]))),
            0);
}
