#pragma once
// Back-stitch pictures for the tests: RGBA pictures in which back stitches are
// drawn with the program's own drawing helper (lib/back_stitch_draw.hpp), and
// the extraction called through the library's C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "api/backstitch.h"
#include "backstitch/code_copies.hpp"
#include "core/args.hpp"
#include "core/debug_log.hpp"
#include "core/parallel.hpp"
#include "lib/back_stitch_draw.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  Picture(int w, int h, Rgba fill = {}) : width(w), height(h), bytes(std::size_t(w) * h * 4) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, fill);
  }
  uint8_t* data() { return bytes.data(); }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgba at(int x, int y) const {
    const uint8_t* p = &bytes[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  void set(int x, int y, Rgba c) {
    if (!inside(x, y)) return;
    uint8_t* p = &bytes[(std::size_t(y) * width + x) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
  }
  void fill_rect(int x0, int y0, int w, int h, Rgba c) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) set(x, y, c);
  }
};

// The colour key the extraction stores: red + 256 green + 65536 blue.
inline uint32_t key_of(Rgba c) { return c.r | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16); }

struct Segment {
  int32_t x1, y1, x2, y2;
  uint32_t colour;
  bool operator==(const Segment&) const = default;
  bool operator<(const Segment& o) const {
    return std::tie(x1, y1, x2, y2, colour) < std::tie(o.x1, o.y1, o.x2, o.y2, o.colour);
  }
};

inline std::ostream& operator<<(std::ostream& os, const Segment& s) {
  return os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ") #" << std::hex << s.colour
            << std::dec;
}

// A one-pixel line between two pixels, every pixel of it in colour c (for
// pictures that are not drawn back stitches).
inline void draw_pixel_line(Picture& p, int x0, int y0, int x1, int y1, Rgba c) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    p.set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Draws back stitches into a picture on the pixels the program's drawing
// helper covers, each set to the stitch's colour exactly (any alpha). One pen
// serves many stitches of one picture.
class StitchPen {
 public:
  explicit StitchPen(Picture& p) : picture_(p), surface_(rt::surface_create(p.width, p.height)) {}
  ~StitchPen() { rt::surface_free(surface_); }
  StitchPen(const StitchPen&) = delete;
  StitchPen& operator=(const StitchPen&) = delete;

  void draw(int nx1, int ny1, int nx2, int ny2, Rgba c) {
    rt::surface_set_target(surface_);
    rt::draw_set_alpha(1);
    draw_back_stitch(nx1, ny1, nx2, ny2, rt::c_white);
    rt::surface_reset_target();
    const rt::SurfacePixels px = rt::surface_pixels(surface_);
    // The line stays between its two node pixels.
    const auto box = [](int a, int b, int side, int& lo, int& hi) {
      lo = std::max(0, int(std::min(back_stitch_node_pixel(a), back_stitch_node_pixel(b))) - 1);
      hi = std::min(side - 1, int(std::max(back_stitch_node_pixel(a), back_stitch_node_pixel(b))) + 1);
    };
    int x0, x1, y0, y1;
    box(nx1, nx2, picture_.width, x0, x1);
    box(ny1, ny2, picture_.height, y0, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        uint8_t* q = px.data + (std::size_t(y) * picture_.width + x) * 4;
        if (q[3] != 0) picture_.set(x, y, c);
        q[0] = q[1] = q[2] = q[3] = 0;
      }
  }

 private:
  Picture& picture_;
  rt::Surface surface_;
};

inline void draw_stitch(Picture& p, int nx1, int ny1, int nx2, int ny2, Rgba c) {
  StitchPen(p).draw(nx1, ny1, nx2, ny2, c);
}

// Runs fn(copy) with the extraction's stages kept to each of their code
// copies that this processor runs, the plain one first, then lifts the limit.
template <class Fn>
void for_each_code_copy(Fn&& fn) {
  namespace bs = ext::backstitch;
  for (const bs::CodeCopy copy : {bs::CodeCopy::Plain, bs::CodeCopy::Ssse3, bs::CodeCopy::Avx2}) {
    bs::LimitCodeCopyForTesting(copy);
    if (bs::code_copy() == copy) {
      SCOPED_TRACE(::testing::Message() << "code copy " << static_cast<int>(copy));
      fn(copy);
    }
  }
  bs::LimitCodeCopyForTesting(bs::CodeCopy::Avx2);
}

struct Extraction {
  double result = 0;
  int32_t segmentCount = 0;
  std::vector<Segment> segments;  // the records written, in order
};

// Runs the extraction with room for maxSegments records and checks what
// every call must keep: the picture unchanged, records past segmentCount
// untouched, every record pointing right or down.
inline Extraction extract(Picture& picture, int32_t maxSegments = 10000) {
  const std::vector<uint8_t> before = picture.bytes;
  std::vector<uint8_t> out(std::size_t(maxSegments) * TAVRIN_BS_SEGMENT_SIZE + TAVRIN_BS_SEGMENT_SIZE, 0xAB);
  uint8_t block[TAVRIN_BS_EXTRACT_SIZE];
  ext::Block b(block);
  b.set_i32(TAVRIN_BS_EXTRACT_WIDTH, picture.width);
  b.set_i32(TAVRIN_BS_EXTRACT_HEIGHT, picture.height);
  b.set_i32(TAVRIN_BS_EXTRACT_MAX_SEGMENTS, maxSegments);
  b.set_i32(TAVRIN_BS_EXTRACT_SEGMENT_COUNT, -5);
  b.set_u64(TAVRIN_BS_EXTRACT_SOURCE, reinterpret_cast<uintptr_t>(picture.data()));
  b.set_u64(TAVRIN_BS_EXTRACT_SEGMENTS, reinterpret_cast<uintptr_t>(out.data()));
  Extraction e;
  e.result = ExtractBackStitchSegments(block);
  e.segmentCount = b.i32(TAVRIN_BS_EXTRACT_SEGMENT_COUNT);
  EXPECT_EQ(picture.bytes, before) << "the picture was written";
  for (int32_t i = 0; i < e.segmentCount; ++i) {
    const uint8_t* r = &out[std::size_t(i) * TAVRIN_BS_SEGMENT_SIZE];
    Segment s{ext::block_get<int32_t>(r, TAVRIN_BS_SEGMENT_X1), ext::block_get<int32_t>(r, TAVRIN_BS_SEGMENT_Y1),
              ext::block_get<int32_t>(r, TAVRIN_BS_SEGMENT_X2), ext::block_get<int32_t>(r, TAVRIN_BS_SEGMENT_Y2),
              ext::block_get<uint32_t>(r, TAVRIN_BS_SEGMENT_COLOUR)};
    EXPECT_TRUE(s.x2 > s.x1 || (s.x2 == s.x1 && s.y2 > s.y1)) << s;
    EXPECT_EQ(s.colour >> 24, 0u) << s;
    e.segments.push_back(s);
  }
  for (std::size_t i = std::size_t(std::max(e.segmentCount, 0)) * TAVRIN_BS_SEGMENT_SIZE; i < out.size(); ++i) {
    if (out[i] != 0xAB) {
      ADD_FAILURE() << "output byte " << i << " past the records was written";
      break;
    }
  }
  return e;
}

inline std::vector<Segment> sorted(std::vector<Segment> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A segment as the extraction writes it: pointing right, or down when vertical.
inline Segment normalised(Segment s) {
  if (s.x2 < s.x1 || (s.x2 == s.x1 && s.y2 < s.y1)) std::swap(s.x1, s.x2), std::swap(s.y1, s.y2);
  return s;
}

// Sends the library's logs to a folder of the test's own, so that tests
// running at the same time do not share the log files.
class LogFolderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    saved_ = old ? old : "";
    hadOld_ = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_) {
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    ext::SetProcessorCountForTesting(0, false);
  }
  TempDir dir_;
  std::string saved_;
  bool hadOld_ = false;
};

inline std::string extract_log_text() {
  return read_text(ext::OperationDebugLog::path_for(TAVRIN_BS_EXTRACT_LOG));
}

}  // namespace tavrin::test
