// The extraction's records, result and report on a set of layers, against
// checksums recorded from the one-worker form the extraction had before its
// ranking, keeping, joining and report were split over workers: every
// worker count and every copy of tracing's code must give those bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>

#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

// FNV-1a, 64 bits.
struct Checksum {
  uint64_t h = 14695981039346656037ull;
  void add(const void* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  }
  template <class T>
  void add(const T& v) {
    add(&v, sizeof v);
  }
};

uint64_t checksum_of(const Extraction& e, const std::string& log) {
  Checksum c;
  c.add(e.result);
  c.add(e.segmentCount);
  for (const Segment& s : e.segments) {
    for (int32_t v : {s.x1, s.y1, s.x2, s.y2}) c.add(v);
    c.add(s.colour);
  }
  c.add(log.data(), log.size());
  return c.h;
}

// Random stitches 1 to 12 half-stitches long on each axis, in the given
// colours, touching and crossing.
void random_stitches(Picture& p, unsigned seed, int count, std::vector<Rgba> colours) {
  std::mt19937 rng(seed);
  const int nx = p.width / 4 - 1, ny = p.height / 4 - 1;
  std::uniform_int_distribution<int> x(1, nx), y(1, ny), step(-12, 12);
  std::uniform_int_distribution<std::size_t> colour(0, colours.size() - 1);
  StitchPen pen(p);
  for (int i = 0; i < count; ++i) {
    const int x1 = x(rng), y1 = y(rng);
    const int x2 = std::clamp(x1 + step(rng), 1, nx), y2 = std::clamp(y1 + step(rng), 1, ny);
    if (x1 == x2 && y1 == y2) continue;
    pen.draw(x1, y1, x2, y2, colours[colour(rng)]);
  }
}

// Pieces of a few long lines of one colour, touching, overlapping and one
// step apart, so that many kept pieces join and some ends are trimmed.
void line_pieces(Picture& p, unsigned seed) {
  std::mt19937 rng(seed);
  const int dirs[][2] = {{1, 0}, {0, 1}, {1, 1}, {2, -1}, {3, 2}, {1, -3}};
  std::uniform_int_distribution<int> along(0, 14), len(1, 6);
  StitchPen pen(p);
  for (int l = 0; l < 6; ++l) {
    const int ox = 4 + 14 * l, oy = 44;
    const Rgba c = l % 3 == 2 ? Rgba{0, 90, 200, 255} : Rgba{200, 0, 0, 255};
    for (int i = 0; i < 9; ++i) {
      const int a = along(rng), n = len(rng);
      pen.draw(ox + a * dirs[l][0], oy + a * dirs[l][1], ox + (a + n) * dirs[l][0], oy + (a + n) * dirs[l][1],
               c);
    }
  }
  // Crossing strokes over the pieces.
  random_stitches(p, seed + 100, 40, {{200, 0, 0, 255}, {10, 10, 10, 255}});
}

struct Layer {
  const char* name;
  int width, height;
  std::function<void(Picture&)> draw;
  int32_t maxSegments;
  uint64_t checksum;
};

const std::vector<Rgba> kFive = {
    {255, 0, 0, 255}, {0, 0, 255, 200}, {0, 150, 0, 255}, {90, 90, 90, 254}, {250, 200, 0, 255}};

TEST_F(LogFolderFixture, ExtractionMatchesTheRecordedChecksumsOnAnyNumberOfWorkers) {
  const Layer layers[] = {
      {"five colours, faint pixels", 320, 256,
       [](Picture& p) {
         random_stitches(p, 7, 160, kFive);
         std::mt19937 rng(8);
         std::uniform_int_distribution<int> nx(1, 79), ny(1, 63);
         for (int i = 0; i < 200; ++i) {
           // One draw after the other, in the order the recorded sums were made with.
           const int y = ny(rng), x = nx(rng);
           p.set(x * 4, y * 4, {9, 9, 9, uint8_t(i % 2 ? 30 : 100)});
         }
       },
       10000, 0x12d518b0d8a42d8dull},
      {"one colour, crowded", 384, 384,
       [](Picture& p) {
         random_stitches(p, 11, 320, {{20, 20, 20, 255}});
       },
       10000, 0x3d77c5c800b13227ull},
      {"pieces of long lines", 400, 200, [](Picture& p) { line_pieces(p, 3); }, 10000, 0xe82638b9dee59f1eull},
      {"two colours, tall and narrow", 96, 720,
       [](Picture& p) {
         random_stitches(p, 5, 150, {{20, 20, 20, 255}, {230, 30, 90, 255}});
       },
       10000, 0x4cb121363d0395f7ull},
      {"room for 7 records", 320, 256, [](Picture& p) { random_stitches(p, 7, 160, kFive); }, 7,
       0x9c7ff5d4c332e356ull},
      {"crossings along the border", 96, 64,
       [](Picture& p) {
         // Lines on the outer grid lines and on the last node row and column
         // (the picture's last pixel row and column), crossed and met there
         // by strokes of other colours.
         const Rgba red{200, 0, 0, 255}, blue{0, 60, 220, 255}, grey{90, 90, 90, 255};
         StitchPen pen(p);
         pen.draw(0, 0, 24, 0, red);
         pen.draw(0, 0, 0, 16, red);
         pen.draw(24, 0, 24, 16, blue);
         pen.draw(0, 16, 13, 16, blue);
         pen.draw(11, 16, 24, 16, grey);
         for (int i = 0; i < 6; ++i) {
           pen.draw(2 + 4 * i, 16, 4 * i, 11, grey);
           pen.draw(24, 2 * i + 1, 19, 2 * i + 4, red);
           pen.draw(3 * i + 1, 0, 3 * i + 4, 3, blue);
         }
         random_stitches(p, 13, 30, {red, blue, grey});
       },
       10000, 0xd6f720188b3b0ed1ull},
      {"twenty colours, wide", 800, 480,
       [](Picture& p) {
         std::vector<Rgba> colours;
         for (int i = 0; i < 20; ++i)
           colours.push_back({uint8_t(32 + 11 * i), uint8_t(48 + 29 * i), uint8_t(64 + 7 * i), 255});
         random_stitches(p, 29, 700, colours);
       },
       10000, 0x32a5c807b175033eull},
  };
  for (const Layer& layer : layers) {
    SCOPED_TRACE(layer.name);
    Picture picture(layer.width, layer.height);
    layer.draw(picture);
    for_each_code_copy([&](ext::backstitch::CodeCopy) {
      for (unsigned workers : {1u, 3u, 8u}) {
        ext::SetProcessorCountForTesting(workers, true);
        const Extraction e = extract(picture, layer.maxSegments);
        const uint64_t sum = checksum_of(e, extract_log_text());
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(sum));
        EXPECT_EQ(sum, layer.checksum) << workers << " workers: " << text << ", " << e.result << " segments";
      }
    });
  }
}

}  // namespace
}  // namespace tavrin::test
