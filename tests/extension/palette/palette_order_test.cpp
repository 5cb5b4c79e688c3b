// The enumeration order of the clustering, duplicate merge, hue order and
// samples of palette entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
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

void ExpectSameClusters(const Clusters& a, const Clusters& b) {
  EXPECT_EQ(a.assignment, b.assignment);
  ASSERT_EQ(a.centres.size(), b.centres.size());
  for (std::size_t j = 0; j < a.centres.size(); ++j) EXPECT_EQ(LabDistanceSquared(a.centres[j], b.centres[j]), 0.0);
}

// Where several orders are tried, the clustering chosen represents the
// colours at least as well as the ascending order alone, and better in some
// cases; its assignment, mapped back to the ascending order, gives every
// colour its nearest centre; and the choice does not depend on the threads,
// nor on the CIEDE2000 answers being kept or computed again.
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
    UseDeltaE2000MemoForTesting(false);
    const Clusters computed = Cluster(colours, k, seed);
    UseDeltaE2000MemoForTesting(true);
    ExpectSameClusters(again, chosen);
    ExpectSameClusters(computed, chosen);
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

// A chart: squares of 6 x 6 pixels in `colours` flat colours, some of them
// sharing a table cell with a neighbouring colour (its blue one higher).
std::vector<uint8_t> Chart(int w, int h, int colours, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::array<uint8_t, 3>> palette;
  while (static_cast<int>(palette.size()) < colours) {
    const std::array<uint8_t, 3> c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                      static_cast<uint8_t>(rng() & ~3u)};
    palette.push_back(c);
    if (palette.size() % 5 == 0) palette.push_back({c[0], c[1], static_cast<uint8_t>(c[2] + 1)});
  }
  std::vector<uint8_t> px(std::size_t(w) * h * 4);
  std::vector<std::size_t> square(std::size_t((w + 5) / 6) * ((h + 5) / 6));
  for (std::size_t& q : square) q = rng() % palette.size();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto& c = palette[square[std::size_t(y / 6) * ((w + 5) / 6) + std::size_t(x / 6)]];
      uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
  return px;
}

// The search after the first orders keeps the best of them unless it finds
// a better one, and finds one in some cases; its result does not depend on
// the threads, nor on the CIEDE2000 answers being kept or computed again.
TEST(PaletteOrders, SearchedOrderIsNoWorseAndTheSameOnAnyThreadCount) {
  const auto& table = tavrin::test::LabTableBytes();
  struct Case {
    int width, height, colours;
    std::size_t k;
  } cases[] = {{120, 90, 24, 8}, {150, 150, 40, 16}, {96, 200, 61, 40}, {200, 120, 30, 5}, {180, 180, 50, 24}};
  int better = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colours) + " colours, " + std::to_string(c.k) + " centres");
    std::vector<uint8_t> px = Chart(c.width, c.height, c.colours, static_cast<uint32_t>(c.k));
    const LayerSequence layers({Layer{px.data(), uint64_t(c.width), uint64_t(c.height)}, Layer{}, Layer{}});
    const DistinctColours colours = BuildHistogram(layers, table.data());
    ASSERT_GT(OrderCount(colours.size(), c.k), 1u);
    const ExactColours exact = CollectExactColours(layers, colours, 4 * colours.size());
    ASSERT_GT(exact.size(), colours.size());
    const uint64_t seed = layers.Seed(static_cast<int32_t>(c.k), false);
    const double first = RecolourError(colours, Cluster(colours, c.k, seed, &exact, 0).centres, &exact);
    ext::SetProcessorCountForTesting(1, true);
    const Clusters searched = Cluster(colours, c.k, seed, &exact, layers.total());
    ext::SetProcessorCountForTesting(16, true);
    const Clusters again = Cluster(colours, c.k, seed, &exact, layers.total());
    ext::SetProcessorCountForTesting(0, false);
    UseDeltaE2000MemoForTesting(false);
    const Clusters computed = Cluster(colours, c.k, seed, &exact, layers.total());
    UseDeltaE2000MemoForTesting(true);
    ExpectSameClusters(again, searched);
    ExpectSameClusters(computed, searched);
    const double error = RecolourError(colours, searched.centres, &exact);
    EXPECT_LE(error, first);
    if (error < first) ++better;
  }
  EXPECT_GT(better, 0);
}

// The error that judges the orders is the mean CIEDE2000 between every
// pixel and the colour that recolouring gives it.
TEST(PaletteOrders, ErrorIsThatOfTheRecolouredPixels) {
  const auto& table = tavrin::test::LabTableBytes();
  const int w = 140, h = 100;
  const std::vector<uint8_t> original = Chart(w, h, 36, 7);
  std::vector<uint8_t> px = original;
  const LayerSequence layers({Layer{px.data(), uint64_t(w), uint64_t(h)}, Layer{}, Layer{}});
  const DistinctColours colours = BuildHistogram(layers, table.data());
  const ExactColours exact = CollectExactColours(layers, colours, 4 * colours.size());
  const Clusters clusters = Cluster(colours, 12, layers.Seed(12, false), &exact, layers.total());
  std::vector<PaletteEntry> entries = EntriesWithoutThreads(layers, colours, clusters);
  MergeDuplicates(entries);
  SortByHue(entries);
  Recolour(layers, colours, entries, table.data());
  double sum = 0;
  for (std::size_t i = 0; i < original.size(); i += 4)
    sum += DeltaE2000(SrgbToLab(original[i], original[i + 1], original[i + 2]), SrgbToLab(px[i], px[i + 1], px[i + 2]));
  EXPECT_NEAR(RecolourError(colours, clusters.centres, &exact), sum / (w * h), 1e-9);
  // Against the table's Labs the error is another figure.
  EXPECT_GT(std::fabs(RecolourError(colours, clusters.centres) - sum / (w * h)), 1e-3);
}

// Exact colours of fully opaque pixels over all layers, merged over the
// workers' blocks, in ascending colour order; none past the limit.
TEST(PaletteExactColours, CountsOpaquePixelsByColourOrNoneWhenTooMany) {
  const auto& table = tavrin::test::LabTableBytes();
  std::vector<uint8_t> main, partial = {40, 41, 42, 255, 40, 41, 43, 255, 40, 41, 43, 254};
  // 40, 41, 42 and 40, 41, 43 share a cell; 200, 10, 10 has its own.
  for (int i = 0; i < 1000; ++i) {
    const uint8_t b = i % 3 == 0 ? 42 : 43;
    const std::array<uint8_t, 4> p = i % 7 == 0 ? std::array<uint8_t, 4>{200, 10, 10, 255}
                                                : std::array<uint8_t, 4>{40, 41, b, 255};
    main.insert(main.end(), p.begin(), p.end());
  }
  const LayerSequence layers({Layer{main.data(), 250, 4}, Layer{partial.data(), 3, 1}, Layer{}});
  const DistinctColours colours = BuildHistogram(layers, table.data());
  ASSERT_EQ(colours.size(), 2u);
  for (const unsigned processors : {1u, 16u}) {
    SCOPED_TRACE(processors);
    ext::SetProcessorCountForTesting(processors, true);
    const ExactColours exact = CollectExactColours(layers, colours, 3);
    ASSERT_EQ(exact.size(), 3u);
    const double sharing = static_cast<double>(colours.indexOfKey[LabIndex(40, 41, 42)]);
    const double own = static_cast<double>(colours.indexOfKey[LabIndex(200, 10, 10)]);
    // 143 multiples of 7 below 1000; 334 of 3, 48 of them of 21; one each in the partial layer.
    const std::vector<double> weights = {334 - 48 + 1, 1000 - 143 - (334 - 48) + 1, 143};
    for (std::size_t x = 0; x < 3; ++x) EXPECT_EQ(exact.weights[x], weights[x]) << x;
    EXPECT_EQ(exact.colour, (std::vector<uint32_t>{uint32_t(sharing), uint32_t(sharing), uint32_t(own)}));
    EXPECT_EQ(LabDistanceSquared(exact.labs[1], SrgbToLab(40, 41, 43)), 0.0);
    EXPECT_EQ(CollectExactColours(layers, colours, 2).size(), 0u);
  }
  ext::SetProcessorCountForTesting(0, false);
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

// Layer 0 painted with runs of one pixel value: `count` pixels of `value`
// from pixel `from` on, `times` times, each `every` pixels after the last,
// with `value + t` for the t-th time where `newValues`.
struct PixelRuns {
  std::size_t from, count;
  uint32_t value;
  std::size_t times = 1, every = 0;
  bool newValues = false;
};

// The seed is FNV-1a over every byte of the three layers; runs of zero bytes
// (transparent pixels, empty layers) and runs of one pixel value (a chart's
// stitches) are taken in steps of whole runs, which must give what byte
// after byte gives wherever the runs start and end, however long they are and
// however many values have them.
TEST(PaletteSeed, IsFnv1aOfEveryLayerByte) {
  const auto fnv = [](const std::vector<std::vector<uint8_t>>& layers, int32_t k, bool dmc) {
    uint64_t s = 1469598103934665603ull ^ static_cast<uint64_t>(static_cast<int64_t>(k)) ^
                 (dmc ? 0x9E3779B97F4A7C15ull : 0ull);
    for (const auto& bytes : layers)
      for (const uint8_t b : bytes) s = (s ^ b) * 1099511628211ull;
    return s;
  };
  struct Case {
    const char* what;
    std::size_t pixels;                                   // of each layer
    std::vector<std::pair<std::size_t, std::size_t>> zeros;  // byte runs [from, to) of layer 0
    bool emptyLayers;                                     // layers 1 and 2 all zero
    std::vector<PixelRuns> runs = {};                     // painted before the zeros
  } cases[] = {
      {"no zero bytes", 40, {}, false},
      {"short runs", 40, {{3, 4}, {10, 73}, {80, 144}}, false},
      {"runs of a block and a block and one", 64, {{0, 64}, {100, 165}, {190, 256}}, false},
      {"a long run ending in the last byte", 300, {{17, 1200}}, false},
      {"empty layers", 50, {{0, 200}}, true},
      {"a picture and empty layers", 1000, {{1000, 3333}}, true},
      {"stitches of two values, rows of them and a run to the last pixel",
       12000,
       {},
       false,
       {{0, 8, 0xFF102030, 600, 16}, {8, 8, 0xFF405060, 500, 16}, {9600, 7, 0xFF102030}, {9607, 2393, 0xFF405060}}},
      {"runs of every length near the tables' sizes",
       20000,
       {},
       false,
       {{0, 300, 0xFF0A0B0C}, {301, 7, 0xFF0A0B0C}, {309, 8, 0xFF0A0B0C}, {318, 9, 0xFF0A0B0C},
        {328, 255, 0xFF0A0B0C}, {584, 256, 0xFF0A0B0C}, {841, 257, 0xFF0A0B0C}, {1099, 4095, 0xFF0A0B0C},
        {5195, 4096, 0xFF0A0B0C}, {9292, 10000, 0xFF0A0B0C}}},
      {"runs cut by zero bytes, so that they start in the middle of a pixel", 6000, {{1030, 1031}, {2050, 2300}},
       false, {{200, 2000, 0xFF112233}, {2400, 3000, 0x00112233}}},
      {"more values in runs than are followed", 20000, {}, false,
       {{0, 500, 0xFF778899}, {600, 8, 0xFF000001, 1100, 9, true}, {10500, 600, 0xFF778899}, {11200, 600, 0xFFABCDEF},
        {11900, 8, 0xFF000002, 40, 9, true}}},
  };
  std::mt19937 gen(5);
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> bytes(3, std::vector<uint8_t>(c.pixels * 4));
    for (int l = 0; l < 3; ++l)
      if (l == 0 || !c.emptyLayers)
        for (uint8_t& b : bytes[l]) b = static_cast<uint8_t>(1 + gen() % 255);
    for (const PixelRuns& r : c.runs)
      for (std::size_t t = 0, at = r.from; t < r.times; ++t, at += r.every)
        for (std::size_t px = at; px < at + r.count; ++px) {
          const uint32_t value = r.value + static_cast<uint32_t>(r.newValues ? t : 0);
          std::memcpy(bytes[0].data() + 4 * px, &value, 4);
        }
    for (const auto& [from, to] : c.zeros) std::fill(bytes[0].begin() + from, bytes[0].begin() + to, 0);
    std::array<Layer, 3> layers;
    for (int l = 0; l < 3; ++l) layers[l] = Layer{bytes[l].data(), c.pixels, 1};
    const LayerSequence sequence(layers);
    EXPECT_EQ(sequence.Seed(40, true), fnv(bytes, 40, true)) << c.what;
    EXPECT_EQ(sequence.Seed(7, false), fnv(bytes, 7, false)) << c.what;
  }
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
