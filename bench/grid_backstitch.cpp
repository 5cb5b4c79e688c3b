// Back-stitch recovery on the 12-megapixel page of the grid benchmark (a
// 150 x 110 chart filling a 4000 x 3000 picture, blurred, noised and
// JPEG-compressed): EstimateGridImage with a segment list and a mask of about
// 300 traced back stitches, with a mask of 2 x 2 specks over 30 % of the
// cells, and with an 80 x 80 solid area at alpha 254 among the strokes. Each
// prints the back-stitch stage's share of the call from the log's timing.
// Then EstimateNoGridImage on a 12-megapixel gridless chart beside one read
// of the picture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "../tools/grid-corpus/backstitch.hpp"
#include "api/grid.h"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/parallel.hpp"

namespace {

using namespace tavrin;
using gridcorpus::Image;

// Times back-stitch recovery under three masks, and then the gridless estimator. The three mask
// runs share one page and one parameter block and differ only in which mask is copied in before
// each call. The stage's own time is not measured here but read back from the log that the call
// writes, so the labels must match that log exactly. The gridless runs have their own picture and
// block, also built once on first use.
constexpr int kWidth = 4000, kHeight = 3000, kColumns = 150, kRows = 110;

// strokes, specks and solid are masters that stay unchanged; maskCopy is the one handed to the
// call. The block holds addresses into the other vectors, which must therefore keep their size
// once page() has returned. stitches keeps the length of the generated list.
struct Page {
  Image image;
  std::vector<uint8_t> strokes, specks, solid, maskCopy, gridOverlay, cellOverlay, dst, green;
  std::vector<int32_t> cellX, cellY;
  std::vector<unsigned char> geometry, segments;
  unsigned char block[TAVRIN_GRID_ESTIMATE_SIZE] = {};
  int stitches = 0;
};

// Builds the chart, the three masks and the block once, with fixed seeds. The first benchmark to
// ask pays for it before its timed loop begins.
Page& page() {
  static Page p = [] {
    Page pg;
    gridcorpus::ChartSpec spec;
    spec.columns = kColumns;
    spec.rows = kRows;
    spec.pitch = 26.6;
    spec.lineWidth = 2;
    spec.tenthLines = true;
    spec.colours = 24;
    spec.seed = 12;
    gridcorpus::Chart chart = gridcorpus::render_chart(spec);
    std::mt19937 rng(5);
    const std::vector<gridcorpus::TrueStitch> list = gridcorpus::make_stitches(kColumns, kRows, 300, rng);
    pg.stitches = int(list.size());
    // The same list goes into the picture and the mask, so the mask marks stitches that are really
    // printed there. Both have the chart's size at this point, not the page's.
    gridcorpus::print_stitches(chart.image, pg.strokes, chart.xLines, chart.yLines, spec.lineWidth, list,
                               gridcorpus::MaskStyle::Stroke, rng);
    pg.image = Image(kWidth, kHeight, spec.paper);
    std::vector<uint8_t> strokes(pg.image.rgba.size(), 0);
    for (int y = 0; y < std::min(kHeight, chart.image.height); ++y) {
      const std::size_t n = std::size_t(std::min(kWidth, chart.image.width)) * 4;
      std::memcpy(pg.image.px(0, y), chart.image.px(0, y), n);
      // The two sides have different row lengths: the mask just made is as wide as the chart, the
      // new one as wide as the page. Copying it in one piece would shear the strokes away from the
      // picture.
      std::memcpy(strokes.data() + std::size_t(y) * kWidth * 4, pg.strokes.data() + std::size_t(y) * chart.image.width * 4, n);
    }
    pg.strokes = std::move(strokes);
    // Only the picture is degraded; the masks keep their sharp edges.
    gridcorpus::blur(pg.image, 1.0);
    gridcorpus::add_noise(pg.image, 4, 7);
    gridcorpus::jpeg_round_trip(pg.image, 85);
    // 2 x 2 specks in 30 % of the cells.
    pg.specks.assign(pg.image.rgba.size(), 0);
    // The upper bound leaves room for the second pixel of a speck: the largest x is 3997, so x + 1
    // is at most 3998.
    std::uniform_int_distribution<int> px(0, kWidth - 3), py(0, kHeight - 3);
    // 150 x 110 x 3 / 10 gives 4950 specks. They fall anywhere on the page, so a cell can get more
    // than one.
    for (int i = 0; i < kColumns * kRows * 3 / 10; ++i) {
      const int x = px(rng), y = py(rng);
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) gridcorpus::paint_mask(pg.specks, kWidth, x + dx, y + dy, 255);
    }
    // An 80 x 80 solid area among the strokes.
    pg.solid = pg.strokes;
    // 80 x 80 = 6400 mask pixels, about three cells each way at a pitch of 26.6, painted over
    // whatever strokes lie there.
    for (int y = 1500; y < 1580; ++y)
      for (int x = 2000; x < 2080; ++x) gridcorpus::paint_mask(pg.solid, kWidth, x, y, 254);
    const std::size_t n = std::size_t(kWidth) * kHeight;
    pg.gridOverlay.resize(n * 4);
    pg.cellOverlay.resize(n * 4);
    pg.green.resize(n * 4);
    pg.dst.resize(std::size_t(kColumns) * kRows * 4);
    pg.cellX.resize(n);
    pg.cellY.resize(n);
    pg.geometry.resize(TAVRIN_GRID_GEOMETRY_SIZE(kRows + 1, kColumns + 1));
    // Room for four segments per cell, 66000 in all. The LL makes the size calculation 64-bit.
    pg.segments.resize(std::size_t(TAVRIN_CAPTURE_SEGMENTS_BYTES(4LL * kColumns * kRows)));
    ext::Block b(pg.block);
    // Filled in only after the resizing above, because the block stores bare addresses of the
    // vectors' storage.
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
    b.set_u64(TAVRIN_GRID_ESTIMATE_SEGMENTS_OUT, addr(pg.segments.data()));
    b.set_i32(TAVRIN_GRID_ESTIMATE_FLAGS, TAVRIN_GRID_FLAGS_CAPTURE);
    b.set_u64(TAVRIN_GRID_ESTIMATE_SOURCE_PIXELS, addr(pg.image.rgba.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT, addr(pg.geometry.data()));
    b.set_i32(TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES, int32_t(pg.geometry.size()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY, addr(pg.green.data()));
    b.set_u64(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY_BYTES, pg.green.size());
    return pg;
  }();
  return p;
}

// Reads the whole log of the latest grid call. A file that cannot be opened gives an empty string,
// which log_number turns into zeros.
std::string last_log() {
  std::ifstream in(ext::OperationDebugLog::path_for(TAVRIN_GRID_ESTIMATE_LOG_NAME), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The number after `label` in the log (0 when missing).
double log_number(const std::string& log, const std::string& label) {
  const auto at = log.find(label);
  // atof skips leading spaces and stops at the first character that is not part of the number, so
  // "12.5 ms" gives 12.5. The first match of the label counts.
  return at == std::string::npos ? 0.0 : std::atof(log.c_str() + at + label.size());
}

// Runs the grid call with one of the page's masks, chosen through a member pointer, and adds up
// the stage and total times that each call logged.
void run_stage(benchmark::State& state, const std::vector<uint8_t> Page::*mask, const char* name) {
  Page& p = page();
  // A fixed count of eight makes runs on different machines split the work alike; it is lifted
  // again after the loop.
  ext::SetProcessorCountForTesting(8, true);
  double stageMs = 0, totalMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.maskCopy = p.*mask;  // the mask is cleaned in place
    // Set after the copy, since an assignment that needs more room moves maskCopy's storage.
    ext::Block(p.block).set_u64(TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK,
                                uint64_t(reinterpret_cast<uintptr_t>(p.maskCopy.data())));
    state.ResumeTiming();
    if (EstimateGridImage(p.block) != 1.0) state.SkipWithError("EstimateGridImage failed");
    // Reading and searching the log is left out of the measured time. It has to happen in every
    // iteration, so that each call's figures enter the sums.
    state.PauseTiming();
    const std::string log = last_log();
    stageMs += log_number(log, "  segments + diag  : ");
    totalMs += log_number(log, "  total            : ");
    state.ResumeTiming();
  }
  ext::SetProcessorCountForTesting(0, false);
  const std::string log = last_log();
  state.counters["segments"] = ext::block_get<int32_t>(p.segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT);
  // The average per call, while the segment count and the coverage come from the last call alone.
  state.counters["stage_ms"] = stageMs / double(state.iterations());
  // The share is taken from the sums, so longer calls weigh more: 30 ms and 50 ms of 200 ms each
  // give 80 / 400 = 20 %. Without any logged total it is 0.
  state.counters["stage_share_pct"] = totalMs > 0 ? 100.0 * stageMs / totalMs : 0;
  state.counters["coverage_pct"] = log_number(log, "  mask coverage    : ");
  const auto cut = log.find("--- back-stitch segments ---");
  if (cut != std::string::npos) {
    static std::string shown;
    // Prints the section once per mask name, however often the library repeats the function, and
    // cuts it at 1400 characters.
    if (shown.find(name) == std::string::npos) {
      shown += name;
      std::string section = log.substr(cut, 1400);
      std::fprintf(stderr, "[%s]\n%s\n", name, section.c_str());
    }
  }
}

void BM_BackStitchStrokes(benchmark::State& state) { run_stage(state, &Page::strokes, "strokes"); }
void BM_BackStitchSpecks30(benchmark::State& state) { run_stage(state, &Page::specks, "specks 30 %"); }
void BM_BackStitchSolidArea(benchmark::State& state) { run_stage(state, &Page::solid, "solid area"); }

// Input for the gridless call. Unlike the grid block, which points to its picture, this one
// carries the pixels itself, right behind the header, so it takes the header plus 48,000,000
// bytes. The chart member is initialised before the constructor body, which relies on its size and
// picture.
struct Gridless {
  gridcorpus::GridlessChart chart = gridcorpus::render_gridless(150, 110, kWidth, kHeight, 24, 9);
  std::vector<unsigned char> block;
  std::vector<uint8_t> gridOverlay, cellOverlay, dst;
  Gridless() {
    const std::size_t n = std::size_t(kWidth) * kHeight;
    block.resize(TAVRIN_NOGRID_PIXELS + n * 4);
    gridOverlay.resize(n * 4);
    cellOverlay.resize(n * 4);
    dst.resize(std::size_t(chart.columns) * chart.rows * 4);
    ext::Block b(block.data());
    const auto addr = [](const void* q) { return uint64_t(reinterpret_cast<uintptr_t>(q)); };
    b.set_i32(TAVRIN_NOGRID_IMAGE_WIDTH, kWidth);
    b.set_i32(TAVRIN_NOGRID_IMAGE_HEIGHT, kHeight);
    // Columns and rows are taken from the rendered chart, as is the size of dst, so the block and
    // its output buffer agree.
    b.set_i32(TAVRIN_NOGRID_GRID_COLUMNS, chart.columns);
    b.set_i32(TAVRIN_NOGRID_GRID_ROWS, chart.rows);
    b.set_f64(TAVRIN_NOGRID_CENTER_WEIGHT, 0.39);
    b.set_i32(TAVRIN_NOGRID_LINE_WIDTH, 1);
    b.set_u64(TAVRIN_NOGRID_GRID_OVERLAY, addr(gridOverlay.data()));
    b.set_u64(TAVRIN_NOGRID_CELL_OVERLAY, addr(cellOverlay.data()));
    b.set_u64(TAVRIN_NOGRID_DST_PIXELS, addr(dst.data()));
    std::memcpy(block.data() + TAVRIN_NOGRID_PIXELS, chart.picture.rgba.data(), n * 4);
  }
};

// One shared instance, built in place on first use and never copied, so the addresses in its block
// stay good.
Gridless& gridless() {
  static Gridless g;
  return g;
}

void BM_EstimateNoGridImage(benchmark::State& state) {
  Gridless& g = gridless();
  // The same eight processors as in the mask runs, so the timings can be set side by side.
  ext::SetProcessorCountForTesting(8, true);
  for (auto _ : state)
    if (EstimateNoGridImage(g.block.data()) != 1.0) state.SkipWithError("EstimateNoGridImage failed");
  ext::SetProcessorCountForTesting(0, false);
}

// One read of every pixel of the gridless picture (a luma sum).
void BM_OneReadOfTheGridlessPicture(benchmark::State& state) {
  Gridless& g = gridless();
  for (auto _ : state) {
    uint64_t sum = 0;
    const uint8_t* q = g.chart.picture.rgba.data();
    // The same weighted sum as a minimal pass: three colour bytes read per pixel, alpha skipped,
    // and a 64-bit total because 12 million pixels would overflow 32 bits.
    for (std::size_t i = 0; i < g.chart.picture.rgba.size(); i += 4) sum += 299u * q[i] + 587u * q[i + 1] + 114u * q[i + 2];
    benchmark::DoNotOptimize(sum);
  }
}

// Wall time decides, as the work is spread over threads; the CPU figure covers the whole process.
BENCHMARK(BM_BackStitchStrokes)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BackStitchSpecks30)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BackStitchSolidArea)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_EstimateNoGridImage)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OneReadOfTheGridlessPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
