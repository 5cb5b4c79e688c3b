// Back-stitch services on the 4000 x 4000 back-stitch layer of a 500 x 500
// chart holding about 5,000 back stitches (1 to 12 half-stitches long, every
// direction, 20 colours, some touching and crossing), drawn with the
// program's drawing helper. Extraction runs with its log, as in a real call,
// on 8 workers and on 1, beside one parallel read of the same 64 MB on 8
// workers; the paired row at the end alternates the two and gives the median
// of their per-pair ratios, with the time on a fully inked layer, which the
// extraction's work budget ends, a checksum of the output of each worker
// count and one over the outputs of the fuzz corpus. Pictures in the fuzz
// harness's form that once cost many times a plain picture of their size are
// timed against such a picture, alternated. The pixel fill rules, the clean-up and
// the highlight assignment (on a 4000 x 4000 capture) run on the same layer
// without targets, and so does candidate tracing alone. Every row also gives
// the CPU time over all threads per call ("cpu_ms"; the CPU column is the
// calling thread's alone). After the rows, a timeline of one extraction on 8
// workers and on 1 gives each stage's wall and CPU time and when each thread
// worked on it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api/backstitch.h"
#include "api/grid.h"
#include "backstitch/code_copies.hpp"
#include "backstitch/lattice.hpp"
#include "backstitch/timeline.hpp"
#include "backstitch/trace.hpp"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/parallel.hpp"
#include "lib/back_stitch_draw.hpp"
#include "paired.hpp"
#include "rt/gfx_surface.hpp"
#include "temp_folder.hpp"

namespace {

using tavrin::ext::Block;

constexpr int kSide = 4000;
constexpr int kStitches = 5000;

// Drawn into a surface with the program's back-stitch drawing helper.
const std::vector<uint8_t>& layer() {
  static const std::vector<uint8_t> p = [] {
    const rt::Surface s = rt::surface_create(kSide, kSide);
    rt::surface_set_target(s);
    std::mt19937 rng(29);
    const int nodes = kSide / 4;
    std::uniform_int_distribution<int> node(1, nodes - 1), step(-12, 12), colour(0, 19);
    for (int i = 0; i < kStitches;) {
      const int x = node(rng), y = node(rng), dx = step(rng), dy = step(rng);
      if ((dx == 0 && dy == 0) || x + dx < 1 || y + dy < 1 || x + dx >= nodes || y + dy >= nodes) continue;
      const uint32_t c = 0x203040u + 0x0B1D07u * uint32_t(colour(rng));
      tavrin::draw_back_stitch(x, y, x + dx, y + dy, rt::Colour(c));
      ++i;
    }
    rt::surface_reset_target();
    const rt::SurfacePixels px = rt::surface_pixels(s);
    std::vector<uint8_t> q(px.data, px.data + px.size_bytes());
    rt::surface_free(s);
    return q;
  }();
  return p;
}

// Wall and CPU time (all threads of the process) of the timed calls.
struct Times {
  double wall = 0, cpu = 0;
};

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Figures {
  Times extract8, extract1, read8, solid;
  double found = 0, solidResult = 0;
  uint64_t checksum8 = 0, checksum1 = 0;
} g_figures;

// Per call, with the CPU time as a counter.
Times per_call(benchmark::State& state, const Times& total) {
  const double n = state.iterations() > 0 ? double(state.iterations()) : 1;
  state.counters["cpu_ms"] = total.cpu / n * 1e3;
  return {total.wall / n, total.cpu / n};
}

double run_extraction(const std::vector<uint8_t>& picture, std::vector<uint8_t>& out, int32_t capacity,
                      int32_t width = kSide, int32_t height = kSide) {
  uint8_t block[TAVRIN_BS_EXTRACT_SIZE] = {};
  Block b(block);
  b.set_i32(TAVRIN_BS_EXTRACT_WIDTH, width);
  b.set_i32(TAVRIN_BS_EXTRACT_HEIGHT, height);
  b.set_i32(TAVRIN_BS_EXTRACT_MAX_SEGMENTS, capacity);
  b.set_u64(TAVRIN_BS_EXTRACT_SOURCE, reinterpret_cast<uintptr_t>(picture.data()));
  b.set_u64(TAVRIN_BS_EXTRACT_SEGMENTS, reinterpret_cast<uintptr_t>(out.data()));
  return ExtractBackStitchSegments(block);
}

// FNV-1a over the result, the record count, the records and the report of
// the last call: equal across worker counts and versions when the output is.
uint64_t output_checksum(double result, const std::vector<uint8_t>& out) {
  std::ifstream f(tavrin::ext::OperationDebugLog::path_for(TAVRIN_BS_EXTRACT_LOG), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The records written: min(found, capacity).
  const int32_t count =
      result < 0 ? 0 : int32_t(std::min(result, double(out.size() / TAVRIN_BS_SEGMENT_SIZE)));
  uint64_t h = 14695981039346656037ull;
  const auto add = [&](const void* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  };
  add(&result, sizeof result);
  add(&count, sizeof count);
  add(out.data(), std::size_t(count) * TAVRIN_BS_SEGMENT_SIZE);
  add(log.data(), log.size());
  return h;
}

template <class Fn>
void timed(Times& total, Fn&& fn) {
  const double c0 = process_cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  total.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  total.cpu += process_cpu_seconds() - c0;
}

void BM_Extract(benchmark::State& state) {
  const auto workers = static_cast<unsigned>(state.range(0));
  const auto& picture = layer();
  std::vector<uint8_t> out(std::size_t(100000) * TAVRIN_BS_SEGMENT_SIZE);
  tavrin::ext::SetProcessorCountForTesting(workers, true);
  // The first call of a run also pays for first use of its memory: timed
  // apart ("first_ms"), the rows give the calls after it.
  Times first;
  double found = 0;
  timed(first, [&] { found = run_extraction(picture, out, 100000); });
  state.counters["first_ms"] = first.wall * 1e3;
  Times total;
  for (auto _ : state) timed(total, [&] { found = run_extraction(picture, out, 100000); });
  tavrin::ext::SetProcessorCountForTesting(0, false);
  state.counters["segments"] = found;
  (workers == 1 ? g_figures.extract1 : g_figures.extract8) = per_call(state, total);
  (workers == 1 ? g_figures.checksum1 : g_figures.checksum8) = output_checksum(found, out);
  g_figures.found = found;
}
BENCHMARK(BM_Extract)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Candidate tracing alone, on the layer's hit grid (scanned once), on 8
// workers and on 1: the stage that takes most of the extraction's CPU.
void BM_Trace(benchmark::State& state) {
  const auto workers = static_cast<unsigned>(state.range(0));
  const auto& pixels = layer();
  const tavrin::ext::backstitch::Picture picture{pixels.data(), kSide, kSide};
  tavrin::ext::backstitch::InkCensus census;
  const tavrin::ext::backstitch::Lattice lattice = tavrin::ext::backstitch::scan_picture(picture, census);
  tavrin::ext::SetProcessorCountForTesting(workers, true);
  std::size_t candidates = 0;
  Times total;
  for (auto _ : state) {
    timed(total, [&] {
      candidates = tavrin::ext::backstitch::trace_candidates(picture, lattice, tavrin::ext::backstitch::kTraceBudget)
                       .candidates.size();
    });
  }
  tavrin::ext::SetProcessorCountForTesting(0, false);
  per_call(state, total);
  state.counters["candidates"] = double(candidates);
}
BENCHMARK(BM_Trace)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One read of the layer's bytes at memory bandwidth, on the workers set.
void read_layer(const std::vector<uint8_t>& picture) {
  std::atomic<uint64_t> sum{0};
  const auto* words = reinterpret_cast<const uint64_t*>(picture.data());
  tavrin::ext::ParallelFor(int64_t(picture.size() / 8), tavrin::ext::FanOut::AllThreads,
                           [&](uint32_t, int64_t begin, int64_t end) {
                             uint64_t s = 0;
                             for (int64_t i = begin; i < end; ++i) s += words[i];
                             sum.fetch_add(s);
                           });
  benchmark::DoNotOptimize(sum.load());
}

void BM_ReadLayer(benchmark::State& state) {
  const auto& picture = layer();
  tavrin::ext::SetProcessorCountForTesting(8, true);
  Times total;
  for (auto _ : state) timed(total, [&] { read_layer(picture); });
  tavrin::ext::SetProcessorCountForTesting(0, false);
  g_figures.read8 = per_call(state, total);
}
BENCHMARK(BM_ReadLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

// A layer of solid ink, as a damaged project file can hold.
void BM_ExtractSolid(benchmark::State& state) {
  const std::vector<uint8_t> picture(std::size_t(kSide) * kSide * 4, 255);
  std::vector<uint8_t> out(std::size_t(1000) * TAVRIN_BS_SEGMENT_SIZE);
  tavrin::ext::SetProcessorCountForTesting(8, true);
  Times total;
  double result = 0;
  for (auto _ : state) timed(total, [&] { result = run_extraction(picture, out, 1000); });
  tavrin::ext::SetProcessorCountForTesting(0, false);
  state.counters["result"] = result;
  g_figures.solid = per_call(state, total);
  g_figures.solidResult = result;
}
BENCHMARK(BM_ExtractSolid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The other services on the same layer, without targets.
void BM_FillPixels(benchmark::State& state) {
  uint8_t block[TAVRIN_BS_FILL_SIZE];
  Block b(block);
  b.set_i32(TAVRIN_BS_FILL_WIDTH, kSide);
  b.set_i32(TAVRIN_BS_FILL_HEIGHT, kSide);
  tavrin::ext::SetProcessorCountForTesting(8, true);
  Times total;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint8_t> picture = layer();
    state.ResumeTiming();
    timed(total, [&] { benchmark::DoNotOptimize(FillBackStitchPixels(block, picture.data())); });
    state.PauseTiming();
    picture = {};
    state.ResumeTiming();
  }
  tavrin::ext::SetProcessorCountForTesting(0, false);
  per_call(state, total);
}
BENCHMARK(BM_FillPixels)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Clean(benchmark::State& state) {
  uint8_t block[TAVRIN_BS_CLEAN_SIZE];
  Block b(block);
  b.set_i32(TAVRIN_BS_CLEAN_WIDTH, kSide);
  b.set_i32(TAVRIN_BS_CLEAN_HEIGHT, kSide);
  std::vector<uint8_t> out(layer().size());
  tavrin::ext::SetProcessorCountForTesting(8, true);
  double passes = 0;
  Times total;
  for (auto _ : state) timed(total, [&] { passes = CleanBackStitches(block, layer().data(), out.data()); });
  tavrin::ext::SetProcessorCountForTesting(0, false);
  state.counters["passes"] = passes;
  per_call(state, total);
}
BENCHMARK(BM_Clean)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A 4000 x 4000 capture: the layer as picture, its stitches highlighted, a
// click on one of them and 5,000 capture segment records.
void BM_Highlight(benchmark::State& state) {
  const std::vector<uint8_t>& source = layer();
  std::vector<uint8_t> overlay(source.size(), 0), green(source.size(), 0);
  std::size_t clicked = 0;
  for (std::size_t i = 0; i < source.size(); i += 4) {
    if (source[i + 3] == 0) continue;
    overlay[i] = 255, overlay[i + 1] = 235, overlay[i + 2] = 30, overlay[i + 3] = (i / 4) % 7 == 0 ? 254 : 255;
    clicked = i / 4;
  }
  std::vector<uint8_t> segments(TAVRIN_CAPTURE_SEGMENTS_FIRST + std::size_t(kStitches) * TAVRIN_CAPTURE_SEGMENT_SIZE, 0);
  tavrin::ext::block_put(segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT, int32_t{kStitches});
  uint8_t block[TAVRIN_BS_HIGHLIGHT_SIZE] = {};
  Block b(block);
  b.set_i32(TAVRIN_BS_HIGHLIGHT_WIDTH, kSide);
  b.set_i32(TAVRIN_BS_HIGHLIGHT_HEIGHT, kSide);
  b.set_i32(TAVRIN_BS_HIGHLIGHT_CLICK_X, int32_t(clicked % kSide));
  b.set_i32(TAVRIN_BS_HIGHLIGHT_CLICK_Y, int32_t(clicked / kSide));
  b.set_i32(TAVRIN_BS_HIGHLIGHT_RESERVED, TAVRIN_BS_HIGHLIGHT_SIZE);
  b.set_u64(TAVRIN_BS_HIGHLIGHT_SOURCE, reinterpret_cast<uintptr_t>(source.data()));
  b.set_u64(TAVRIN_BS_HIGHLIGHT_OVERLAY, reinterpret_cast<uintptr_t>(overlay.data()));
  b.set_u64(TAVRIN_BS_HIGHLIGHT_SEGMENTS, reinterpret_cast<uintptr_t>(segments.data()));
  b.set_u64(TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT, reinterpret_cast<uintptr_t>(green.data()));
  tavrin::ext::SetProcessorCountForTesting(8, true);
  double marked = 0;
  Times total;
  for (auto _ : state) timed(total, [&] { marked = PaintBackStitchAssignedHighlight(block); });
  tavrin::ext::SetProcessorCountForTesting(0, false);
  state.counters["marked"] = marked;
  per_call(state, total);
}
BENCHMARK(BM_Highlight)->Unit(benchmark::kMillisecond)->UseRealTime();

// A picture in the fuzz harness's form: the first bytes give its size and the
// output's capacity, the rest are the pixels, repeated to fill it.
struct HarnessPicture {
  int32_t width = 0, height = 0, capacity = 0;
  std::vector<uint8_t> pixels;
};

HarnessPicture harness_picture(const std::vector<uint8_t>& data) {
  HarnessPicture p;
  if (data.size() < 4) return p;
  p.width = 8 + data[0] % 64, p.height = 8 + data[1] % 64, p.capacity = data[2] % 32;
  p.pixels.assign(std::size_t(p.width) * std::size_t(p.height) * 4, 0);
  for (std::size_t i = 0; data.size() > 4 && i < p.pixels.size(); ++i) p.pixels[i] = data[4 + i % (data.size() - 4)];
  if (data[3] & 1) {
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = 255;
  }
  return p;
}

std::vector<uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void paired_rows() {
  using tavrin::bench::ComparePaired;
  using tavrin::bench::Measure;
  const int pairs = tavrin::bench::PairsFromEnvironment(15);
  std::printf("\npaired rows: %d pairs, medians of the pairs\n", pairs);
  tavrin::bench::PrintPairedHeader();
  {
    const auto& picture = layer();
    std::vector<uint8_t> out(std::size_t(100000) * TAVRIN_BS_SEGMENT_SIZE);
    tavrin::ext::SetProcessorCountForTesting(8, true);
    tavrin::bench::PrintPaired(
        "extraction 4000x4000 / parallel read",
        ComparePaired(pairs, [] {}, [&] { return Measure([&] { run_extraction(picture, out, 100000); }); },
                      [&] { return Measure([&] { read_layer(picture); }); }));
    std::printf("%44s target: ratio <= 10 (8 workers each)\n", "");
    tavrin::ext::SetProcessorCountForTesting(0, false);
  }
  // Each recorded slow input beside the two-colour seed laid out at the same
  // size, on the machine's workers as the harness runs them.
  const std::filesystem::path corpus = std::filesystem::path(TAVRIN_SOURCE_DIR) / "fuzz/corpus/backstitch_extract";
  const std::vector<uint8_t> seed = read_bytes(corpus / "solid_two_colours");
  std::vector<std::filesystem::path> slow;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(corpus, ec))
    if (entry.path().filename().string().rfind("slow_", 0) == 0) slow.push_back(entry.path());
  std::sort(slow.begin(), slow.end());
  for (const auto& path : slow) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    if (bytes.size() < 4 || seed.size() < 4) continue;
    std::vector<uint8_t> same = seed;
    same[0] = bytes[0], same[1] = bytes[1], same[2] = bytes[2];
    const HarnessPicture input = harness_picture(bytes), plain = harness_picture(same);
    std::vector<uint8_t> out(std::size_t(input.capacity) * TAVRIN_BS_SEGMENT_SIZE + 1);
    const auto extract = [&](const HarnessPicture& p) {
      return Measure([&] { run_extraction(p.pixels, out, p.capacity, p.width, p.height); });
    };
    tavrin::bench::PrintPaired(path.filename().string() + " " + std::to_string(input.width) + "x" +
                                   std::to_string(input.height) + " / seed",
                               ComparePaired(pairs, [] {}, [&] { return extract(input); }, [&] { return extract(plain); }));
  }
  if (!slow.empty()) std::printf("%44s target: cpu <= 2 (%u workers each)\n", "", tavrin::ext::LogicalProcessorCount());
}

// One checksum over the outputs (result, records and report) of every input
// of the fuzz corpus, each on 1, 3 and 8 workers: equal across versions when
// no output changed.
void corpus_checksum() {
  const std::filesystem::path corpus = std::filesystem::path(TAVRIN_SOURCE_DIR) / "fuzz/corpus/backstitch_extract";
  std::vector<std::filesystem::path> inputs;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(corpus, ec)) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  uint64_t h = 14695981039346656037ull;
  for (const auto& path : inputs) {
    const HarnessPicture p = harness_picture(read_bytes(path));
    if (p.width == 0) continue;
    for (const unsigned workers : {1u, 3u, 8u}) {
      tavrin::ext::SetProcessorCountForTesting(workers, true);
      std::vector<uint8_t> out(std::size_t(p.capacity) * TAVRIN_BS_SEGMENT_SIZE + 1);
      const double result = run_extraction(p.pixels, out, p.capacity, p.width, p.height);
      h = (h ^ output_checksum(result, out)) * 1099511628211ull;
    }
  }
  tavrin::ext::SetProcessorCountForTesting(0, false);
  std::printf("fuzz corpus output checksum (%zu inputs, 1, 3 and 8 workers): %016llx\n", inputs.size(),
              static_cast<unsigned long long>(h));
}

}  // namespace

// The timeline of one extraction on `workers` workers, the call of median
// wall time of `calls`: per stage the calling thread's wall time, the CPU
// time of all threads in it, the time its blocks ran on all threads together
// and on the longest-running thread, and the share of the workers' time left
// idle; then one row per thread, each column a slice of the call, lettered by
// the stage the thread worked on most in it (capitals: a block of a fan-out;
// small letters: the calling thread between fan-outs, '~' past z; '.' idle).
void print_timeline(int calls, unsigned workers) {
  namespace bs = tavrin::ext::backstitch;
  const auto& picture = layer();
  std::vector<uint8_t> out(std::size_t(100000) * TAVRIN_BS_SEGMENT_SIZE);
  tavrin::ext::SetProcessorCountForTesting(workers, true);
  std::vector<std::vector<bs::TimelineSpan>> recorded;
  for (int i = 0; i < calls; ++i) {
    bs::Timeline timeline;
    bs::set_recording_timeline(&timeline);
    run_extraction(picture, out, 100000);
    bs::set_recording_timeline(nullptr);
    recorded.push_back(timeline.take());
  }
  tavrin::ext::SetProcessorCountForTesting(0, false);
  const auto wall_of = [](const std::vector<bs::TimelineSpan>& spans) {
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const auto& s : spans) lo = std::min(lo, s.begin), hi = std::max(hi, s.end);
    return spans.empty() ? int64_t{0} : hi - lo;
  };
  std::sort(recorded.begin(), recorded.end(), [&](const auto& a, const auto& b) { return wall_of(a) < wall_of(b); });
  const std::vector<bs::TimelineSpan>& spans = recorded[recorded.size() / 2];
  if (spans.empty()) return;
  int64_t t0 = INT64_MAX;
  for (const auto& s : spans) t0 = std::min(t0, s.begin);
  const double wall = double(wall_of(spans));
  // Stages in the order the caller marked them; threads, the caller first.
  std::vector<std::string> stages;
  std::vector<std::thread::id> threads;
  for (const auto& s : spans) {
    if (s.caller && std::find(stages.begin(), stages.end(), s.stage) == stages.end()) stages.push_back(s.stage);
    if (s.caller && threads.empty()) threads.push_back(s.thread);
  }
  std::vector<const bs::TimelineSpan*> byStart;
  for (const auto& s : spans) byStart.push_back(&s);
  std::sort(byStart.begin(), byStart.end(), [](auto* a, auto* b) { return a->begin < b->begin; });
  for (const auto* s : byStart) {
    if (std::find(threads.begin(), threads.end(), s->thread) == threads.end()) threads.push_back(s->thread);
  }
  const auto stage_index = [&](const char* name) {
    return std::size_t(std::find(stages.begin(), stages.end(), name) - stages.begin());
  };
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const auto letter = [](std::size_t k, bool between) {
    const char c = k < sizeof kLetters - 1 ? kLetters[k] : '?';
    return !between ? c : (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : '~');
  };
  const auto thread_index = [&](std::thread::id id) {
    return std::size_t(std::find(threads.begin(), threads.end(), id) - threads.begin());
  };
  std::printf("\ntimeline: the median of %d calls on %u workers, %.1f ms wall\n", calls, workers, wall / 1e6);
  std::printf("   %-20s %9s %9s %9s %9s %7s\n", "stage", "wall ms", "cpu ms", "busy ms", "max ms", "idle %");
  for (std::size_t k = 0; k < stages.size(); ++k) {
    double stageWall = 0, busy = 0, cpu = 0;
    std::vector<double> perThread(threads.size(), 0);
    for (const auto& s : spans) {
      if (stages[k] != s.stage) continue;
      if (s.caller) {
        stageWall += double(s.end - s.begin);
        cpu += double(s.cpu);  // with its own blocks'
      } else {
        if (thread_index(s.thread) != 0) cpu += double(s.cpu);
        busy += double(s.end - s.begin);
        perThread[thread_index(s.thread)] += double(s.end - s.begin);
      }
    }
    const double most = *std::max_element(perThread.begin(), perThread.end());
    const double idle =
        stageWall > 0 ? 100 * (1 - (busy > 0 ? busy : stageWall / workers) / (workers * stageWall)) : 0;
    std::printf(" %c %-20s %9.2f %9.2f %9.2f %9.2f %7.1f\n", letter(k, false), stages[k].c_str(), stageWall / 1e6,
                cpu / 1e6, busy / 1e6, most / 1e6, idle);
  }
  constexpr int kColumns = 120;
  const double slice = wall / kColumns;
  for (std::size_t t = 0; t < threads.size(); ++t) {
    std::string row(kColumns, '.');
    for (int col = 0; col < kColumns; ++col) {
      const double lo = double(col) * slice, hi = lo + slice;
      std::vector<double> worked(stages.size(), 0), between(stages.size(), 0);
      for (const auto& s : spans) {
        if (thread_index(s.thread) != t) continue;
        const double overlap = std::min(hi, double(s.end - t0)) - std::max(lo, double(s.begin - t0));
        if (overlap > 0) (s.caller ? between : worked)[stage_index(s.stage)] += overlap;
      }
      const auto w = std::max_element(worked.begin(), worked.end());
      if (*w > 0) {
        row[std::size_t(col)] = letter(std::size_t(w - worked.begin()), false);
      } else if (const auto b = std::max_element(between.begin(), between.end()); *b > 0) {
        row[std::size_t(col)] = letter(std::size_t(b - between.begin()), true);
      }
    }
    std::printf("  %2zu %s\n", t, row.c_str());
  }
}

// --benchmark_filter=none runs the paired rows alone.
int main(int argc, char** argv) {
  // The checksums read the extraction's log: in a folder of this process's
  // own, no other program's call can replace it in between.
  ::setenv("XDG_RUNTIME_DIR", bench::temp_folder("tavrin-bench-backstitch").c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // TAVRIN_BENCH_CODE_COPY=0 .. 2 keeps the extraction's stages to their
  // plain, SSSE3 or AVX2 copies (where the processor has them).
  namespace bs = tavrin::ext::backstitch;
  if (const char* copy = std::getenv("TAVRIN_BENCH_CODE_COPY"); copy != nullptr) {
    bs::LimitCodeCopyForTesting(static_cast<bs::CodeCopy>(std::clamp(std::atoi(copy), 0, 2)));
  }
  std::printf("code copy: %d (0 plain, 1 SSSE3, 2 AVX2)\n", static_cast<int>(bs::code_copy()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_figures.extract8.wall > 0) {
    std::printf(
        "extraction: %.0f segments, %.1f ms on 8 workers (target < 100 ms; CPU %.1f ms over all threads), "
        "%.1f ms on 1 worker (CPU %.1f ms)\n",
        g_figures.found, g_figures.extract8.wall * 1e3, g_figures.extract8.cpu * 1e3, g_figures.extract1.wall * 1e3,
        g_figures.extract1.cpu * 1e3);
    std::printf("output checksum (result, records and report): %016llx on 8 workers, %016llx on 1\n",
                static_cast<unsigned long long>(g_figures.checksum8),
                static_cast<unsigned long long>(g_figures.checksum1));
  }
  if (g_figures.solid.wall > 0) {
    std::printf("fully inked layer: %.0f ms, result %.0f\n", g_figures.solid.wall * 1e3, g_figures.solidResult);
  }
  if (g_figures.extract8.wall > 0) print_timeline(9, 8);
  if (g_figures.extract1.wall > 0) print_timeline(5, 1);
  corpus_checksum();
  paired_rows();
  return 0;
}
