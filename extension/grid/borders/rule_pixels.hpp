#pragma once
// The rule pixels the grid lines' reading starts from: pixels darker
// (kDarkRule) or lighter (kLightRule) by 30 than both pixels 3 or 6 away,
// across the rows (horizontal rules, thin down the columns) and along them
// (vertical rules), and the runs they make. Read in one pass over bands of
// rows on a worker pool's threads, each band's runs kept apart.
#include <cstdint>
#include <memory>
#include <vector>

#include "grid/lines/rule_slope.hpp"

namespace tavrin::ext {
class WorkerPool;
}

namespace tavrin::ext::grid {

constexpr uint8_t kDarkRule = 1, kLightRule = 2;

// What a pixel's value is read from: its luma, or its brightest or darkest
// channel. A dark rule on saturated dark cells (black on deep blue) differs
// little from them in luma but much in their brightest channel; a white rule
// on bright green cells, in their darkest.
enum class RuleValue : uint8_t { kLuma, kBrightest, kDarkest };

// Pixels from .. to - 1 of one colour on row (or column) `line`, part of a
// run `length` pixels long (longer than the part where a run crosses from
// one band of rows into the next).
struct RuleRun {
  int32_t line, from, to, length;
  uint8_t colour;
};

struct RulePixels {
  std::unique_ptr<uint8_t[]> luma;  // (299 R + 587 G + 114 B) / 1000 per pixel, or the channel read
  // What each band of rows found, colour - 1 indexing:
  //  - rowRules: the thin runs (at most maxThickness) down the columns of
  //    the horizontal-rule map that start in the band (points x, centre row,
  //    length);
  //  - columnRules: the thin runs along the band's rows of the
  //    vertical-rule map (points row, centre column, length);
  //  - rowRuns: every run along the band's rows of the horizontal-rule map,
  //    and columnRuns the band's part of every run down the columns of the
  //    vertical-rule map: how far each rule runs along itself.
  struct Band {
    std::vector<RulePoint> rowRules[2], columnRules[2];
    std::vector<RuleRun> rowRuns, columnRuns;
  };
  std::vector<Band> bands;
};

// False when the working memory cannot be had. width and height at least 1.
bool ReadRulePixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t maxThickness, WorkerPool& pool,
                    RulePixels& out, RuleValue value = RuleValue::kLuma);

}  // namespace tavrin::ext::grid
