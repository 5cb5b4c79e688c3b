#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/parallel.hpp"
#include "grid/borders/border_estimate.hpp"
#include "grid/numeric.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

namespace tavrin::ext::grid {

namespace {

constexpr int32_t kPad = 64, kHeavyEvery = 10;
constexpr double kSquare = 0.05, kHeavySlack = 0.2, kMostOfCrop = 0.9, kFarFromSquare = 1.4;

// Whether the rules' outer lines are the crop's edges across and down, the
// crop's top-left at (x, y) of the picture read (a tilted grid's corners
// reach past them by what its lines climb).
struct Spans {
  bool across, down;
};

Spans spans_of(const GridLineReading& g, int32_t x, int32_t y, const CropOfPicture& crop) {
  const double pitch = (g.columnLattice.pitch + g.rowLattice.pitch) / 2;
  const double climbX = std::fabs(g.slope) * crop.height, climbY = std::fabs(g.slope) * crop.width;
  const double edgeX = std::max(4.0, pitch / 2) + climbX, edgeY = std::max(4.0, pitch / 2) + climbY;
  return {std::abs(g.rect.left - x) <= edgeX && std::abs(g.rect.right - (x + crop.width - 1)) <= edgeX,
          std::abs(g.rect.top - y) <= edgeY && std::abs(g.rect.bottom - (y + crop.height - 1)) <= edgeY};
}

// The counts a reading of the rules gives the crop, the crop's top-left at
// (x, y) of the picture read: false when its rules make no square grid
// spanning the crop (on both axes when bothAxes, else on one at least) or,
// spanning one axis only, no whole factor of the estimate; true when the
// estimate agrees with them or has taken them.
bool settle_on(const GridLineReading& g, int32_t x, int32_t y, const CropOfPicture& crop, bool bothAxes,
               StitchEstimate& est, bool ownCell = false) {
  if (g.cellsAcross < 1 || g.cellsDown < 1) return false;
  const double across = g.columnLattice.pitch, down = g.rowLattice.pitch, pitch = (across + down) / 2;
  // Square cells, and a grid whose outer lines are the crop's edges.
  const auto [spansX, spansY] = spans_of(g, x, y, crop);
  if (std::fabs(across - down) > kSquare * pitch || !(bothAxes ? spansX && spansY : spansX || spansY)) return false;
  const double cellW = static_cast<double>(crop.width) / est.width, cellH = static_cast<double>(crop.height) / est.height;
  // With ownCell only an estimate of cells under twice the rules' (an
  // estimate that lost some lines, not one of the heavy rules alone).
  if (ownCell && (cellW >= (2 - kSquare) * pitch || cellH >= (2 - kSquare) * pitch)) return false;
  int32_t columns = g.cellsAcross, rows = g.cellsDown;
  if (!spansX || !spansY) {
    // The rules span one axis only: taken only where the estimated cells are
    // the same whole multiple or fraction of the rules' square cell on both
    // axes (every other rule read as a symbol's strokes, or a symbol's
    // strokes as rules, the other axis corrected from it), the crop's extent
    // over the pitch giving the other count.
    if (!spansX) columns = round_half_away(crop.width / pitch);
    if (!spansY) rows = round_half_away(crop.height / pitch);
    const auto near = [](double ratio, int32_t k) { return std::fabs(ratio - k) <= kSquare * k; };
    bool whole = false;
    for (int32_t k : {2, 3}) {
      const bool coarse = near(cellW / pitch, k) && near(cellH / pitch, k) && columns == k * est.width &&
                          rows == k * est.height;
      const bool fine = near(pitch / cellW, k) && near(pitch / cellH, k) && est.width == k * columns &&
                        est.height == k * rows;
      whole = whole || coarse || fine;
    }
    // The heavy rules alone counted (every tenth): the estimate's cells are
    // about ten of the rules' both ways (the chart's edges need not fall on
    // a heavy rule, so within a fifth), and the estimate's counts are the
    // rules' over ten to the nearest.
    const auto heavy = [](double ratio) { return std::fabs(ratio - kHeavyEvery) <= kHeavySlack * kHeavyEvery; };
    whole = whole || (heavy(cellW / pitch) && heavy(cellH / pitch) &&
                      round_half_away(static_cast<double>(columns) / kHeavyEvery) == est.width &&
                      round_half_away(static_cast<double>(rows) / kHeavyEvery) == est.height);
    // With ownCell, also the rules' own square cell both ways, the other
    // axis's count as estimated: an estimate a line off on the axis they span.
    whole = whole || (ownCell && near(cellW / pitch, 1) && near(cellH / pitch, 1) &&
                      (spansX ? rows == est.height : columns == est.width));
    if (!whole) return false;
  }
  if (columns == est.width && rows == est.height) return true;
  WriteStitchCountLog(strf("  grid-line check: cells %f x %f against the rules' pitch %f x %f -- the rules give %d x %d",
                           cellW, cellH, across, down, columns, rows));
  est.width = columns;
  est.height = rows;
  return true;
}

// The share of [from, to] that [low, high] covers.
double covered(double low, double high, double from, double to) {
  return std::max(0.0, std::min(high, to) - std::max(low, from)) / std::max(1.0, to - from);
}

// The rules' counts of the crop where their square lattice reaches over most
// of it on both axes but need not span it (a stretch of faint rules lost at
// an edge): on an axis whose edges the outer lines are, the cells between
// them; on another, the crop's extent over the pitch, within a quarter cell
// of a whole number. Taken where the estimate fails the square cells it
// assumes: cells more than 1.4 times as long one way as the other (no factor
// between the axes explained it), or one axis one cell off the rules, the
// less confident one, the other agreeing (a lattice fitted to rules in one
// part of a long axis and to strokes half a cell off them in another drifts
// by a cell).
bool settle_on_pitch(const GridLineReading& g, int32_t x, int32_t y, const CropOfPicture& crop, StitchEstimate& est) {
  const double across = g.columnLattice.pitch, down = g.rowLattice.pitch, pitch = (across + down) / 2;
  if (g.cellsAcross < 1 || g.cellsDown < 1 || !(pitch > 0) || std::fabs(across - down) > kSquare * pitch) return false;
  const double right = x + crop.width - 1, bottom = y + crop.height - 1;
  if (covered(g.rect.left, g.rect.right, x, right) < kMostOfCrop ||
      covered(g.rect.top, g.rect.bottom, y, bottom) < kMostOfCrop)
    return false;
  const Spans spans = spans_of(g, x, y, crop);
  const double cellsW = crop.width / across, cellsH = crop.height / down;
  const int32_t columns = spans.across ? g.cellsAcross : round_half_away(cellsW);
  const int32_t rows = spans.down ? g.cellsDown : round_half_away(cellsH);
  if ((!spans.across && std::fabs(cellsW - columns) > 0.25) || (!spans.down && std::fabs(cellsH - rows) > 0.25))
    return false;
  const double cellW = static_cast<double>(crop.width) / est.width, cellH = static_cast<double>(crop.height) / est.height;
  const bool longCells = std::max(cellW, cellH) > kFarFromSquare * std::min(cellW, cellH);
  const bool widthOff = columns != est.width, heightOff = rows != est.height;
  const bool oneOff = widthOff != heightOff && std::abs(columns - est.width) + std::abs(rows - est.height) == 1 &&
                      (widthOff ? est.widthConfidence < est.heightConfidence
                                : est.heightConfidence < est.widthConfidence);
  if (!longCells && !oneOff) return false;
  WriteStitchCountLog(strf("  grid-line check: cells %f x %f against the rules' pitch %f x %f over %.1f x %.1f cells of "
                           "the crop -- the rules give %d x %d",
                           cellW, cellH, across, down, cellsW, cellsH, columns, rows));
  est.width = columns;
  est.height = rows;
  return true;
}

}  // namespace

void SettleOnGridLattice(const CropOfPicture& crop, StitchEstimate& est) {
  if (crop.width < 16 || crop.height < 16 || est.width < 1 || est.height < 1) return;
  // The crop with a margin of the picture round it where there is one (and
  // of the picture's top-left colour, taken for the paper, past its edge),
  // so that the outer lines at the crop's edge and the paper beyond them can
  // be read.
  const int32_t w = crop.width + 2 * kPad, h = crop.height + 2 * kPad;
  // Every byte is written below, so the buffer is left uninitialised.
  const std::unique_ptr<uint8_t[]> rgba(new uint8_t[static_cast<size_t>(w) * static_cast<size_t>(h) * 4]);
  // Row by row on all threads: the picture's part of the row copied at once,
  // the corner's colour either side of it.
  const uint8_t* corner = crop.image;
  ParallelFor(h, FanOut::CallingThread, [&](uint32_t, int64_t begin, int64_t end) {
    for (auto y = static_cast<int32_t>(begin); y < end; ++y) {
      uint8_t* row = &rgba[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
      const int64_t sy = int64_t{crop.y} + y - kPad;
      // Columns x0 .. x1 - 1 of the row lie inside the picture.
      const int64_t x0 = std::clamp<int64_t>(int64_t{kPad} - crop.x, 0, w);
      const int64_t x1 = std::clamp<int64_t>(int64_t{crop.imageWidth} - crop.x + kPad, x0, w);
      const bool inside = sy >= 0 && sy < crop.imageHeight && x1 > x0;
      for (int64_t x = 0; x < w; ++x) {
        if (inside && x == x0) {
          const size_t from = (static_cast<size_t>(sy) * static_cast<size_t>(crop.imageWidth) +
                               static_cast<size_t>(int64_t{crop.x} + x0 - kPad)) * 4;
          std::memcpy(row + x0 * 4, crop.image + from, static_cast<size_t>(x1 - x0) * 4);
          x = x1 - 1;
          continue;
        }
        std::memcpy(row + x * 4, corner, 4);
      }
    }
  });
  GridLineReading g;
  const bool read = ReadGridLines(rgba.get(), w, h, g);
  if (read && settle_on(g, kPad, kPad, crop, false, est)) return;
  // The whole picture's rules, where the crop's did not decide (a lattice
  // fitted to symbol strokes on a crop may fit the rules on the page): taken
  // only when they span the crop on both axes.
  const bool whole = crop.x == 0 && crop.y == 0 && crop.width == crop.imageWidth && crop.height == crop.imageHeight;
  GridLineReading page;
  const bool pageRead = !whole && ReadGridLines(crop.image, crop.imageWidth, crop.imageHeight, page);
  if (pageRead && settle_on(page, crop.x, crop.y, crop, true, est)) return;
  // Then the rules' pitch where no outer lines decided: the crop's, then
  // the whole picture's.
  if (read && settle_on_pitch(g, kPad, kPad, crop, est)) return;
  if (pageRead && settle_on_pitch(page, crop.x, crop.y, crop, est)) return;
  // Last, the crop's rules taken on past their outer lines over rows of
  // cells whose rules were lost as well (light rules on a blurred scan),
  // where that moves them.
  if (read && TakeCellsPastLines(rgba.get(), w, h, g)) settle_on(g, kPad, kPad, crop, false, est, true);
}

}  // namespace tavrin::ext::grid
