// The column sums behind the mean: the portable and the wide forms agree with
// each other and with sums taken pixel by pixel, and whole mean jobs come out
// the same whichever form runs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixels/resample/column_sums.hpp"
#include "resample_test_util.hpp"

namespace tavrin::test::resample {
namespace {

namespace rs = tavrin::ext::resample;

// Random pixels, a third of them with alpha 0 (their colour must not count)
// and some with alpha 1 or 255.
Picture random_picture(int w, int h, std::mt19937& rng) {
  Picture p(w, h);
  for (Rgba& px : p.px) {
    px = Rgba{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    const unsigned pick = rng() % 6;
    if (pick < 2) px.a = 0;
    if (pick == 2) px.a = 1;
    if (pick == 3) px.a = 255;
  }
  return p;
}

struct Form {
  const char* name;
  rs::AddBandFn fn;
};

std::vector<Form> forms() {
  std::vector<Form> f{{"portable", rs::AddBandPortable}};
  if (rs::AvxAvailable()) f.push_back({"avx2", rs::AddBandAvx2});
  return f;
}

// Bands of 5 rows into sums that hold an earlier band's; and bands taller
// than the 257 rows that the wide form adds up in 16 bits before it carries
// them over, of pixels at their largest.
TEST(ColumnSums, EveryFormMatchesPixelByPixelSums) {
  std::mt19937 rng(5);
  struct Band {
    int width, rows;
    bool brightest;
  };
  std::vector<Band> bands;
  for (const int width : {1, 3, 7, 8, 9, 17, 33, 101, 257}) bands.push_back({width, 5, false});
  bands.push_back({19, 600, true});
  bands.push_back({16, 514, false});
  for (const Band& band : bands) {
    SCOPED_TRACE(::testing::Message() << band.width << " x " << band.rows);
    const int width = band.width;
    Picture pic = random_picture(width, band.rows, rng);
    if (band.brightest)
      for (Rgba& px : pic.px) px = Rgba{255, 255, 255, 255};
    const std::vector<uint8_t> bytes = pic.bytes();
    std::vector<uint32_t> rgba(4 * std::size_t(width)), n(width);
    for (int y = 0; y < pic.h; ++y)
      for (int x = 0; x < width; ++x) {
        const Rgba& p = pic.px[std::size_t(y) * width + x];
        rgba[4 * x + 3] += p.a;
        if (p.a == 0) continue;
        rgba[4 * x] += p.r;
        rgba[4 * x + 1] += p.g;
        rgba[4 * x + 2] += p.b;
        n[x] += 1;
      }
    for (const Form& f : forms()) {
      SCOPED_TRACE(f.name);
      const int64_t stride = int64_t(4) * width;
      rs::ColumnSums sums;
      sums.resize(width);
      const std::vector<uint8_t> other = random_picture(width, 3, rng).bytes();
      f.fn(sums, other.data(), stride, 3, width);
      f.fn(sums, bytes.data(), stride, pic.h, width);
      EXPECT_EQ(sums.rgba, rgba);
      EXPECT_EQ(sums.n, n);
    }
  }
}

// The mean of each block worked out pixel by pixel.
std::vector<Rgba> block_means(const Picture& pic, int cell) {
  std::vector<Rgba> out;
  for (int by = 0; by + cell <= pic.h; by += cell)
    for (int bx = 0; bx + cell <= pic.w; bx += cell) {
      uint64_t alpha = 0, n = 0, r = 0, g = 0, b = 0;
      for (int y = by; y < by + cell; ++y)
        for (int x = bx; x < bx + cell; ++x) {
          const Rgba& p = pic.px[std::size_t(y) * pic.w + x];
          alpha += p.a;
          if (p.a == 0) continue;
          ++n;
          r += p.r;
          g += p.g;
          b += p.b;
        }
      if (alpha < uint64_t(cell) * cell || n == 0) {
        out.push_back(kClear);
      } else {
        out.push_back(opaque(uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n), uint8_t((b + n / 2) / n)));
      }
    }
  return out;
}

TEST(ColumnSums, MeanJobsAreTheSameInEveryForm) {
  std::mt19937 rng(9);
  struct Case {
    int w, h, cell;
  } cases[] = {{37, 23, 3}, {101, 53, 7}, {13, 9, 1}, {45, 45, 45}, {66, 31, 10}};
  const Exports& e = exports_of(Method::Mean);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " cell " << c.cell);
    const Picture pic = random_picture(c.w, c.h, rng);
    const std::vector<Rgba> want = block_means(pic, c.cell);
    for (const Form& f : forms()) {
      SCOPED_TRACE(f.name);
      rs::SetAddBandForTesting(f.fn);
      TempDir dir;
      const JobRun run = run_job(e, dir, pic, c.cell);
      rs::SetAddBandForTesting(nullptr);
      ASSERT_EQ(run.final, 1.0);
      EXPECT_EQ(to_pixels(run.file), want);
    }
  }
}

}  // namespace
}  // namespace tavrin::test::resample
