// The grid and stitch detection on a 12-megapixel photo-like page: a
// 150 x 110 chart filling a 4000 x 3000 picture, blurred, noised and
// JPEG-compressed, with a back-stitch mask of a few hundred strokes and no
// segment list. EstimateGridImage on all threads and on one, with the log's
// timing split; EstimateStitchCount and EstimateBorders on the same page,
// each beside one plain read of the picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "../tools/grid-corpus/chart_render.hpp"
#include "../tools/grid-corpus/jpeg.hpp"
#include "api/grid.h"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/parallel.hpp"

namespace {

using namespace tavrin;
using gridcorpus::Image;

// Times grid, stitch-count and border estimation on one synthetic page, with a plain pixel read as
// the yardstick. The page is built once, on first use and outside the timed loops, and shared by
// all the benchmarks. It also owns the parameter block and the output buffers for the grid call.
// The grid runs change the mask they are given, so each iteration starts from a fresh copy.
constexpr int kWidth = 4000, kHeight = 3000, kColumns = 150, kRows = 110;

// The picture, the buffers the block points to, and the block itself. The block holds addresses
// into these vectors, so resizing one after page() has filled the block would leave a stale
// address. The mask is the unchanged master; maskCopy is what the call receives.
struct Page {
  Image image;
  std::vector<uint8_t> mask, maskCopy, gridOverlay, cellOverlay, dst;
  std::vector<int32_t> cellX, cellY;
  std::vector<unsigned char> geometry;
  unsigned char block[TAVRIN_GRID_ESTIMATE_SIZE] = {};
};

// Builds the page in a static's initialiser, so the cost falls on the first caller only. Fixed
// seeds keep the input the same from run to run.
Page& page() {
  static Page p = [] {
    Page pg;
    gridcorpus::ChartSpec spec;
    spec.columns = kColumns;
    spec.rows = kRows;
    // 150 columns at 26.6 pixels take 3990 and 110 rows take 2926, which nearly fills 4000 x 3000.
    spec.pitch = 26.6;
    spec.lineWidth = 2;
    spec.tenthLines = true;
    spec.symbols = true;
    spec.colours = 24;
    spec.seed = 12;
    gridcorpus::Chart chart = gridcorpus::render_chart(spec);
    pg.image = Image(kWidth, kHeight, spec.paper);
    // Rows are copied one by one because the chart and the page may differ in width. The smaller
    // size wins in each direction, and what the chart does not reach stays paper.
    for (int y = 0; y < std::min(kHeight, chart.image.height); ++y)
      std::memcpy(pg.image.px(0, y), chart.image.px(0, y), std::size_t(std::min(kWidth, chart.image.width)) * 4);
    // The order follows a photo: soft optics first, then sensor noise, then compression of both.
    gridcorpus::blur(pg.image, 1.0);
    gridcorpus::add_noise(pg.image, 4, 7);
    gridcorpus::jpeg_round_trip(pg.image, 85);
    // A few hundred traced strokes along grid lines, three pixels wide.
    pg.mask.assign(pg.image.rgba.size(), 0);
    std::mt19937 rng(5);
    for (int s = 0; s < 400; ++s) {
      const bool horizontal = rng() % 2 == 0;
      // Starting lines run from 1 to 100 and lengths from 1 to 4, so the highest line index used
      // is 100 + 3 + 1 = 104, within the 110 rows and 150 columns.
      const int i = 1 + int(rng() % 100), j = 1 + int(rng() % 100), len = 1 + int(rng() % 4);
      for (int k = 0; k < len; ++k) {
        // The cell's two ends along the stroke, taken from the chart's real line positions, so the
        // strokes follow the printed grid even though the pitch is not whole.
        const int a = horizontal ? chart.xLines[j + k] : chart.yLines[i + k];
        const int b = horizontal ? chart.xLines[j + k + 1] : chart.yLines[i + k + 1];
        const int fixed = horizontal ? chart.yLines[i] : chart.xLines[j];
        for (int t = a; t <= b; ++t)
          for (int d = -1; d <= 1; ++d) {
            // t runs along the stroke and d across it; a vertical stroke swaps the two.
            const int x = horizontal ? t : fixed + d, y = horizontal ? fixed + d : t;
            uint8_t* m = pg.mask.data() + (std::size_t(y) * kWidth + x) * 4;
            m[0] = 255, m[1] = 235, m[2] = 30, m[3] = 254;
          }
      }
    }
    const std::size_t px = std::size_t(kWidth) * kHeight;
    pg.gridOverlay.resize(px * 4);
    pg.cellOverlay.resize(px * 4);
    pg.dst.resize(std::size_t(kColumns) * kRows * 4);
    pg.cellX.resize(px);
    pg.cellY.resize(px);
    // A chart has one more line than cells in each direction, hence the + 1 for both.
    pg.geometry.resize(TAVRIN_GRID_GEOMETRY_SIZE(kRows + 1, kColumns + 1));
    ext::Block b(pg.block);
    // Addresses are taken after all the resizing above. Returning pg moves the vectors or builds
    // them in place, so their heap storage, and with it these addresses, stays put.
    const auto addr = [](const void* q) { return uint64_t(reinterpret_cast<uintptr_t>(q)); };
    b.set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_WIDTH, kWidth);
    b.set_i32(TAVRIN_GRID_ESTIMATE_IMAGE_HEIGHT, kHeight);
    b.set_i32(TAVRIN_GRID_ESTIMATE_GRID_COLUMNS, kColumns);
    b.set_i32(TAVRIN_GRID_ESTIMATE_GRID_ROWS, kRows);
    b.set_f64(TAVRIN_GRID_ESTIMATE_GRID_BIAS, 0.25 * 0.45);
    b.set_f64(TAVRIN_GRID_ESTIMATE_CENTER_WEIGHT, 0.13 * 3);
    b.set_u64(TAVRIN_GRID_ESTIMATE_GRID_OVERLAY, addr(pg.gridOverlay.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_OVERLAY, addr(pg.cellOverlay.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_DST_PIXELS, addr(pg.dst.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_INDEX_X, addr(pg.cellX.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_CELL_INDEX_Y, addr(pg.cellY.data()));
    b.set_i32(TAVRIN_GRID_ESTIMATE_FLAGS, TAVRIN_GRID_FLAG_POINTER_MODE | TAVRIN_GRID_FLAG_GEOMETRY);
    b.set_u64(TAVRIN_GRID_ESTIMATE_SOURCE_PIXELS, addr(pg.image.rgba.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT, addr(pg.geometry.data()));
    b.set_i32(TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES, int32_t(pg.geometry.size()));
    return pg;
  }();
  return p;
}

// The benchmark library may call a function several times while it picks an iteration count;
// remembering the labels keeps the print to one per label. The label is stored before the log is
// read, so a missing log is not tried again.
void print_timing_once(const char* label) {
  static std::string printed;
  if (printed.find(label) != std::string::npos) return;
  printed += label;
  std::ifstream in(ext::OperationDebugLog::path_for(TAVRIN_GRID_ESTIMATE_LOG_NAME), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string log = all.str();
  const auto at = log.find("--- timing ---");
  if (at == std::string::npos) return;
  std::string block = log.substr(at, log.find("total", at) + 40 - at);
  // The log may have CR LF line ends; without the CRs the output stays plain on a terminal.
  block.erase(std::remove(block.begin(), block.end(), '\r'), block.end());
  std::fprintf(stderr, "[%s] last call's log:\n%s\n", label, block.substr(0, block.find('\n', block.find("total"))).c_str());
}

// Runs the grid call with the given number of processors; 0 turns the override off and uses the
// machine's own count.
void run_grid(benchmark::State& state, unsigned processors) {
  Page& p = page();
  ext::SetProcessorCountForTesting(processors, processors != 0);
  ext::Block(p.block).set_u64(TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK, uint64_t(reinterpret_cast<uintptr_t>(p.maskCopy.data())));
  for (auto _ : state) {
    state.PauseTiming();
    p.maskCopy = p.mask;  // the mask is cleaned in place
    // The address is set again after each copy, since the first assignment into an empty maskCopy
    // allocates its storage.
    ext::Block(p.block).set_u64(TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK,
                                uint64_t(reinterpret_cast<uintptr_t>(p.maskCopy.data())));
    state.ResumeTiming();
    if (EstimateGridImage(p.block) != 1.0) state.SkipWithError("EstimateGridImage failed");
  }
  // The override is global, so it is lifted here or the next benchmarks would run under it too.
  ext::SetProcessorCountForTesting(0, false);
  print_timing_once(processors == 1 ? "one worker" : "all workers");
}

void BM_EstimateGridImage(benchmark::State& state) { run_grid(state, 0); }
void BM_EstimateGridImageOneWorker(benchmark::State& state) { run_grid(state, 1); }

void BM_EstimateStitchCount(benchmark::State& state) {
  Page& p = page();
  unsigned char block[TAVRIN_GRID_STITCH_SIZE] = {};
  ext::Block b(block);
  b.set_u64(TAVRIN_GRID_STITCH_IMAGE_PIXELS, uint64_t(reinterpret_cast<uintptr_t>(p.image.rgba.data())));
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_WIDTH, kWidth);
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_HEIGHT, kHeight);
  // The crop is as large as the picture, and the block's other fields stay zero.
  b.set_i32(TAVRIN_GRID_STITCH_CROP_WIDTH, kWidth);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_HEIGHT, kHeight);
  for (auto _ : state)
    if (EstimateStitchCount(block, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_STITCH_SIZE) != 1.0)
      state.SkipWithError("EstimateStitchCount failed");
  // The result is a small block inside the request block, so it is read at its own offset. These
  // counters show the last call's answer, to be held against the true 150 x 110.
  state.counters["across"] = ext::Block(block + TAVRIN_GRID_STITCH_RESULT).i32(TAVRIN_GRID_STITCH_RESULT_WIDTH);
  state.counters["down"] = ext::Block(block + TAVRIN_GRID_STITCH_RESULT).i32(TAVRIN_GRID_STITCH_RESULT_HEIGHT);
}

void BM_EstimateBorders(benchmark::State& state) {
  Page& p = page();
  unsigned char block[TAVRIN_GRID_BORDERS_SIZE] = {};
  ext::Block b(block);
  b.set_u64(TAVRIN_GRID_BORDERS_IMAGE_PIXELS, uint64_t(reinterpret_cast<uintptr_t>(p.image.rgba.data())));
  b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_WIDTH, kWidth);
  b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_HEIGHT, kHeight);
  for (auto _ : state)
    if (EstimateBorders(block, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_BORDERS_SIZE, 5) != 1.0)
      state.SkipWithError("EstimateBorders failed");
}

// One read of every pixel (a luma sum), the floor any full-picture pass
// stands on.
void BM_OneReadOfThePicture(benchmark::State& state) {
  Page& p = page();
  for (auto _ : state) {
    uint64_t sum = 0;
    const uint8_t* q = p.image.rgba.data();
    // The weights add up to 1000, so a white pixel adds 255000 and 12 million of them about 3 x
    // 10^12, too much for 32 bits. Alpha is skipped.
    for (std::size_t i = 0; i < p.image.rgba.size(); i += 4) sum += 299u * q[i] + 587u * q[i + 1] + 114u * q[i + 2];
    benchmark::DoNotOptimize(sum);
  }
}

// Worker threads do part of the work, so wall time is the measure, and CPU time is taken over the
// whole process rather than the calling thread.
BENCHMARK(BM_EstimateGridImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EstimateGridImageOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EstimateStitchCount)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EstimateBorders)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OneReadOfThePicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
