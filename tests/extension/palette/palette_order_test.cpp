// The enumeration order of the clustering, duplicate merge, hue order and
// samples of palette entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/parallel.hpp"
#include "extension/palette/lab_table_bytes.hpp"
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

// A few dozen table cells with uneven pixel counts, in ascending cell order,
// as the histogram lists them.
DistinctColours FewColours(std::mt19937& rng, std::size_t n) {
  const auto& table = tavrin::test::LabTableBytes();
  std::vector<uint32_t> keys;
  while (keys.size() < n) {
    const uint32_t key = rng() % kLabTableEntries;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  DistinctColours c;
  c.indexOfKey.assign(kLabTableEntries, -1);
  for (const uint32_t key : keys) {
    c.indexOfKey[key] = static_cast<int32_t>(c.keys.size());
    c.keys.push_back(key);
    c.labs.push_back(LabFromTableIndex(table.data(), key));
    c.weights.push_back(static_cast<double>(1 + rng() % 5000));
  }
  return c;
}

// Where several orders are tried, the clustering chosen represents the
// colours at least as well as the ascending order alone, and better in some
// cases; its assignment, mapped back to the ascending order, gives every
// colour its nearest centre; and the choice does not depend on the threads.
TEST(PaletteOrders, ChosenOrderIsNoWorseThanTheAscendingOne) {
  std::mt19937 rng(21);
  int better = 0;
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE(trial);
    const DistinctColours colours = FewColours(rng, 30 + 5 * static_cast<std::size_t>(trial));
    const std::size_t k = 4 + static_cast<std::size_t>(trial) * 2;
    ASSERT_GT(OrderCount(colours.size(), k), 1u);
    const uint64_t seed = 0x1234567 + static_cast<uint64_t>(trial);
    ext::SetProcessorCountForTesting(1, true);
    const Clusters chosen = Cluster(colours, k, seed);
    ext::SetProcessorCountForTesting(16, true);
    const Clusters again = Cluster(colours, k, seed);
    ext::SetProcessorCountForTesting(0, false);
    EXPECT_EQ(again.assignment, chosen.assignment);
    ASSERT_EQ(again.centres.size(), chosen.centres.size());
    for (std::size_t j = 0; j < chosen.centres.size(); ++j)
      EXPECT_EQ(LabDistanceSquared(again.centres[j], chosen.centres[j]), 0.0);
    const Clusters ascending = ClusterInOrder(colours.labs, colours.weights, k, seed);
    const double error = RecolourError(colours, chosen.centres);
    EXPECT_LE(error, RecolourError(colours, ascending.centres));
    if (error < RecolourError(colours, ascending.centres)) ++better;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      uint32_t nearest = 0;
      for (uint32_t j = 1; j < chosen.centres.size(); ++j)
        if (LabDistanceSquared(colours.labs[i], chosen.centres[j]) <
            LabDistanceSquared(colours.labs[i], chosen.centres[nearest]))
          nearest = j;
      ASSERT_EQ(chosen.assignment[i], nearest) << "colour " << i;
    }
  }
  EXPECT_GT(better, 0);
}

TEST(PaletteOrders, OneOrderWhereTheWorkIsLargeOrEveryColourGetsACentre) {
  EXPECT_EQ(OrderCount(40, 40), 1u);
  EXPECT_EQ(OrderCount(40, 80), 1u);
  EXPECT_EQ(OrderCount(20000, 40), 1u);
  EXPECT_GT(OrderCount(61, 40), 1u);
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
