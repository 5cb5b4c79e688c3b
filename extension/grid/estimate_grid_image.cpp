// EstimateGridImage: reads a picture of a printed chart whose stitch count is
// known. Finds every grid line, paints the grid and cell overlays, fills the
// capture cell index buffers, cleans the back-stitch mask, votes one colour
// per cell and hands the geometry back; every call explains itself in the
// EstimateGrid log. No output is written before the lines are known.
#include <chrono>
#include <cmath>
#include <new>

#include "api/grid.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "grid/cells/cells.hpp"
#include "grid/estimate/backstitch_stage.hpp"
#include "grid/lines/grid_lines.hpp"
#include "grid/mask/mask_cleanup.hpp"
#include "grid/numeric.hpp"
#include "grid/text.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::grid;

namespace {

using Clock = std::chrono::steady_clock;

// What the caller's header holds, with the buffers still in the caller's hands. The members up to
// source are filled by position in estimate, so their order must match that list. Those after
// source stay null or 0 unless the flags ask for them.
struct Params {
  int32_t width, height, columns, rows;
  double gridBias, centerWeight;
  uint8_t* gridOverlay;
  uint8_t* cellOverlay;
  uint8_t* dstPixels;
  uint8_t* mask;
  int32_t* cellIndexX;
  int32_t* cellIndexY;
  unsigned char* segmentsOut;
  int32_t flags;
  const uint8_t* source;
  unsigned char* geometryOut = nullptr;
  int32_t geometryBytes = 0;
  uint8_t* greenOverlay = nullptr;
  uint64_t greenOverlayBytes = 0;
};

const char* ok(const void* p) { return p != nullptr ? "ok" : "NULL"; }

// Runs before the pointers are checked, so that a failure message can refer to this list for the
// null ones.
void log_inputs(GridLog& log, const Params& p) {
  const bool coloured = (p.flags & TAVRIN_GRID_FLAG_COLOURED_MARKERS) != 0;
  std::string t = "--- inputs from GML ---\n";
  t += strf("image            : %dx%dpx\n", p.width, p.height);
  // Widened before the 1 is added, so the largest int32 count does not overflow.
  t += strf("stitch grid      : %dx%d cells  (expects %lld vertical / %lld horizontal lines)\n", p.columns, p.rows,
            static_cast<long long>(p.columns) + 1, static_cast<long long>(p.rows) + 1);
  t += strf("grid bias        : %.4f\n", p.gridBias);
  t += strf("center weight    : %.4f\n", p.centerWeight);
  t += strf("grid overlay out : %s\n", ok(p.gridOverlay));
  t += strf("cell overlay out : %s\n", ok(p.cellOverlay));
  t += strf("dst pixels       : %s\n", ok(p.dstPixels));
  t += strf("backstitch mask  : %s\n", p.mask != nullptr ? "provided" : "none -- no exclusion applied");
  t += strf("debug markers    : %s\n", coloured ? "coloured" : "yellow");
  t += strf("debug markers    : %s\n", coloured ? "coloured" : "lime green");
  t += strf("source pixels    : %s\n",
            (p.flags & TAVRIN_GRID_FLAG_POINTER_MODE) != 0 ? "by pointer (header offset 92)" : "inline after the header");
  t += strf("cell index X/Y   : %s / %s\n", ok(p.cellIndexX), ok(p.cellIndexY));
  t += strf("backstitch segments out: %s", p.segmentsOut != nullptr ? "provided -- segment list will be written"
                                                                     : "none -- back-stitch recovery skipped");
  log.line(t);
}

double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Writes four header fields, then six int32 lists end to end, horizontal before vertical. The
// header gives only the two line counts, so each band list must be as long as its line list for a
// reader to find the next one. With 11 and 21 lines that is 3 * 11 + 3 * 21 = 96 values, or 384
// bytes. The caller checks the room first.
void write_geometry(unsigned char* out, const AxisLines& h, const AxisLines& v, int32_t markedPixels) {
  Block g(out);
  g.set_i32(TAVRIN_GRID_GEOMETRY_H, static_cast<int32_t>(h.lines.size()));
  g.set_i32(TAVRIN_GRID_GEOMETRY_V, static_cast<int32_t>(v.lines.size()));
  g.set_i32(TAVRIN_GRID_GEOMETRY_MASK_PIXELS, markedPixels);
  g.set_i32(TAVRIN_GRID_GEOMETRY_RESERVED, 0);
  std::size_t off = TAVRIN_GRID_GEOMETRY_LISTS;
  for (const std::vector<int32_t>* list : {&h.lines, &h.bandStart, &h.bandEnd, &v.lines, &v.bandStart, &v.bandEnd})
    for (int32_t value : *list) {
      g.set_i32(off, value);
      off += 4;
    }
}

// The median of the bands' reach either side of their lines, within 0.15 of
// a cell, at least 1.
int32_t half_band(const AxisLines& axis, double pitch) {
  // A line at 100 with a band from 98 to 101 reaches 2. For an even number of lines the upper of
  // the two middle values is taken. With a pitch of 20 the result is held to at most 3; the inner
  // max keeps the upper bound from falling below 1, which std::clamp requires.
  std::vector<int32_t> reach;
  for (std::size_t i = 0; i < axis.lines.size() && i < axis.bandStart.size() && i < axis.bandEnd.size(); ++i)
    reach.push_back(std::max(axis.lines[i] - axis.bandStart[i], axis.bandEnd[i] - axis.lines[i]));
  if (reach.empty()) return 1;
  std::nth_element(reach.begin(), reach.begin() + static_cast<std::ptrdiff_t>(reach.size() / 2), reach.end());
  return std::clamp(reach[reach.size() / 2], 1, std::max(1, round_half_away(0.15 * pitch)));
}

// The largest cell of the grid in pixels (lines out of order give none).
std::size_t largest_cell(const std::vector<int32_t>& x, const std::vector<int32_t>& y) {
  // The widest column gap times the tallest row gap, which bounds every cell even if no single
  // cell has both: gaps of 10 and 12 across and 9 and 11 down give 12 * 11 = 132.
  int64_t w = 0, h = 0;
  for (std::size_t i = 0; i + 1 < x.size(); ++i) w = std::max<int64_t>(w, int64_t(x[i + 1]) - x[i]);
  for (std::size_t i = 0; i + 1 < y.size(); ++i) h = std::max<int64_t>(h, int64_t(y[i + 1]) - y[i]);
  return static_cast<std::size_t>(w * h);
}

// Edge scores give the lines, the lines give the bands, and both give the grid overlay. The
// overlay guides the cell painting and the colour vote, and the cell indices guide the mask
// cleanup. The voted colours then go through the paper tint and the outlier report before the
// back-stitch stage runs. The log opens before the null check so that even that failure is
// recorded.
double estimate(void* blockAddress) {
  GridLog log;
  log.open();
  const Clock::time_point tStart = Clock::now();
  if (blockAddress == nullptr) return log.fail("srcHeaderAndPixelData is null -- the GML caller passed no buffer");

  const Block b(blockAddress);
  Params p{b.i32(TAVRIN_GRID_ESTIMATE_IMAGE_WIDTH),
           b.i32(TAVRIN_GRID_ESTIMATE_IMAGE_HEIGHT),
           b.i32(TAVRIN_GRID_ESTIMATE_GRID_COLUMNS),
           b.i32(TAVRIN_GRID_ESTIMATE_GRID_ROWS),
           b.f64(TAVRIN_GRID_ESTIMATE_GRID_BIAS),
           b.f64(TAVRIN_GRID_ESTIMATE_CENTER_WEIGHT),
           b.ptr<uint8_t>(TAVRIN_GRID_ESTIMATE_GRID_OVERLAY),
           b.ptr<uint8_t>(TAVRIN_GRID_ESTIMATE_CELL_OVERLAY),
           b.ptr<uint8_t>(TAVRIN_GRID_ESTIMATE_DST_PIXELS),
           b.ptr<uint8_t>(TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK),
           b.ptr<int32_t>(TAVRIN_GRID_ESTIMATE_CELL_INDEX_X),
           b.ptr<int32_t>(TAVRIN_GRID_ESTIMATE_CELL_INDEX_Y),
           b.ptr<unsigned char>(TAVRIN_GRID_ESTIMATE_SEGMENTS_OUT),
           b.i32(TAVRIN_GRID_ESTIMATE_FLAGS),
           nullptr};
  log_inputs(log, p);
  // The mask and the segment list are missing here because they are optional; the later steps test
  // them for null.
  if (p.gridOverlay == nullptr || p.cellOverlay == nullptr || p.dstPixels == nullptr || p.cellIndexX == nullptr ||
      p.cellIndexY == nullptr) {
    return log.fail("one or more REQUIRED output buffers is null (see the list above) -- the GML caller did not "
                    "allocate them, or packed the pointers wrong");
  }
  const bool pointerMode = (p.flags & TAVRIN_GRID_FLAG_POINTER_MODE) != 0;
  // The geometry and green overlay fields are read in pointer mode only, and the green overlay
  // needs the geometry flag as well. With pixels inline those flags have no effect, and the null
  // pointers make the later steps skip both buffers.
  if (pointerMode) {
    p.source = b.ptr<const uint8_t>(TAVRIN_GRID_ESTIMATE_SOURCE_PIXELS);
    if (p.source == nullptr) return log.fail("pointer mode (debug bit 2) but the source pixel pointer at offset 92 is null");
    if ((p.flags & TAVRIN_GRID_FLAG_GEOMETRY) != 0) {
      p.geometryOut = b.ptr<unsigned char>(TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT);
      p.geometryBytes = b.i32(TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES);
      if ((p.flags & TAVRIN_GRID_FLAG_GREEN_OVERLAY) != 0) {
        p.greenOverlay = b.ptr<uint8_t>(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY);
        p.greenOverlayBytes = b.u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY_BYTES);
      }
    }
  } else {
    p.source = b.data() + TAVRIN_GRID_ESTIMATE_INLINE_PIXELS;
  }
  if (p.width < 1 || p.height < 1 || p.columns < 1 || p.rows < 1)
    return log.fail("non-positive dimension in the header -- image or stitch count is 0 or negative");
  // NaN and infinities fail these checks too: NaN is not below 0, but would
  // reach integer conversions further on.
  if (!(p.gridBias >= 0) || !std::isfinite(p.gridBias)) return log.fail("grid bias is negative");
  if (!(p.centerWeight >= 0) || !std::isfinite(p.centerWeight)) return log.fail("center weight bias is negative");
  // Each line needs a pixel of its own: 10 columns have 11 lines, so a width of 10 fails. The sum
  // is made in 64 bits so that a huge count cannot wrap and pass.
  if (p.width < int64_t(p.columns) + 1 || p.height < int64_t(p.rows) + 1) {
    return log.fail(strf("image is smaller than the stitch grid needs -- cannot fit %lldx%lld gridlines into %dx%dpx",
                         static_cast<long long>(p.columns) + 1, static_cast<long long>(p.rows) + 1, p.width, p.height));
  }
  if (!picture_size_ok(p.width, p.height)) {
    return log.fail(strf("image is larger than the grid estimate accepts -- %dx%dpx is 2^31 pixels or more", p.width,
                         p.height));
  }

  // Derived parameters.
  const double s = p.gridBias / 0.45;
  const double cellHeight = double(p.height) / p.rows, cellWidth = double(p.width) / p.columns;
  const int32_t k = std::max(1, round_half_away(s * 6 + 2));
  // A cell 20 wide and 30 high gives a radius of 3, from its shorter side. The separations are
  // truncated instead: a height of 30 at bias 0.45 gives 13.5, so 13. Horizontal lines follow each
  // other down the page, hence the cell height for sepH.
  const int32_t exclusionRadius = std::max(2, round_half_away(0.15 * std::min(cellWidth, cellHeight)));
  const int32_t sepH = std::max(1, truncate_int(cellHeight * p.gridBias));
  const int32_t sepV = std::max(1, truncate_int(cellWidth * p.gridBias));
  const int32_t bandFloor = round_half_away(std::min(s, 1.0) * 5);

  const Picture src{p.source, p.width, p.height};
  // maskIn and mask look at the same buffer, so what the cleanup changes through mask is seen by
  // later readers of maskIn. The exclusion zone is a copy made from the mask before cleaning.
  const Picture maskIn{p.mask, p.width, p.height};
  const Mask mask{p.mask, p.width, p.height};
  const std::vector<uint8_t> zone = p.mask != nullptr ? BuildMaskExclusionZone(maskIn, exclusionRadius)
                                                      : std::vector<uint8_t>{};

  const std::vector<double> rowScores = ComputeRowEdgeScores(src, k);
  const std::vector<double> colScores = ComputeColumnEdgeScores(src, k);
  const Clock::time_point tEdge = Clock::now();
  const ProfileSummary rowSummary = SummariseProfile(rowScores), colSummary = SummariseProfile(colScores);
  GridAxisDiagnostics rowDiag, colDiag;
  AxisLines horizontal, vertical;
  horizontal.lines = PickGridLines(rowScores, p.rows + 1, sepH, cellHeight, &rowDiag);
  vertical.lines = PickGridLines(colScores, p.columns + 1, sepV, cellWidth, &colDiag);
  const Clock::time_point tPeak = Clock::now();
  log.line("--- detection ---");
  if (p.mask != nullptr) ProbeBackStitchMask(log, maskIn);
  log.line("  [pass 1: each line picked independently, +/- half a spacing]");
  LogGridAxisDetection(log, "HORIZONTAL (rows)", rowDiag, p.rows + 1, cellHeight, sepH, rowSummary);
  LogGridAxisDetection(log, "VERTICAL (cols)", colDiag, p.columns + 1, cellWidth, sepV, colSummary);
  // The refit replaces the lines only after pass 1 has been logged, so the picks in the log can
  // differ from the lines used from here on.
  horizontal.lines = RefitGridLines(rowScores, horizontal.lines, cellHeight);
  vertical.lines = RefitGridLines(colScores, vertical.lines, cellWidth);
  const auto hCount = static_cast<int64_t>(horizontal.lines.size()), vCount = static_cast<int64_t>(vertical.lines.size());
  // The later steps treat neighbouring lines as the sides of a cell, so columns + 1 and rows + 1
  // lines must exist before any cell is visited.
  if (hCount != int64_t(p.rows) + 1 || vCount != int64_t(p.columns) + 1) {
    return log.fail(strf("peak selection returned the wrong number of lines (rows %lld/%lld, cols %lld/%lld) -- "
                         "nothing was written to any output buffer",
                         static_cast<long long>(hCount), static_cast<long long>(p.rows) + 1,
                         static_cast<long long>(vCount), static_cast<long long>(p.columns) + 1));
  }
  const Clock::time_point tClear = Clock::now();

  // Working memory of the later passes, before any output changes.
  const std::size_t cells = static_cast<std::size_t>(p.columns) * static_cast<std::size_t>(p.rows);
  const std::size_t maxCell = largest_cell(vertical.lines, horizontal.lines);
  VoteWorkspace voteWs;
  CleanupWorkspace cleanupWs;
  try {
    voteWs.reserve(cells, ParallelWorkerCount(p.rows), maxCell);
    if (p.mask != nullptr) cleanupWs.reserve(cells, ParallelWorkerCount(p.height), maxCell, src.pixels());
  } catch (const std::bad_alloc&) {
    return log.fail("working memory could not be allocated -- nothing was written to any output buffer");
  }

  const uint64_t pictureBytes = src.pixels() * 4;
  ParallelFill(p.gridOverlay, 0, pictureBytes);
  ParallelFill(p.cellOverlay, 0, pictureBytes);
  // Filling every byte with 255 makes each int32 equal to -1, the index of a pixel in no cell. The
  // same byte count serves the overlays and the index buffers because an RGBA pixel and an int32
  // both take 4 bytes.
  ParallelFill(p.cellIndexX, 255, pictureBytes);
  ParallelFill(p.cellIndexY, 255, pictureBytes);
  if (p.greenOverlay != nullptr && p.greenOverlayBytes != 0) ParallelFill(p.greenOverlay, 0, p.greenOverlayBytes);

  // The band lists are empty until this step. The overlay, half_band, the back-stitch stage and
  // the geometry all read them, so none of these can move above it.
  const BandReport rowBands = MeasureGridLineBands(src, true, horizontal, cellHeight, bandFloor);
  const BandReport colBands = MeasureGridLineBands(src, false, vertical, cellWidth, bandFloor);
  log.line("--- grid-line bands (measured from the image) ---");
  LogGridLineBands(log, "row", horizontal, rowBands);
  LogGridLineBands(log, "col", vertical, colBands);
  const Mask gridOverlay{p.gridOverlay, p.width, p.height};
  PaintGridOverlay(gridOverlay, horizontal, vertical);
  const Clock::time_point tGrid = Clock::now();
  // This colour is used only in the cell sampling log. Without a mask the zone is an empty vector.
  const Rgb8 gridlineColour = EstimateGridlineColour(src, horizontal, vertical, zone);

  const Picture gridView{p.gridOverlay, p.width, p.height};
  const CellGrid grid{p.columns, p.rows, &vertical.lines, &horizontal.lines};
  const CellIndex index{p.cellIndexX, p.cellIndexY};
  // Takes the overlay just painted as its input, so it must follow PaintGridOverlay. The index
  // buffers it is given are needed by the mask steps below.
  PaintCellInteriors(grid, gridView, Mask{p.cellOverlay, p.width, p.height}, index);
  if (p.mask != nullptr) {
    CleanupCounts counts;
    // The cleanup looks up cells through the index buffers, so it must run before
    // MarkMaskedCellIndices overwrites entries with -2. Marking comes last so that pixels removed
    // from the mask keep their cell numbers. Afterwards -1 stands for lines and outside pixels,
    // and -2 for marked ones.
    CleanBackStitchMaskCells(log, mask, index, p.columns, p.rows, cleanupWs, counts);
    uint64_t shaved = 0;
    ShaveThinMaskPixels(mask, cleanupWs.snapshot, shaved);
    log.line(FormatMaskCleanupReport(counts, shaved));
    const MaskedMarking marking = MarkMaskedCellIndices(maskIn, index);
    log.line(strf("  cell index buffers: %llu highlighted pixel(s) set to -2 (X and Y), %llu of them on "
                  "gridline/outside-grid pixels that were -1",
                  static_cast<unsigned long long>(marking.marked),
                  static_cast<unsigned long long>(marking.previouslyNegative)));
  }
  const Clock::time_point tCells = Clock::now();

  RunCounters counters;
  // On a tilted page each cell is voted where its rules run; elsewhere as
  // the lines lie.
  GridDrift drift = MeasureGridDrift(src, vertical.lines, horizontal.lines);
  // half_band is capped by the pitch, so the bands can be set only once the drift has been
  // measured.
  drift.vertical.band = half_band(vertical, drift.vertical.pitch);
  drift.horizontal.band = half_band(horizontal, drift.horizontal.pitch);
  SampleCells(grid, src, gridView, p.mask != nullptr ? &maskIn : nullptr, p.dstPixels, voteWs, counters,
              drift.moves_cells() ? &drift : nullptr);
  // FindPaperTint needs the vote counters, so it follows SampleCells. A paper of 250, 240, 220
  // turns a cell's blue of 44 into 44 * 255 / 220 = 51. Only dstPixels is divided; the vote
  // records keep their values, so the outlier report compares divided colours but prints the
  // recorded ones.
  const PaperTint tint = FindPaperTint(p.dstPixels, static_cast<int64_t>(cells), counters);
  if (tint.found) DividePaperTint(p.dstPixels, static_cast<int64_t>(cells), tint.paper);
  const Clock::time_point tVote = Clock::now();
  log.line(FormatCellSamplingLog(counters, static_cast<int64_t>(cells), gridlineColour));
  if (drift.moves_cells())
    log.line(strf("  cells moved along the rules' tilt: %.4f px per px down, %.4f across",
                  drift.vertical.slope, drift.horizontal.slope));
  if (tint.found)
    log.line(strf("  paper tint       : rgb(%u,%u,%u) divided out of every cell", tint.paper.r, tint.paper.g,
                  tint.paper.b));
  log.line(FormatColourOutlierReport(grid, p.dstPixels, voteWs.records));

  // This stage repaints the mask's colours, so it comes after the passes that read the mask. Its
  // outcome does not change the return value; only the segment count and the marked pixels are
  // used below.
  const BackStitchStageResult stage = RunBackStitchStage(
      log, {src, mask, p.segmentsOut, p.columns, p.rows, &horizontal, &vertical,
            (p.flags & TAVRIN_GRID_FLAG_COLOURED_MARKERS) != 0});
  const Clock::time_point tEnd = Clock::now();
  // The cell sampling time is the sum of the four indented lines under it, so adding those as well
  // would count them twice. Edge scoring starts at tStart and so includes reading the header and
  // building the exclusion zone.
  std::string timing = "--- timing ---\n";
  timing += strf("  edge scoring     : %.1f ms\n", ms(tStart, tEdge));
  timing += strf("  peak selection   : %.1f ms\n", ms(tEdge, tPeak));
  timing += strf("  cell sampling    : %.1f ms\n", ms(tPeak, tVote));
  timing += strf("    probe + bands  : %.1f ms\n", ms(tPeak, tClear));
  timing += strf("    clear + grid   : %.1f ms\n", ms(tClear, tGrid));
  timing += strf("    cells + mask   : %.1f ms\n", ms(tGrid, tCells));
  timing += strf("    colour vote    : %.1f ms\n", ms(tCells, tVote));
  timing += strf("  segments + diag  : %.1f ms\n", ms(tVote, tEnd));
  timing += strf("  total            : %.1f ms", ms(tStart, tEnd));
  log.line(timing);

  if (p.geometryOut != nullptr) {
    // The size is checked before the first write, so a buffer that is too small is left untouched
    // rather than partly filled. The call still succeeds, and the log names the size needed.
    const int64_t need = TAVRIN_GRID_GEOMETRY_SIZE(hCount, vCount);
    if (p.geometryBytes < need) {
      log.line(strf("  geometry out     : SKIPPED -- caller buffer is %d bytes, needs %lld", p.geometryBytes,
                    static_cast<long long>(need)));
    } else {
      write_geometry(p.geometryOut, horizontal, vertical, stage.markedPixels);
      log.line(strf("  geometry out     : %lld rows / %lld cols written; mask pixels after cleanup = %d",
                    static_cast<long long>(hCount), static_cast<long long>(vCount), stage.markedPixels));
    }
  }
  log.line(strf("RESULT: success -- %d back-stitch segment(s) recovered (does not affect this result)", stage.segments));
  log.line("=== end ===");
  // Only the success path closes the log here; log.fail closes it on the others.
  log.close();
  return TAVRIN_API_OK;
}

}  // namespace

TAVRIN_EXPORT double EstimateGridImage(void* srcHeaderAndPixelData) {
  return guarded(TAVRIN_API_FAILED, [&] { return estimate(srcHeaderAndPixelData); });
}
