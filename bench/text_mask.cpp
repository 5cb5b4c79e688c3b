// RenderTextMask on a 20-character line at letter heights 9 and 20, with warm
// font caches, in DejaVu Sans, a pixel-grid face and a line font. The first
// (cold) call of each face, which reads and checks the file, is printed apart.
//
// TrueTypeFuzzInput rows: each slow input of the text_truetype fuzz target
// (fuzz/corpus/text_truetype/slow-*) against the seed font of its size, doing
// the target's work (load, then its line at heights 6 and 24), alternated in
// pairs (bench/paired.hpp); cpu_ratio is the median ratio input / seed.
//
// Faces come from the install folder's fonts/ (TAVRIN_BIN_DIR, else the
// build's bin/ beside this program): Silkscreen.ttf and HersheySimplex.lines
// when the catalogue fonts are set up, else a pixel-grid face and a line font
// built here with comparable glyphs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tests/support/ttf_writer.hpp"
#include "api/text.h"
#include "core/args.hpp"
#include "paired.hpp"
#include "text/truetype.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kText = "The quick brown fox!";   // 20 characters
constexpr const char* kGridText = "HIIHHIHIIHHIHIHIIHHI";  // what the built grid face maps

fs::path install_fonts() {
  if (const char* bin = std::getenv("TAVRIN_BIN_DIR"); bin && *bin) return fs::path(bin) / "fonts";
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return exe.parent_path().parent_path() / "bin" / "fonts";
}

fs::path scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "tavrin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

// A line font with Hershey-like glyphs: each printable character a few
// strokes of a dozen points, 21 units from top to base.
std::string built_line_font() {
  std::string out = "top -21 base 0\n";
  char line[64];
  for (int cp = 33; cp < 127; ++cp) {
    out += std::to_string(cp) + " 20";
    for (int stroke = 0; stroke < 3; ++stroke) {
      out += stroke ? " |" : "";
      for (int k = 0; k < 12; ++k) {
        const double t = (k + stroke * 12 + cp) * 0.7;
        std::snprintf(line, sizeof line, " %.1f,%.1f", 8 + 7 * std::cos(t), -10.5 + 10 * std::sin(t * 1.3));
        out += line;
      }
    }
    out += "\n";
  }
  return out + "32 16\n";
}

struct Face {
  const char* name;
  std::string path;
  const char* text;
};

std::vector<Face> faces() {
  const fs::path fonts = install_fonts();
  std::vector<Face> list;
  list.push_back({"DejaVuSans", (fonts / "DejaVuSans.ttf").string(), kText});
  if (fs::exists(fonts / "Silkscreen.ttf")) {
    list.push_back({"Silkscreen", (fonts / "Silkscreen.ttf").string(), kText});
  } else {
    const fs::path p = scratch() / "grid.ttf";
    std::ofstream(p, std::ios::binary) << tavrin::test::build_ttf(tavrin::test::pixel_grid_face());
    list.push_back({"PixelGridBuilt", p.string(), kGridText});
  }
  if (fs::exists(fonts / "HersheySimplex.lines")) {
    list.push_back({"HersheySimplex", (fonts / "HersheySimplex.lines").string(), kText});
  } else {
    const fs::path p = scratch() / "strokes.lines";
    std::ofstream(p, std::ios::binary) << built_line_font();
    list.push_back({"LineFontBuilt", p.string(), kText});
  }
  return list;
}

std::vector<unsigned char> settings(double height) {
  std::vector<unsigned char> block(TAVRIN_TEXT_SETTINGS_SIZE, 0);
  tavrin::ext::Block s(block.data());
  s.set_f64(TAVRIN_TEXT_SETTINGS_LETTER_HEIGHT, height);
  s.set_f64(TAVRIN_TEXT_SETTINGS_LETTER_SPACING, 1);
  s.set_f64(TAVRIN_TEXT_SETTINGS_RED, 200);
  s.set_f64(TAVRIN_TEXT_SETTINGS_CAPACITY, 1 << 24);
  s.set_f64(TAVRIN_TEXT_SETTINGS_BACK_STITCH_MODE, 1);
  return block;
}

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the text_truetype fuzz target does with a file, `times` over.
void fuzz_target_work(const std::string& bytes, int times) {
  using namespace tavrin::ext::text;
  const std::vector<uint32_t> text = DecodeUtf8Lenient("HIXMWa0? \xC3\xA9");
  for (int i = 0; i < times; ++i) {
    TrueTypeFontEntry entry;
    if (!MakeTrueTypeFontEntry(bytes, entry)) continue;
    for (int32_t height : {6, 24}) {
      TextStyle style;
      style.letterHeight = height;
      style.bold = style.italic = height > 10;
      benchmark::DoNotOptimize(RenderTrueTypeLine(entry, text, style));
    }
  }
}

// Each slow fuzz input with the seed it is compared with: a hand-made font of
// the same size (a named .ttf that is neither a slow input nor a crash; the
// fuzzer's finds are named by their hash).
std::vector<std::pair<fs::path, fs::path>> fuzz_inputs_and_seeds() {
  const fs::path corpus = fs::path(TAVRIN_SOURCE_DIR) / "fuzz/corpus/text_truetype";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::pair<fs::path, fs::path>> out;
  for (const fs::path& slow : files) {
    if (slow.filename().string().rfind("slow-", 0) != 0) continue;
    for (const fs::path& seed : files) {
      const std::string name = seed.filename().string();
      if (name.rfind("slow-", 0) == 0 || name.rfind("crash-", 0) == 0 || seed.extension() != ".ttf") continue;
      if (fs::file_size(seed) == fs::file_size(slow)) {
        out.emplace_back(slow, seed);
        break;
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  for (const auto& [slow, seed] : fuzz_inputs_and_seeds()) {
    const std::string name =
        "TrueTypeFuzzInput/" + slow.filename().string() + "_vs_" + seed.filename().string();
    benchmark::RegisterBenchmark(
        name.c_str(),
        [slow = file_bytes(slow), seed = file_bytes(seed)](benchmark::State& state) {
          tavrin::bench::RunPaired(
              state, [] {}, [&] { return tavrin::bench::Measure([&] { fuzz_target_work(slow, 20); }); },
              [&] { return tavrin::bench::Measure([&] { fuzz_target_work(seed, 20); }); });
        })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  std::vector<unsigned char> out(1 << 24);
  std::vector<Face> list = faces();
  for (const Face& face : list) {
    const std::vector<unsigned char> block = settings(9);
    const auto start = std::chrono::steady_clock::now();
    const double rc = RenderTextMask(face.path.c_str(), face.text, block.data(), out.data());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("cold first call %-16s %8.3f ms (result %g)\n", face.name, ms, rc);
  }
  for (const Face& face : list) {
    for (double height : {9.0, 20.0}) {
      benchmark::RegisterBenchmark((std::string("TextMask/") + face.name + "/" + std::to_string(int(height))).c_str(),
                                   [face, height, &out](benchmark::State& state) {
                                     const std::vector<unsigned char> block = settings(height);
                                     for (auto _ : state) {
                                       const double rc = RenderTextMask(face.path.c_str(), face.text, block.data(), out.data());
                                       if (rc != TAVRIN_API_OK) state.SkipWithError("render failed");
                                       benchmark::DoNotOptimize(out.data());
                                     }
                                   })
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(scratch(), ec);
  return 0;
}
