// A page rendered at 300 dpi through the PDF library layer of the import,
// beside pdftoppm -r 300 on the same page (written to tmpfs). Two pages: a
// vector chart page drawn with cairo and a page that is one full-page image.
// "cpu_s" is the CPU time per run of the whole process, or of the child.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "pdf/import/extraction_run.hpp"
#include "pdf/pdf_library.hpp"
#include "cpu_time.hpp"

namespace fs = std::filesystem;
namespace lib = tavrin::platform::pdf;

namespace {

using bench::cpu_seconds;

// Makes both test pages in a fresh temporary folder, on the RAM-backed /dev/shm where it exists.
// An empty path marks a page that could not be made, and both render functions check for it before
// any work.
struct Pages {
  fs::path folder, chart, image;
  Pages() {
    const char* base = fs::exists("/dev/shm") ? "/dev/shm/tavrin-bench-render-XXXXXX" : "/tmp/tavrin-bench-render-XXXXXX";
    std::string pattern = base;
    // mkdtemp replaces the XXXXXX in place, so it needs the writable copy in pattern rather than
    // the literal.
    folder = ::mkdtemp(pattern.data());
    chart = folder / "chart.pdf";
    image = folder / "image.pdf";
    const std::string script = std::string(TAVRIN_SOURCE_DIR) + "/tests/data/pdf/make_chart_pdf.py";
    if (std::system(("/usr/bin/python3 '" + script + "' single '" + chart.string() + "'").c_str()) != 0) chart.clear();
    std::vector<uint8_t> px(2550 * 3300 * 3);
    // A row is 2550 * 3 = 7650 bytes, so i / 3 % 2550 is the column and i / 7650 the row. All
    // three channels of a pixel get the same value, wrapped modulo 256: column 100 of row 0 gives
    // 700, stored as 188.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i / 3 % 2550) * 7 + (i / 7650) * 3);
    const fs::path png = folder / "page.png";
    stbi_write_png(png.c_str(), 2550, 3300, 3, px.data(), 2550 * 3);
    // At 300 dpi the 2550 x 3300 picture makes a page of 8.5 x 11 inches, so a 300 dpi rendering
    // has one pixel for each pixel of the image.
    if (std::system(("img2pdf --imgsize 300dpi -o '" + image.string() + "' '" + png.string() + "'").c_str()) != 0)
      image.clear();
  }
  ~Pages() {
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Pages& pages() {
  // Built on the first call, which comes before any timed loop, and destroyed at program exit.
  static Pages p;
  return p;
}

void render_ours(benchmark::State& state, const fs::path& pdf) {
  if (pdf.empty()) return state.SkipWithError("test page could not be made");
  lib::initialise_library();
  int error = 0;
  // Opened once outside the loop, so the timings leave out opening the document, while each
  // pdftoppm run includes it.
  auto doc = lib::Document::open(pdf.string(), error);
  if (!doc) return state.SkipWithError("open failed");
  double cpu = 0;
  for (auto _ : state) {
    const double before = cpu_seconds(RUSAGE_SELF);
    tavrin::ext::pdf::RgbImage img;
    std::string message;
    if (!tavrin::ext::pdf::RenderPageToRgb(*doc, 1, img, message)) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(img.rgb.data());
    // img is freed after this reading, so its release counts in the wall time but not in cpu_s.
    cpu += cpu_seconds(RUSAGE_SELF) - before;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void render_pdftoppm(benchmark::State& state, const fs::path& pdf) {
  if (pdf.empty()) return state.SkipWithError("test page could not be made");
  const std::string command =
      "pdftoppm -r 300 -f 1 -l 1 '" + pdf.string() + "' '" + (pages().folder / "out").string() + "'";
  double cpu = 0;
  for (auto _ : state) {
    // RUSAGE_CHILDREN covers only children that have ended and been waited for; std::system waits,
    // so the difference holds the whole run, shell included.
    const double before = cpu_seconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm failed");
    cpu += cpu_seconds(RUSAGE_CHILDREN) - before;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_RenderChartPage(benchmark::State& s) { render_ours(s, pages().chart); }
void BM_PdftoppmChartPage(benchmark::State& s) { render_pdftoppm(s, pages().chart); }
void BM_RenderImagePage(benchmark::State& s) { render_ours(s, pages().image); }
void BM_PdftoppmImagePage(benchmark::State& s) { render_pdftoppm(s, pages().image); }
BENCHMARK(BM_RenderChartPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PdftoppmChartPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RenderImagePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PdftoppmImagePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
