#pragma once
// Small RGBA pictures for the colour operation tests and a fixture that fixes
// the processor count the thread fan-out sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/parallel.hpp"

namespace tavrin::test {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  Picture(int w, int h, Rgba fill = {0, 0, 0, 255}) : width(w), height(h), bytes(std::size_t(w) * h * 4) {
    for (int i = 0; i < w * h; ++i) set(i, fill);
  }
  int count() const { return width * height; }
  uint8_t* data() { return bytes.data(); }
  Rgba at(int i) const { return {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]}; }
  Rgba at(int x, int y) const { return at(y * width + x); }
  void set(int i, Rgba c) {
    bytes[i * 4] = c.r;
    bytes[i * 4 + 1] = c.g;
    bytes[i * 4 + 2] = c.b;
    bytes[i * 4 + 3] = c.a;
  }
  void set(int x, int y, Rgba c) { set(y * width + x, c); }
};

// A picture of random colours drawn from `colours` distinct values per
// channel (few colours give repeats), with random alpha when `alpha` is set.
inline Picture random_picture(int w, int h, unsigned seed, int colours = 256, bool alpha = false) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> channel(0, colours - 1);
  std::uniform_int_distribution<int> alphaPick(0, 3);
  Picture p(w, h);
  const uint8_t alphas[4] = {0, 128, 255, 255};
  for (int i = 0; i < p.count(); ++i) {
    p.set(i, {uint8_t(channel(rng)), uint8_t(channel(rng)), uint8_t(channel(rng)),
              alpha ? alphas[alphaPick(rng)] : uint8_t(255)});
  }
  return p;
}

// Runs every test with 16 processors, so that small pictures get fewer items
// than workers; restores the machine's count afterwards.
class WorkerFixture : public ::testing::Test {
 protected:
  void SetUp() override { ext::SetProcessorCountForTesting(16, true); }
  void TearDown() override { ext::SetProcessorCountForTesting(0, false); }
};

// Runs run(Picture&) on two copies of start, seeing 1 and 16 processors, and
// expects the same result and the same picture from both.
template <class Run>
void expect_same_with_1_and_16_workers(const Picture& start, Run run) {
  Picture one = start;
  Picture sixteen = start;
  ext::SetProcessorCountForTesting(1, true);
  const double a = run(one);
  ext::SetProcessorCountForTesting(16, true);
  const double b = run(sixteen);
  ext::SetProcessorCountForTesting(0, false);
  EXPECT_GE(a, 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(one.bytes, sixteen.bytes);
}

}  // namespace tavrin::test
