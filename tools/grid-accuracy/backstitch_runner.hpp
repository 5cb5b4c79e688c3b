/*
 * Compares recovered back stitches with the printed ones edge by edge, so a long stitch returned
 * in several pieces still scores in full. A case goes through run_grid, the written segment
 * records are decoded, and both lists become maps keyed by unit edge, which are then looked up in
 * each other. The resulting counts stay raw until a table row is printed, so tallies from many
 * pictures can be summed first. A second, independent path makes a chart without grid lines and
 * measures how many of its cells come back in their own colour.
 */
#pragma once
// Scores back-stitch recovery over the back-stitch corpus: EstimateGridImage
// with the true count, the user's mask and a segment list at the capture's
// defaults (flags 14, sliders 0.25 and 0.13); found and true segments split
// into unit lattice edges; recall, precision and colour agreement of the
// matched edges. Also EstimateNoGridImage's cell agreement on gridless
// charts.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../grid-corpus/backstitch.hpp"
#include "runner.hpp"
#include "api/grid.h"
#include "core/args.hpp"

namespace tavrin::gridaccuracy {

using gridcorpus::BackStitchCase;
using gridcorpus::LatticeEdge;

// Ratios are worked out from summed counts, so larger charts weigh more. With 40 true, 50 found
// and 30 matched edges, recall is 0.75 and precision 0.60.
struct EdgeTally {
  long long truth = 0, found = 0, matched = 0, colourAgree = 0;
  void add(const EdgeTally& o) {
    truth += o.truth, found += o.found, matched += o.matched, colourAgree += o.colourAgree;
  }
  // An empty denominator gives 1.0 in all three ratios. A run that finds nothing therefore has
  // recall 0 but precision 1.0, so read the two together.
  double recall() const { return truth ? double(matched) / double(truth) : 1.0; }
  double precision() const { return found ? double(matched) / double(found) : 1.0; }
  double colour() const { return matched ? double(colourAgree) / double(matched) : 1.0; }
};

struct StitchScore {
  // When this is false the true edges are still tallied, so a failed run counts as all of them
  // missed.
  bool ok = false;
  std::map<std::string, EdgeTally> byKind;  // "straight", "diagonal"
  std::map<int, EdgeTally> byWidth;         // true edges by printed width (recall only)
  EdgeTally all;
};

// The list as the library wrote it.
struct FoundSegment {
  int x1, y1, x2, y2;
  uint32_t colour;
};

inline std::vector<FoundSegment> run_backstitch(const BackStitchCase& c, bool& ok) {
  // run_grid cleans the mask in place, so it gets a copy and the case can be scored again from the
  // same input.
  std::vector<uint8_t> mask = c.mask;
  const GridRun run = run_grid(c.picture, c.spec.columns, c.spec.rows, &mask);
  ok = run.ok;
  std::vector<FoundSegment> out;
  if (!ok) return out;
  // Points into run, which has to outlive the loop below.
  const unsigned char* list = run.segments.data();
  const int32_t n = ext::block_get<int32_t>(list, TAVRIN_CAPTURE_SEGMENTS_COUNT);
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char* r = list + TAVRIN_CAPTURE_SEGMENTS_FIRST + std::size_t(i) * TAVRIN_CAPTURE_SEGMENT_SIZE;
    out.push_back({ext::block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_X1), ext::block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_Y1),
                   ext::block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_X2), ext::block_get<int32_t>(r, TAVRIN_CAPTURE_SEGMENT_Y2),
                   ext::block_get<uint32_t>(r, TAVRIN_CAPTURE_SEGMENT_PICTURE_COLOUR)});
  }
  return out;
}

// Whether a found colour is nearer the stitch's colour than any other stitch
// or cell colour of the chart.
inline bool colour_agrees(uint32_t found, gridcorpus::Rgb want, const BackStitchCase& c) {
  // Red sits in the low byte: 0x1E1EC8 unpacks to 200, 30, 30.
  const int r = int(found & 255), g = int(found >> 8 & 255), b = int(found >> 16 & 255);
  const auto d = [&](gridcorpus::Rgb o) { return (r - o.r) * (r - o.r) + (g - o.g) * (g - o.g) + (b - o.b) * (b - o.b); };
  const int mine = d(want);
  // Only a strictly nearer rival rejects the colour, so a tie agrees. For example, 215, 75, 15 is
  // equally far (2475) from 200, 30, 30 and 230, 120, 0.
  for (const gridcorpus::Rgb& o : gridcorpus::kStitchColours)
    if (!(o == want) && d(o) < mine) return false;
  // Cell colours compete too, which catches a stitch that was given the colour of the cells
  // beneath it.
  for (const gridcorpus::Rgb& o : c.palette)
    if (d(o) < mine) return false;
  return true;
}

inline StitchScore score_backstitch(const BackStitchCase& c) {
  StitchScore s;
  const std::vector<FoundSegment> found = run_backstitch(c, s.ok);
  std::map<LatticeEdge, gridcorpus::Rgb> truth;
  std::map<LatticeEdge, int> width;
  for (const gridcorpus::TrueStitch& t : c.stitches)
    for (const LatticeEdge& e : gridcorpus::unit_edges(t.x1, t.y1, t.x2, t.y2)) {
      // emplace keeps the first entry, so an edge covered twice is counted once, with the first
      // stitch's colour and width.
      truth.emplace(e, t.colour);
      width.emplace(e, t.width);
    }
  std::map<LatticeEdge, uint32_t> got;
  // Overlapping found segments also collapse to one edge with the first colour. A segment that is
  // neither axial nor at 45 degrees, such as (0,0) to (4,2), stays one long edge, matches no unit
  // edge and costs precision.
  for (const FoundSegment& f : found)
    for (const LatticeEdge& e : gridcorpus::unit_edges(f.x1, f.y1, f.x2, f.y2)) got.emplace(e, f.colour);
  for (const auto& [e, w] : width) {
    // Found edges have no printed width, so found stays 0 here and precision() means nothing for
    // these tallies.
    EdgeTally& t = s.byWidth[w];
    ++t.truth;
    t.matched += got.count(e) != 0;
  }
  for (const auto& [e, colour] : truth) ++s.byKind[gridcorpus::edge_kind(e)].truth;
  for (const auto& [e, colour] : got) {
    EdgeTally& k = s.byKind[gridcorpus::edge_kind(e)];
    ++k.found;
    const auto t = truth.find(e);
    // An edge with no true counterpart has already raised found, which is how it lowers precision.
    if (t == truth.end()) continue;
    ++k.matched;
    k.colourAgree += colour_agrees(colour, t->second, c);
  }
  // Summed from the kinds alone, because byWidth holds the same true edges again.
  for (const auto& [kind, t] : s.byKind) s.all.add(t);
  return s;
}

inline std::string edge_row(const std::string& name, int pictures, const EdgeTally& t) {
  char line[256];
  std::snprintf(line, sizeof line, "| %-18s | %4d | %6lld | %6lld | %6.2f %% | %6.2f %% | %6.2f %% |", name.c_str(),
                pictures, t.truth, t.found, 100.0 * t.recall(), 100.0 * t.precision(), 100.0 * t.colour());
  return line;
}

inline const char* edge_head() {
  return "| category           | pics | true   | found  | recall   | precision | colour   |\n"
         "|---|---|---|---|---|---|---|";
}

// EstimateNoGridImage's share of cells whose colour is the cell's own.
inline double gridless_agreement(const gridcorpus::GridlessChart& g, double centerWeight) {
  const gridcorpus::Image& im = g.picture;
  const std::size_t px = std::size_t(im.width) * im.height;
  // The pixels follow the header inside the same block, unlike the overlays and result, which are
  // passed as addresses.
  std::vector<unsigned char> block(TAVRIN_NOGRID_PIXELS + im.rgba.size());
  std::vector<uint8_t> gridOverlay(px * 4), cellOverlay(px * 4), dst(std::size_t(g.columns) * g.rows * 4);
  ext::Block b(block.data());
  const auto addr = [](const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); };
  b.set_i32(TAVRIN_NOGRID_IMAGE_WIDTH, im.width);
  b.set_i32(TAVRIN_NOGRID_IMAGE_HEIGHT, im.height);
  b.set_i32(TAVRIN_NOGRID_GRID_COLUMNS, g.columns);
  b.set_i32(TAVRIN_NOGRID_GRID_ROWS, g.rows);
  b.set_f64(TAVRIN_NOGRID_CENTER_WEIGHT, centerWeight);
  b.set_i32(TAVRIN_NOGRID_LINE_WIDTH, 1);
  b.set_u64(TAVRIN_NOGRID_GRID_OVERLAY, addr(gridOverlay.data()));
  b.set_u64(TAVRIN_NOGRID_CELL_OVERLAY, addr(cellOverlay.data()));
  b.set_u64(TAVRIN_NOGRID_DST_PIXELS, addr(dst.data()));
  std::memcpy(block.data() + TAVRIN_NOGRID_PIXELS, im.rgba.data(), im.rgba.size());
  // A failed call returns 0, the same as a chart with no cell right.
  if (EstimateNoGridImage(block.data()) != 1.0) return 0;
  long long agree = 0;
  for (int i = 0; i < g.columns * g.rows; ++i) {
    const gridcorpus::Rgb want = g.palette[std::size_t(g.cells[std::size_t(i)])];
    const uint8_t* p = dst.data() + std::size_t(i) * 4;
    // The start distance is above the largest possible one, 3 * 255 * 255 = 195075.
    int best = -1, bestD = 1 << 30;
    for (std::size_t k = 0; k < g.palette.size(); ++k) {
      const gridcorpus::Rgb o = g.palette[k];
      const int d = (p[0] - o.r) * (p[0] - o.r) + (p[1] - o.g) * (p[1] - o.g) + (p[2] - o.b) * (p[2] - o.b);
      if (d < bestD) bestD = d, best = int(k);
    }
    // Colours are compared rather than indices, so a repeated palette entry still agrees.
    agree += best >= 0 && g.palette[std::size_t(best)] == want;
  }
  return double(agree) / double(g.columns * g.rows);
}

// A gridless case: a chart cropped to its cells, spoilt like the grid
// corpus's pictures.
inline gridcorpus::GridlessChart make_gridless_case(const std::string& spoiler, unsigned seed, int maxSide) {
  std::mt19937 rng(seed * 7u + 3u);
  const auto pick = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  // The order of the draws is part of the case: adding or moving one changes the chart a seed
  // gives.
  const int columns = pick(10, 120), rows = pick(10, 120);
  const double pitch = std::uniform_real_distribution<double>(4, 30)(rng);
  // The size cap can leave fewer pixels than cells, so the counts are cut below to keep a pixel
  // per cell: 120 columns with maxSide 100 become 100.
  const int width = std::min(maxSide, std::max(columns, int(columns * pitch)));
  const int height = std::min(maxSide, std::max(rows, int(rows * pitch)));
  gridcorpus::GridlessChart g = gridcorpus::render_gridless(std::min(columns, width), std::min(rows, height), width,
                                                            height, pick(4, 40), seed);
  // Any other spoiler name leaves the picture as rendered.
  if (spoiler == "blur") gridcorpus::blur(g.picture, 0.8);
  if (spoiler == "noise") gridcorpus::add_noise(g.picture, 6, seed);
  if (spoiler == "jpeg") gridcorpus::jpeg_round_trip(g.picture, 85);
  return g;
}

}  // namespace tavrin::gridaccuracy
