// Back-stitch 3x3 clean-up through the library's C interface.
#include <gtest/gtest.h>

#include <functional>

#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

// Runs the clean-up on small drawings and compares every byte of the result with a copy of the
// drawing edited by hand to the expected picture. Each drawing goes through twice, into a separate
// buffer and then in place, and both runs must return the same number of passes. A second test
// gives refused input, which must return -1 and leave the destination as it was.
constexpr Rgba kInk{200, 30, 60, 255};
constexpr Rgba kOther{30, 30, 200, 255};

double clean(int w, int h, const void* source, void* destination) {
  uint8_t block[TAVRIN_BS_CLEAN_SIZE];
  ext::Block b(block);
  b.set_i32(TAVRIN_BS_CLEAN_WIDTH, w);
  b.set_i32(TAVRIN_BS_CLEAN_HEIGHT, h);
  return CleanBackStitches(block, source, destination);
}

// The pixels that are not empty, for failure messages.
std::string ink_of(const Picture& p) {
  std::string s;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.at(x, y).a != 0) s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  return s;
}

TEST(CleanBackStitches, Shapes) {
  // Two workers: the long line runs 110 passes, each fanned out anew.
  ext::SetProcessorCountForTesting(2, true);
  // Both functions start from known pixels: draw from an empty picture, expected from the finished
  // drawing. An empty expected therefore means that the clean-up must change nothing.
  struct Case {
    const char* name;
    int w, h;
    std::function<void(Picture&)> draw;
    std::function<void(Picture&)> expected;  // applied to a copy of the drawing
    // The exact return value, or 0 where only the lower limit of 12 is checked.
    double passes;
  } cases[] = {
      {"no ink", 16, 16, [](Picture&) {}, [](Picture&) {}, 12},
      {"single pixel", 16, 16, [](Picture& p) { p.set(5, 5, kInk); }, [](Picture&) {}, 12},
      {"straight line", 16, 16, [](Picture& p) { p.fill_rect(3, 5, 7, 1, kInk); }, [](Picture&) {}, 12},
      {"diagonal line", 16, 16, [](Picture& p) { draw_pixel_line(p, 2, 2, 9, 9, kInk); }, [](Picture&) {}, 12},
      {"bend loses its corner", 16, 16,
       [](Picture& p) {
         // Both strokes cover the corner (5,5). Without it, (6,5) and (5,6) still touch
         // diagonally, so the line stays connected.
         p.fill_rect(5, 5, 5, 1, kInk);
         p.fill_rect(5, 5, 1, 5, kInk);
       },
       [](Picture& p) { p.set(5, 5, {}); }, 13},
      {"bend of two colours is kept", 16, 16,
       [](Picture& p) {
         p.fill_rect(5, 5, 5, 1, kInk);
         // Starts one row lower, so the corner (5,5) keeps the first colour and meets the other
         // one below.
         p.fill_rect(5, 6, 1, 4, kOther);
       },
       [](Picture&) {}, 12},
      {"bend next to alpha 254 is kept", 16, 16,
       [](Picture& p) {
         p.fill_rect(5, 5, 5, 1, kInk);
         p.fill_rect(5, 5, 1, 5, kInk);
         // The pixel right below the corner differs in alpha alone, and that is enough to keep the
         // corner.
         p.set(5, 6, {kInk.r, kInk.g, kInk.b, 254});
       },
       [](Picture&) {}, 12},
      {"staircase becomes a diagonal", 16, 16,
       [](Picture& p) {
         for (int i = 0; i < 4; ++i) {
           p.set(3 + i, 3 + i, kInk);
           p.set(4 + i, 3 + i, kInk);
         }
       },
       [](Picture& p) {
         // Removes (4,3), (5,4) and (6,5); with (7,6) gone too, the diagonal (3,3) to (6,6) is
         // left.
         for (int i = 0; i < 3; ++i) p.set(4 + i, 3 + i, {});
         p.set(7, 6, {});  // then the stub at its end
       },
       0},
      {"2 x 2 patch keeps its bottom-right pixel", 16, 16, [](Picture& p) { p.fill_rect(6, 6, 2, 2, kInk); },
       [](Picture& p) {
         p.fill_rect(6, 6, 2, 2, {});
         p.set(7, 7, kInk);
       },
       0},
      {"pair loses its left pixel", 16, 16, [](Picture& p) { p.fill_rect(6, 6, 2, 1, kInk); },
       [](Picture& p) { p.set(6, 6, {}); }, 12},
      {"two pixels thick, 26 long: the upper row goes", 40, 8, [](Picture& p) { p.fill_rect(4, 3, 26, 2, kInk); },
       [](Picture& p) { p.fill_rect(4, 3, 26, 1, {}); }, 37},
      {"two pixels thick, 120 long: 20 upper pixels stay", 130, 8,
       [](Picture& p) { p.fill_rect(4, 3, 120, 2, kInk); },
       [](Picture& p) {
         p.fill_rect(4, 3, 120, 1, {});
         // Columns 54 to 73 stay, so 50 pixels go on each side: 4 to 53 and 74 to 123.
         p.fill_rect(4 + 50, 3, 20, 1, kInk);
       },
       110},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture source(c.w, c.h);
    c.draw(source);
    Picture expected = source;
    c.expected(expected);
    // Filled with a value no drawing uses, so a pixel the call fails to write shows up, even one
    // that should be empty.
    Picture out(c.w, c.h, {1, 1, 1, 1});
    const double passes = clean(c.w, c.h, source.data(), out.data());
    if (c.passes > 0) {
      EXPECT_EQ(passes, c.passes);
    }
    EXPECT_GE(passes, 12);
    EXPECT_EQ(out.bytes, expected.bytes) << ink_of(out) << " instead of " << ink_of(expected);
    // The same buffer as source and destination gives the same picture.
    Picture inPlace = source;
    EXPECT_EQ(clean(c.w, c.h, inPlace.data(), inPlace.data()), passes);
    EXPECT_EQ(inPlace.bytes, expected.bytes);
  }
  // The worker setting outlasts the test and has to be lifted. The loop uses only EXPECT checks,
  // which do not return early, so this line is reached after a mismatch.
  ext::SetProcessorCountForTesting(0, false);
}

TEST(CleanBackStitches, BadInputLeavesTheDestinationAlone) {
  Picture source(4, 4, kInk), out(4, 4, {1, 2, 3, 4});
  const auto untouched = out.bytes;
  EXPECT_EQ(CleanBackStitches(nullptr, source.data(), out.data()), -1);
  EXPECT_EQ(clean(4, 4, nullptr, out.data()), -1);
  EXPECT_EQ(clean(4, 4, source.data(), nullptr), -1);
  EXPECT_EQ(clean(0, 4, source.data(), out.data()), -1);
  EXPECT_EQ(clean(4, -1, source.data(), out.data()), -1);
  // One more than a signed 32-bit count can hold. The buffers have only 16 pixels, so the refusal
  // must come before any pixel is touched.
  EXPECT_EQ(clean(65536, 32768, source.data(), out.data()), -1);  // 2^31 pixels
  EXPECT_EQ(out.bytes, untouched);
}

}  // namespace
}  // namespace tavrin::test
