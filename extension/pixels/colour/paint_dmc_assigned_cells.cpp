// Repaints the capture overlay: every drawn overlay pixel inside a known cell
// becomes opaque green when its cell has a thread and opaque red when not.
// Each call leaves a log of what it found and did.
#include <atomic>
#include <cinttypes>

#include "api/colour.h"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"

using namespace tavrin::ext;

namespace {

// PaintDmcAssignedCellsParams: see api/colour.h.
struct Inputs {
  int32_t width, height, columns, rows;
  uint8_t* overlay;
  const uint32_t* grid;
  const int32_t* cellX;
  const int32_t* cellY;
};

constexpr uint32_t kNoThread = 0xFFFFFFFFu;
constexpr uint32_t kNoThreadHighlighted = 0xFFFFFFFEu;

bool assigned(uint32_t value) { return value != kNoThread && value != kNoThreadHighlighted; }

struct PaintCounts {
  std::atomic<uint64_t> alphaZero{0}, negative{0}, outOfRange{0}, green{0}, red{0};
};

double fail(OperationDebugLog& log, const char* reason) {
  log.line("FAILED: %s", reason);
  log.line("=== end (failure) ===");
  log.close();
  return -1;
}

void survey_grid(OperationDebugLog& log, const Inputs& in) {
  const uint64_t cells = static_cast<uint64_t>(in.columns) * static_cast<uint64_t>(in.rows);
  uint64_t assignedCells = 0, minusOne = 0, minusTwo = 0;
  for (uint64_t i = 0; i < cells; ++i) {
    const uint32_t v = in.grid[i];
    if (v == kNoThread) ++minusOne;
    else if (v == kNoThreadHighlighted) ++minusTwo;
    else ++assignedCells;
  }
  log.line("--- DMC grid contents ---");
  log.line("  cells        : %" PRIu64, cells);
  log.line("  assigned     : %" PRIu64, assignedCells);
  log.line("  -1           : %" PRIu64, minusOne);
  log.line("  -2           : %" PRIu64, minusTwo);
  if (assignedCells == 0) log.line("  [WARNING: no cell is assigned -- every cell will paint RED]");
  log.line("  first assigned cells:");
  int listed = 0;
  for (uint64_t i = 0; i < cells && listed < 10; ++i) {
    if (!assigned(in.grid[i])) continue;
    log.line("    cell col %" PRIu64 " row %" PRIu64 " = 0x%08X", i % static_cast<uint64_t>(in.columns),
             i / static_cast<uint64_t>(in.columns), in.grid[i]);
    ++listed;
  }
}

void survey_pixels(OperationDebugLog& log, const Inputs& in, uint64_t pixels) {
  uint64_t alphaZero = 0, alphaDrawn = 0, xMinusOne = 0, xMinusTwo = 0, xValid = 0, xOther = 0;
  for (uint64_t i = 0; i < pixels; ++i) {
    if (in.overlay[i * 4 + 3] == 0) ++alphaZero;
    else ++alphaDrawn;
    const int32_t x = in.cellX[i];
    if (x == -1) ++xMinusOne;
    else if (x == -2) ++xMinusTwo;
    else if (x >= 0 && x < in.columns) ++xValid;
    else ++xOther;
  }
  log.line("--- red overlay / cell index going in ---");
  log.line("  overlay alpha 0     : %" PRIu64, alphaZero);
  log.line("  overlay alpha > 0   : %" PRIu64, alphaDrawn);
  log.line("  cellIndexX -1       : %" PRIu64, xMinusOne);
  log.line("  cellIndexX -2       : %" PRIu64, xMinusTwo);
  log.line("  cellIndexX valid    : %" PRIu64, xValid);
  log.line("  cellIndexX other    : %" PRIu64, xOther);
  if (alphaDrawn == 0) log.line("   [WARNING: the red overlay is EMPTY -- nothing can be painted]");
  if (xValid == 0) log.line("   [WARNING: no pixel maps to a cell -- cell index buffers empty or stale]");
  if (xOther != 0) log.line("   [WARNING: out-of-range column indexes -- stitch count mismatch?]");
}

void paint_rows(const Inputs& in, uint64_t rowBegin, uint64_t rowEnd, PaintCounts& totals) {
  const uint64_t w = static_cast<uint64_t>(in.width);
  uint64_t alphaZero = 0, negative = 0, outOfRange = 0, green = 0, red = 0;
  for (uint64_t i = rowBegin * w, stop = rowEnd * w; i < stop; ++i) {
    uint8_t* p = in.overlay + i * 4;
    const int32_t x = in.cellX[i];
    const int32_t y = in.cellY[i];
    if (p[3] == 0) {
      ++alphaZero;
    } else if (x < 0 || y < 0) {
      ++negative;
    } else if (x >= in.columns || y >= in.rows) {
      ++outOfRange;
    } else {
      const bool thread = assigned(in.grid[static_cast<uint64_t>(y) * static_cast<uint64_t>(in.columns) + x]);
      p[0] = thread ? 0 : 255;
      p[1] = thread ? 255 : 0;
      p[2] = 0;
      p[3] = 255;
      ++(thread ? green : red);
    }
  }
  totals.alphaZero.fetch_add(alphaZero);
  totals.negative.fetch_add(negative);
  totals.outOfRange.fetch_add(outOfRange);
  totals.green.fetch_add(green);
  totals.red.fetch_add(red);
}

void log_samples(OperationDebugLog& log, const Inputs& in, uint64_t pixels) {
  log.line("--- sample green pixels ---");
  const uint64_t w = static_cast<uint64_t>(in.width);
  int shown = 0;
  for (uint64_t i = 0; i < pixels && shown < 5; ++i) {
    const int32_t x = in.cellX[i];
    const int32_t y = in.cellY[i];
    if (x < 0 || y < 0 || x >= in.columns || y >= in.rows) continue;
    const uint32_t value = in.grid[static_cast<uint64_t>(y) * static_cast<uint64_t>(in.columns) + x];
    if (!assigned(value)) continue;
    const uint8_t* p = in.overlay + i * 4;
    log.line("  px (%" PRIu64 ",%" PRIu64 ") -> cell (%d,%d) dmc 0x%08X  overlay now rgba(%u,%u,%u,%u)", i % w, i / w,
             x, y, value, p[0], p[1], p[2], p[3]);
    ++shown;
  }
  if (shown == 0) log.line("  (none -- no pixel maps to an assigned cell)");
}

double paint(void* params) {
  OperationDebugLog log;
  log.open_truncate("Tavrin_PaintDmc_Debug.log", "=== Tavrin -- PaintDmcAssignedCells debug log ===");
  const Block block(params);
  if (block.null()) return fail(log, "headerData is null -- the GML caller passed no buffer");

  const Inputs in{block.i32(TAVRIN_COLOUR_PAINT_DMC_WIDTH),
                  block.i32(TAVRIN_COLOUR_PAINT_DMC_HEIGHT),
                  block.i32(TAVRIN_COLOUR_PAINT_DMC_COLUMNS),
                  block.i32(TAVRIN_COLOUR_PAINT_DMC_ROWS),
                  block.ptr<uint8_t>(TAVRIN_COLOUR_PAINT_DMC_OVERLAY),
                  block.ptr<uint32_t>(TAVRIN_COLOUR_PAINT_DMC_GRID),
                  block.ptr<int32_t>(TAVRIN_COLOUR_PAINT_DMC_CELL_X),
                  block.ptr<int32_t>(TAVRIN_COLOUR_PAINT_DMC_CELL_Y)};
  const auto ok = [](const void* p) { return p != nullptr ? "ok" : "NULL"; };
  log.line("--- inputs from GML ---");
  log.line("  image        : %dx%d px", in.width, in.height);
  log.line("  stitch grid  : %dx%d cells", in.columns, in.rows);
  log.line("  redOverlay   : %s", ok(in.overlay));
  log.line("  dmcGrid      : %s", ok(in.grid));
  log.line("  cellIndexX   : %s", ok(in.cellX));
  log.line("  cellIndexY   : %s", ok(in.cellY));
  if (in.overlay == nullptr || in.grid == nullptr || in.cellX == nullptr || in.cellY == nullptr) {
    return fail(log, "one or more buffer pointers is null (see above)");
  }
  if (in.width < 1 || in.height < 1 || in.columns < 1 || in.rows < 1) {
    return fail(log, "non-positive dimension in the header");
  }
  if (!picture_size_ok(in.width, in.height)) return fail(log, "image of 2^31 pixels or more");

  const uint64_t pixels = static_cast<uint64_t>(in.width) * static_cast<uint64_t>(in.height);
  survey_grid(log, in);
  survey_pixels(log, in, pixels);

  PaintCounts totals;
  const uint64_t rows = static_cast<uint64_t>(in.height);
  const bool started =
      ParallelFor(rows, [&in, &totals](uint64_t begin, uint64_t end) { paint_rows(in, begin, end, totals); });
  log.line("--- paint pass ---");
  log.line("  threads                  : %" PRIu64, ParallelWorkerCount(rows));
  log.line("  skipped (alpha 0)        : %" PRIu64, totals.alphaZero.load());
  log.line("  skipped (negative index) : %" PRIu64, totals.negative.load());
  log.line("  skipped (out of range)   : %" PRIu64, totals.outOfRange.load());
  log.line("  painted GREEN            : %" PRIu64, totals.green.load());
  log.line("  painted RED              : %" PRIu64, totals.red.load());
  if (totals.green.load() + totals.red.load() == 0) {
    log.line("  [WARNING: NOTHING was painted -- every pixel was skipped]");
  }
  if (!started) return fail(log, "a paint thread could not be started");
  log_samples(log, in, pixels);
  log.line("RESULT: success");
  log.line("=== end ===");
  log.close();
  return 1;
}

}  // namespace

TAVRIN_EXPORT double PaintDmcAssignedCells_Impl(void* params) {
  return guarded(-1, [&] { return paint(params); });
}

TAVRIN_EXPORT double PaintDmcAssignedCells(void* params) { return PaintDmcAssignedCells_Impl(params); }
