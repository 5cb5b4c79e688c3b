// MergeSimilarColors through the C ABI.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "api/palette.h"
#include "core/args.hpp"
#include "core/parallel.hpp"
#include "extension/palette/palette_test_data.hpp"
#include "pixels/colour_space/colour_space.hpp"

namespace tavrin::test {
namespace {

// The header followed by the source pixels, and a destination filled with a
// marker byte.
struct Merge {
  // Sixteen header bytes come first: width at 0, height at 4 and the threshold as a double at 8.
  // The RGBA pixels follow from byte 16.
  std::vector<uint8_t> params;
  std::vector<uint8_t> dst;
  // Both buffers are sized from `pixels`, not from w and h, so a test can state dimensions that
  // don't match the data.
  Merge(int32_t w, int32_t h, double threshold, const std::vector<uint8_t>& pixels)
      : params(16 + pixels.size()), dst(pixels.size(), 0xCD) {
    ext::Block b(params.data());
    b.set_i32(0, w);
    b.set_i32(4, h);
    b.set_f64(8, threshold);
    std::memcpy(params.data() + 16, pixels.data(), pixels.size());
  }
  double Run() { return MergeSimilarColors(params.data(), dst.data()); }
  std::vector<uint8_t> Pixel(int i) const { return {dst.begin() + 4 * i, dst.begin() + 4 * i + 4}; }
};

// The fixture writes LabTableBytes() to the working folder, and TableLab reads the same bytes in
// memory, so expected colours rest on the very table the operation loads.
class MergeSimilarColorsTest : public LabTableFolder {
 protected:
  static ext::Lab TableLab(int r, int g, int b) { return ext::LabFromTable(LabTableBytes().data(), r, g, b); }
};

TEST_F(MergeSimilarColorsTest, NearColoursJoinTheMostFrequentOne) {
  // Three pixels of A, one of B close to A, one of C far away.
  Merge m(5, 1, 5.0, {100, 100, 100, 255, 104, 100, 100, 255, 100, 100, 100, 255, 100, 100, 100, 255, 0, 0, 250, 255});
  // The result is the number of colours left: A and B as one, C as the other.
  ASSERT_EQ(m.Run(), 2.0);
  const ext::Lab a = TableLab(100, 100, 100), b = TableLab(104, 100, 100);
  // The merged colour is the mean in Lab weighted by pixel count, here 3 to 1, and only then
  // converted to sRGB.
  const ext::Rgb8 mean = ext::LabToSrgb({(3 * a.L + b.L) / 4, (3 * a.a + b.a) / 4, (3 * a.b + b.b) / 4});
  for (int i : {0, 1, 2, 3}) EXPECT_EQ(m.Pixel(i), (std::vector<uint8_t>{mean.r, mean.g, mean.b, 255})) << i;
  EXPECT_EQ(m.Pixel(4), (std::vector<uint8_t>{0, 0, 250, 255}));  // alone: its exact bytes
}

// A table cell spans four values per channel. 101, 50, 50 and 100, 49, 48 both divide down to cell
// 25, 12, 12, whose sample colour is 100, 48, 48, so they are one colour before any threshold
// applies.
TEST_F(MergeSimilarColorsTest, ThresholdZeroStillMergesOneTableCell) {
  Merge m(2, 1, 0.0, {101, 50, 50, 255, 100, 49, 48, 255});
  ASSERT_EQ(m.Run(), 1.0);
  const ext::Rgb8 cell = ext::LabToSrgb(TableLab(100, 48, 48));
  EXPECT_EQ(m.Pixel(0), (std::vector<uint8_t>{cell.r, cell.g, cell.b, 255}));
  EXPECT_EQ(m.Pixel(1), m.Pixel(0));
}

TEST_F(MergeSimilarColorsTest, PixelsNotFullyOpaqueAreCopiedAndDoNotVote) {
  Merge m(3, 1, 50.0, {10, 10, 10, 254, 0, 0, 0, 0, 200, 0, 0, 255});
  // Three different colours go in, but only the pixel with alpha 255 is counted.
  ASSERT_EQ(m.Run(), 1.0);
  EXPECT_EQ(m.Pixel(0), (std::vector<uint8_t>{10, 10, 10, 254}));
  EXPECT_EQ(m.Pixel(1), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(m.Pixel(2), (std::vector<uint8_t>{200, 0, 0, 255}));
}

TEST_F(MergeSimilarColorsTest, SameResultWithAnyThreadCount) {
  std::vector<uint8_t> px(61 * 17 * 4);
  // The bytes repeat every 40, which gives ten distinct opaque colours with channels from 100 to
  // 139; the first is 100, 113, 126.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>((i * 13) % 40 + 100);
  Merge one(61, 17, 3.0, px), sixteen(61, 17, 3.0, px);
  // The processor count outlives this call; the fixture's TearDown resets it.
  ext::SetProcessorCountForTesting(1, true);
  const double n = one.Run();
  ext::SetProcessorCountForTesting(16, true);
  EXPECT_EQ(sixteen.Run(), n);
  // More than one colour must remain, or the comparison of the two outputs would say little about
  // grouping.
  EXPECT_GT(n, 1.0);
  EXPECT_EQ(one.dst, sixteen.dst);
}

TEST_F(MergeSimilarColorsTest, BadInputLeavesTheDestinationAlone) {
  struct Case {
    const char* name;
    int32_t w, h;
    double threshold;
    // Runs after the table is written and the buffers are built, so it can spoil either; null
    // leaves both as they are.
    std::function<void(Merge&)> tweak;
  } cases[] = {
      {"no opaque pixel", 2, 1, 1.0, [](Merge& m) { m.params[16 + 3] = 254; m.params[16 + 7] = 0; }},
      {"negative threshold", 2, 1, -0.1, nullptr},
      {"threshold NaN", 2, 1, std::nan(""), nullptr},
      {"zero width", 0, 1, 1.0, nullptr},
      {"negative height", 2, -1, 1.0, nullptr},
      {"2^31 pixels", 65536, 32768, 1.0, nullptr},
      {"no Lab table", 2, 1, 1.0, [](Merge&) { std::filesystem::remove(TAVRIN_COLOUR_LAB_TABLE_FILE); }},
      {"empty Lab table", 2, 1, 1.0, [](Merge&) { WriteFile(TAVRIN_COLOUR_LAB_TABLE_FILE, ""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because a tweak may have removed or emptied the file.
    WriteLabTable(TAVRIN_COLOUR_LAB_TABLE_FILE);
    // The buffers hold two pixels whatever the header says. 65536 x 32768 is 2147483648, one more
    // than an int32 holds, and must be refused before any pixel is touched.
    Merge m(c.w, c.h, c.threshold, {1, 2, 3, 255, 4, 5, 6, 255});
    if (c.tweak) c.tweak(m);
    EXPECT_EQ(m.Run(), -1.0);
    EXPECT_EQ(m.dst, std::vector<uint8_t>(8, 0xCD));
  }
  Merge m(2, 1, 1.0, {1, 2, 3, 255, 4, 5, 6, 255});
  EXPECT_EQ(MergeSimilarColors(nullptr, m.dst.data()), -1.0);
  EXPECT_EQ(MergeSimilarColors(m.params.data(), nullptr), -1.0);
  // A destination over the source (in place, or shifted by a pixel).
  const auto before = m.params;
  EXPECT_EQ(MergeSimilarColors(m.params.data(), m.params.data() + 16), -1.0);
  EXPECT_EQ(MergeSimilarColors(m.params.data(), m.params.data() + 20), -1.0);
  EXPECT_EQ(m.params, before);
}

}  // namespace
}  // namespace tavrin::test
