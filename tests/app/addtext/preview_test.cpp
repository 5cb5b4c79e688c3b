// The preview: fitting, the centre rule, wheel zoom about the pointer, the
// drag, the grid, the back-stitch lines and lost surfaces.
#include "add_text_fixture.hpp"
#include "addtext/add_text_preview.hpp"
#include "lib/program_state.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin::test {
namespace {

constexpr double kX = 100, kY = 50;  // the area's top-left corner

class PreviewTest : public AddTextTest {
 protected:
  PreviewTest() { gameData = false; }
  // The area w x h drawn every frame.
  void area(double w, double h) {
    w_ = w, h_ = h;
    run([this] { show_message_box_add_text_preview(c().addText, dlg(), kX, kY, w_, h_); });
  }
  // A rendered mask of w x h stitches, every stitch red.
  void mask(int w, int h) {
    dlg().addTextOutBuff = rt::buffer_create(12 + 4 * int64_t{w} * h, rt::buffer_fixed, 1);
    for (int64_t i = 0; i < int64_t{w} * h; ++i) rt::buffer_poke(dlg().addTextOutBuff, 8 + 4 * i, rt::buffer_u32, 0xFF0000FFu);
    dlg().addTextMaskWidth = w;
    dlg().addTextMaskHeight = h;
    dlg().addTextMaskSurf.reset();
  }
  // A free view at the scale and offset, computed for the current mask.
  void free_view(double scale, double vx, double vy) {
    dlg().addTextViewFit = false;
    dlg().addTextViewScale = scale;
    dlg().addTextViewX = vx;
    dlg().addTextViewY = vy;
    dlg().addTextViewMaskWidth = dlg().addTextMaskWidth;
    dlg().addTextViewMaskHeight = dlg().addTextMaskHeight;
  }
  // The one-pixel grid lines drawn into the area image: x of the vertical
  // ones (or y of the horizontal ones) with their colours.
  std::vector<std::pair<double, uint32_t>> grid(bool vertical) {
    std::vector<std::pair<double, uint32_t>> out;
    for (const auto& call : drawn_into("draw_rectangle_colour", dlg().addTextPreviewSurf)) {
      const auto& a = call.args;
      if (vertical && a[0] == a[2] && a[1] == 0 && a[3] == h_) out.emplace_back(a[0], static_cast<uint32_t>(a[4]));
      if (!vertical && a[1] == a[3] && a[0] == 0 && a[2] == w_) out.emplace_back(a[1], static_cast<uint32_t>(a[4]));
    }
    return out;
  }
  double w_ = 300, h_ = 270;
};

TEST_F(PreviewTest, FittingCentresTheMask) {
  const struct {
    double w, h;
    int mw, mh;
    double scale, x, y;
    bool grid;
  } cases[] = {{300, 270, 1, 1, 26.8, 136.6, 121.6, true},
               {600, 270, 200, 20, 2.84, 16, 106.6, false},
               {300, 270, 0, 0, 26.8, 150, 135, false}};
  for (const auto& k : cases) {
    area(k.w, k.h);
    if (k.mw > 0)
      mask(k.mw, k.mh);
    else
      dlg().addTextMaskWidth = dlg().addTextMaskHeight = 0;
    frames();
    EXPECT_NEAR(dlg().addTextViewScale, k.scale, 1e-9) << k.w;
    EXPECT_NEAR(dlg().addTextViewX, k.x, 1e-9) << k.w;
    EXPECT_NEAR(dlg().addTextViewY, k.y, 1e-9) << k.w;
    EXPECT_EQ(!grid(true).empty(), k.grid) << k.w;
    // The area's frame, black in scheme 0.
    bool framed = false;
    for (const auto& call : drawn("draw_rectangle_colour"))
      framed |= call.args[0] == kX && call.args[1] == kY && call.args[2] == kX + k.w && call.args[3] == kY && call.args[4] == 0;
    EXPECT_TRUE(framed);
  }
}

TEST_F(PreviewTest, AFreeViewKeepsTheCentrePointWhenTheMaskChanges) {
  area(600, 270);
  mask(100, 10);
  free_view(10, -200, 0);
  mask(50, 10);
  frames();
  EXPECT_DOUBLE_EQ(dlg().addTextViewX, 50);
  EXPECT_DOUBLE_EQ(dlg().addTextViewScale, 10);
  EXPECT_EQ(dlg().addTextViewMaskWidth, 50);
}

TEST_F(PreviewTest, WheelZoomsAboutThePointerWithinItsLimits) {
  const struct {
    double w;     // fit 10 at 132, 20 at 232
    double scale;
    int steps;    // 2: both directions in one frame
    double newScale, newX;
  } cases[] = {{132, 10, 1, 11.5, 8}, {232, 18, -1, 17, 100 - 80 * 17.0 / 18}, {132, 60, 1, 60, 20}, {132, 10, 2, 11.5, 8}};
  for (const auto& k : cases) {
    area(k.w, 270);
    mask(10, 6);
    free_view(k.scale, 20, 30);
    move(kX + 100, kY + 30);
    if (k.steps == 2) {
      rt::headless::mouse_wheel(-1);
      rt::headless::mouse_wheel(1);
    } else {
      rt::headless::mouse_wheel(k.steps);
    }
    frames();
    EXPECT_NEAR(dlg().addTextViewScale, k.newScale, 1e-9) << k.scale;
    EXPECT_NEAR(dlg().addTextViewX, k.newX, 1e-9) << k.scale;
    EXPECT_FALSE(dlg().addTextViewFit);
  }
  // Outside the area the wheel does nothing.
  area(132, 270);
  free_view(10, 20, 30);
  move(kX - 1, kY + 30);
  rt::headless::mouse_wheel(1);
  frames();
  EXPECT_EQ(dlg().addTextViewScale, 10);
}

TEST_F(PreviewTest, DragPansAndEndsWithoutMovingInTheReleaseFrame) {
  area(300, 270);
  mask(4, 4);
  frames();
  const double x0 = dlg().addTextViewX, y0 = dlg().addTextViewY;
  move(kX + 10, kY + 10);
  frames();
  EXPECT_EQ(program().cursorHandFrame, 0);  // the open hand over the area
  down();
  frames();
  EXPECT_TRUE(dlg().addTextPanning);
  move(kX - 50, kY + 30);  // out of the area: the drag goes on
  frames();
  EXPECT_DOUBLE_EQ(dlg().addTextViewX, x0 - 60);
  EXPECT_DOUBLE_EQ(dlg().addTextViewY, y0 + 20);
  EXPECT_FALSE(dlg().addTextViewFit);
  EXPECT_EQ(program().cursorHandFrame, 1);
  EXPECT_EQ(program().cursorTimer, 5);
  move(kX - 80, kY + 30);
  up();
  frames();
  EXPECT_FALSE(dlg().addTextPanning);
  EXPECT_DOUBLE_EQ(dlg().addTextViewX, x0 - 60);
  // A press outside the area, then a move into it: no drag.
  move(kX - 5, kY + 5);
  down();
  frames();
  move(kX + 20, kY + 20);
  frames();
  EXPECT_FALSE(dlg().addTextPanning);
  EXPECT_DOUBLE_EQ(dlg().addTextViewX, x0 - 60);
}

TEST_F(PreviewTest, GridLinesAndEveryTenthDarker) {
  area(40, 40);
  mask(20, 20);
  free_view(5, 12, 0);
  frames();
  std::vector<std::pair<double, uint32_t>> expected;
  for (int i = -3; i <= 6; ++i) expected.emplace_back(12 + 5 * i, i == 0 ? 0x969696u : 0xDEDEDEu);
  EXPECT_EQ(grid(true), expected);
  // Below 4 pixels per stitch there is none.
  free_view(3.9, 12, 0);
  frames();
  EXPECT_TRUE(grid(true).empty());
  EXPECT_TRUE(grid(false).empty());
}

TEST_F(PreviewTest, BackStitchLinesInWholeSegments) {
  area(300, 270);
  mask(10, 6);
  c().addText.addTextBackStitchColor = 0x00FF00;
  dlg().addTextBackSegs = {0, 0, 2, 4, 6, 6};
  for (const auto& [scale, width] : {std::pair{5.0, 1.5}, {7.5, 1.5}, {10.0, 2.0}}) {
    free_view(scale, 10, 20);
    frames();
    const auto lines = drawn_into("draw_line_width_colour", dlg().addTextPreviewSurf);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].args, (std::vector<double>{10, 20, 10 + scale, 20 + 2 * scale, width, 0x00FF00, 0x00FF00}));
  }
}

TEST_F(PreviewTest, NoMaskShowsWhiteAndStillZooms) {
  area(300, 270);
  dlg().addTextMaskWidth = dlg().addTextMaskHeight = 0;
  dlg().addTextBackSegs = {0, 0, 2, 2};
  frames();
  EXPECT_TRUE(drawn_into("draw_surface_ext", dlg().addTextPreviewSurf).empty());
  EXPECT_TRUE(drawn_into("draw_line_width_colour", dlg().addTextPreviewSurf).empty());
  EXPECT_EQ(rt::surface_getpixel_ext(dlg().addTextPreviewSurf, 150, 135), 0xFFFFFFFFu);
  move(kX + 150, kY + 135);
  rt::headless::mouse_wheel(1);
  frames();
  EXPECT_NEAR(dlg().addTextViewScale, 26.8 * 1.15, 1e-9);
}

TEST_F(PreviewTest, LostSurfacesAreMadeAgain) {
  area(300, 270);
  mask(1, 1);
  frames();
  ASSERT_TRUE(rt::surface_exists(dlg().addTextPreviewSurf));
  rt::gfx::lose_all_surfaces();
  frames();
  ASSERT_TRUE(rt::surface_exists(dlg().addTextPreviewSurf));
  ASSERT_TRUE(rt::surface_exists(dlg().addTextMaskSurf));
  // The stitch at the centre shows the mask's red.
  EXPECT_EQ(rt::surface_getpixel_ext(dlg().addTextPreviewSurf, 150, 135) & 0xFFFFFF, 0x0000FFu);
  // A new area size makes the image again at that size.
  area(310, 200);
  frames();
  EXPECT_EQ(rt::surface_get_width(dlg().addTextPreviewSurf), 310);
  EXPECT_EQ(rt::surface_get_height(dlg().addTextPreviewSurf), 200);
}

}  // namespace
}  // namespace tavrin::test
