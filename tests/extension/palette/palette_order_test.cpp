// Duplicate merge, hue order and samples of palette entries.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pixels/palette/centroids.hpp"

namespace tavrin::ext::palette {
namespace {

PaletteEntry Entry(const std::string& label, Rgb8 rgb) {
  PaletteEntry e;
  e.label = label;
  e.rgb = rgb;
  return e;
}

std::vector<std::string> Labels(const std::vector<PaletteEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.label);
  return out;
}

TEST(PaletteOrder, GreysFirstInReverseThenAscendingHueStable) {
  std::vector<PaletteEntry> entries = {
      Entry("blue", {0, 0, 255}),   Entry("grey1", {10, 10, 10}),   Entry("red", {255, 0, 0}),
      Entry("green", {0, 255, 0}),  Entry("grey2", {200, 200, 200}), Entry("red2", {128, 0, 0}),
      Entry("magenta", {255, 0, 254}), Entry("grey3", {0, 0, 0}),
  };
  SortByHue(entries);
  EXPECT_EQ(Labels(entries), (std::vector<std::string>{"grey3", "grey2", "grey1", "red", "red2", "green", "blue",
                                                       "magenta"}));
}

TEST(PaletteOrder, LaterDuplicatesOfAColourAreDropped) {
  std::vector<PaletteEntry> entries = {Entry("a", {1, 2, 3}), Entry("b", {1, 2, 4}), Entry("c", {1, 2, 3}),
                                       Entry("d", {1, 2, 4}), Entry("e", {9, 9, 9})};
  entries[2].status = kStash;
  EXPECT_EQ(MergeDuplicates(entries), 2u);
  EXPECT_EQ(Labels(entries), (std::vector<std::string>{"a", "b", "e"}));
}

// The pruned search against a plain scan, on palettes with repeated colours
// (ties) and colours spread over the whole Lab range.
TEST(NearestByDeltaE2000, MatchesAFullScanTiesToTheLowestIndex) {
  for (const bool vectors : {true, false}) {
    SCOPED_TRACE(vectors ? "vector loops" : "plain loops");
    UseVectorKernelsForTesting(vectors);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> L(0, 100), ab(-110, 110);
    for (int trial = 0; trial < 40; ++trial) {
      std::vector<Lab> palette(1 + gen() % 60);
      for (Lab& c : palette) c = Lab{L(gen), ab(gen), ab(gen)};
      for (int d = 0; d < 5; ++d) palette.push_back(palette[gen() % palette.size()]);
      for (int q = 0; q < 200; ++q) {
        const Lab lab = q % 10 == 0 ? palette[gen() % palette.size()] : Lab{L(gen), ab(gen), ab(gen)};
        int32_t expected = 0;
        double best = DeltaE2000(lab, palette[0]);
        for (std::size_t i = 1; i < palette.size(); ++i) {
          const double d = DeltaE2000(lab, palette[i]);
          if (d < best) best = d, expected = static_cast<int32_t>(i);
        }
        ASSERT_EQ(NearestByDeltaE2000(lab, palette), expected) << "trial " << trial << " query " << q;
      }
    }
  }
  UseVectorKernelsForTesting(true);
}

TEST(PaletteSamples, CentreWithoutColoursHasNoSample) {
  std::vector<uint8_t> px = {10, 20, 30, 255, 10, 20, 30, 255};
  const LayerSequence layers({Layer{nullptr, 0, 0}, Layer{px.data(), 1, 2}, Layer{nullptr, 0, 0}});
  DistinctColours colours;
  colours.indexOfKey.assign(kLabTableEntries, -1);
  colours.indexOfKey[LabIndex(10, 20, 30)] = 0;
  colours.keys = {LabIndex(10, 20, 30)};
  colours.labs = {SrgbToLab(10, 20, 30)};
  colours.weights = {2};
  Clusters clusters{{SrgbToLab(10, 20, 30), Lab{90, 0, 0}}, {0}};
  const auto entries = EntriesWithoutThreads(layers, colours, clusters);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].xx, 0.5);
  EXPECT_EQ(entries[0].yy, 0.5);
  EXPECT_EQ(entries[0].surfaceIndex, 1.0);
  EXPECT_EQ(entries[1].xx, -0.5);
  EXPECT_EQ(entries[1].yy, -0.5);
  EXPECT_EQ(entries[1].surfaceIndex, -1.0);
}

}  // namespace
}  // namespace tavrin::ext::palette
