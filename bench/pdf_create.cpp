// CreatePdf on a chart export of 63 RGB sheets of 1152 x 1472 with their
// back-stitch files (a 500 x 500 chart with about 5,000 back stitches), beside
// img2pdf on the same PNGs and beside copying the PNG bytes three times.
// "cpu_s" is the CPU time of the whole process (all threads) or of the child
// process per run; wall time is the real time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "api/backstitch.h"
#include "api/pdf.h"
#include "core/args.hpp"
#include "msgbox/msgbox.hpp"
#include "cpu_time.hpp"

namespace fs = std::filesystem;

namespace {

using bench::cpu_seconds;

// Builds the input files in its constructor and deletes the whole folder, results included, in its
// destructor.
struct SheetSet {
  fs::path folder, out;
  std::vector<fs::path> pngs;
  SheetSet() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a string literal.
    char pattern[] = "/tmp/tavrin-bench-pdf-XXXXXX";
    folder = ::mkdtemp(pattern);
    out = folder / "out";
    fs::create_directory(out);
    // A fixed seed gives the same chart and stitches in each run; adding or reordering rng() calls
    // changes all data drawn after them.
    std::mt19937 rng(7);
    std::vector<uint32_t> palette(30);
    for (auto& c : palette) c = rng() & 0xFFFFFF;
    // The chart, one colour per stitch, in runs.
    std::vector<uint32_t> chart(500 * 500);
    // About one cell in seven draws a random palette entry and the rest take entry 0. The next
    // loop then copies the previous cell two times in three, which forms the runs; these may
    // continue from one chart row into the next.
    for (auto& c : chart) c = palette[(rng() % 7 == 0) ? rng() % palette.size() : 0];
    for (size_t i = 1; i < chart.size(); ++i)
      if (rng() % 3) chart[i] = chart[i - 1];
    std::string segments;
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
      int32_t x1 = static_cast<int32_t>(rng() % 998), y1 = static_cast<int32_t>(rng() % 998);
      // A record is five 32-bit integers, 20 bytes: both end points and the colour. Coordinates
      // stay below 1000, twice the chart's 500 cells. The 5,000 records make 100,000 bytes, and
      // every sheet's .bs file gets the full list.
      int32_t rec[5] = {x1, y1, x1 + 2, y1 + static_cast<int32_t>(rng() % 3), static_cast<int32_t>(palette[rng() % 30])};
      segments.append(reinterpret_cast<const char*>(rec), sizeof rec);
    }
    std::vector<uint8_t> px(1152 * 1472 * 3);
    for (int page = 0; page < 63; ++page) {
      // The 63 sheets form 9 columns by 7 rows, each showing 60 x 80 cells. Page 62 starts at
      // column 480 and row 480, so only 20 x 20 of its cells lie on the chart and the rest stays
      // white.
      const int first_col = (page % 9) * 60, first_row = (page / 9) * 80;
      for (int y = 0; y < 1472; ++y)
        for (int x = 0; x < 1152; ++x) {
          uint8_t* p = &px[(static_cast<size_t>(y) * 1152 + x) * 3];
          // Cells are 16 pixels wide after a 96-pixel margin. On page 10, pixel (120, 200) gives
          // cx = 1 + 60 = 61 and cy = 6 + 80 = 86, which is chart index 43061. Division truncates
          // towards zero, so x = 95 would also land in the first cell; the x and y tests below
          // keep the margin out.
          const int cx = (x - 96) / 16 + first_col, cy = (y - 96) / 16 + first_row;
          uint32_t c = 0xFFFFFF;
          if (x >= 96 && y >= 96 && x < 96 + 960 && y < 96 + 1280 && cx < 500 && cy < 500) {
            // The first pixel row and column of each cell form the dark grid line.
            c = ((x - 96) % 16 == 0 || (y - 96) % 16 == 0) ? 0x404040 : chart[static_cast<size_t>(cy) * 500 + cx];
          }
          p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
        }
      char name[64];
      if (page == 0) std::snprintf(name, sizeof name, "dmc information_0");
      else std::snprintf(name, sizeof name, "rose_%2d", page);
      const fs::path png = folder / (std::string(name) + ".png");
      stbi_write_png(png.c_str(), 1152, 1472, 3, px.data(), 1152 * 3);
      pngs.push_back(png);
      // Header bytes not set below stay zero. Origin, cell size, columns and rows repeat the
      // numbers used to draw the pixels, so the two must change together.
      std::string bs(TAVRIN_BS_FILE_HEADER_SIZE, '\0');
      tavrin::ext::block_put<int32_t>(bs.data(), TAVRIN_BS_FILE_VERSION, 1);
      tavrin::ext::block_put<double>(bs.data(), TAVRIN_BS_FILE_ORIGIN_X, 96);
      tavrin::ext::block_put<double>(bs.data(), TAVRIN_BS_FILE_ORIGIN_Y, 96);
      tavrin::ext::block_put<double>(bs.data(), TAVRIN_BS_FILE_CELL_SIZE, 16);
      tavrin::ext::block_put<int32_t>(bs.data(), TAVRIN_BS_FILE_FIRST_COLUMN, first_col);
      tavrin::ext::block_put<int32_t>(bs.data(), TAVRIN_BS_FILE_FIRST_ROW, first_row);
      tavrin::ext::block_put<int32_t>(bs.data(), TAVRIN_BS_FILE_COLUMNS, 60);
      tavrin::ext::block_put<int32_t>(bs.data(), TAVRIN_BS_FILE_ROWS, 80);
      tavrin::ext::block_put<double>(bs.data(), TAVRIN_BS_FILE_LINE_WIDTH, 0.25);
      tavrin::ext::block_put<int32_t>(bs.data(), TAVRIN_BS_FILE_COUNT, count);
      std::ofstream(folder / (std::string(name) + ".bs"), std::ios::binary) << bs << segments;
    }
  }
  ~SheetSet() {
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// The first call builds all the sheets and later ones reuse them. The benchmarks call it ahead of
// their loops, so that work is not timed.
SheetSet& sheets() {
  static SheetSet s;
  return s;
}

// Drops any message box passed to the hook, so that a run can go on unattended.
void quiet_box(const std::string&, const std::string&, tavrin::platform::MessageIcon) {}

void BM_CreatePdf(benchmark::State& state) {
  SheetSet& s = sheets();
  tavrin::platform::set_message_box_hook_for_testing(quiet_box);
  double cpu = 0;
  for (auto _ : state) {
    const double before = cpu_seconds(RUSAGE_SELF);
    if (CreatePdf(s.folder.c_str(), s.out.c_str(), "bench") != 1.0) state.SkipWithError("CreatePdf failed");
    cpu += cpu_seconds(RUSAGE_SELF) - before;
  }
  // The sum over all iterations is divided by their number when reported, giving CPU seconds per
  // run.
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["bytes"] = static_cast<double>(fs::file_size(s.out / "bench.pdf"));
}
BENCHMARK(BM_CreatePdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Img2pdf(benchmark::State& state) {
  SheetSet& s = sheets();
  std::string command = "img2pdf --pagesize Letter -o '" + (s.out / "img2pdf.pdf").string() + "'";
  // The quotes are needed because the sheet names contain spaces.
  for (const fs::path& p : s.pngs) command += " '" + p.string() + "'";
  double cpu = 0;
  for (auto _ : state) {
    // RUSAGE_CHILDREN covers only children that have ended and been waited for. std::system waits,
    // so the difference holds the whole cost of this command.
    const double before = cpu_seconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) state.SkipWithError("img2pdf failed (is it installed?)");
    cpu += cpu_seconds(RUSAGE_CHILDREN) - before;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Img2pdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Reading every PNG and writing its bytes three times: the floor of any
// writer that embeds the sheets.
void BM_CopyPngBytesThreeTimes(benchmark::State& state) {
  SheetSet& s = sheets();
  double cpu = 0;
  for (auto _ : state) {
    const double before = cpu_seconds(RUSAGE_SELF);
    std::ofstream out(s.out / "copy.bin", std::ios::binary);
    // Each round opens and reads the PNGs again, so the reading is repeated along with the
    // writing.
    for (int k = 0; k < 3; ++k)
      for (const fs::path& p : s.pngs) out << std::ifstream(p, std::ios::binary).rdbuf();
    cpu += cpu_seconds(RUSAGE_SELF) - before;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CopyPngBytesThreeTimes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
