// The chart-capture region tool: marks in the capture mask the 8-connected
// region of the clicked colour. A thinness gate keeps the fill on thin drawn
// lines, and for dark seeds a pinch veto stops it at narrow necks. Each call
// leaves a log of what it measured and did.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "api/fill.h"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/export.hpp"
#include "pixels/fill/mask.hpp"
#include "pixels/fill/region.hpp"

using namespace tavrin::ext;

namespace {

constexpr int kSeedRunLimit = 65;
constexpr double kDarkLuminance = 90;
constexpr int kDarkSpread = 24;

// The four line directions of the thickness measure.
constexpr int kLines[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

struct Picture {
  const uint8_t* base;
  int32_t width, height;
  fill::SeedMatch match;

  bool matches(int64_t x, int64_t y) const noexcept {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return match(fill::load_pixel(base, static_cast<uint64_t>(y) * static_cast<uint64_t>(width) +
                                            static_cast<uint64_t>(x)));
  }
  bool wall(int64_t x, int64_t y) const noexcept { return !matches(x, y); }

  // Consecutive matching pixels from (x, y) in direction (dx, dy), not
  // counting (x, y) itself, stopping after `limit`.
  int64_t run(int32_t x, int32_t y, int dx, int dy, int64_t limit) const noexcept {
    int64_t k = 0;
    while (k < limit && matches(x + (k + 1) * dx, y + (k + 1) * dy)) ++k;
    return k;
  }

  // The shortest of the four lines through (x, y), each side capped at 65.
  int64_t seed_thickness(int32_t x, int32_t y) const noexcept {
    int64_t best = INT64_MAX;
    for (const auto& d : kLines) {
      const int64_t length = run(x, y, d[0], d[1], kSeedRunLimit) + run(x, y, -d[0], -d[1], kSeedRunLimit) + 1;
      best = std::min(best, length);
    }
    return best;
  }

  // Some line through (x, y) is at most maxThickness long. Each run stops as
  // soon as the line is known to be longer.
  bool thin_enough(int32_t x, int32_t y, int64_t maxThickness) const noexcept {
    for (const auto& d : kLines) {
      const int64_t forward = run(x, y, d[0], d[1], maxThickness);
      if (forward + 1 > maxThickness) continue;
      const int64_t back = run(x, y, -d[0], -d[1], maxThickness - forward);
      if (forward + back + 1 <= maxThickness) return true;
    }
    return false;
  }

  // Two walls 3 or 4 apart in the row or the column, with (x, y) between.
  bool pinched(int32_t x, int32_t y) const noexcept {
    for (int k = 1; k <= 2; ++k)
      if (wall(x - k, y) && wall(x - k + 3, y)) return true;
    for (int k = 1; k <= 2; ++k)
      if (wall(x, y - k) && wall(x, y - k + 3)) return true;
    for (int k = 1; k <= 3; ++k)
      if (wall(x - k, y) && wall(x - k + 4, y)) return true;
    for (int k = 1; k <= 3; ++k)
      if (wall(x, y - k) && wall(x, y - k + 4)) return true;
    return false;
  }
};

struct WalkCounts {
  uint64_t examined = 0, colour = 0, thick = 0, pinch = 0;
};

double fail(OperationDebugLog& log, const char* reason) {
  log.line("FAILED: %s", reason);
  log.line("=== end (failure) ===");
  log.close();
  return -1;
}

// Why a pixel next to the region stayed out of it: the first test it fails.
enum class Rejection { Colour, Thick, Pinch, None };

struct Gates {
  const Picture& pic;
  bool gate;
  int64_t maxThickness;
  bool pinchVeto;

  Rejection test(int32_t x, int32_t y) const noexcept {
    if (!pic.matches(x, y)) return Rejection::Colour;
    if (gate && !pic.thin_enough(x, y, maxThickness)) return Rejection::Thick;
    if (pinchVeto && pic.pinched(x, y)) return Rejection::Pinch;
    return Rejection::None;
  }
};

// The region is the seed plus every pixel reachable from it through
// 8-connected steps over pixels that pass all active tests. The tests read
// the picture only, so the region does not depend on the order of the walk,
// and neither do the counts: a depth-first walk examines each region pixel
// but the seed once, when it first reaches it, and a rejected pixel once from
// each region pixel touching it (its bit stays clear). With the gate or the
// pinch veto on, the scanline fill reports every such pair of a region pixel
// and a rejected neighbour once, so the counts are taken during the fill.
void walk(const Gates& gates, int32_t startX, int32_t startY, fill::Region& region, WalkCounts& counts) {
  if (!gates.gate && !gates.pinchVeto) {
    // The colour alone decides: the region is that of matching pixels, and
    // every neighbour outside it failed the colour test, so the rejections
    // are the region's pairs with outside neighbours, counted from its bits.
    fill::fill_rows(region, gates.pic.base, startX, startY, 1, gates.pic.match.pixel_match());
    counts.colour = region.outside_neighbour_pairs();
    counts.examined = counts.colour + region.count() - 1;
    return;
  }
  // classify() codes: 0 joins, else 1 + the Rejection.
  fill::scan_fill_classified(
      region, startX, startY, 1,
      [&](uint64_t, int32_t x, int32_t y) {
        const Rejection r = gates.test(x, y);
        return r == Rejection::None ? 0 : 1 + static_cast<int>(r);
      },
      [&](int kind, uint64_t touching) {
        switch (static_cast<Rejection>(kind - 1)) {
          case Rejection::Colour: counts.colour += touching; break;
          case Rejection::Thick: counts.thick += touching; break;
          case Rejection::Pinch: counts.pinch += touching; break;
          case Rejection::None: break;
        }
      });
  counts.examined = counts.colour + counts.thick + counts.pinch + region.count() - 1;
}

double flood_fill_mask(void* params, void* pixels, void* mask) {
  OperationDebugLog log;
  log.open_truncate("Tavrin_FloodFillMask_Debug.log", "=== Tavrin -- FloodFillMask debug log ===");
  const Block block(params);
  if (block.null() || pixels == nullptr || mask == nullptr) return fail(log, "a required buffer pointer is null");

  const int32_t width = block.i32(TAVRIN_FILL_MASK_WIDTH), height = block.i32(TAVRIN_FILL_MASK_HEIGHT);
  const int32_t startX = block.i32(TAVRIN_FILL_MASK_START_X), startY = block.i32(TAVRIN_FILL_MASK_START_Y);
  const int32_t margin = block.i32(TAVRIN_FILL_MASK_MARGIN);
  log.line("--- inputs ---\n  width=%d height=%d\n  startX=%d startY=%d\n  thicknessMarginPx=%d", width, height,
           startX, startY, margin);
  if (width < 1 || height < 1) return fail(log, "non-positive width/height in the header");
  if (!picture_size_ok(width, height)) return fail(log, "image of 2^31 pixels or more");
  if (startX < 0 || startY < 0 || startX >= width || startY >= height) {
    return fail(log, "start pixel is outside the image");
  }

  const auto* base = static_cast<const uint8_t*>(pixels);
  const uint32_t seedPixel =
      fill::load_pixel(base, static_cast<uint64_t>(startY) * static_cast<uint64_t>(width) + startX);
  const uint8_t alpha = fill::alpha_of(seedPixel);
  if (!fill::SeedMatch::usable(seedPixel)) {
    char reason[128];
    std::snprintf(reason, sizeof reason,
                  "seed pixel alpha is neither fully opaque nor fully transparent (%u) -- can't tell what to match",
                  static_cast<unsigned>(alpha));
    return fail(log, reason);
  }
  const Picture pic{base, width, height, fill::SeedMatch(seedPixel)};
  const int r = seedPixel & 0xFF, g = (seedPixel >> 8) & 0xFF, b = (seedPixel >> 16) & 0xFF;
  log.line("  seed pixel: transparentMode=%s rgb=(%d,%d,%d)", pic.match.transparentMode ? "true" : "false", r, g, b);

  const bool gate = margin > 0;
  int64_t maxThickness = 0;
  if (!gate) {
    log.line("  thicknessMarginPx <= 0 -- thinness gating disabled, isThinEnough() always true");
  } else {
    const int64_t measured = pic.seed_thickness(startX, startY);
    maxThickness = measured + margin;
    log.line("  thickness measured at seed=%" PRId64 " -> effectiveMaxThickness=%" PRId64, measured, maxThickness);
  }

  const double luminance = 0.299 * r + 0.587 * g + 0.114 * b;
  const int spread = std::max({r, g, b}) - std::min({r, g, b});
  const bool seedIsDark = !pic.match.transparentMode && luminance < kDarkLuminance && spread <= kDarkSpread;
  log.line("  seed luminance=%g (threshold %g), channel spread=%d (threshold %d) -> seedIsDark=%s", luminance,
           kDarkLuminance, spread, kDarkSpread, seedIsDark ? "true (pinch veto active)" : "false (pinch veto disabled)");

  WalkCounts counts;
  try {
    fill::Region region(width, height);
    walk(Gates{pic, gate, maxThickness, seedIsDark}, startX, startY, region, counts);
    auto* out = static_cast<uint8_t*>(mask);
    fill::store_region(region, out, fill::kMaskMarkColour);

    const uint64_t filled = region.count();
    char box[96] = "";
    if (filled > 0) {
      std::snprintf(box, sizeof box, "\n  bbox x %d..%d, y %d..%d", region.min_x(), region.max_x(), region.min_y(),
                    region.max_y());
    }
    log.line("--- walk ---\n  candidate neighbor pixels examined: %" PRIu64 "\n  rejected -- color didn't match: %" PRIu64
             "\n  rejected -- too thick (isThinEnough failed): %" PRIu64
             "\n  rejected -- pinch veto (isPinched matched X/T/?/X shape): %" PRIu64
             "\n  seed pixel exempt from the pinch veto: 1"
             "\n  pixels filled (final -- no post-fill cleanup pass runs): %" PRIu64 "%s",
             counts.examined, counts.colour, counts.thick, counts.pinch, filled, box);
    log.line("RESULT: success -- %" PRIu64 " pixels masked", filled);
    log.line("=== end ===");
    log.close();
    return static_cast<double>(filled);
  } catch (const std::bad_alloc&) {
    return fail(log, "out of memory for the fill's working state");
  }
}

}  // namespace

// FloodFillMaskParams: see api/fill.h.
TAVRIN_EXPORT double FloodFillMask(void* params, void* pixels, void* mask) {
  return guarded(-1, [&] { return flood_fill_mask(params, pixels, mask); });
}
