// Top-left, centre and mean resampling, block by block.
#include "resample_test_util.hpp"

namespace tavrin::test::resample {
namespace {

TEST(ResampleTopLeft, TakesEachBlocksFirstPixelUnchanged) {
  Picture withClear = positional(2, 2);
  // Alpha 0 with a colour of its own: the pixel must come out as it is, not turned into an empty
  // one as the mean does.
  withClear.at(1, 0) = Rgba{9, 8, 7, 0};
  expect_cases(
      Method::TopLeft,
      {
          {"4x4 cell 2", positional(4, 4), 2, {pos(0, 0), pos(2, 0), pos(0, 2), pos(2, 2)}},
          {"5x3 cell 2: column 4 and row 2 in no block", positional(5, 3), 2, {pos(0, 0), pos(2, 0)}},
          {"7x7 cell 3", positional(7, 7), 3, {pos(0, 0), pos(3, 0), pos(0, 3), pos(3, 3)}},
          {"cell 1 keeps every pixel, transparent ones too",
           withClear,
           1,
           {pos(0, 0), Rgba{9, 8, 7, 0}, pos(0, 1), pos(1, 1)}},
      });
}

// The offset is the cell divided by 2 in integers: 1 for cells 2 and 3, 2 for cell 4, 0 for cell
// 1. In the 11 x 5 picture columns 8 to 10 and row 4 are in no block, which leaves two results.
TEST(ResampleCenter, TakesThePixelAtHalfTheCell) {
  expect_cases(
      Method::Center,
      {
          {"cell 3 takes (x0+1, y0+1)", positional(7, 7), 3, {pos(1, 1), pos(4, 1), pos(1, 4), pos(4, 4)}},
          {"cell 2 takes (x0+1, y0+1)", positional(5, 5), 2, {pos(1, 1), pos(3, 1), pos(1, 3), pos(3, 3)}},
          {"cell 4 takes (x0+2, y0+2), partial right cells dropped",
           positional(11, 5),
           4,
           {pos(2, 2), pos(6, 2)}},
          {"cell 1 keeps every pixel", positional(3, 1), 1, {pos(0, 0), pos(1, 0), pos(2, 0)}},
      });
}

// One pixel of alpha 255 among transparent ones, so the alpha sum is 255 at any side. That lies
// between 15 x 15 = 225 and 16 x 16 = 256, the two sides tested. The grey of the others must not
// show in the result.
Picture lone_opaque_pixel(int side) {
  Picture p(side, side, Rgba{90, 90, 90, 0});
  p.at(side / 2, side / 3) = opaque(50, 60, 70);
  return p;
}

// Fills the whole picture with the edge colour, then paints the used area from the top-left corner
// over it. Any pixel read outside the whole blocks would tint the mean.
Picture framed(int w, int h, Rgba inside, Rgba edge, int usedW, int usedH) {
  Picture p(w, h, edge);
  for (int y = 0; y < usedH; ++y)
    for (int x = 0; x < usedW; ++x) p.at(x, y) = inside;
  return p;
}

// A block becomes a stitch when its alpha sum is at least cell x cell. Each channel is then (sum +
// n div 2) div n over the n pixels whose alpha is not 0: reds 1, 1, 0 give (2 + 1) div 3 = 1, and
// reds 1 and 2 give (3 + 1) div 2 = 2. Alpha decides only whether a pixel counts, not how much.
TEST(ResampleMean, RoundedMeanOfStitchPixels) {
  expect_cases(
      Method::Mean,
      {
          // greens 10 + 20 + 31 = 61: (61 + 1) div 3 = 20; blues 0 + 0 + 2: (2 + 1) div 3 = 1.
          {"reds 1, 1, 0 give 1; the transparent pixel's colour is left out",
           pixels(2, 2, {opaque(1, 10, 0), opaque(1, 20, 0), opaque(0, 31, 2), Rgba{200, 200, 200, 0}}),
           2,
           {opaque(1, 20, 1)}},
          {"reds 0, 0, 1 give 0",
           pixels(2, 2, {opaque(0, 0, 0), opaque(0, 0, 0), opaque(1, 0, 0), kClear}),
           2,
           {opaque(0, 0, 0)}},
          {"halves round up: reds 1 and 2 give 2",
           pixels(2, 2, {opaque(1, 0, 0), kClear, kClear, opaque(2, 0, 0)}),
           2,
           {opaque(2, 0, 0)}},
          // alpha sum 4 = cell x cell; reds (101 + 2) div 4 = 25.
          {"every alpha 1 still makes an opaque stitch",
           pixels(2, 2, {Rgba{10, 0, 0, 1}, Rgba{20, 0, 0, 1}, Rgba{30, 0, 0, 1}, Rgba{41, 0, 0, 1}}),
           2,
           {opaque(25, 0, 0)}},
          {"cell 16: alpha sum 255 below 256 is no stitch", lone_opaque_pixel(16), 16, {kClear}},
          {"cell 15: alpha sum 255 reaches 225", lone_opaque_pixel(15), 15, {opaque(50, 60, 70)}},
          {"fully transparent block", Picture(2, 2, Rgba{10, 20, 30, 0}), 2, {kClear}},
          {"partial right column and bottom row are ignored",
           framed(5, 3, opaque(100, 100, 100), opaque(255, 0, 0), 4, 2),
           2,
           {opaque(100, 100, 100), opaque(100, 100, 100)}},
          {"cell 1: alpha 0 is empty, any other alpha becomes 255",
           pixels(2, 1, {Rgba{5, 6, 7, 0}, Rgba{5, 6, 7, 7}}),
           1,
           {kClear, opaque(5, 6, 7)}},
      });
}

}  // namespace
}  // namespace tavrin::test::resample
