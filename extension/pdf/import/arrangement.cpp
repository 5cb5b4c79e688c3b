/*
 * Finds the rows x columns grid in which a set of chart tiles was printed and has the accepted
 * grids stitched into images. Each tile is reduced to the positions of its long dark lines, and
 * every divisor pair of the tile count is scored by how fully the tiles fill the grid and how well
 * lines meet at its worst seam. MarkMajorLines must see all profiles before Arrangements scores
 * them. If no grid passes, one or two tiles are left out as strays, and failing that the best grid
 * is kept. Finally the pixels beside the seams may bring another grid to the front.
 */
#include "pdf/import/arrangement.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "pdf/import/page_analysis.hpp"
#include "pdf/writer/c_format.hpp"

namespace tavrin::ext::pdf {
namespace {

// The lines of one axis: maximal runs of rows (or columns) whose longest dark
// run reaches 0.6 of the longest.
void lines_of(const std::vector<int32_t>& runs, int32_t extent, std::vector<int32_t>& centres,
              std::vector<int32_t>& thickness) {
  int32_t longest = 0;
  for (int32_t r : runs) longest = std::max(longest, r);
  // extent is the tile's size along the run. When even the longest run is short against it, the
  // axis has no ruling and both lists stay empty.
  if (longest < static_cast<int32_t>(kMinRuledExtent * extent)) return;
  const int32_t threshold = static_cast<int32_t>(kLineRunFraction * longest);
  const int32_t n = static_cast<int32_t>(runs.size());
  for (int32_t i = 0; i < n;) {
    if (runs[static_cast<size_t>(i)] < threshold) {
      ++i;
      continue;
    }
    int32_t j = i;
    while (j + 1 < n && runs[static_cast<size_t>(j + 1)] >= threshold) ++j;
    // Rows 10 to 13 give centre 11 and thickness 4. The two lists stay parallel and the centres
    // ascend, which MatchLinePositions relies on.
    centres.push_back((i + j) / 2);
    thickness.push_back(j - i + 1);
    i = j + 1;
  }
}

// Pools the thicknesses of all tiles, so that one threshold decides on both sides of every seam.
// The major lists are appended to, not cleared, so a set of profiles should be marked once.
void mark_axis(std::vector<TileLineProfile>& profiles, bool horizontal, ExtractLog* log) {
  std::vector<int32_t> all;
  for (const TileLineProfile& p : profiles) {
    const auto& t = horizontal ? p.h_thickness : p.v_thickness;
    all.insert(all.end(), t.begin(), t.end());
  }
  if (all.empty()) return;
  std::sort(all.begin(), all.end());
  const double m = all[all.size() / 2];
  const double limit = m * 1.5 + 1;
  for (TileLineProfile& p : profiles) {
    const auto& centres = horizontal ? p.h_centres : p.v_centres;
    const auto& thick = horizontal ? p.h_thickness : p.v_thickness;
    auto& major = horizontal ? p.major_h : p.major_v;
    for (size_t i = 0; i < centres.size(); ++i)
      if (thick[i] >= limit) major.push_back(centres[i]);
  }
  if (log != nullptr)
    log->line("%s lines: thin thickness (median) %gpx, major rule threshold %gpx", horizontal ? "horizontal" : "vertical",
              m, limit);
}

std::string arrangement_text(const ChartArrangement& a) {
  return c_format("arrangement %dx%d | coverage %g (need >= %g) | worst seam %g (need >= %g) | %s", a.rows, a.columns,
                  a.coverage, kMinCoverage, a.worst_seam, kMinWorstSeam,
                  a.kept ? "KEPT" : a.coverage_ok ? "coverage ok, seam failed" : "REJECTED");
}

}  // namespace

// Both lists must ascend, because the cursor only moves forward. Counting from both sides makes a
// surplus line cost on whichever side it lies: {10, 20, 30} against {11, 40} has one match each
// way, so the result is 2 / 5 = 0.4.
double MatchLinePositions(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  // Two sides without lines agree, so blank tiles do not sink a grid, while lines on one side only
  // count as full disagreement.
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  auto matched = [](const std::vector<int32_t>& x, const std::vector<int32_t>& y) {
    size_t cursor = 0, count = 0;
    for (int32_t v : x) {
      while (cursor < y.size() && y[cursor] < v - kSeamTolerance) ++cursor;
      // The cursor stays on the partner it found, so two close lines may share one.
      if (cursor < y.size() && std::abs(y[cursor] - v) <= kSeamTolerance) ++count;
    }
    return count;
  };
  return static_cast<double>(matched(a, b) + matched(b, a)) / static_cast<double>(a.size() + b.size());
}

// One pass over the pixels measures both directions: run restarts with each row, while current
// carries the dark run of every column down from the row above.
TileLineProfile ProfileTile(const ChartTile& tile) {
  TileLineProfile p;
  const size_t w = static_cast<size_t>(std::max(0, tile.width)), h = static_cast<size_t>(std::max(0, tile.height));
  std::vector<int32_t> row_runs(h, 0), column_runs(w, 0), current(w, 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* px = tile.rgb.data() + y * w * 3;
    int32_t run = 0;
    for (size_t x = 0; x < w; ++x, px += 3) {
      if (is_dark(px)) {
        row_runs[y] = std::max(row_runs[y], ++run);
        column_runs[x] = std::max(column_runs[x], ++current[x]);
      } else {
        run = 0;
        current[x] = 0;
      }
    }
  }
  // Horizontal lines run along the width, so row runs are measured against it, and column runs
  // against the height.
  lines_of(row_runs, tile.width, p.h_centres, p.h_thickness);
  lines_of(column_runs, tile.height, p.v_centres, p.v_thickness);
  return p;
}

// Each axis has its own median, so rules that are thicker across than down do not shift the other
// axis's threshold.
void MarkMajorLines(std::vector<TileLineProfile>& profiles, ExtractLog* log) {
  mark_axis(profiles, true, log);
  mark_axis(profiles, false, log);
}

// order holds indexes into both tiles and profiles, laid out row by row. Six entries give 1x6,
// 2x3, 3x2 and 6x1, in that sequence; an empty order gives no grid.
std::vector<ChartArrangement> Arrangements(const std::vector<ChartTile>& tiles,
                                           const std::vector<TileLineProfile>& profiles,
                                           const std::vector<int32_t>& order) {
  std::vector<ChartArrangement> out;
  const int32_t n = static_cast<int32_t>(order.size());
  for (int32_t i = 1; i <= n; ++i) {
    if (n % i != 0) continue;
    ChartArrangement a;
    a.rows = i;
    a.columns = n / i;
    std::vector<int64_t> col_w(static_cast<size_t>(a.columns), 0), row_h(static_cast<size_t>(a.rows), 0);
    double area = 0;
    for (int32_t k = 0; k < n; ++k) {
      const ChartTile& t = tiles[static_cast<size_t>(order[static_cast<size_t>(k)])];
      // A column is as wide as its widest tile and a row as tall as its tallest, so tiles of
      // unequal size leave gaps that lower the coverage.
      col_w[static_cast<size_t>(k % a.columns)] = std::max<int64_t>(col_w[static_cast<size_t>(k % a.columns)], t.width);
      row_h[static_cast<size_t>(k / a.columns)] = std::max<int64_t>(row_h[static_cast<size_t>(k / a.columns)], t.height);
      area += static_cast<double>(t.width) * t.height;
    }
    int64_t W = 0, H = 0;
    for (int64_t v : col_w) W += v;
    for (int64_t v : row_h) H += v;
    // 1 for a square sheet and near 0 for a long strip; SearchChartArrangements sorts by it.
    if (W > 0 && H > 0) a.balance = static_cast<double>(std::min(W, H)) / static_cast<double>(std::max(W, H));
    // A grid without area stays in the list with coverage 0, which keeps it from passing either
    // test.
    if (W <= 0 || H <= 0) {
      out.push_back(a);
      continue;
    }
    // Tiles of 100x100 and 100x80 side by side cover 18000 of 20000 pixels, 0.9, which is below
    // kMinCoverage.
    a.coverage = area / (static_cast<double>(W) * static_cast<double>(H));
    for (int32_t j = 0; j < n; ++j) {
      const TileLineProfile& p = profiles[static_cast<size_t>(order[static_cast<size_t>(j)])];
      // Horizontal lines cross the seam to the right neighbour, so their heights are compared. The
      // last tile of a row has no such neighbour.
      if (j % a.columns + 1 < a.columns) {
        const TileLineProfile& q = profiles[static_cast<size_t>(order[static_cast<size_t>(j + 1)])];
        double s = MatchLinePositions(p.h_centres, q.h_centres);
        // Major rules can only lower the score, and they count only when both tiles have at least
        // two; otherwise the comparison of all lines stands alone.
        if (p.major_h.size() >= 2 && q.major_h.size() >= 2) s = std::min(s, MatchLinePositions(p.major_h, q.major_h));
        // The minimum lets one bad seam sink the grid. A single tile has no seam and keeps 1.0.
        a.worst_seam = std::min(a.worst_seam, s);
      }
      if (j / a.columns + 1 < a.rows) {
        // The tile below lies one full row further on in order, and vertical lines cross that
        // seam.
        const TileLineProfile& q = profiles[static_cast<size_t>(order[static_cast<size_t>(j + a.columns)])];
        double s = MatchLinePositions(p.v_centres, q.v_centres);
        if (p.major_v.size() >= 2 && q.major_v.size() >= 2) s = std::min(s, MatchLinePositions(p.major_v, q.major_v));
        a.worst_seam = std::min(a.worst_seam, s);
      }
    }
    // Kept apart from kept, so that the search can fall back on coverage alone.
    a.coverage_ok = a.coverage >= kMinCoverage;
    a.kept = a.coverage_ok && a.worst_seam >= kMinWorstSeam;
    out.push_back(a);
  }
  return out;
}

double SeamContinuity(const ChartTile& first, const ChartTile& second, bool sideBySide) {
  constexpr int32_t kInset = 8, kDepth = 8, kMaxDifference = 48;
  const int32_t length = sideBySide ? std::min(first.height, second.height) : std::min(first.width, second.width);
  const int32_t depth_a = sideBySide ? first.width : first.height, depth_b = sideBySide ? second.width : second.height;
  // Each tile must hold the inset and the strip, 16 pixels in all; a thinner one scores 0.
  if (length < 1 || depth_a < kInset + kDepth || depth_b < kInset + kDepth) return 0;
  // The mean colour of the strip kInset .. kInset + kDepth - 1 pixels from the
  // seam, at position i along it.
  auto strip = [&](const ChartTile& t, bool last, int32_t i, int32_t* out) {
    out[0] = out[1] = out[2] = 0;
    const int32_t depth = sideBySide ? t.width : t.height;
    for (int32_t k = 0; k < kDepth; ++k) {
      // In a first tile 100 pixels wide the strip is columns 91 down to 84, and in the second tile
      // columns 8 to 15.
      const int32_t d = last ? depth - 1 - kInset - k : kInset + k;
      const int32_t x = sideBySide ? d : i, y = sideBySide ? i : d;
      const uint8_t* p = t.rgb.data() + (static_cast<size_t>(y) * t.width + x) * 3;
      for (int c = 0; c < 3; ++c) out[c] += p[c];
    }
  };
  int32_t carried = 0;
  for (int32_t i = 0; i < length; ++i) {
    int32_t a[3], b[3];
    strip(first, true, i, a);
    strip(second, false, i, b);
    bool same = true;
    // a and b are sums over kDepth pixels, not means, so the limit grows with them: 48 * 8 = 384
    // per channel.
    for (int c = 0; c < 3; ++c) same = same && std::abs(a[c] - b[c]) <= kMaxDifference * kDepth;
    carried += same;
  }
  return static_cast<double>(carried) / length;
}

namespace {

// Share of the cells of one line of cells that are like those of another:
// in tile a the `ia`-th line from its last (first) edge, in tile b the `ib`-th
// from its last (first) edge; lines run down (sideBySide) or across.
double cells_alike(const ChartTile& a, int32_t ia, bool aLast, const ChartTile& b, int32_t ib, bool bLast,
                   bool sideBySide, double pitch) {
  constexpr int32_t kMaxDifference = 48;
  const int32_t length = sideBySide ? std::min(a.height, b.height) : std::min(a.width, b.width);
  const int32_t depth = static_cast<int32_t>(pitch);
  const int32_t cells = pitch >= 1 ? static_cast<int32_t>(length / pitch) : 0;
  const int32_t room = sideBySide ? std::min(a.width, b.width) : std::min(a.height, b.height);
  // The room test keeps the cell furthest from the edge inside both tiles, so signature reads no
  // pixel outside them. Too small a pitch or tile scores 0.
  if (cells < 1 || depth < 6 || room < (std::max(ia, ib) + 1) * pitch) return 0;
  // The mean colours of the 3 x 3 parts of the inside of a cell (a fifth of
  // the pitch in from its rules).
  const int32_t margin = std::max(1, depth / 5), inside = depth - 2 * margin;
  // Fills out with nine parts of three channels each for the k-th cell along the seam. A pitch of
  // 20 gives a margin of 4 and an inside of 12, so each part is 4 x 4 pixels.
  auto signature = [&](const ChartTile& t, int32_t index, bool last, int32_t k, std::array<int32_t, 27>& out) {
    // Multiplying by the fractional pitch before truncating keeps the error from adding up: with a
    // pitch of 10.5, cell 10 starts at 105, not 100.
    const int32_t along0 = static_cast<int32_t>(k * pitch) + margin;
    const int32_t extent = sideBySide ? t.width : t.height;
    // Counted from the last edge, index 0 in a tile 200 wide with a pitch of 20 starts at 180,
    // before the margin.
    const int32_t across0 =
        (last ? extent - static_cast<int32_t>((index + 1) * pitch) : static_cast<int32_t>(index * pitch)) + margin;
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) {
        // Multiplying before dividing leaves no gap between parts: an inside of 4 splits into 1, 1
        // and 2 pixels.
        const int32_t a0 = along0 + i * inside / 3, a1 = along0 + (i + 1) * inside / 3;
        const int32_t c0 = across0 + j * inside / 3, c1 = across0 + (j + 1) * inside / 3;
        int64_t sum[3] = {0, 0, 0}, n = 0;
        for (int32_t u = a0; u < a1; ++u)
          for (int32_t v = c0; v < c1; ++v) {
            const int32_t x = sideBySide ? v : u, y = sideBySide ? u : v;
            const uint8_t* p =
                t.rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 3;
            sum[0] += p[0], sum[1] += p[1], sum[2] += p[2], ++n;
          }
        for (int ch = 0; ch < 3; ++ch)
          out[static_cast<size_t>((i * 3 + j) * 3 + ch)] = n > 0 ? static_cast<int32_t>(sum[ch] / n) : 0;
      }
  };
  int32_t like = 0;
  std::array<int32_t, 27> sa{}, sb{};
  for (int32_t k = 0; k < cells; ++k) {
    signature(a, ia, aLast, k, sa);
    signature(b, ib, bLast, k, sb);
    bool same = true;
    // All 27 means must be close, so a symbol that differs in one part makes the cells unlike; the
    // loop ends at the first such part.
    for (size_t i = 0; i < sa.size() && same; ++i) same = std::abs(sa[i] - sb[i]) <= kMaxDifference;
    like += same;
  }
  return static_cast<double>(like) / cells;
}

}  // namespace

double SeamCellAgreement(const ChartTile& first, const ChartTile& second, bool sideBySide, double pitch) {
  return cells_alike(first, 0, true, second, 0, false, sideBySide, pitch);
}

double NeighbourCellAgreement(const ChartTile& tile, double pitch) {
  // Compares the last but one line of cells with the last one, both counted from the far edge,
  // first for columns and then for rows. A direction without room for two cells adds 0 to the
  // mean.
  return (cells_alike(tile, 1, true, tile, 0, true, true, pitch) + cells_alike(tile, 1, true, tile, 0, true, false, pitch)) /
         2;
}

double ArrangementContinuity(const std::vector<ChartTile>& tiles, const std::vector<int32_t>& order, int32_t rows,
                             int32_t columns) {
  // The cells' agreement when every tile's pitch is known and the tiles'
  // cells are like their neighbours, else the strips' colours.
  std::vector<double> pitches;
  for (int32_t k : order)
    if (tiles[static_cast<size_t>(k)].pitch > 0) pitches.push_back(tiles[static_cast<size_t>(k)].pitch);
  std::sort(pitches.begin(), pitches.end());
  // One tile without a pitch turns the cell comparison off for the whole grid, so that all its
  // seams are scored by the same measure.
  double pitch = pitches.size() == order.size() && !pitches.empty() ? pitches[pitches.size() / 2] : 0;
  if (pitch > 0) {
    double alike = 0;
    for (int32_t k : order) alike += NeighbourCellAgreement(tiles[static_cast<size_t>(k)], pitch);
    // Six tiles need a sum of at least 3; below that, likeness across a seam would prove nothing
    // and the colour strips decide.
    if (alike < kMinNeighbourAgreement * static_cast<double>(order.size())) pitch = 0;
  }
  auto seam = [pitch](const ChartTile& a, const ChartTile& b, bool sideBySide) {
    return pitch > 0 ? SeamCellAgreement(a, b, sideBySide, pitch) : SeamContinuity(a, b, sideBySide);
  };
  double sum = 0;
  int32_t seams = 0;
  const int32_t n = static_cast<int32_t>(order.size());
  for (int32_t j = 0; j < n; ++j) {
    const ChartTile& t = tiles[static_cast<size_t>(order[static_cast<size_t>(j)])];
    // The test against n guards an order shorter than rows x columns. columns must be at least 1,
    // as it divides.
    if (j % columns + 1 < columns && j + 1 < n)
      sum += seam(t, tiles[static_cast<size_t>(order[static_cast<size_t>(j + 1)])], true), ++seams;
    if (j / columns + 1 < rows && j + columns < n)
      sum += seam(t, tiles[static_cast<size_t>(order[static_cast<size_t>(j + columns)])], false), ++seams;
  }
  return seams > 0 ? sum / seams : 0;
}

bool ArrangementShapesFit(const std::vector<ChartTile>& tiles, const std::vector<int32_t>& order, int32_t rows,
                          int32_t columns) {
  if (rows < 1 || columns < 1 || order.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns)) return false;
  // The allowance is 12 pixels up to a size of 2400 and 0.5 % above it, so 20 pixels at 4000.
  auto alike = [](int32_t a, int32_t b) { return std::abs(a - b) <= std::max(12.0, 0.005 * std::min(a, b)); };
  auto at = [&](int32_t r, int32_t c) -> const ChartTile& {
    return tiles[static_cast<size_t>(order[static_cast<size_t>(r * columns + c)])];
  };
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      // Each tile is compared with the first of its column or row rather than its neighbour, so
      // small differences cannot drift along the grid.
      if (r > 0 && !alike(at(r, c).width, at(0, c).width)) return false;
      if (c > 0 && !alike(at(r, c).height, at(r, 0).height)) return false;
    }
  return true;
}

int32_t SearchChartArrangements(ExtractionRun& run, const std::vector<ChartTile>& tiles) {
  const int32_t n = static_cast<int32_t>(tiles.size());
  if (n < 1) return 0;
  ExtractLog& log = *run.log;
  std::vector<int32_t> all_order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) all_order[static_cast<size_t>(i)] = i;
  {
    std::string labels;
    int32_t count = 0;
    for (int32_t i = 1; i <= n; ++i)
      if (n % i == 0) {
        if (count++ > 0) labels += ", ";
        labels += c_format("%dx%d", i, n / i);
      }
    log.line("chart count %d -> arrangements: %s", n, labels.c_str());
    // Fewer than three divisors means a count of one or a prime, which leaves nothing but 1 x n
    // and n x 1.
    if (count < 3)
      log.line("  [WARNING: only a single strip is possible. Check the classifications: a count with no middle factors "
               "usually means a page that is not a chart was counted in, or a chart page was missed.]");
  }
  std::vector<TileLineProfile> profiles;
  for (const ChartTile& t : tiles) profiles.push_back(ProfileTile(t));
  MarkMajorLines(profiles, &log);
  const std::vector<ChartArrangement> all = Arrangements(tiles, profiles, all_order);
  for (const ChartArrangement& a : all) log.line("%s", arrangement_text(a).c_str());

  std::vector<int32_t> candidates;
  // Goes from the ends inwards, for five tiles 0, 4, 1, 3, 2. Only a higher score replaces an
  // earlier set below, so on a tie the outer pages are the strays.
  for (int32_t lo = 0, hi = n - 1; lo <= hi; ++lo, --hi) {
    candidates.push_back(lo);
    if (hi != lo) candidates.push_back(hi);
  }
  // At least two tiles must remain: three tiles allow one stray, two allow none.
  const int32_t most = std::max(0, std::min(kMaxStrays, n - 2));
  std::vector<ChartArrangement> result;
  std::vector<int32_t> used_order = all_order, strays;
  auto passes = [](const ChartArrangement& a, bool kept_test) { return kept_test ? a.kept : a.coverage_ok; };
  auto rest_without = [n](const std::vector<int32_t>& out) {
    std::vector<int32_t> rest;
    for (int32_t i = 0; i < n; ++i)
      if (std::find(out.begin(), out.end(), i) == out.end()) rest.push_back(i);
    return rest;
  };
  // The fewest strays win, and for each number the full test runs before coverage alone. A grid of
  // all tiles that passes on coverage is therefore taken before any tile is left out.
  for (int32_t k = 0; k <= most && result.empty(); ++k) {
    for (int test = 0; test < 2 && result.empty(); ++test) {
      const bool kept_test = test == 0;
      if (k == 0) {
        for (const ChartArrangement& a : all)
          if (passes(a, kept_test)) result.push_back(a);
        continue;
      }
      double best = -1;
      std::vector<std::vector<int32_t>> sets;
      const size_t c = candidates.size();
      if (k == 1) {
        for (size_t m = 0; m < c; ++m) sets.push_back({candidates[m]});
      } else {
        // Every pair is scored anew over all its grids: 30 tiles make 435 pairs.
        for (size_t m = 0; m < c; ++m)
          for (size_t v = m + 1; v < c; ++v) sets.push_back({candidates[m], candidates[v]});
      }
      for (const std::vector<int32_t>& set : sets) {
        const std::vector<int32_t> rest = rest_without(set);
        std::vector<ChartArrangement> passing;
        double score = -1;
        for (const ChartArrangement& a : Arrangements(tiles, profiles, rest))
          if (passes(a, kept_test)) {
            passing.push_back(a);
            // A set is worth its best passing grid, at most 1 for the seam plus its coverage.
            score = std::max(score, a.worst_seam + a.coverage);
          }
        if (!passing.empty() && score > best) {
          best = score;
          // result, used_order and strays change together, since a grid means nothing without the
          // order it was scored on.
          result = passing;
          used_order = rest;
          strays = set;
        }
      }
    }
  }
  if (!result.empty()) {
    if (!strays.empty()) {
      std::string names;
      for (size_t i = 0; i < strays.size(); ++i) names += c_format("%s#%d", i > 0 ? ", " : "", strays[i] + 1);
      log.line("no acceptable arrangement of all %d chart pages -- leaving out chart page(s) %s (1-based position "
               "among the chart pages) as stray; they are written on their own",
               n, names.c_str());
      for (const ChartArrangement& a : result) log.line("  without strays: %s", arrangement_text(a).c_str());
    }
    if (std::any_of(result.begin(), result.end(), [](const ChartArrangement& a) { return !a.kept; }))
      log.line("  (accepted on coverage alone -- seam lines unreliable on this chart)");
  } else {
    // all has at least the 1 x n grid here, as n is not 0. strays is still empty and used_order
    // still holds every tile, because both change only along with result.
    const ChartArrangement* best = &all.front();
    for (const ChartArrangement& a : all)
      if (a.worst_seam > best->worst_seam || (a.worst_seam == best->worst_seam && a.coverage > best->coverage))
        best = &a;
    result = {*best};
    log.line("no arrangement passed, even leaving out up to %d stray page(s) -- keeping best-scoring %dx%d so there is "
             "still output",
             kMaxStrays, best->rows, best->columns);
  }
  // The squarest sheet goes first, and on equal balance the one with fewer rows: square tiles put
  // 2x3 before 3x2.
  std::stable_sort(result.begin(), result.end(), [](const ChartArrangement& a, const ChartArrangement& b) {
    if (a.balance != b.balance) return a.balance > b.balance;
    return a.rows < b.rows;
  });
  // The seams: the grid whose shapes fit and whose seams carry the cells
  // across best goes first, when it does so clearly better than the first
  // one chosen above or that one's shapes do not fit.
  {
    // Scores every grid of the remaining tiles again, so one that failed the line tests above can
    // still come first.
    const std::vector<ChartArrangement> grids = Arrangements(tiles, profiles, used_order);
    const ChartArrangement& front = result.front();
    const double first = ArrangementContinuity(tiles, used_order, front.rows, front.columns);
    const bool first_fits = ArrangementShapesFit(tiles, used_order, front.rows, front.columns);
    const ChartArrangement* best = nullptr;
    double best_score = -1;
    for (const ChartArrangement& a : grids) {
      if (!ArrangementShapesFit(tiles, used_order, a.rows, a.columns)) continue;
      const double c = ArrangementContinuity(tiles, used_order, a.rows, a.columns);
      // On equal scores the earlier grid stays, which is the one with fewer rows.
      if (c > best_score) best_score = c, best = &a;
    }
    // With fitting shapes, 0.85 against 0.8 changes nothing while 0.95 does. If the first grid's
    // shapes do not fit, any gain is enough.
    if (best != nullptr && (best->rows != front.rows || best->columns != front.columns) &&
        (best_score >= first + kContinuityMargin || (!first_fits && best_score > first))) {
      // Logged before result changes, because front refers to its first element.
      log.line("seams carry the cells across best in %dx%d (%g against %g for %dx%d%s) -- written first", best->rows,
               best->columns, best_score, first, front.rows, front.columns,
               first_fits ? "" : ", whose pages do not fit together");
      const ChartArrangement chosen = *best;
      // The chosen grid may already be in result; removing it first keeps it from being written
      // twice.
      result.erase(std::remove_if(result.begin(), result.end(),
                                  [&](const ChartArrangement& a) {
                                    return a.rows == chosen.rows && a.columns == chosen.columns;
                                  }),
                   result.end());
      result.insert(result.begin(), chosen);
    }
  }
  int32_t written = 0;
  for (const ChartArrangement& a : result) {
    // A stop returns the number written so far and leaves the strays unwritten.
    if (run.stopped()) return written;
    if (StitchChartTiles(run, tiles, used_order, a.rows, a.columns)) ++written;
  }
  // A stray goes through the same stitching as a 1x1 grid of its own, so it gets the same trim and
  // frame.
  for (int32_t s : strays)
    if (StitchChartTiles(run, tiles, {s}, 1, 1)) ++written;
  return written;
}

}  // namespace tavrin::ext::pdf
