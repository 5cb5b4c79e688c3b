#pragma once
// The ruled grid of a chart page found from its rules alone: a rule is a thin
// line darker (or lighter) than what lies a few pixels either side of it, so
// rules show between filled cells, as light lines on dark fabric and as a
// scan's faint hairlines, where a row of dark cells shows none. The rules of
// each axis must come at one pitch, the same on both axes (square cells).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::ext::pdf {

// Tilts read: up to 1.5 degrees either way; below 0.05 a page is straight.
inline constexpr double kMaxPageSkew = 1.5;
inline constexpr double kMinPageSkew = 0.05;
// A rule is at most this many pixels across (3 points at 300 dpi).
inline constexpr int32_t kMaxRuleThickness = 12;
// A rule pixel differs by at least this much from both pixels 3 (or 5) away
// across it.
inline constexpr int32_t kRuleContrast = 20;
// Rule pixels count in runs of at least this many along the rule.
inline constexpr int32_t kMinRuleRun = 4;
// A line of the profile holds at least this share of the strongest line.
inline constexpr double kRuleStrength = 0.3;
// Past its outer rules a grid takes in cells that hide its next rule: darker
// than this for dark rules.
inline constexpr int32_t kHiddenRuleLuminance = 160;
// The rules of a grid run along at least this share of it.
inline constexpr double kRuleCrossing = 0.4;
// Light rules are taken when they score this many times dark ones.
inline constexpr double kLightRulePreference = 1.25;
// A grid spans at least this many cells each way.
inline constexpr int32_t kMinGridCells = 5;
// Cells are this many pixels across at least and at most (at 300 dpi, about
// 1.5 to 29 points).
inline constexpr int32_t kMinGridPitch = 6;
inline constexpr int32_t kMaxGridPitch = 120;

namespace detail {
// Which of n pixels are rule pixels across the given sides: out[i] is 1 where
// v[i] is darker than its sides a3[i], b3[i] (3 pixels away) or, for a thick
// or blurred rule, a5[i], b5[i], 2 where lighter, 0 otherwise. `vector`
// allows the processor's vector form, which gives the same bytes.
void ridge_row(const uint8_t* v, const uint8_t* a3, const uint8_t* b3, const uint8_t* a5, const uint8_t* b5,
               uint8_t* out, size_t n, bool vector = true);
}  // namespace detail

struct RuledGrid {
  bool found = false;
  std::string reason;  // why none was found
  // The box: the outer edges of the outer rules (a side taken out past its
  // last visible rule over filled cells has no frame).
  int32_t left = -1, top = -1, right = -1, bottom = -1;
  int32_t frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
  int32_t columns = 0, rows = 0;      // cells
  int32_t column_rules = 0, row_rules = 0;  // rules seen
  int32_t seen_columns = 0, seen_rows = 0;  // cells between the outer rules seen at one pitch
  double pitch_x = 0, pitch_y = 0;    // pixels
  bool light = false;                 // most rule pixels are lighter than their sides
  double skew = 0;                    // degrees the rules fall to the right (0 when level)
};

// Finds the grid of a width x height RGB page and the slope of its rules. On
// a page whose rules slope by kMinPageSkew or more no grid is looked for
// (skew says by how much to turn it), unless `level` says the page has been
// turned already.
RuledGrid FindRuledGrid(const uint8_t* rgb, int32_t width, int32_t height, bool level = false);

// The slope in degrees of the page's horizontal rules (positive: they fall
// to the right), to a hundredth of a degree: the slope at which the middles
// of the rules' pixels gather most sharply on sloped rows.
double EstimatePageSkew(const uint8_t* rgb, int32_t width, int32_t height);

}  // namespace tavrin::ext::pdf
