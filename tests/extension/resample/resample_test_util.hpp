#pragma once
// Shared pieces of the resampling tests: the C exports, pictures, temporary
// folders, lookup tables and running a job to its end by polling.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "api/resample.h"
#include "pixels/resample/job.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::ext::resample {
// Printed by the test failures (found by argument-dependent lookup).
inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}
}  // namespace tavrin::ext::resample

namespace tavrin::test::resample {

using tavrin::ext::resample::Method;
using tavrin::ext::resample::Rgba;

using LaunchFn = double (*)(const char*, double, double, double);
using PollFn = double (*)();

enum class Table { None, Lab, Thread };

struct Exports {
  const char* name;
  Method method;
  LaunchFn launch;
  PollFn poll;
  bool sizesAtLaunch;  // the launch refuses bad sizes (else the job fails)
  Table table;
};

inline const Exports kAllMethods[] = {
    {"TopLeft", Method::TopLeft, ResampleTopLeft, ResampleTopLeftPoll, false, Table::None},
    {"Center", Method::Center, ResampleCenter, ResampleCenterPoll, false, Table::None},
    {"Mean", Method::Mean, ResampleMean, ResampleMeanPoll, false, Table::None},
    {"MedianRGB", Method::MedianRgb, ResampleMedianRGB, ResampleMedianRGBPoll, true, Table::None},
    {"MedianLab", Method::MedianLab, ResampleMedianLab, ResampleMedianLabPoll, true, Table::Lab},
    {"Mode", Method::Mode, ResampleMode, ResampleModePoll, false, Table::None},
    {"Cluster", Method::Cluster, ResampleCluster, ResampleClusterPoll, true, Table::Lab},
    {"Palette", Method::Palette, ResamplePalette, ResamplePalettePoll, true, Table::Thread},
    {"Weighted", Method::Weighted, ResampleWeighted, ResampleWeightedPoll, true, Table::None},
    {"EdgeDetection", Method::EdgeDetection, ResampleEdgeDetection, ResampleEdgeDetectionPoll, true,
     Table::Lab},
};

inline const Exports& exports_of(Method m) {
  for (const auto& e : kAllMethods)
    if (e.method == m) return e;
  std::abort();
}

struct Picture {
  int w = 0, h = 0;
  std::vector<Rgba> px;
  Picture(int width, int height, Rgba fill = {})
      : w(width), h(height), px(std::size_t(width) * height, fill) {}
  Rgba& at(int x, int y) { return px[std::size_t(y) * w + x]; }
  // Sets the pixels of rows top to bottom from a list in scan order.
  Picture& rows(int x0, int y0, int width, std::initializer_list<Rgba> list) {
    int i = 0;
    for (const Rgba& p : list) {
      at(x0 + i % width, y0 + i / width) = p;
      ++i;
    }
    return *this;
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(px.size() * 4);
    if (!px.empty()) std::memcpy(out.data(), px.data(), out.size());
    return out;
  }
};

inline std::vector<Rgba> to_pixels(const std::vector<uint8_t>& bytes) {
  std::vector<Rgba> out(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

inline constexpr Rgba opaque(uint8_t r, uint8_t g, uint8_t b) { return Rgba{r, g, b, 255}; }
inline constexpr Rgba kClear{0, 0, 0, 0};

using tavrin::test::TempDir;

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A Lab table of zeros with chosen entries; values are L, a, b times 100.
class LabTableBuilder {
 public:
  LabTableBuilder() : bytes_(TAVRIN_COLOUR_LAB_TABLE_SIZE, 0) {}
  LabTableBuilder& set(Rgba c, int16_t L100, int16_t a100, int16_t b100) {
    const std::size_t i = std::size_t(c.r >> 2) * 4096 + std::size_t(c.g >> 2) * 64 + (c.b >> 2);
    const int16_t v[3] = {L100, a100, b100};
    std::memcpy(&bytes_[6 * i], v, 6);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A nearest-thread table mapping every colour to 0 except chosen entries.
class ThreadTableBuilder {
 public:
  ThreadTableBuilder() : bytes_(TAVRIN_COLOUR_DMC_TABLE_SIZE, 0) {}
  ThreadTableBuilder& set(Rgba c, Rgba thread) {
    const std::size_t i = std::size_t(c.r >> 2) * 4096 + std::size_t(c.g >> 2) * 64 + (c.b >> 2);
    const uint32_t v = (uint32_t(thread.r) << 16) | (uint32_t(thread.g) << 8) | thread.b;
    std::memcpy(&bytes_[4 * i], &v, 4);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Polls until the job ends (1 or -1). The time limit only stops a hung job
// from hanging the suite; it is no speed target.
inline double poll_to_end(PollFn poll) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    const double v = poll();
    if (v == 1.0 || v == -1.0) return v;
    if (std::chrono::steady_clock::now() > limit) {
      ADD_FAILURE() << "job did not end";
      std::abort();  // a job still running must not outlive its folder
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Writes the work file (and the method's table when given) and runs the job.
struct JobRun {
  double launched = 0;
  double final = 0;
  std::vector<uint8_t> file;  // the work file afterwards
};

inline JobRun run_job(const Exports& e, const TempDir& dir, const Picture& pic, int cell,
                      const std::vector<uint8_t>* table = nullptr) {
  const std::string work = dir.file(TAVRIN_RESAMPLE_WORK_FILE);
  write_bytes(work, pic.bytes());
  if (table != nullptr)
    write_bytes(dir.file(e.table == Table::Lab ? TAVRIN_COLOUR_LAB_TABLE_FILE : TAVRIN_COLOUR_DMC_TABLE_FILE), *table);
  JobRun run;
  run.launched = e.launch(work.c_str(), pic.w, pic.h, cell);
  run.final = run.launched == 1.0 ? poll_to_end(e.poll) : e.poll();
  run.file = read_bytes(work);
  return run;
}

// One block-statistic case: a picture, a cell and the result worked out by
// hand.
struct StatCase {
  const char* what;
  Picture pic;
  int cell;
  std::vector<Rgba> expected;
};

inline void expect_cases(Method m, const std::vector<StatCase>& cases,
                         const std::vector<uint8_t>* table = nullptr) {
  const Exports& e = exports_of(m);
  for (const StatCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const JobRun run = run_job(e, dir, c.pic, c.cell, table);
    ASSERT_EQ(run.launched, 1.0);
    ASSERT_EQ(run.final, 1.0);
    EXPECT_EQ(to_pixels(run.file), c.expected);
  }
}

// A picture whose pixel (x, y) is pos(x, y), so a picked pixel shows where it
// came from.
inline Rgba pos(int x, int y) { return Rgba{uint8_t(x), uint8_t(y), uint8_t(10 * x + y), uint8_t(255 - x)}; }
inline Picture positional(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y) = pos(x, y);
  return p;
}

// A picture given whole in scan order.
inline Picture pixels(int w, int h, std::initializer_list<Rgba> list) {
  Picture p(w, h);
  p.rows(0, 0, w, list);
  return p;
}

}  // namespace tavrin::test::resample
