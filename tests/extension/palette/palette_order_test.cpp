// Duplicate merge, hue order and samples of palette entries.
#include <gtest/gtest.h>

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
