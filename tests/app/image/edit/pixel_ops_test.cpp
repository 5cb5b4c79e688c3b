// Adjustments, the single-pixel erase, deconfetti, the colour count and the
// bucket fill.
#include "edit_fixture.hpp"
#include "image/layer_buffers.hpp"

using namespace tavrin;

namespace {

constexpr uint32_t kRed = rgba(255, 0, 0), kBlue = rgba(0, 0, 255);
constexpr uint32_t kGreen = rgba(0, 255, 0), kYellow = rgba(255, 255, 0);
constexpr uint32_t kWhite = rgba(255, 255, 255);

class PixelOps : public EditTest {};

// The slider value v in 1 to 100 gives the factor (v - 1) * 2 / 99. At 50 that is 98/99, and
// channels are cut, not rounded: 100 becomes 98.99 and is stored as 98, 200 becomes 197.98 and is
// stored as 197.
TEST_F(PixelOps, AdjustmentsMapTheSliderOntoTheirFactor) {
  struct Case {
    // The surface handle is passed by value, but the adjustment changes its pixels in place.
    void (*adjust)(rt::Surface, double);
    double value;
    // Alpha stays 77 in each row. Saturation at factor 2 moves a channel away from grey 82.15:
    // 82.15 + (100 - 82.15) * 2 = 117.85 gives 117, 50 goes down to 17, and 200 would reach 317
    // and is held at 255.
    uint32_t out;
  };
  // (100, 50, 200) with alpha 77: factor 0, 98/99 and 2.
  const Case cases[] = {
      {image_adjust_brightness, 1, rgba(0, 0, 0, 77)},
      {image_adjust_brightness, 50, rgba(98, 49, 197, 77)},
      {image_adjust_brightness, 100, rgba(200, 100, 255, 77)},
      {image_adjust_saturation, 1, rgba(82, 82, 82, 77)},  // grey 0.299*100 + 0.587*50 + 0.114*200 = 82.15
      {image_adjust_saturation, 100, rgba(117, 17, 255, 77)},
      {image_adjust_sharpen, 1, rgba(100, 50, 200, 77)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    // A new surface for each row, since a second adjustment on the same one would start from the
    // first one's result.
    rt::Surface s = filled_surface(1, 1, rgba(100, 50, 200, 77));
    k.adjust(s, k.value);
    EXPECT_EQ(pixel(s, 0, 0), k.out);
    rt::surface_free(s);
  }
}

TEST_F(PixelOps, SharpenChangesOnlyInnerPixels) {
  rt::Surface s = filled_surface(3, 3, rgba(100, 100, 100));
  // The 110 in the sum below is the mean of the 3 by 3 block with its centre: (190 + 8 * 100) / 9.
  // Green and blue equal their mean and so stay at 100. The corner also touches the bright pixel
  // but has no full block around it, so it is left alone.
  set_pixel(s, 1, 1, rgba(190, 100, 100));
  image_adjust_sharpen(s, 100);  // factor 2: 190 + (190 - 110) * 2 = 350 -> 255
  EXPECT_EQ(pixel(s, 1, 1), rgba(255, 100, 100));
  EXPECT_EQ(pixel(s, 0, 0), rgba(100, 100, 100));
  rt::surface_free(s);
}

TEST_F(PixelOps, EraseEmptiesOnePixelAndIgnoresPositionsOutside) {
  struct Case {
    double x, y;
    bool erased;
  };
  // On a 3 by 2 surface x runs from 0 to 2 and y from 0 to 1. The rows take the last valid pixel,
  // the first, and one step beyond each of the four sides.
  const Case cases[] = {{2, 1, true}, {0, 0, true}, {3, 1, false}, {1, 2, false}, {-1, 0, false}, {0, -1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << ", " << k.y);
    rt::Surface s = filled_surface(3, 2, kRed);
    const auto before = pixels(s);
    image_erase_pixel_through_buff(s, k.x, k.y);
    auto want = before;
    // Erasing clears the whole word, colour bytes as well as alpha. (2, 1) is index 1 * 3 + 2 = 5,
    // the last pixel. Comparing whole surfaces also shows that no other pixel changed.
    if (k.erased) want[static_cast<size_t>(k.y * 3 + k.x)] = 0;
    EXPECT_EQ(pixels(s), want);
    rt::surface_free(s);
  }
  // Nothing to compare here: the call only has to return when there is no surface.
  image_erase_pixel_through_buff(rt::Surface::none(), 0, 0);
}

// Deconfetti grids: rows of letters, '.' an empty pixel.
rt::Surface grid_surface(const std::vector<std::string>& rows) {
  // The width comes from the first row alone, so a grid needs at least one row, and no row may be
  // shorter than the first. The caller frees the surface.
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  rt::Surface s = rt::surface_create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const char ch = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // 'B' is the blue of 'b' with alpha 200, for the row that checks whether alpha survives a
      // change of colour.
      const uint32_t v = ch == 'r' ? kRed : ch == 'b' ? kBlue : ch == 'g' ? kGreen : ch == 'y' ? kYellow
                         : ch == 'w' ? kWhite : ch == 'B' ? rgba(0, 0, 255, 200) : 0;
      EditTest::set_pixel(s, x, y, v);
    }
  return s;
}

TEST_F(PixelOps, DeconfettiVotesWithinItsRules) {
  struct Case {
    const char* name;
    std::vector<std::string> grid;
    // (ax, ay) and (bx, by) are opposite corners of the brushed area and both belong to it, so
    // equal corners mean a one-pixel brush. As the row names tell, mode 0 treats the layer as full
    // stitches, 1 as quarters and 2 as back pixels.
    int ax, ay, bx, by, mode;
    int px, py;
    uint32_t want;
  };
  // The eight pixels around a cell vote. In mode 0 two votes change nothing, while three are
  // enough, as the edge row shows; in mode 2 one is enough and none erases the pixel. A neighbour
  // of the cell's own value keeps it, unless the brush is one pixel. In the tie row green and
  // yellow have three votes each, and green comes first when reading from the top left.
  const Case cases[] = {
      {"lone stitch takes its field", {"rrr", "rbr", "rrr"}, 0, 0, 2, 2, 0, 1, 1, kRed},
      {"own alpha kept", {"rrr", "rBr", "rrr"}, 1, 1, 1, 1, 0, 1, 1, rgba(255, 0, 0, 200)},
      {"two votes are too few", {"r..", ".b.", "..r"}, 1, 1, 1, 1, 0, 1, 1, kBlue},
      {"a matching neighbour keeps it", {"rrr", "rbb", "rrr"}, 0, 0, 2, 2, 0, 1, 1, kBlue},
      {"one-pixel brush ignores the match", {"rrr", "rbb", "rrr"}, 1, 1, 1, 1, 0, 1, 1, kRed},
      {"tie goes to the first neighbour", {"ggg", "yby", "yww"}, 1, 1, 1, 1, 0, 1, 1, kGreen},
      {"empty full stitches stay empty", {"rrr", "r.r", "rrr"}, 1, 1, 1, 1, 0, 1, 1, 0},
      {"empty quarter fills", {"rrr", "r.r", "rrr"}, 1, 1, 1, 1, 1, 1, 1, kRed},
      {"quarter with an empty neighbour", {"rr.", "r.r", "rrr"}, 0, 0, 2, 2, 1, 1, 1, 0},
      {"lone back pixel erased", {"...", ".b.", "..."}, 1, 1, 1, 1, 2, 1, 1, 0},
      {"back pixel takes a single vote", {"...", ".b.", "..g"}, 1, 1, 1, 1, 2, 1, 1, kGreen},
      {"corners in any order, clamped", {"rrr", "rrb"}, 9, 9, -3, -3, 0, 2, 1, kRed},
      {"edge pixel has fewer voters", {"brr", "rrr"}, 0, 0, 0, 0, 0, 0, 0, kRed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rt::Surface s = grid_surface(k.grid);
    const int w = rt::surface_get_width(s), h = rt::surface_get_height(s);
    image_deconfetti_area(s, w, h, k.ax, k.ay, k.bx, k.by, k.mode);
    EXPECT_EQ(pixel(s, k.px, k.py), k.want);
    rt::surface_free(s);
  }
}

TEST_F(PixelOps, DeconfettiDecidesFromTheSnapshot) {
  // Blue at (1, 1) and green at (2, 1) in a red field: both become red, and
  // the green one's decision still sees blue beside it.
  rt::Surface s = grid_surface({"rrrr", "rbgr", "rrrr"});
  image_deconfetti_area(s, 4, 3, 0, 0, 3, 2, 0);
  // Blue and green each have seven red neighbours and one of the other colour, so red wins both
  // votes. The red cells stay because each has another red beside it.
  EXPECT_EQ(pixels(s), std::vector<uint32_t>(12, kRed));
  // A missing surface or an empty layer does nothing.
  image_deconfetti_area(rt::Surface::none(), 4, 3, 0, 0, 3, 2, 0);
  image_deconfetti_area(s, 0, 3, 0, 0, 3, 2, 0);
  rt::surface_free(s);
}

TEST_F(PixelOps, ColourCountTakesTheUnionOfOpaquePixels) {
  make_layers(4, 4, kRed, kRed, 0);
  auto& t = tab();
  set_pixel(t.surfImageMainStitch, 1, 0, kBlue);
  set_pixel(t.surfImageMainStitch, 2, 0, rgba(9, 9, 9, 254));  // not a stitch
  set_pixel(t.surfImagePartialStitch, 0, 0, kGreen);
  record();
  // The order is union, full, quarter and back stitches. Full has red and blue, quarter has red
  // and green, and red counts once in the union, which makes 3.
  EXPECT_EQ(t.imageTotalUniqueColors, (std::array<double, 4>{3, 2, 2, 0}));
  EXPECT_FALSE(t.imageTotalUniqueColorsUnknown);

  // A missing or short buffer skips its layer.
  LayerBuffers current = {image_get_current_buffers(t)[0], rt::Buffer::none(), rt::Buffer::none()};
  image_count_unique_colors(control.image[control.projectState.tabIndex], current);
  // -1 marks a layer that was not counted, as opposed to 0 for one without stitches. The union now
  // covers only the full stitches: 2.
  EXPECT_EQ(t.imageTotalUniqueColors, (std::array<double, 4>{2, 2, -1, -1}));

  // A failed count reads as unknown, and a later check recounts.
  ext_count_unique_colors.bind(nullptr);
  image_count_unique_colors(control.image[control.projectState.tabIndex], current);
  EXPECT_TRUE(t.imageTotalUniqueColorsUnknown);
  // After a failure the four counts read 0, which an empty picture would give too; only the
  // unknown flag tells the two apart.
  EXPECT_EQ(t.imageTotalUniqueColors, (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(logged("failed to count unique colors"));
  ext_count_unique_colors.bind(&CountUniqueColors);
  EXPECT_TRUE(image_ensure_colour_count(control.image[control.projectState.tabIndex]));
  // The 3 shows that the recount reads the tab's own layers. The shortened set passed in above
  // would give 2.
  EXPECT_EQ(t.imageTotalUniqueColors[0], 3);
}

TEST_F(PixelOps, ColourCountOfALargeChartHasOnlyFullStitches) {
  make_layers(501, 2, kRed);
  // At this width the quarter and back layers carry the mark of an uncounted layer, and the union
  // equals the full stitches.
  EXPECT_EQ(tab().imageTotalUniqueColors, (std::array<double, 4>{1, 1, -1, -1}));
}

TEST_F(PixelOps, BucketFillPaintsTheConnectedAreaAndRecordsAStep) {
  make_layers(3, 3, 0);
  auto& t = tab();
  // Empty cells of different colour bytes are one area; the diagonal is not
  // joined.
  set_pixel(t.surfImageMainStitch, 0, 0, rgba(1, 2, 3, 0));
  set_pixel(t.surfImageMainStitch, 1, 0, kRed);
  set_pixel(t.surfImageMainStitch, 0, 1, kRed);
  record();
  size_t before = steps();
  image_bucket_flood_fill(control.image[control.projectState.tabIndex], 0, 3, 3, 2, 2, 0xFF0000);  // blue 0xBBGGRR
  // The fill takes six cells: nine less the two red ones and the corner, which touches the area
  // only diagonally at (1, 1).
  EXPECT_EQ(pixel(t.surfImageMainStitch, 2, 2), kBlue);
  // 0x030201 is rgba(1, 2, 3, 0): red sits in the lowest byte and alpha in the highest, so the
  // empty cell kept its colour bytes.
  EXPECT_EQ(pixel(t.surfImageMainStitch, 0, 0), 0x030201u) << "the corner is cut off";
  EXPECT_EQ(steps(), before + 1);

  // A stitch filled with its own colour is still one step.
  before = steps();
  image_bucket_flood_fill(control.image[control.projectState.tabIndex], 0, 3, 3, 1, 0, 0x0000FF);
  EXPECT_EQ(steps(), before + 1);

  // On the quarter layer the area follows its own pixels.
  image_bucket_flood_fill(control.image[control.projectState.tabIndex], kLayerPartial, 6, 6, 5, 5, 0x00FF00);
  // The quarter layer has two pixels per stitch along each side, hence 6 by 6. It is empty
  // throughout, so a seed in the last corner reaches the first one, although red stitches block
  // that way on the full layer.
  EXPECT_EQ(pixel(t.surfImagePartialStitch, 0, 0), kGreen);

  // A seed outside, a half-transparent seed or a wrong size change nothing.
  set_pixel(t.surfImageMainStitch, 2, 0, rgba(5, 5, 5, 128));
  // Taken after the half-transparent pixel is set, so the comparison at the end covers that pixel
  // as well.
  const auto layer = pixels(t.surfImageMainStitch);
  before = steps();
  // Each triple is x, y and the width handed over: x = 3 is one past the last column, (2, 0) has
  // alpha 128, and width 4 disagrees with the 3-wide layer. An empty seed is allowed, as the first
  // fill showed; one between empty and opaque is not.
  for (auto [x, y, w] : {std::array{3, 0, 3}, std::array{2, 0, 3}, std::array{0, 0, 4}}) {
    // Without this the message of an earlier round would satisfy the check of a later one.
    debug.clear();
    image_bucket_flood_fill(control.image[control.projectState.tabIndex], 0, w, 3, x, y, 0xFF0000);
    EXPECT_TRUE(logged("Flood fill failed (invalid start position or seed pixel not opaque)."));
  }
  EXPECT_EQ(pixels(t.surfImageMainStitch), layer);
  EXPECT_EQ(steps(), before);
}

}  // namespace
