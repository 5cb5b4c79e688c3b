// Median Lab, palette, cluster and edge-detection resampling, block by block,
// with hand-made lookup tables (Lab values are given times 100).
#include "resample_test_util.hpp"

namespace tavrin::test::resample {
namespace {

// Colours in distinct table cells (channel >> 2 differs).
constexpr Rgba A = opaque(0, 0, 0), B = opaque(40, 0, 0), C = opaque(80, 0, 0), D = opaque(120, 0, 0);

// p is a copy, so the constants stay as they are. Alpha takes no part in the table index, so the
// result still finds the same Lab or thread entry.
Rgba with_alpha(Rgba p, uint8_t a) {
  p.a = a;
  return p;
}

// The result is a pixel of the block with its own alpha, not the mean itself. Transparent pixels
// count towards the mean and as candidates. In the tie case L 20, 30, 30, 20 has mean 25 and each
// pixel is 5 away, so the first B wins with alpha 255, not 7.
TEST(ResampleMedianLab, BlockPixelNearestTheMeanLab) {
  LabTableBuilder lab;
  lab.set(A, 1000, 0, 0).set(B, 2000, 0, 0).set(C, 3000, 0, 0).set(D, 8000, 0, 0);
  const Rgba T = Rgba{160, 0, 0, 0};
  lab.set(T, 4000, 0, 0);
  const std::vector<uint8_t> table = lab.bytes();
  // Lab values without a, b: L 10, 20, 30, 80 have mean 35; 30 is nearest.
  expect_cases(
      Method::MedianLab,
      {
          {"nearest to the mean", pixels(2, 2, {A, B, D, with_alpha(C, 99)}), 2, {with_alpha(C, 99)}},
          {"equally near: the first in scan order", pixels(2, 2, {B, C, C, with_alpha(B, 7)}), 2, {B}},
          {"one colour keeps its own alpha", Picture(2, 2, Rgba{40, 0, 0, 77}), 2, {Rgba{40, 0, 0, 77}}},
          // L 10, 40 (transparent), 80, 10: mean 35, the transparent pixel is nearest.
          {"a transparent pixel can win", pixels(2, 2, {with_alpha(A, 255), T, D, A}), 2, {T}},
          {"a fully transparent block gives one of its pixels",
           pixels(2, 2, {Rgba{8, 9, 10, 0}, Rgba{90, 9, 10, 0}, Rgba{8, 90, 10, 0}, Rgba{8, 9, 90, 0}}),
           2,
           {Rgba{8, 9, 10, 0}}},
          {"a and b count too",
           pixels(2, 1, {opaque(0, 0, 4), opaque(0, 0, 8)}),
           1,
           {opaque(0, 0, 4), opaque(0, 0, 8)}},
          {"partial edges are ignored",
           [&] {
             Picture p(3, 2, D);
             p.rows(0, 0, 2, {B, B, B, B});
             return p;
           }(),
           2,
           {B}},
      },
      &table);
}

TEST(ResamplePalette, MostFrequentThreadOfTheStitchPixels) {
  // Neither colour occurs in the pictures below, so a result of X or Y must have come through the
  // table.
  const Rgba X = opaque(11, 22, 33), Y = opaque(200, 100, 50);
  ThreadTableBuilder threads;
  // Three pixel colours share one thread and pool their votes: D, A, B, C is 3 to 1 for X, while
  // counting pixel colours would be a four-way tie.
  threads.set(A, X).set(B, X).set(C, X).set(D, Y);
  const std::vector<uint8_t> table = threads.bytes();
  expect_cases(Method::Palette,
               {
                   {"different colours of one thread", pixels(2, 2, {A, B, C, with_alpha(A, 30)}), 2, {X}},
                   {"three to one", pixels(2, 2, {D, A, B, C}), 2, {X}},
                   {"a tie goes to the thread seen first", pixels(2, 2, {D, A, B, D}), 2, {Y}},
                   {"transparent pixels do not vote",
                    pixels(2, 2, {D, with_alpha(A, 0), with_alpha(B, 0), with_alpha(C, 0)}),
                    2,
                    {Y}},
                   {"alpha sum below cell x cell is no stitch",
                    [&] {
                      Picture p(3, 3, with_alpha(A, 0));
                      // The alpha sum is 8, one short of 3 x 3 = 9, so D's vote for Y must not
                      // count.
                      p.at(1, 1) = with_alpha(D, 8);
                      return p;
                    }(),
                    3,
                    {kClear}},
                   {"colours sharing a table cell share the thread",
                    pixels(2, 1, {opaque(122, 1, 2), opaque(0, 3, 3)}),
                    1,
                    {Y, X}},
               },
               &table);
}

// The two most frequent colours are the candidates; each other pixel votes for the one nearer in
// Lab, and a candidate's own pixels count for it. With 4 A, 3 B and 2 E the equal distance goes to
// the second, B, which wins 5 to 4.
TEST(ResampleCluster, CandidateWithMostVotes) {
  // L values: A 0, B 50; C nearer B; E equidistant; F nearer A.
  const Rgba E = opaque(0, 40, 0), F = opaque(0, 80, 0);
  LabTableBuilder lab;
  // F at L 24 is 24 from A and 26 from B, so two F make it 6 to 3 for A; E at 25 is exactly
  // midway.
  lab.set(A, 0, 0, 0).set(B, 5000, 0, 0).set(C, 4000, 0, 0).set(E, 2500, 0, 0).set(F, 2400, 0, 0);
  const std::vector<uint8_t> table = lab.bytes();
  expect_cases(
      Method::Cluster,
      {
          {"three A and one B", pixels(2, 2, {A, B, A, A}), 2, {A}},
          {"two and two: the top seen first wins", pixels(2, 2, {A, B, B, A}), 2, {A}},
          {"two and two the other way", pixels(2, 2, {B, A, A, B}), 2, {B}},
          // 4 A, 3 B and 2 C nearer B: B gets 5 votes against 4.
          {"votes outweigh counts", pixels(3, 3, {A, A, A, A, B, B, B, C, C}), 3, {B}},
          {"an equidistant colour votes for the second", pixels(3, 3, {A, A, A, A, B, B, B, E, E}), 3, {B}},
          {"a colour nearer the top votes for it", pixels(3, 3, {A, A, A, A, B, B, B, F, F}), 3, {A}},
          {"one colour needs no vote", Picture(2, 2, Rgba{9, 9, 9, 40}), 2, {opaque(9, 9, 9)}},
          {"transparent pixels do not vote",
           pixels(2, 2, {B, with_alpha(A, 0), with_alpha(A, 0), with_alpha(A, 0)}),
           2,
           {B}},
          {"alpha sum below cell x cell is no stitch",
           pixels(2, 2, {with_alpha(A, 3), kClear, kClear, kClear}),
           2,
           {kClear}},
      },
      &table);
}

// The spread is the mean squared Lab distance of the stitch pixels from the first of them. Below
// 800 the block gives the truncated mean colour, from 800 on the most frequent one. In the first
// case it is (0 + 100) / 2 = 50, and red 23 / 2 = 11.5 gives 11.
TEST(ResampleEdgeDetection, SmoothBlocksAverageEdgeBlocksVote) {
  // L values: (10,0,0) 50, (13,0,0) 60: squared distance 100.
  const Rgba R10 = opaque(10, 0, 0), R13 = opaque(13, 0, 0);
  LabTableBuilder lab;
  // 10 >> 2 is 2 and 13 >> 2 is 3, so R10 and R13 have entries of their own despite the small step
  // in red.
  lab.set(R10, 5000, 0, 0).set(R13, 6000, 0, 0).set(A, 0, 0, 0).set(B, 3500, 0, 0).set(C, 4000, 0, 0);
  const std::vector<uint8_t> table = lab.bytes();
  // In the transparent case, counting A would give a spread of (2500 + 2500 + 3600) / 4 = 2150, an
  // edge block with red 10. Without A the spread is 100 / 3 and the mean red 33 / 3 = 11.
  expect_cases(
      Method::EdgeDetection,
      {
          {"smooth: reds 10 and 13 give 11", pixels(2, 2, {R10, kClear, kClear, R13}), 2, {opaque(11, 0, 0)}},
          // Spread against A: 3 x 35^2 / 4 = 918.75, an edge block: B is most frequent.
          {"edge measured from the first stitch pixel", pixels(2, 2, {A, B, B, B}), 2, {B}},
          // Spread against B: 35^2 / 4 = 306.25: smooth, reds (40 x 3) / 4 = 30.
          {"the same colours from another first pixel are smooth",
           pixels(2, 2, {B, A, B, B}),
           2,
           {opaque(30, 0, 0)}},
          // Spread 40^2 / 2 = 800 exactly: an edge block; a one-one tie goes to A.
          {"a spread of exactly 800 is an edge", pixels(2, 2, {kClear, A, C, kClear}), 2, {A}},
          {"transparent pixels are left out of the spread",
           pixels(2, 2, {with_alpha(A, 0), R10, R10, R13}),
           2,
           {opaque(11, 0, 0)}},
          {"alpha sum below cell x cell is no stitch",
           pixels(2, 2, {with_alpha(B, 3), kClear, kClear, kClear}),
           2,
           {kClear}},
      },
      &table);
}

}  // namespace
}  // namespace tavrin::test::resample
