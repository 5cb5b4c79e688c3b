// Median RGB, mode and weighted resampling, block by block.
#include "resample_test_util.hpp"

namespace tavrin::test::resample {
namespace {

// The other pixels have alpha 0 but a grey of 90, so an expected kClear also shows that an empty
// block is written as zeros instead of keeping its pixels' colour.
Picture lone_pixel(int side, Rgba p, int x, int y) {
  Picture pic(side, side, Rgba{90, 90, 90, 0});
  pic.at(x, y) = p;
  return pic;
}

// A cell x cell block given by a function of the scan index.
template <class F>
Picture block_of(int cell, F f) {
  Picture p(cell, cell);
  // f runs once per pixel, row by row: for cell 8, index 10 lands at x = 2, y = 1.
  for (int i = 0; i < cell * cell; ++i) p.at(i % cell, i / cell) = f(i);
  return p;
}

// Each channel, alpha included, is sorted on its own and index n / 2 taken, so the result can be a
// colour that no pixel has. expect_cases compares the whole work file, so an expected list also
// fixes the number of blocks.
TEST(ResampleMedianRGB, PerChannelMedianTheUpperMiddleForEvenCounts) {
  Picture edges(3, 3, Rgba{255, 255, 255, 255});
  // Five pixels stay 255. The block alone gives index 2 of 1, 2, 3, 4, which is 3; all nine pixels
  // would give index 4, which is 255.
  edges.rows(0, 0, 2, {Rgba{1, 1, 1, 1}, Rgba{2, 2, 2, 2}, Rgba{3, 3, 3, 3}, Rgba{4, 4, 4, 4}});
  Picture withClear = positional(2, 1);
  withClear.at(0, 0).a = 0;
  expect_cases(
      Method::MedianRgb,
      {
          // reds sort to 10, 20, 30, 40: index 2; alphas 0, 0, 255, 255 give 255.
          {"cell 2: a mixture of the channels",
           pixels(2, 2, {Rgba{40, 1, 9, 255}, Rgba{10, 2, 9, 0}, Rgba{30, 3, 0, 0}, Rgba{20, 4, 0, 255}}),
           2,
           {Rgba{30, 3, 9, 255}}},
          {"cell 3: the middle of nine, transparent pixels included",
           pixels(3, 3,
                  {Rgba{9, 50, 100, 0}, Rgba{1, 50, 100, 255}, Rgba{8, 50, 100, 0}, Rgba{2, 50, 100, 255},
                   Rgba{7, 50, 100, 0}, Rgba{3, 50, 100, 255}, Rgba{6, 50, 100, 0}, Rgba{4, 50, 100, 255},
                   Rgba{5, 50, 100, 0}}),
           3,
           {Rgba{5, 50, 100, 0}}},
          // 64 pixels, reds a permutation of 0 .. 63: index 32.
          {"cell 8: index 32 of 64",
           block_of(8,
                    [](int i) {
                      return Rgba{uint8_t(i * 5 % 64), 7, 7, 255};
                    }),
           8,
           {Rgba{32, 7, 7, 255}}},
          // 81 pixels: reds a permutation of 0 .. 80 (index 40 is 40); greens 41 x 200
          // after 40 x 10 sort 200 to index 40; alphas 41 x 0 keep 0 there.
          {"cell 9: index 40 of 81",
           block_of(
               9,
               [](int i) {
                 // 7 and 81 share no factor, so no red repeats. The pixel at scan index 40 has red
                 // 37, so only the sorted order gives 40 there.
                 return Rgba{uint8_t(i * 7 % 81), uint8_t(i < 41 ? 200 : 10), 3, uint8_t(i < 41 ? 0 : 255)};
               }),
           9,
           {Rgba{40, 200, 3, 0}}},
          {"partial right column and bottom row are ignored", edges, 2, {Rgba{3, 3, 3, 3}}},
          {"cell 1 keeps every pixel", withClear, 1, withClear.px},
      });
}

// A block is empty when its alpha sum is below cell x cell: one opaque pixel gives 255, just short
// of 16 x 16 = 256.
TEST(ResampleMode, MostFrequentStitchColourFirstSeenWinsTies) {
  const Rgba A = opaque(200, 10, 10), B = opaque(10, 200, 10);
  // 144 distinct colours except Y three times from index 50 and X three times
  // from index 100: the tie goes to Y, seen first.
  const Rgba X = opaque(7, 7, 7), Y = opaque(9, 9, 9);
  Picture many = block_of(12, [&](int i) {
    // Y's third pixel is index 143, after X's third at 140. X is thus the first to reach three,
    // and Y can win only if ties are settled by first appearance, 50 against 100.
    if (i == 50 || i == 51 || i == 143) return Y;
    if (i == 100 || i == 120 || i == 140) return X;
    // Blue 100 keeps these apart from X and Y, and i keeps them apart from each other: 138 colours
    // seen once, 140 with X and Y.
    return opaque(uint8_t(i), uint8_t(i), 100);
  });
  expect_cases(Method::Mode,
               {
                   {"A, B, B, A: A was first", pixels(2, 2, {A, B, B, A}), 2, {A}},
                   {"A, B, B: B", pixels(2, 2, {A, B, B, Rgba{10, 200, 10, 0}}), 2, {B}},
                   {"transparent pixels do not vote",
                    pixels(2, 2, {A, Rgba{10, 200, 10, 0}, Rgba{10, 200, 10, 0}, Rgba{10, 200, 10, 0}}),
                    2,
                    {A}},
                   {"the result is opaque whatever the winner's alpha",
                    Picture(2, 2, Rgba{10, 20, 30, 7}),
                    2,
                    {opaque(10, 20, 30)}},
                   {"more distinct colours than the map's first room", many, 12, {Y}},
                   {"cell 16: alpha sum below 256 is no stitch", lone_pixel(16, A, 3, 3), 16, {kClear}},
                   {"cell 1: alpha 0 is empty",
                    pixels(2, 1, {Rgba{1, 2, 3, 0}, Rgba{1, 2, 3, 9}}),
                    1,
                    {kClear, opaque(1, 2, 3)}},
               });
}

// The weights in the cases for cell 2 to 4 are 1 - d / D, where d is a pixel's distance from the
// block centre and D that of a corner pixel. A block is a stitch when its mean alpha under these
// weights is at least 1, so a faint centre can count where opaque corners do not.
TEST(ResampleWeighted, CentreWeightedMeanTruncated) {
  // Transparent pixels lower the mean alpha but stay out of the mean colour: in the cell 2 case
  // red is 21 / 2, not 21 / 4.
  const Rgba clear{0, 0, 0, 0};
  expect_cases(
      Method::Weighted,
      {
          // Cell 2: every weight is 0; alpha level 510 / 4, red (10 + 11) / 2 = 10.5.
          {"cell 2 falls back to the plain mean",
           pixels(2, 2, {opaque(10, 0, 0), clear, clear, opaque(11, 0, 0)}),
           2,
           {opaque(10, 0, 0)}},
          {"cell 3 with only the corners opaque is empty",
           pixels(3, 3,
                  {opaque(9, 9, 9), clear, opaque(9, 9, 9), clear, clear, clear, opaque(9, 9, 9), clear,
                   opaque(9, 9, 9)}),
           3,
           {kClear}},
          // Weights: corners 0, edge middles 1 - 1/sqrt 2, centre 1:
          // 100 / (1 + 4 (1 - 1/sqrt 2)) = 46.05.
          {"cell 3: corners count nothing",
           pixels(3, 3,
                  {opaque(255, 0, 0), opaque(0, 0, 0), opaque(255, 0, 0), opaque(0, 0, 0), opaque(100, 0, 0),
                   opaque(0, 0, 0), opaque(255, 0, 0), opaque(0, 0, 0), opaque(255, 0, 0)}),
           3,
           {opaque(46, 0, 0)}},
          // Inner weights 2/3, other border weights 1 - sqrt 5 / 3:
          // 4 (2/3) 90 / (8/3 + 8 (1 - sqrt 5 / 3)) = 720 / (32 - 8 sqrt 5) = 51.02.
          {"cell 4",
           block_of(4,
                    [](int i) {
                      const int x = i % 4, y = i / 4;
                      const bool corner = (x == 0 || x == 3) && (y == 0 || y == 3);
                      const bool inner = x > 0 && x < 3 && y > 0 && y < 3;
                      // Corners of 200 would show if they had weight: the plain mean is (4 x 90 +
                      // 4 x 200) / 16 = 72.5. The eight zeros do count and pull the result from 90
                      // down to 51.
                      return opaque(uint8_t(inner ? 90 : corner ? 200 : 0), 0, 0);
                    }),
           4,
           {opaque(51, 0, 0)}},
          // Alpha level 3 x 1 / (1 + 4 (1 - 1/sqrt 2)) = 1.38: a stitch, although
          // its alpha sum 3 is below 9.
          {"cell 3: the centre alone with alpha 3",
           pixels(3, 3, {clear, clear, clear, clear, Rgba{70, 80, 90, 3}, clear, clear, clear, clear}),
           3,
           {opaque(70, 80, 90)}},
          {"cell 3: the centre alone with alpha 2 stays below level 1",
           pixels(3, 3, {clear, clear, clear, clear, Rgba{70, 80, 90, 2}, clear, clear, clear, clear}),
           3,
           {kClear}},
          {"cell 1",
           pixels(3, 1, {Rgba{1, 2, 3, 0}, Rgba{4, 5, 6, 1}, Rgba{7, 8, 9, 255}}),
           1,
           {kClear, opaque(4, 5, 6), opaque(7, 8, 9)}},
          {"partial right column and bottom row are ignored",
           [] {
             Picture p(3, 3, opaque(250, 250, 250));
             p.rows(0, 0, 2, {opaque(4, 0, 0), opaque(4, 0, 0), opaque(4, 0, 0), opaque(4, 0, 0)});
             return p;
           }(),
           2,
           {opaque(4, 0, 0)}},
      });
}

}  // namespace
}  // namespace tavrin::test::resample
