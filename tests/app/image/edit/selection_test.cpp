// The rectangular selection: lift, mirror and turn, cancel and commit.
#include "edit_fixture.hpp"
#include "image/layer_buffers.hpp"

using namespace tavrin;

namespace {

// Takes a rectangular selection through its life: the rectangle is written into the tab's fields,
// lifted off the layers into piece buffers, turned or mirrored while it floats, then cancelled or
// drawn back. The tests share one order of work: patterned() lays down the chart and records a
// step, the layer flags choose what is lifted, select() places the rectangle, and
// image_select_lift has to run before a transform or a commit has a piece to work on. Results are
// judged by the piece bytes, the rectangle and the layers.
class Selection : public EditTest {
 protected:
  // A 20 x 20 chart whose pixels are all different, in all three layers.
  void patterned() {
    make_layers(20, 20);
    auto& t = tab();
    for (rt::Surface s : {t.surfImageMainStitch.get(), t.surfImagePartialStitch.get(), t.surfImageBackStitch.get()}) {
      const int w = rt::surface_get_width(s), h = rt::surface_get_height(s);
      // The + 1 keeps pixel (0, 0) from having colour zero, and 4096 is more than the widest row,
      // 160 pixels in the back layer, so no two positions of a layer share a value. Pixel (4, 4)
      // holds 4 * 4096 + 5.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) set_pixel(s, x, y, 0xFF000000u | static_cast<uint32_t>(y * 4096 + x + 1));
    }
    // Cancel goes back to the current step, so the pattern has to be in it.
    record();
  }
  // Both corners are inclusive: (10, 10) to (14, 12) is 5 x 3 stitches.
  void select(double x0, double y0, double x1, double y1) {
    auto& t = tab();
    t.imageSelectStartX = static_cast<int>(x0);
    t.imageSelectStartY = static_cast<int>(y0);
    t.imageSelectEndX = static_cast<int>(x1);
    t.imageSelectEndY = static_cast<int>(y1);
    t.imageSelectState = SelectState::Selected;
  }
  std::array<int, 4> rect() {
    auto& t = tab();
    return {t.imageSelectStartX, t.imageSelectStartY, t.imageSelectEndX, t.imageSelectEndY};
  }
  std::array<std::vector<uint32_t>, 3> pieces() {
    auto& t = tab();
    return {pixels(t.buffImageSelectMainStitch), pixels(t.buffImageSelectPartialStitch),
            pixels(t.buffImageSelectBackStitch)};
  }
  // Compares the live surfaces with the raw buffers unpacked from the current undo step.
  bool layers_equal_current() {
    auto& t = tab();
    const LayerBuffers cur = image_get_current_buffers(t);
    return pixels(t.surfImageMainStitch) == pixels(cur[0]) && pixels(t.surfImagePartialStitch) == pixels(cur[1]) &&
           pixels(t.surfImageBackStitch) == pixels(cur[2]);
  }
};

TEST_F(Selection, RotationRecentresTheRectangleAndFourTurnsComeBack) {
  struct Case {
    std::array<int, 4> from, once, twice;
  };
  // A turn swaps width and height and moves the start by half their difference, the fraction
  // dropped. 5 x 3 at (10, 10) becomes 3 x 5 at (11, 9); 4 x 1 at (0, 0) moves by 3 / 2 = 1 and
  // becomes 1 x 4 at (1, -1), partly above the chart. The next turn takes the same amounts back,
  // so the rectangle does not drift.
  const Case cases[] = {{{10, 10, 14, 12}, {11, 9, 13, 13}, {10, 10, 14, 12}},
                        {{0, 0, 3, 0}, {1, -1, 1, 2}, {0, 0, 3, 0}}};
  for (const Case& k : cases) {
    patterned();
    tab().imageDrawMainPartialBack = {true, false, false, false};
    select(k.from[0], k.from[1], k.from[2], k.from[3]);
    image_select_lift(control.image[control.projectState.tabIndex]);
    const auto start = pieces();
    // A second lift while the piece floats must change nothing: lifting again from the emptied
    // cells would lose the pixels that four turns have to bring back.
    image_select_lift(control.image[control.projectState.tabIndex]);
    image_select_transform(control.image[control.projectState.tabIndex], true);
    EXPECT_EQ(rect(), k.once);
    EXPECT_EQ(tab().imageSelectMainStitchWidth, k.from[3] - k.from[1] + 1);
    image_select_transform(control.image[control.projectState.tabIndex], true);
    EXPECT_EQ(rect(), k.twice);
    // Half a turn restores the rectangle but not the order of the pixels.
    EXPECT_NE(pieces(), start);
    image_select_transform(control.image[control.projectState.tabIndex], true);
    image_select_transform(control.image[control.projectState.tabIndex], true);
    EXPECT_EQ(pieces(), start);
    // Ends the floating piece before the next case builds a new chart.
    image_select_cancel(control.image[control.projectState.tabIndex]);
  }
}

TEST_F(Selection, MirrorSwapsColumnsInEveryPiece) {
  patterned();
  tab().imageDrawMainPartialBack = {true, false, false, false};
  select(2, 3, 2, 3);  // one stitch wide
  image_select_lift(control.image[control.projectState.tabIndex]);
  const auto start = pieces();
  // Without the second argument the call mirrors left to right. One stitch is 1 pixel wide in the
  // main layer, 2 in the partial and 8 in the back layer, so column 0 trades places with column 0,
  // 1 and 7.
  image_select_transform(control.image[control.projectState.tabIndex]);
  const auto mirrored = pieces();
  EXPECT_EQ(mirrored[0], start[0]);
  EXPECT_EQ(mirrored[1][0], start[1][1]) << "the left and right quarter stitches swap";
  EXPECT_EQ(mirrored[2][0], start[2][7]);
  EXPECT_EQ(rect(), (std::array<int, 4>{2, 3, 2, 3}));
  image_select_transform(control.image[control.projectState.tabIndex]);
  EXPECT_EQ(pieces(), start);
}

TEST_F(Selection, LiftTakesOnlyTheChosenLayersAndCleansTheFullStitches) {
  patterned();
  auto& t = tab();
  set_pixel(t.surfImageMainStitch, 5, 5, rgba(9, 9, 9, 128));
  record();
  t.imageDrawMainPartialBack = {false, false, true, false};
  // Stitches 4 to 6 cover partial pixels 4 * 2 = 8 to 6 * 2 + 1 = 13, so 14 is the first one that
  // must survive.
  select(4, 4, 6, 6);
  image_select_lift(control.image[control.projectState.tabIndex]);
  EXPECT_FALSE(rt::buffer_exists(t.buffImageSelectMainStitch));
  EXPECT_TRUE(rt::buffer_exists(t.buffImageSelectPartialStitch));
  EXPECT_FALSE(rt::buffer_exists(t.buffImageSelectBackStitch));
  EXPECT_EQ(t.imageSelectPrevStartX, -1) << "the full-stitch rectangle is not remembered";
  EXPECT_EQ(pixel(t.surfImagePartialStitch, 8, 8), 0u);
  EXPECT_EQ(pixel(t.surfImagePartialStitch, 13, 13), 0u);
  EXPECT_NE(pixel(t.surfImagePartialStitch, 14, 14), 0u);
  image_select_cancel(control.image[control.projectState.tabIndex]);

  t.imageDrawMainPartialBack = {false, true, false, false};
  select(4, 4, 6, 6);
  image_select_lift(control.image[control.projectState.tabIndex]);
  const auto piece = pixels(t.buffImageSelectMainStitch);
  // The piece is 3 wide, so index 4 is row 1, column 1: the stitch at (5, 5) with alpha 128.
  EXPECT_EQ(piece[4], 0u) << "a half-transparent stitch is lifted as nothing";
  // Lifting clears the alpha of a cell and nothing else, so emptiness has to be read from the
  // alpha byte.
  EXPECT_EQ(pixel(t.surfImageMainStitch, 4, 4) >> 24, 0u);
  EXPECT_EQ(pixel(t.surfImageMainStitch, 4, 4) & 0xFFFFFF, 4u * 4096 + 5) << "colour bytes stay";
  EXPECT_EQ(t.imageSelectPrevEndX, 6);
}

TEST_F(Selection, CancelRestoresTheCurrentStepWithoutAStep) {
  patterned();
  tab().imageDrawMainPartialBack = {true, false, false, false};
  select(1, 1, 5, 3);
  const size_t before = steps();
  image_select_lift(control.image[control.projectState.tabIndex]);
  // The turn makes the piece differ from what was lifted, so drawing it back would not pass for a
  // cancel.
  image_select_transform(control.image[control.projectState.tabIndex], true);
  image_select_cancel(control.image[control.projectState.tabIndex]);
  EXPECT_TRUE(layers_equal_current());
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(tab().imageSelectStartX, -1);
  EXPECT_EQ(tab().imageSelectState, SelectState::Empty);
}

TEST_F(Selection, CommitDropsWhatFallsOutsideAndRecordsOnce) {
  patterned();
  auto& t = tab();
  t.imageDrawMainPartialBack = {false, true, false, false};
  select(0, 0, 2, 1);
  image_select_lift(control.image[control.projectState.tabIndex]);
  // Read now, because the commit frees the piece.
  const uint32_t corner = pixels(t.buffImageSelectMainStitch)[0];
  t.imageSelectStartX = 18;  // two of the three columns land outside
  t.imageSelectStartY = 5;
  t.surfImageSelectMainStitch.reset();  // a lost piece surface is rebuilt from its buffer
  const size_t before = steps();
  image_draw_select_surfaces_to_main_surface(control.image[control.projectState.tabIndex], true);
  EXPECT_EQ(pixel(t.surfImageMainStitch, 18, 5), corner);
  EXPECT_EQ(pixel(t.surfImageMainStitch, 0, 0) >> 24, 0u) << "the source stays cleared";
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(t.imageSelectStartX, -1);
  // The first commit left the start at -1, so there is no rectangle to draw.
  image_draw_select_surfaces_to_main_surface(control.image[control.projectState.tabIndex], true);
  EXPECT_EQ(steps(), before + 1) << "a second commit records nothing";
}

TEST_F(Selection, TransparentPiecePixelsKeepWhatLiesBelow) {
  patterned();
  auto& t = tab();
  t.imageDrawMainPartialBack = {false, true, false, false};
  set_pixel(t.surfImageMainStitch, 0, 0, 0);
  select(0, 0, 0, 0);
  image_select_lift(control.image[control.projectState.tabIndex]);
  t.imageSelectStartX = t.imageSelectStartY = 9;
  // The lifted pixel is 0 and this one is opaque; a plain overwrite would leave a hole here.
  const uint32_t below = pixel(t.surfImageMainStitch, 9, 9);
  image_draw_select_surfaces_to_main_surface(control.image[control.projectState.tabIndex], false);
  EXPECT_EQ(pixel(t.surfImageMainStitch, 9, 9), below);
  EXPECT_EQ(t.imageSelectStartX, 9) << "without reset the rectangle stays";
}

TEST_F(Selection, APieceOfTheWrongSizeIsSkippedWithItsDebugLine) {
  patterned();
  auto& t = tab();
  t.imageDrawMainPartialBack = {false, true, false, false};
  select(0, 0, 2, 1);
  image_select_lift(control.image[control.projectState.tabIndex]);
  // The piece is 3 x 2 pixels of 4 bytes, 24 bytes, while a stored width of 4 asks for 32.
  t.imageSelectMainStitchWidth = 4;
  const auto piece = pixels(t.buffImageSelectMainStitch);
  image_select_transform(control.image[control.projectState.tabIndex], true);
  EXPECT_TRUE(logged("image_select_transform: layer 0 buffer " + std::to_string(t.buffImageSelectMainStitch.get().id) +
                     " is 24 bytes but stored size is 4 x 2 (32 bytes) -- layer skipped"));
  EXPECT_EQ(pixels(t.buffImageSelectMainStitch), piece);
  EXPECT_EQ(rect(), (std::array<int, 4>{0, 0, 1, 2})) << "the rectangle still turns";
  // Taken after the lift, so it includes the emptied source cells, and the refused commit must
  // leave those as they are too.
  const auto layer = pixels(t.surfImageMainStitch);
  image_draw_select_surfaces_to_main_surface(control.image[control.projectState.tabIndex], true);
  EXPECT_EQ(pixels(t.surfImageMainStitch), layer) << "the commit refuses it too";
  EXPECT_FALSE(rt::buffer_exists(t.buffImageSelectMainStitch));
}

}  // namespace
