// The library's whole PDF import (ExtractPdfImages: render, classify, cut,
// arrange, write) of a 6-page chart PDF from another writer (cover, a chart
// over 2 x 2 pages, colour key; tools/pdf-corpus), beside pdftoppm -r 300 of
// the same pages, alternated in every iteration. Counters: "cpu_ratio" is the
// median of the paired CPU ratios (ours over all threads of this process
// against the child's), "wall_ratio" the same for wall time, "ours_cpu_s"
// and "peer_cpu_s" the medians of each.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "api/pdf.h"
#include "cpu_time.hpp"
#include "temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

using bench::cpu_seconds;

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Corpus {
  fs::path folder = bench::temp_folder("tavrin-bench-import"), pdf;
  Corpus() {
    const std::string script = std::string(TAVRIN_SOURCE_DIR) + "/tools/pdf-corpus/make_corpus.py";
    // filled_symbols seed 18: a 2 x 2 chart of 12-point cells, 6 pages.
    if (std::system(("/usr/bin/python3 '" + script + "' '" + folder.string() + "' 1 18 filled_symbols").c_str()) == 0)
      pdf = folder / "filled_symbols-018.pdf";
  }
};

Corpus& corpus() {
  static Corpus c;
  return c;
}

// One import job on a fresh copy of the PDF; false when it failed.
bool import_once(const fs::path& pdf, const fs::path& out) {
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);
  const fs::path copy = out / pdf.filename();
  fs::copy_file(pdf, copy, ec);
  const std::string path = copy.string();
  std::vector<char> request(path.begin(), path.end());
  request.push_back('\0');
  request.insert(request.end(), 4, '\0');
  if (ExtractPdfImages(request.data()) != 1.0) return false;
  double p = 0;
  while ((p = ExtractPdfImagesPoll()) != 1.0 && p != -1.0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return p == 1.0;
}

void BM_ImportAgainstPdftoppm(benchmark::State& state) {
  const Corpus& c = corpus();
  if (c.pdf.empty()) return state.SkipWithError("the corpus PDF could not be made");
  const fs::path ours = c.folder / "ours", peer = c.folder / "peer";
  fs::create_directories(peer);
  const std::string command = "pdftoppm -r 300 '" + c.pdf.string() + "' '" + (peer / "page").string() + "'";
  std::vector<double> cpuRatio, wallRatio, oursCpu, peerCpu;
  for (auto _ : state) {
    double cpu = cpu_seconds(RUSAGE_SELF), wall = wall_seconds();
    if (!import_once(c.pdf, ours)) return state.SkipWithError("the import failed");
    const double ourCpu = cpu_seconds(RUSAGE_SELF) - cpu, ourWall = wall_seconds() - wall;
    cpu = cpu_seconds(RUSAGE_CHILDREN), wall = wall_seconds();
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdftoppm failed");
    const double theirCpu = cpu_seconds(RUSAGE_CHILDREN) - cpu, theirWall = wall_seconds() - wall;
    oursCpu.push_back(ourCpu), peerCpu.push_back(theirCpu);
    cpuRatio.push_back(ourCpu / std::max(theirCpu, 1e-6));
    wallRatio.push_back(ourWall / std::max(theirWall, 1e-6));
  }
  state.counters["cpu_ratio"] = median(cpuRatio);
  state.counters["wall_ratio"] = median(wallRatio);
  state.counters["ours_cpu_s"] = median(oursCpu);
  state.counters["peer_cpu_s"] = median(peerCpu);
}
BENCHMARK(BM_ImportAgainstPdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
