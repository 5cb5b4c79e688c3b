// A photograph of a printed chart, rendered here with known cells and back
// stitches, then blurred, noised and JPEG-compressed, read into stitches
// through the real program's Capture Chart wizard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pdf/journey_steps.hpp"
#include "platform/imaging/fixtures.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test::journey {
namespace {

namespace fs = std::filesystem;

constexpr int kC = 40, kR = 24;     // stitches
constexpr int kCell = 16;           // pixels a stitch takes on the print
constexpr int kMargin = 24;         // paper around the chart
constexpr uint32_t kInk = 0x000000;       // grid lines
constexpr uint32_t kBackInk = 0x5C184E;   // back stitches, in their thread (DMC 550)

// Back-stitch runs in stitch corners, straight lines each: along a row and a
// column of the grid, and both diagonals.
const std::vector<StitchRun> kBackStitches = {{{3, 3}, {9, 3}}, {{12, 2}, {12, 7}}, {{20, 4}, {24, 8}}, {{33, 12}, {29, 16}}};

// The printed chart as RGB pixels: white paper, cells of their thread (no
// black cells: black is the grid's ink), a thin grid with every tenth line and
// the border bold, the back stitches as thick lines of their thread.
std::vector<float> print(const Chart& chart, int& w, int& h) {
  w = 2 * kMargin + kC * kCell + 1;
  h = 2 * kMargin + kR * kCell + 1;
  std::vector<float> px(static_cast<size_t>(w) * h * 3, 255.f);
  auto set = [&](int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float* p = &px[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<float>(rgb >> 16 & 0xFF), p[1] = static_cast<float>(rgb >> 8 & 0xFF),
    p[2] = static_cast<float>(rgb & 0xFF);
  };
  for (int r = 0; r < kR; ++r)
    for (int c = 0; c < kC; ++c)
      for (int j = 0; j < kCell; ++j)
        for (int i = 0; i < kCell; ++i) set(kMargin + c * kCell + i, kMargin + r * kCell + j, chart.at(c, r));
  for (int k = 0; k <= kC; ++k) {
    const int bold = k % 10 == 0 || k == kC ? 1 : 0;
    for (int y = kMargin; y <= kMargin + kR * kCell; ++y)
      for (int d = -bold; d <= bold; ++d) set(kMargin + k * kCell + d, y, kInk);
  }
  for (int k = 0; k <= kR; ++k) {
    const int bold = k % 10 == 0 || k == kR ? 1 : 0;
    for (int x = kMargin; x <= kMargin + kC * kCell; ++x)
      for (int d = -bold; d <= bold; ++d) set(x, kMargin + k * kCell + d, kInk);
  }
  for (const StitchRun& l : kBackStitches) {
    const double x1 = kMargin + l[0].first * kCell, y1 = kMargin + l[0].second * kCell;
    const double x2 = kMargin + l[1].first * kCell, y2 = kMargin + l[1].second * kCell;
    const int steps = static_cast<int>(std::hypot(x2 - x1, y2 - y1)) * 2;
    for (int s = 0; s <= steps; ++s) {
      const double x = x1 + (x2 - x1) * s / steps, y = y1 + (y2 - y1) * s / steps;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
          set(static_cast<int>(std::lround(x)) + i, static_cast<int>(std::lround(y)) + j, kBackInk);
    }
  }
  return px;
}

// The camera: a 3 x 3 blur, then noise of up to 6 levels from a fixed seed.
std::vector<uint8_t> photograph(const std::vector<float>& px, int w, int h) {
  std::vector<uint8_t> out(px.size());
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        float sum = 0;
        int n = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            const int xx = x + i, yy = y + j;
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
            sum += px[(static_cast<size_t>(yy) * w + xx) * 3 + ch];
            ++n;
          }
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(static_cast<int>(seed >> 24) % 13 - 6);
        out[(static_cast<size_t>(y) * w + x) * 3 + ch] =
            static_cast<uint8_t>(std::clamp(sum / n + noise, 0.f, 255.f));
      }
  return out;
}

TEST(CaptureJourney, APhotographedChartIsReadIntoStitches) {
  TempDir dir;
  const std::string area = dir.file("area");
  // The block chart without its black thread.
  Chart chart = block_chart(kC, kR);
  for (uint32_t& v : chart.cells)
    if (v == 0x000000) v = kThreads[1].rgb;
  int w = 0, h = 0;
  const std::vector<float> printed = print(chart, w, h);
  const std::vector<uint8_t> photo = photograph(printed, w, h);
  const std::string jpg = dir.file("photo.jpg");
  ASSERT_TRUE(write_jpeg(jpg, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 3, photo, {}, 85, false));

  ProgramDriver p(area);
  p.frames(10);
  open_through_chooser(p, jpg);
  const std::string project = area + "/Files/Edit/photo.tavr";
  ASSERT_TRUE(p.run_until([&] { return fs::exists(project); }, 200)) << p.stderr_text();
  const auto traceRuns = [&] {
    for (const StitchRun& run : kBackStitches) {
      p.move(1200, 600);  // the pointer off the picture
      const auto view = measure_chart_lattice(p.shot(), kC, kR);
      ASSERT_TRUE(view);
      trace_run(p, *view, run);
    }
  };
  const auto captured = capture_and_save(p, project, dir.file("captured.png"), traceRuns);
  ASSERT_TRUE(captured);
  const Chart got = main_layer(*captured);
  EXPECT_EQ(got.w, kC);
  EXPECT_EQ(got.h, kR);
  if (got.w == kC && got.h == kR) {
    // A cell is read when its colour is nearest its own thread among the
    // chart's (the grid and the cell sampling are right), and matched when
    // it is nearest its own thread in the whole table (the colour is true
    // enough to need no thread assignment).
    const auto table = dmc_table();
    std::vector<std::pair<std::string, uint32_t>> palette;
    for (const Thread& t : kThreads)
      if (t.rgb != 0x000000) palette.emplace_back(t.number, t.rgb);
    int read = 0, matched = 0;
    std::map<std::string, int> misses;
    for (int y = 0; y < kR; ++y)
      for (int x = 0; x < kC; ++x) {
        const std::string want = thread_number(chart.at(x, y));
        read += nearest_dmc(palette, got.at(x, y)) == want;
        const std::string dmc = nearest_dmc(table, got.at(x, y));
        if (dmc == want)
          ++matched;
        else
          ++misses[want + " as " + dmc];
      }
    std::printf("cells read: %d of %d; matched to their DMC thread: %d\n", read, kC * kR, matched);
    for (const auto& [what, n] : misses) std::printf("  %s: %d\n", what.c_str(), n);
    EXPECT_GE(read, kC * kR * 98 / 100);
    // The back stitches as half-stitch steps, whatever thread they got.
    const auto steps = back_steps(*captured);
    size_t wanted = 0;
    int found = 0;
    for (const StitchRun& run : kBackStitches) {
      const auto want = expected_steps({run}, kBackInk);
      int here = 0;
      for (const auto& [segment, colour] : want) here += steps.count(segment) > 0;
      std::printf("  run (%d, %d)-(%d, %d): %d of %zu steps\n", run[0].first, run[0].second, run[1].first,
                  run[1].second, here, want.size());
      found += here;
      wanted += want.size();
    }
    std::printf("back-stitch steps recovered: %d of %zu (%zu read)\n", found, wanted, steps.size());
    EXPECT_EQ(static_cast<size_t>(found), wanted) << "every traced step comes back, along rows as along columns";
    EXPECT_EQ(steps.size(), static_cast<size_t>(found)) << "back stitches read where none was traced";
  }
  const char* keep = std::getenv("TAVRIN_E2E_KEEP");
  if (keep != nullptr && ::testing::Test::HasFailure())
    fs::copy(dir.path(), keep, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test::journey
