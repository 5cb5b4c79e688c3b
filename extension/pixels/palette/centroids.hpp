#pragma once
// Palette generation over the three stitch layers: the weighted colour
// histogram, k-means++ seeding and Lloyd iterations in CIELAB, palette entries
// with their sample pixels, duplicate merge, hue order and recolouring.
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "pixels/colour_space/colour_space.hpp"
#include "pixels/palette/entry.hpp"
#include "pixels/palette/lab_kernels.hpp"

namespace tavrin::ext::palette {

struct Layer {
  uint8_t* pixels = nullptr;  // RGBA, width * height pixels
  uint64_t width = 0, height = 0;
  uint64_t count() const noexcept { return width * height; }
};

// The pixels of the main, partial and back layers as one run of indices.
class LayerSequence {
 public:
  explicit LayerSequence(const std::array<Layer, 3>& layers) noexcept;
  uint64_t total() const noexcept { return start_[3]; }
  const Layer& layer(int i) const noexcept { return layers_[i]; }

  // fn(layer, firstPixel, offsetInLayer, pixelCount) for each layer's share of
  // the indices [begin, end).
  template <class Fn>
  void for_each_run(uint64_t begin, uint64_t end, Fn&& fn) const {
    for (int l = 0; l < 3; ++l) {
      const uint64_t from = begin > start_[l] ? begin : start_[l];
      const uint64_t to = end < start_[l + 1] ? end : start_[l + 1];
      if (from < to) fn(l, layers_[l].pixels + (from - start_[l]) * 4, from - start_[l], to - from);
    }
  }

  // FNV-1a over every byte of the layers, started from the offset basis mixed
  // with the colour count and the thread flag.
  uint64_t Seed(int32_t centroidCount, bool useDmc) const noexcept;

 private:
  std::array<Layer, 3> layers_;
  std::array<uint64_t, 4> start_{};
};

// The fully opaque pixels counted by Lab table index, in ascending index order.
struct DistinctColours {
  std::vector<uint32_t> keys;
  std::vector<Lab> labs;
  std::vector<double> weights;
  std::vector<int32_t> indexOfKey;  // kLabTableEntries entries, -1 where no colour
  std::size_t size() const noexcept { return keys.size(); }
};

DistinctColours BuildHistogram(const LayerSequence& layers, const uint8_t* labTable);

struct Clusters {
  std::vector<Lab> centres;
  std::vector<uint32_t> assignment;  // centre of every distinct colour
};

// A uniform index in [0, n) from the generator, by multiply and reject.
uint64_t UniformIndex(std::mt19937_64& gen, uint64_t n);

// The list positions of the k colours that k-means++ seeding draws from
// colours listed in the given order, the generator seeded with `seed`; the
// colours must not be empty.
std::vector<std::size_t> SeedDraws(const std::vector<Lab>& labs, std::size_t k, uint64_t seed);

// k-means++ seeding and at most 30 weighted Lloyd iterations over colours
// listed in the given order, the generator seeded with `seed`; the colours
// must not be empty. assignment follows the list order.
Clusters ClusterInOrder(const std::vector<Lab>& labs, const std::vector<double>& weights, std::size_t k,
                        uint64_t seed);

// The exact colours of the fully opaque pixels, each with its pixel count
// and the distinct colour (table cell) it falls in, in ascending colour
// order: what a recoloured picture is compared with.
struct ExactColours {
  std::vector<Lab> labs;  // SrgbToLab of the colour
  std::vector<uint32_t> colour;  // index into DistinctColours
  std::vector<double> weights;
  std::size_t size() const noexcept { return labs.size(); }
};

// The exact colours of the layers' fully opaque pixels, or none when there
// are more than `limit` of them.
ExactColours CollectExactColours(const LayerSequence& layers, const DistinctColours& colours, std::size_t limit);

// The mean CIEDE2000 between the picture and its recolouring to the
// centres' own sRGB colours: each distinct colour goes to the nearest of
// those from its table Lab, as recolouring maps it, and is compared, pixel
// by pixel, with the exact colours when they are given, else with its table
// Lab. perColour (when given) gets each distinct colour's share of the sum.
double RecolourError(const DistinctColours& colours, const std::vector<Lab>& centres,
                     const ExactColours* exact = nullptr, std::vector<double>* perColour = nullptr);

// The clustering of the colours in the enumeration order that represents
// them best: the order decides which colours the seeding draws and so which
// local optimum the iterations reach. When that work is small (OrderCount),
// several orders are tried, the ascending cell order first, each clustered
// with the generator seeded afresh from `seed`, and the one with the
// smallest RecolourError (against `exact` when given) wins, the earliest on
// a tie. Then, while `searchWork` distance evaluations allow, orders made
// from the best so far are tried in rounds: each moves one colour, drawn by
// its share of the error, to where the seeding draws one of its centres, so
// that the seeding may draw it; an order whose draws were tried before is
// skipped. Otherwise the ascending cell order alone. The order chosen is fixed by the colours, the colour
// count, the seed and the work allowed. assignment follows the colours'
// (ascending) order.
Clusters Cluster(const DistinctColours& colours, std::size_t k, uint64_t seed, const ExactColours* exact = nullptr,
                 uint64_t searchWork = 0);

// Whether Cluster keeps the CIEDE2000 answers its orders share (true, the
// default) or computes each again, for tests that compare the two.
void UseDeltaE2000MemoForTesting(bool use) noexcept;

// How many enumeration orders Cluster tries for n colours and k centres
// before it searches.
std::size_t OrderCount(std::size_t n, std::size_t k) noexcept;

// One entry per centre: its own sRGB colour and its sample pixel.
std::vector<PaletteEntry> EntriesWithoutThreads(const LayerSequence& layers, const DistinctColours& colours,
                                                const Clusters& clusters);

// The index of the palette colour nearest to lab by CIEDE2000; the lowest
// index wins a tie. The palette must not be empty.
class NearestDeltaE2000 {
 public:
  explicit NearestDeltaE2000(std::vector<Lab> palette);
  int32_t operator()(const Lab& lab) const;
  // The same, with known(i) giving DeltaE2000(lab, entry i) when it is
  // known (else a negative value) and learnt(i, d) told each one computed.
  template <class Known, class Learnt>
  int32_t nearest(const Lab& lab, Known&& known, Learnt&& learnt) const;

 private:
  std::vector<Lab> palette_;
  LabColumns columns_;          // the same as columns
  std::vector<double> chroma_;  // of each entry
};
int32_t NearestByDeltaE2000(const Lab& lab, const std::vector<Lab>& palette);

// Keeps the first entry of every colour; returns how many were dropped.
std::size_t MergeDuplicates(std::vector<PaletteEntry>& entries);

// Greys first (in reverse order), then ascending hue.
void SortByHue(std::vector<PaletteEntry>& entries);

// Recolours every pixel whose alpha is not 0 to its nearest entry by
// CIEDE2000; returns the number of pixels recoloured.
uint64_t Recolour(const LayerSequence& layers, const DistinctColours& colours,
                  const std::vector<PaletteEntry>& entries, const uint8_t* labTable);

}  // namespace tavrin::ext::palette
