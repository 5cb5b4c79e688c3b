// MergeSimilarColors: groups the colours of one picture that lie within a
// CIELAB distance of a group's mean, most frequent colours first, and writes
// the grouped picture to a separate destination.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "api/palette.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/palette/byte_range.hpp"
#include "pixels/palette/fanout.hpp"

namespace tavrin::ext {
namespace {

// MergeSimilarColorsParams: a 16-byte header followed by the source pixels.
constexpr std::size_t kWidth = TAVRIN_PALETTE_MERGE_WIDTH, kHeight = TAVRIN_PALETTE_MERGE_HEIGHT,
                      kThreshold = TAVRIN_PALETTE_MERGE_THRESHOLD, kHeaderBytes = TAVRIN_PALETTE_MERGE_SIZE;

using ColourCounts = std::unordered_map<uint32_t, uint64_t>;

// Red sits in the high byte and alpha is left out: the pixel 1, 2, 3 gives 65536 + 512 + 3 =
// 66051. merge() takes the key apart again with the same shifts.
uint32_t colour_key(const uint8_t* p) { return uint32_t{p[0]} * 65536u + uint32_t{p[1]} * 256u + p[2]; }

// The sums are weighted by pixel count, so mean is the sums divided by count. rgb is what the
// group's pixels are painted with.
struct Group {
  double sumL = 0, sumA = 0, sumB = 0, count = 0;
  Lab mean;
  Rgb8 rgb;
};

double merge(const void* params, void* destination) {
  if (params == nullptr || destination == nullptr) return -1;
  const Block block(params);
  const int32_t width = block.i32(kWidth), height = block.i32(kHeight);
  const double threshold = block.f64(kThreshold);
  // NaN needs its own test because NaN < 0 is false.
  if (!picture_size_ok(width, height) || std::isnan(threshold) || threshold < 0) return -1;
  // Widened before multiplying, so the product cannot overflow 32 bits.
  const uint64_t pixelCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint8_t* src = static_cast<const uint8_t*>(params) + kHeaderBytes;
  uint8_t* dst = static_cast<uint8_t*>(destination);
  // The destination is written while the source is read on other threads.
  const auto source = palette::ByteRange::Of(params, kHeaderBytes + pixelCount * 4);
  const auto target = palette::ByteRange::Of(dst, pixelCount * 4);
  if (!source.fits() || !target.fits() || source.overlaps(target)) return -1;

  std::shared_ptr<const LabTable> keptTable;
  if (LoadKeptLabTable(TAVRIN_COLOUR_LAB_TABLE_FILE, keptTable) != LabTableLoad::Ok) return -1;
  const LabTable& table = *keptTable;

  const palette::BlockPlan plan = palette::PlanBlocks(pixelCount);
  // Each block fills its own slot, so the workers need no lock; the maps are added up afterwards
  // on the calling thread.
  std::vector<ColourCounts> counts(plan.workers);
  palette::RunBlocks(pixelCount, [&](uint64_t block, uint64_t begin, uint64_t end) {
    ColourCounts local;
    local.reserve(1024);
    for (uint64_t i = begin; i < end; ++i) {
      if (src[i * 4 + 3] == 255) ++local[colour_key(src + i * 4)];
    }
    counts[block] = std::move(local);
  });
  ColourCounts merged;
  merged.reserve(4096);
  for (const ColourCounts& local : counts) {
    for (const auto& [key, n] : local) merged[key] += n;
  }
  // A picture without a fully opaque pixel is refused here, before anything is written to the
  // destination.
  if (merged.empty()) return -1;

  // Most frequent first; equal counts by ascending colour key, so the order
  // depends on the picture alone.
  struct Entry {
    uint32_t key;
    uint64_t count;
  };
  std::vector<Entry> entries;
  entries.reserve(merged.size());
  for (const auto& [key, n] : merged) entries.push_back({key, n});
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return x.count != y.count ? x.count > y.count : x.key < y.key;
  });

  // Squared once so that it compares directly with squared distances: a threshold of 5 becomes 25.
  const double limit = threshold * threshold;
  std::vector<Group> groups;
  std::unordered_map<uint32_t, uint32_t> groupOf;
  groupOf.reserve(entries.size());
  for (const Entry& e : entries) {
    const Rgb8 rgb{static_cast<uint8_t>(e.key >> 16), static_cast<uint8_t>(e.key >> 8), static_cast<uint8_t>(e.key)};
    const Lab lab = LabFromTable(table, rgb.r, rgb.g, rgb.b);
    const double n = static_cast<double>(e.count);
    std::size_t best = 0;
    double bestDistance = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const double d = LabDistanceSquared(lab, groups[g].mean);
      // The first group seeds the search, and a tie stays with the earlier group.
      if (g == 0 || d < bestDistance) {
        bestDistance = d;
        best = g;
      }
    }
    // The distance is measured to the mean as it stands now, and joining moves that mean. The
    // result therefore depends on the sorted order, and a colour that joined early may end up
    // further than the threshold from the final mean.
    if (!groups.empty() && bestDistance <= limit) {
      Group& g = groups[best];
      g.sumL += n * lab.L;
      g.sumA += n * lab.a;
      g.sumB += n * lab.b;
      g.count += n;
      // 90 pixels at L = 50 and 10 at L = 60 give 5100 / 100 = 51, so the frequent colour
      // dominates.
      g.mean = Lab{g.sumL / g.count, g.sumA / g.count, g.sumB / g.count};
      g.rgb = LabToSrgb(g.mean);
    } else {
      best = groups.size();
      Group g;
      g.sumL = n * lab.L;
      g.sumA = n * lab.a;
      g.sumB = n * lab.b;
      g.count = n;
      g.mean = Lab{g.sumL / g.count, g.sumA / g.count, g.sumB / g.count};
      // A group of a single colour keeps its original bytes instead of a value converted back from
      // Lab.
      g.rgb = rgb;
      groups.push_back(g);
    }
    // Stores an index, not a pointer, because groups may reallocate as it grows.
    groupOf[e.key] = static_cast<uint32_t>(best);
  }

  palette::RunBlocks(pixelCount, [&](uint64_t, uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i) {
      const uint8_t* s = src + i * 4;
      uint8_t* d = dst + i * 4;
      // Pixels that are not fully opaque were not counted, so they have no group and are copied
      // with their alpha.
      if (s[3] != 255) {
        std::memcpy(d, s, 4);
        continue;
      }
      // Uses find because operator[] could insert while other workers read the map. The key is
      // present as long as the source has not changed since it was counted.
      const Rgb8& c = groups[groupOf.find(colour_key(s))->second].rgb;
      d[0] = c.r;
      d[1] = c.g;
      d[2] = c.b;
      d[3] = 255;
    }
  });
  return static_cast<double>(groups.size());
}

}  // namespace

TAVRIN_EXPORT double MergeSimilarColors(void* params, void* destination) {
  return guarded(-1.0, [&] { return merge(params, destination); });
}

}  // namespace tavrin::ext
