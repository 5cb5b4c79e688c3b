/*
 * Runs the estimators one after another on a rendered chart and measures each result against the
 * values it was rendered from. Each step feeds the next: the borders found set the rectangle for
 * the count and the crop, so a border error also reaches the later scores. Cells and lines are
 * judged on the run with the true count, which keeps a wrong count from spoiling them. score_case
 * returns one picture's figures, Tally sums them, and table_row prints the shares and means.
 */
#pragma once
// Drives the capture flow over corpus cases and scores it: EstimateBorders
// (tolerance 5) where there is a margin, EstimateStitchCount in block mode on
// the chart rectangle, EstimateGridImage on the picture cut to that
// rectangle (flags 14, sliders 0.25 and 0.13) with the estimated count and
// with the true one.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../grid-corpus/corpus.hpp"
#include "api/grid.h"
#include "core/args.hpp"

namespace tavrin::gridaccuracy {

using gridcorpus::CorpusCase;
using gridcorpus::Image;
using gridcorpus::Rgb;

struct CaseScore {
  // Stays true without a margin, where there is nothing to find.
  bool bordersOk = true;        // within 2 px on every side (margin cases)
  int borderError = 0;          // largest side error in pixels
  bool countExact = false;      // both counts estimated exactly
  // Both stay 0 when the count estimate fails.
  int estColumns = 0, estRows = 0;
  int cells = 0, cellsAgree = 0;  // with the true count
  // Also 0 when the grid estimate failed, so check gridOk before using it.
  double lineError = 0;           // mean |line - truth| with the true count
  bool gridOk = false;
};

// The lines are filled only when ok is true. After a failed estimate dst and segments may already
// have their size, so a non-empty buffer does not mean success.
struct GridRun {
  bool ok = false;
  std::vector<uint8_t> dst;
  std::vector<int32_t> xs, ys;
  std::vector<unsigned char> segments;  // the capture segment list
};

// With a back-stitch mask (cleaned in place) the back stitches are recovered
// into the segment list too.
inline GridRun run_grid(const Image& crop, int columns, int rows, std::vector<uint8_t>* mask = nullptr) {
  GridRun r;
  // Each axis needs at least one pixel more than it has cells. This also turns away the 0 by 0
  // count left by a failed stitch estimate.
  if (columns < 1 || rows < 1 || crop.width < columns + 1 || crop.height < rows + 1) return r;
  const std::size_t px = std::size_t(crop.width) * crop.height;
  std::vector<uint8_t> gridOverlay(px * 4), cellOverlay(px * 4), green(px * 4);
  std::vector<int32_t> cx(px), cy(px);
  // Refers to the result's own buffer, so the list is returned with it, while the overlays and
  // index maps are scratch dropped on return.
  std::vector<unsigned char>& segments = r.segments;
  segments.assign(std::size_t(TAVRIN_CAPTURE_SEGMENTS_BYTES(TAVRIN_CAPTURE_SEGMENTS_LIMIT(columns, rows))), 0);
  // A chart has one more line than cells on each axis, and the horizontal lines come first.
  std::vector<unsigned char> geometry(TAVRIN_GRID_GEOMETRY_SIZE(rows + 1, columns + 1));
  r.dst.assign(std::size_t(columns) * rows * 4, 0);
  // Zeroed, so a field that is not set below, such as the mask address without a mask, reads as 0.
  unsigned char block[TAVRIN_GRID_ESTIMATE_SIZE] = {};
  ext::Block b(block);
  // Addresses travel as 64-bit integers, so the buffers must not be resized or freed before the
  // call returns.
  const auto addr = [](const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); };
  b.set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_WIDTH, crop.width);
  b.set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_HEIGHT, crop.height);
  b.set_i32(TAVRIN_GRID_ESTIMATE_GRID_COLUMNS, columns);
  b.set_i32(TAVRIN_GRID_ESTIMATE_GRID_ROWS, rows);
  // The slider positions are scaled to the block's units: 0.25 gives a bias of 0.1125 and 0.13 a
  // centre weight of 0.39.
  b.set_f64(TAVRIN_GRID_ESTIMATE_GRID_BIAS, 0.25 * 0.45);
  b.set_f64(TAVRIN_GRID_ESTIMATE_CENTER_WEIGHT, 0.13 * 3);
  b.set_u64(TAVRIN_GRID_ESTIMATE_GRID_OVERLAY, addr(gridOverlay.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_OVERLAY, addr(cellOverlay.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_DST_PIXELS, addr(r.dst.data()));
  if (mask != nullptr) b.set_u64(TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK, addr(mask->data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_INDEX_X, addr(cx.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_INDEX_Y, addr(cy.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_SEGMENTS_OUT, addr(segments.data()));
  b.set_i32(TAVRIN_GRID_ESTIMATE_FLAGS, TAVRIN_GRID_FLAGS_CAPTURE);
  b.set_u64(TAVRIN_GRID_ESTIMATE_SOURCE_PIXELS, addr(crop.rgba.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT, addr(geometry.data()));
  b.set_i32(TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES, int32_t(geometry.size()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY, addr(green.data()));
  b.set_u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY_BYTES, green.size());
  if (EstimateGridImage(block) != 1.0) return r;
  r.ok = true;
  const ext::Block g(geometry.data());
  const int h = g.i32(TAVRIN_GRID_GEOMETRY_H), v = g.i32(TAVRIN_GRID_GEOMETRY_V);
  for (int i = 0; i < h; ++i) r.ys.push_back(g.i32(TAVRIN_GRID_GEOMETRY_LISTS + 4 * i));
  // The vertical lines start after 3 * h four-byte entries. With 31 horizontal lines the first x
  // is entry 93, 372 bytes into the lists.
  for (int i = 0; i < v; ++i) r.xs.push_back(g.i32(TAVRIN_GRID_GEOMETRY_LISTS + 4 * (3 * h + i)));
  return r;
}

// Returns the index of the closest palette colour by squared RGB distance, ignoring alpha. The
// first entry wins a tie, and an empty palette gives 0.
inline int nearest(const std::vector<Rgb>& palette, const uint8_t* p) {
  int best = 0, bestD = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const int dr = p[0] - palette[i].r, dg = p[1] - palette[i].g, db = p[2] - palette[i].b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestD) bestD = d, best = int(i);
  }
  return best;
}

inline CaseScore score_case(const CorpusCase& c) {
  CaseScore s;
  const Image& im = c.picture;
  // The rectangle is inclusive on all sides and starts as the whole picture, which is also what
  // remains if the border estimate fails. The error then equals the widest margin.
  int left = 0, top = 0, right = im.width - 1, bottom = im.height - 1;
  if (c.hasMargin) {
    unsigned char block[TAVRIN_GRID_BORDERS_SIZE] = {};
    ext::Block b(block);
    b.set_u64(TAVRIN_GRID_BORDERS_IMAGE_PIXELS, uint64_t(reinterpret_cast<uintptr_t>(im.rgba.data())));
    b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_WIDTH, im.width);
    b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_HEIGHT, im.height);
    if (EstimateBorders(block, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_BORDERS_SIZE, 5) == 1.0) {
      left = b.i32(TAVRIN_GRID_BORDERS_LEFT), top = b.i32(TAVRIN_GRID_BORDERS_TOP);
      right = b.i32(TAVRIN_GRID_BORDERS_RIGHT), bottom = b.i32(TAVRIN_GRID_BORDERS_BOTTOM);
    }
    // The worst side decides: one side 2 px off passes, 3 px off does not, however exact the
    // others are.
    s.borderError = std::max({std::abs(left - c.left), std::abs(top - c.top), std::abs(right - c.right),
                              std::abs(bottom - c.bottom)});
    s.bordersOk = s.borderError <= 2;
  }
  // Both ends are inclusive, so left 10 and right 109 make 100 pixels.
  const int cw = right - left + 1, ch = bottom - top + 1;
  unsigned char block[TAVRIN_GRID_STITCH_SIZE] = {};
  ext::Block b(block);
  b.set_u64(TAVRIN_GRID_STITCH_IMAGE_PIXELS, uint64_t(reinterpret_cast<uintptr_t>(im.rgba.data())));
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_WIDTH, im.width);
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_HEIGHT, im.height);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_X, left);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_Y, top);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_WIDTH, cw);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_HEIGHT, ch);
  if (EstimateStitchCount(block, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_STITCH_SIZE) == 1.0) {
    // The counts are read from a result block nested inside the argument block.
    s.estColumns = ext::Block(block + TAVRIN_GRID_STITCH_RESULT).i32(TAVRIN_GRID_STITCH_RESULT_WIDTH);
    s.estRows = ext::Block(block + TAVRIN_GRID_STITCH_RESULT).i32(TAVRIN_GRID_STITCH_RESULT_HEIGHT);
  }
  s.countExact = s.estColumns == c.spec.columns && s.estRows == c.spec.rows;
  Image crop(cw, ch, {0, 0, 0});
  // Copied row by row because the crop's rows are shorter than the picture's.
  for (int y = 0; y < ch; ++y) std::memcpy(crop.px(0, y), im.px(left, top + y), std::size_t(cw) * 4);
  // The result is dropped, so this run has no effect on the score.
  if (!s.countExact) run_grid(crop, s.estColumns, s.estRows);  // the capture flow's first run
  const GridRun truth = run_grid(crop, c.spec.columns, c.spec.rows);
  // Set before the failure return, so a failed grid adds all its cells to the total and none to
  // those agreeing.
  s.cells = c.spec.columns * c.spec.rows;
  s.gridOk = truth.ok;
  if (!truth.ok) return s;
  for (int r = 0; r < c.spec.rows; ++r)
    for (int col = 0; col < c.spec.columns; ++col) {
      const uint8_t* p = truth.dst.data() + (std::size_t(r) * c.spec.columns + col) * 4;
      // A fully transparent cell got no colour. It counts as wrong, since it is still part of
      // cells.
      if (p[3] == 0) continue;
      if (nearest(c.palette, p) == c.cells[std::size_t(r) * c.spec.columns + col]) ++s.cellsAgree;
    }
  double err = 0;
  // True lines are in picture coordinates and estimated ones in crop coordinates. With left 10, a
  // true line at 58 is expected at 48, so an estimate of 49 is 1 px off.
  for (std::size_t i = 0; i < truth.xs.size(); ++i) err += std::fabs(truth.xs[i] - (c.xLines[i] - left));
  for (std::size_t i = 0; i < truth.ys.size(); ++i) err += std::fabs(truth.ys[i] - (c.yLines[i] - top));
  // One mean over the lines of both axes, so the axis with more lines weighs more.
  s.lineError = err / double(truth.xs.size() + truth.ys.size());
  return s;
}

// A picture whose grid estimate fails with the true count has no lines to
// measure: it is counted apart, not as a line error of 0.
struct Tally {
  int pictures = 0, countsExact = 0, margins = 0, bordersOk = 0, gridsFailed = 0;
  long long cells = 0, cellsAgree = 0;
  double lineError = 0, borderError = 0;
  void add(const CorpusCase& c, const CaseScore& s) {
    ++pictures;
    countsExact += s.countExact;
    // Border figures cover margin cases only, so their divisor is margins, not pictures.
    if (c.hasMargin) ++margins, bordersOk += s.bordersOk, borderError += s.borderError;
    cells += s.cells;
    cellsAgree += s.cellsAgree;
    if (s.gridOk) lineError += s.lineError;
    else ++gridsFailed;
  }
  // Each picture with a grid weighs the same here, whatever its number of lines.
  double line_error() const { return pictures > gridsFailed ? lineError / (pictures - gridsFailed) : 0; }
  double count_share() const { return pictures ? double(countsExact) / pictures : 0; }
  // Cells are pooled, so big charts dominate: 90 of 100 and 10000 of 10000 give 99.9 %, not 95 %.
  double colour_share() const { return cells ? double(cellsAgree) / double(cells) : 0; }
};

// The columns must stay in step with table_head. Neither ends in a newline, so the caller adds it.
inline std::string table_row(const std::string& name, const Tally& t) {
  char line[256];
  std::snprintf(line, sizeof line, "| %-9s | %4d | %6.1f %% | %7.2f %% | %6.2f | %4d | %3d/%-3d | %6.1f |", name.c_str(),
                t.pictures, 100.0 * t.count_share(), 100.0 * t.colour_share(), t.line_error(), t.gridsFailed,
                t.bordersOk, t.margins, t.margins ? t.borderError / t.margins : 0.0);
  return line;
}

inline const char* table_head() {
  return "| category  | pics | counts ok | cells agree | line err px | grids failed | borders ok | border err px |\n"
         "|---|---|---|---|---|---|---|---|";
}

}  // namespace tavrin::gridaccuracy
