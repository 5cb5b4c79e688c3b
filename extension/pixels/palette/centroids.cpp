#include "pixels/palette/centroids.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "pixels/palette/fanout.hpp"

namespace tavrin::ext::palette {
namespace {

constexpr double kFarAway = 9999999.0;
constexpr int kMaxIterations = 30;
constexpr double kShiftLimit = 0.0001;
constexpr double kGreySaturation = 0.05;

// Work below this many distance evaluations stays on the calling thread; the
// results do not depend on the split.
constexpr uint64_t kParallelWork = uint64_t{1} << 16;

// fn(begin, end) over [0, n), split over worker threads when n * cost is large.
template <class Fn>
void for_range(uint64_t n, uint64_t cost, Fn&& fn) {
  if (n == 0) return;
  if (n * cost < kParallelWork) {
    fn(uint64_t{0}, n);
    return;
  }
  RunBlocks(n, [&](uint64_t, uint64_t begin, uint64_t end) { fn(begin, end); });
}

// Index of the nearest centre by squared Lab distance; the lowest index wins
// a tie.
uint32_t nearest_centre(const Lab& lab, const std::vector<Lab>& centres, double* distance = nullptr) {
  uint32_t best = 0;
  double bestDistance = LabDistanceSquared(lab, centres[0]);
  for (uint32_t j = 1; j < centres.size(); ++j) {
    const double d = LabDistanceSquared(lab, centres[j]);
    if (d < bestDistance) {
      bestDistance = d;
      best = j;
    }
  }
  if (distance != nullptr) *distance = bestDistance;
  return best;
}

void assign_all(const DistinctColours& colours, const std::vector<Lab>& centres, std::vector<uint32_t>& out) {
  out.resize(colours.size());
  for_range(colours.size(), centres.size(), [&](uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i) out[i] = nearest_centre(colours.labs[i], centres);
  });
}

}  // namespace

LayerSequence::LayerSequence(const std::array<Layer, 3>& layers) noexcept : layers_(layers) {
  for (int l = 0; l < 3; ++l) start_[l + 1] = start_[l] + layers_[l].count();
}

uint64_t LayerSequence::Seed(int32_t centroidCount, bool useDmc) const noexcept {
  uint64_t s = 1469598103934665603ull ^ static_cast<uint64_t>(static_cast<int64_t>(centroidCount)) ^
               (useDmc ? 0x9E3779B97F4A7C15ull : 0ull);
  for (const Layer& layer : layers_) {
    const uint8_t* p = layer.pixels;
    const uint64_t bytes = layer.count() * 4;
    for (uint64_t i = 0; i < bytes; ++i) s = (s ^ p[i]) * 1099511628211ull;
  }
  return s;
}

DistinctColours BuildHistogram(const LayerSequence& layers, const uint8_t* labTable) {
  const BlockPlan plan = PlanBlocks(layers.total());
  // A worker whose block has fewer pixels than the table has cells counts in
  // a hash map; a larger block in a dense array of all cells. The merged
  // counts are integers and are enumerated in ascending cell index, an order
  // fixed by the picture alone.
  struct Counts {
    std::vector<uint64_t> dense;
    std::unordered_map<uint32_t, uint64_t> sparse;
  };
  std::vector<Counts> counts(plan.workers);
  RunBlocks(layers.total(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    Counts local;
    auto count_into = [&](auto& table) {
      layers.for_each_run(begin, end, [&](int, const uint8_t* p, uint64_t, uint64_t n) {
        for (uint64_t i = 0; i < n; ++i, p += 4) {
          if (p[3] == 255) ++table[LabIndex(p[0], p[1], p[2])];
        }
      });
    };
    if (end - begin < kLabTableEntries) {
      local.sparse.reserve(4096);
      count_into(local.sparse);
    } else {
      local.dense.assign(kLabTableEntries, 0);
      count_into(local.dense);
    }
    counts[block] = std::move(local);
  });

  std::vector<uint64_t> merged(kLabTableEntries, 0);
  for (const Counts& local : counts) {
    for (std::size_t k = 0; k < local.dense.size(); ++k) merged[k] += local.dense[k];
    for (const auto& [k, n] : local.sparse) merged[k] += n;
  }
  DistinctColours out;
  out.indexOfKey.assign(kLabTableEntries, -1);
  for (uint32_t k = 0; k < kLabTableEntries; ++k) {
    if (merged[k] == 0) continue;
    out.indexOfKey[k] = static_cast<int32_t>(out.keys.size());
    out.keys.push_back(k);
    out.labs.push_back(LabFromTableIndex(labTable, k));
    out.weights.push_back(static_cast<double>(merged[k]));
  }
  return out;
}

uint64_t UniformIndex(std::mt19937_64& gen, uint64_t n) {
  unsigned __int128 m = static_cast<unsigned __int128>(gen()) * n;
  uint64_t low = static_cast<uint64_t>(m);
  if (low < n) {
    const uint64_t t = (0 - n) % n;  // (2^64 - n) mod n
    while (low < t) {
      m = static_cast<unsigned __int128>(gen()) * n;
      low = static_cast<uint64_t>(m);
    }
  }
  return static_cast<uint64_t>(m >> 64);
}

Clusters Cluster(const DistinctColours& colours, std::size_t k, std::mt19937_64& gen) {
  const std::size_t n = colours.size();
  Clusters out;
  out.centres.reserve(k);
  out.centres.push_back(colours.labs[UniformIndex(gen, n)]);

  // k-means++: each further centre drawn with probability proportional to the
  // squared distance to the nearest centre so far (not weighted by counts).
  std::vector<double> dist(n, kFarAway);
  for (std::size_t c = 1; c < k; ++c) {
    const Lab newest = out.centres.back();
    for_range(n, 1, [&](uint64_t begin, uint64_t end) {
      for (uint64_t i = begin; i < end; ++i) dist[i] = std::min(dist[i], LabDistanceSquared(colours.labs[i], newest));
    });
    double total = 0;
    for (double d : dist) total += d;
    const double u = static_cast<double>(gen() >> 11) * 0x1.0p-53 * total;
    std::size_t chosen = 0;
    double running = 0;
    for (std::size_t i = 0; i < n; ++i) {
      running += dist[i];
      if (running >= u) {
        chosen = i;
        break;
      }
    }
    out.centres.push_back(colours.labs[chosen]);
  }

  // Lloyd iterations; the sums run over the colours in list order on the
  // calling thread, so the result does not depend on the thread count.
  std::vector<double> sumL(k), sumA(k), sumB(k), sumW(k);
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    assign_all(colours, out.centres, out.assignment);
    std::fill(sumL.begin(), sumL.end(), 0.0);
    std::fill(sumA.begin(), sumA.end(), 0.0);
    std::fill(sumB.begin(), sumB.end(), 0.0);
    std::fill(sumW.begin(), sumW.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t j = out.assignment[i];
      const double w = colours.weights[i];
      sumL[j] += w * colours.labs[i].L;
      sumA[j] += w * colours.labs[i].a;
      sumB[j] += w * colours.labs[i].b;
      sumW[j] += w;
    }
    double shift = 0;
    for (std::size_t j = 0; j < k; ++j) {
      if (!(sumW[j] > 0)) continue;
      const Lab moved{sumL[j] / sumW[j], sumA[j] / sumW[j], sumB[j] / sumW[j]};
      shift += LabDistanceSquared(out.centres[j], moved);
      out.centres[j] = moved;
    }
    if (shift < kShiftLimit) break;
  }
  assign_all(colours, out.centres, out.assignment);
  return out;
}

std::vector<PaletteEntry> EntriesWithoutThreads(const LayerSequence& layers, const DistinctColours& colours,
                                                const Clusters& clusters) {
  const std::size_t k = clusters.centres.size();
  // Distance of every colour to its own centre, computed once.
  std::vector<double> own(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    own[i] = LabDistanceSquared(colours.labs[i], clusters.centres[clusters.assignment[i]]);
  }
  struct Sample {
    std::vector<double> best;
    std::vector<uint64_t> index;  // in the layer sequence
  };
  const BlockPlan plan = PlanBlocks(layers.total());
  std::vector<Sample> samples(plan.workers);
  RunBlocks(layers.total(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    Sample s{std::vector<double>(k, kFarAway), std::vector<uint64_t>(k, UINT64_MAX)};
    uint64_t seq = begin;
    layers.for_each_run(begin, end, [&](int, const uint8_t* p, uint64_t, uint64_t count) {
      for (uint64_t i = 0; i < count; ++i, p += 4, ++seq) {
        if (p[3] != 255) continue;
        const int32_t c = colours.indexOfKey[LabIndex(p[0], p[1], p[2])];
        const uint32_t j = clusters.assignment[c];
        if (own[c] < s.best[j]) {
          s.best[j] = own[c];
          s.index[j] = seq;
        }
      }
    });
    samples[block] = std::move(s);
  });
  std::vector<double> best(k, kFarAway);
  std::vector<uint64_t> index(k, UINT64_MAX);
  for (const Sample& s : samples) {
    if (s.best.empty()) continue;
    for (std::size_t j = 0; j < k; ++j) {
      if (s.best[j] < best[j]) {
        best[j] = s.best[j];
        index[j] = s.index[j];
      }
    }
  }

  std::vector<PaletteEntry> entries(k);
  for (std::size_t j = 0; j < k; ++j) {
    PaletteEntry& e = entries[j];
    e.rgb = LabToSrgb(clusters.centres[j]);
    e.color = ColourValue(e.rgb.r, e.rgb.g, e.rgb.b);
    char label[8];
    std::snprintf(label, sizeof label, "$%02X%02X%02X", e.rgb.r, e.rgb.g, e.rgb.b);
    e.label = label;
    if (index[j] != UINT64_MAX) {
      layers.for_each_run(index[j], index[j] + 1, [&](int l, const uint8_t*, uint64_t offset, uint64_t) {
        const uint64_t width = layers.layer(l).width;
        e.xx = static_cast<double>(offset % width) + 0.5;
        e.yy = static_cast<double>(offset / width) + 0.5;
        e.surfaceIndex = l;
      });
    }
  }
  return entries;
}

int32_t NearestByDeltaE2000(const Lab& lab, const std::vector<Lab>& palette) {
  // Start from the nearest entry in plain Lab distance, a good guess.
  int32_t bestIndex = 0;
  double guess = LabDistanceSquared(lab, palette[0]);
  for (std::size_t i = 1; i < palette.size(); ++i) {
    const double d = LabDistanceSquared(lab, palette[i]);
    if (d < guess) {
      guess = d;
      bestIndex = static_cast<int32_t>(i);
    }
  }
  double best = DeltaE2000(lab, palette[bestIndex]);
  // CIEDE2000 is at least |dL| / SL: its chroma and hue terms form a positive
  // definite quadratic (|RT| < 2). An entry whose bound clearly exceeds the
  // best so far cannot win, nor tie; the margin covers rounding.
  const double margin = 1.0 + 1e-9;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (static_cast<int32_t>(i) == bestIndex) continue;
    const double m = (lab.L + palette[i].L) / 2.0 - 50.0;
    const double SL = 1.0 + 0.015 * m * m / std::sqrt(20.0 + m * m);
    if (std::fabs(palette[i].L - lab.L) / SL > best * margin) continue;
    const double d = DeltaE2000(lab, palette[i]);
    if (d < best || (d == best && static_cast<int32_t>(i) < bestIndex)) {
      best = d;
      bestIndex = static_cast<int32_t>(i);
    }
  }
  return bestIndex;
}

std::size_t MergeDuplicates(std::vector<PaletteEntry>& entries) {
  std::vector<PaletteEntry> kept;
  kept.reserve(entries.size());
  std::unordered_set<uint32_t> seen;
  for (PaletteEntry& e : entries) {
    if (seen.insert(uint32_t{e.rgb.r} << 16 | uint32_t{e.rgb.g} << 8 | e.rgb.b).second) kept.push_back(std::move(e));
  }
  const std::size_t dropped = entries.size() - kept.size();
  entries = std::move(kept);
  return dropped;
}

// The insertion sort that moves a grey entry in front of everything and a
// coloured one in front of every earlier coloured entry of larger hue ends
// as: the greys in reverse order, then the coloured entries stably sorted by
// hue. That order is built here directly.
void SortByHue(std::vector<PaletteEntry>& entries) {
  struct Keyed {
    PaletteEntry entry;
    double hue;
  };
  std::vector<Keyed> greys, coloured;
  for (PaletteEntry& e : entries) {
    const HueSat hs = HueSaturation(e.rgb.r, e.rgb.g, e.rgb.b);
    (hs.saturation < kGreySaturation ? greys : coloured).push_back({std::move(e), hs.hue});
  }
  std::stable_sort(coloured.begin(), coloured.end(), [](const Keyed& x, const Keyed& y) { return x.hue < y.hue; });
  std::size_t i = 0;
  for (auto it = greys.rbegin(); it != greys.rend(); ++it) entries[i++] = std::move(it->entry);
  for (Keyed& k : coloured) entries[i++] = std::move(k.entry);
}

uint64_t Recolour(const LayerSequence& layers, const DistinctColours& colours,
                  const std::vector<PaletteEntry>& entries, const uint8_t* labTable) {
  std::vector<Lab> palette;
  palette.reserve(entries.size());
  for (const PaletteEntry& e : entries) palette.push_back(SrgbToLab(e.rgb.r, e.rgb.g, e.rgb.b));

  std::vector<int32_t> table(kLabTableEntries, -1);
  RunBlocks(colours.size(), [&](uint64_t, uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i) table[colours.keys[i]] = NearestByDeltaE2000(colours.labs[i], palette);
  });

  const BlockPlan plan = PlanBlocks(layers.total());
  std::vector<uint64_t> counts(plan.workers, 0);
  RunBlocks(layers.total(), [&](uint64_t block, uint64_t begin, uint64_t end) {
    uint64_t count = 0;
    // Colours without a fully opaque pixel are looked up one by one; runs of
    // one such colour reuse the last answer.
    uint32_t lastKey = UINT32_MAX;
    int32_t lastIndex = 0;
    layers.for_each_run(begin, end, [&](int, uint8_t* p, uint64_t, uint64_t n) {
      for (uint64_t i = 0; i < n; ++i, p += 4) {
        if (p[3] == 0) continue;
        const uint32_t key = LabIndex(p[0], p[1], p[2]);
        int32_t index = table[key];
        if (index < 0) {
          if (key != lastKey) {
            lastKey = key;
            lastIndex = NearestByDeltaE2000(LabFromTableIndex(labTable, key), palette);
          }
          index = lastIndex;
        }
        const Rgb8& c = entries[index].rgb;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        ++count;
      }
    });
    counts[block] = count;
  });
  uint64_t total = 0;
  for (uint64_t c : counts) total += c;
  return total;
}

}  // namespace tavrin::ext::palette
