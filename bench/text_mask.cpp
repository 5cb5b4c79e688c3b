// RenderTextMask on a 20-character line at letter heights 9 and 20, with warm
// font caches, in DejaVu Sans, a pixel-grid face and a line font. The first
// (cold) call of each face, which reads and checks the file, is printed apart.
//
// Faces come from the install folder's fonts/ (TAVRIN_BIN_DIR, else the
// build's bin/ beside this program): Silkscreen.ttf and HersheySimplex.lines
// when the catalogue fonts are set up, else a pixel-grid face and a line font
// built here with comparable glyphs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tests/support/ttf_writer.hpp"
#include "api/text.h"
#include "core/args.hpp"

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

}  // namespace

int main(int argc, char** argv) {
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
