// Colour queries, colour replacement and deconfetti through the C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

#include "core/args.hpp"
#include "api/colour.h"
#include "extension/colour/pictures.hpp"

namespace tavrin::test {
namespace {

using ext::Block;

// Comparisons such as "less than or equal to 0" are false for NaN, so a plain range check can let
// it through. It therefore has its own cases.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr Rgba kRed{255, 0, 0, 255}, kWhite{255, 255, 255, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

uint64_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// ---- CountUniqueColors ----

struct CountBlock {
  // The picture count is at byte 0 and 16-byte records start at byte 8: address, pixel count,
  // result. For record 1 these are at bytes 24, 32 and 36. There is room for nine records so that
  // a count of 9 can be tested without pointing past the block.
  unsigned char bytes[8 + 16 * 9] = {};
  explicit CountBlock(int n) { Block(bytes).set_i32(0, n); }
  void picture(int k, const void* pixels, int32_t count) {
    Block(bytes).set_u64(8 + 16 * k, address(pixels));
    Block(bytes).set_i32(16 + 16 * k, count);
    Block(bytes).set_i32(20 + 16 * k, 12345);  // sentinel: must be overwritten
  }
  int32_t result(int k) { return Block(bytes).i32(20 + 16 * k); }
};

using ColourCount = WorkerFixture;

TEST_F(ColourCount, CountsPicturesAndTheirUnion) {
  Picture a(4, 1);  // red, red, white, semi-transparent blue
  a.set(0, kRed);
  a.set(1, kRed);
  a.set(2, kWhite);
  // Alpha 254 is not opaque, so this blue does not count. The blue in the total comes from the
  // third picture.
  a.set(3, {0, 0, 255, 254});
  Picture c(3, 1);  // white, blue, green
  c.set(0, kWhite);
  c.set(1, kBlue);
  c.set(2, kGreen);
  Picture ghost(2, 1, {9, 9, 9, 128});

  CountBlock block(4);
  block.picture(0, a.data(), a.count());
  block.picture(1, nullptr, 5);
  block.picture(2, c.data(), c.count());
  block.picture(3, ghost.data(), ghost.count());
  // The total is the size of the union, not the sum: the pictures have 2, 3 and 0 colours, and
  // white is in two of them. The entry with a null address gets -1 and does not make the call
  // fail.
  EXPECT_EQ(CountUniqueColors(block.bytes), 4);  // red, white, blue, green
  EXPECT_EQ(block.result(0), 2);
  EXPECT_EQ(block.result(1), -1);
  EXPECT_EQ(block.result(2), 3);
  EXPECT_EQ(block.result(3), 0);
}

TEST_F(ColourCount, SkipsPicturesWithoutPixelsAndRefusesBadBlocks) {
  Picture a(2, 1, kRed);
  CountBlock block(2);
  block.picture(0, a.data(), 0);
  block.picture(1, a.data(), -3);
  // Entries without pixels are marked -1 one by one, while the call itself succeeds with a total
  // of 0.
  EXPECT_EQ(CountUniqueColors(block.bytes), 0);
  EXPECT_EQ(block.result(0), -1);
  EXPECT_EQ(block.result(1), -1);

  EXPECT_EQ(CountUniqueColors(nullptr), -1);
  for (int n : {0, -1, 9}) {
    SCOPED_TRACE(n);
    CountBlock bad(n);
    // The first record is valid, so the picture count is the only reason for the refusal.
    bad.picture(0, a.data(), a.count());
    EXPECT_EQ(CountUniqueColors(bad.bytes), -1);
    // A refused block keeps its sentinel, which shows that no result was written.
    EXPECT_EQ(bad.result(0), 12345);
  }
}

TEST_F(ColourCount, AgreesWithAHashSetOnEightPictures) {
  CountBlock block(8);
  std::vector<Picture> pictures;
  // Between 6 and 13 values per channel make many colours repeat within a picture and between
  // pictures, so a per-picture count and the union differ from plain sums.
  for (int k = 0; k < 8; ++k) pictures.push_back(random_picture(50, 40, 100 + k, 6 + k, true));
  std::unordered_set<uint32_t> all;
  for (int k = 0; k < 8; ++k) {
    block.picture(k, pictures[k].data(), pictures[k].count());
  }
  const double total = CountUniqueColors(block.bytes);
  for (int k = 0; k < 8; ++k) {
    std::unordered_set<uint32_t> own;
    for (int i = 0; i < pictures[k].count(); ++i) {
      const Rgba c = pictures[k].at(i);
      if (c.a != 255) continue;
      // Each channel gets its own eight bits, so two colours share a key only if they are equal.
      own.insert(c.r * 65536u + c.g * 256u + c.b);
    }
    all.insert(own.begin(), own.end());
    EXPECT_EQ(block.result(k), static_cast<int32_t>(own.size())) << k;
  }
  EXPECT_EQ(total, static_cast<double>(all.size()));
}

// Pictures of several slices, counted on 1, 3 and 16 workers and one call
// after another: flat runs, clear runs and scattered colours, with a colour
// that a run ends on and another picture begins with.
TEST_F(ColourCount, LargePicturesAgreeWithAHashSetOnAnyWorkerCount) {
  Picture runs(700, 400);  // 280,000 pixels: 5 slices
  // Runs are 997 pixels long and every third one is clear. As 997 does not divide 65536, runs
  // cross slice borders. The red value wraps after run 255, so run 257 repeats the colour of run 1
  // in a later slice and must not be counted twice.
  for (int i = 0; i < runs.count(); ++i)
    runs.set(i, (i / 997) % 3 == 0 ? Rgba{0, 0, 0, 0} : Rgba{uint8_t(i / 997), 7, 9, 255});
  Picture scattered = random_picture(400, 250, 5, 12, true);  // 100,000 pixels: 2 slices
  Picture edge(70000, 1, Rgba{1, 7, 9, 255});                 // one colour, also in `runs`
  edge.set(65536, kRed);                                      // the first pixel of its second slice
  // Works out the expected counts with hash sets over the opaque pixels, then compares them with
  // the total and with each picture's own result.
  auto expect_counts = [](std::vector<Picture*> pictures) {
    CountBlock block(static_cast<int>(pictures.size()));
    std::unordered_set<uint32_t> all;
    std::vector<size_t> own;
    for (size_t k = 0; k < pictures.size(); ++k) {
      block.picture(static_cast<int>(k), pictures[k]->data(), pictures[k]->count());
      std::unordered_set<uint32_t> mine;
      for (int i = 0; i < pictures[k]->count(); ++i) {
        const Rgba c = pictures[k]->at(i);
        if (c.a == 255) mine.insert(c.r * 65536u + c.g * 256u + c.b);
      }
      all.insert(mine.begin(), mine.end());
      own.push_back(mine.size());
    }
    EXPECT_EQ(CountUniqueColors(block.bytes), static_cast<double>(all.size()));
    for (size_t k = 0; k < pictures.size(); ++k)
      EXPECT_EQ(block.result(static_cast<int>(k)), static_cast<int32_t>(own[k])) << k;
  };
  for (unsigned processors : {1u, 3u, 16u}) {
    SCOPED_TRACE(processors);
    // Overrides the 16 processors set by the fixture, whose teardown later restores the real
    // count.
    ext::SetProcessorCountForTesting(processors, true);
    expect_counts({&runs, &scattered, &edge});
    expect_counts({&edge});  // nothing left over from the call before
    // The same pictures in another order, since neither the total nor the separate results may
    // depend on which comes first.
    expect_counts({&scattered, &runs});
  }
}

// ---- BufferHasAlpha ----

TEST(ColourHasAlpha, ThresholdsSizesAndRefusals) {
  // The alphas are 10, 10 and 255, so the answer depends on the threshold and on how many pixels
  // the size covers.
  Picture p(3, 1, {1, 2, 3, 10});
  p.set(2, {1, 2, 3, 255});
  struct Case {
    const char* name;
    bool nullPixels;
    // A size in bytes, of which only whole pixels count: 11 bytes are two pixels and 7 are one.
    // The largest case, 2^33 bytes, is 2^31 pixels and must be refused without reading, as the
    // picture has just three.
    uint64_t size;
    // The smallest alpha that counts, compared inclusively: an alpha of 10 meets a threshold of 10
    // but not 11.
    uint32_t threshold;
    double expected;
  } cases[] = {
      {"threshold 0 reads nothing", true, 0, 0, -1},  // the pixel address is still checked
      {"threshold 0", false, 4, 0, 1},
      {"last pixel reaches 255", false, 12, 255, 1},
      {"size 11 stops before it", false, 11, 255, 0},
      {"size 7 is one pixel", false, 7, 10, 1},
      {"size 7 below threshold", false, 7, 11, 0},
      {"size below 4", false, 3, 1, -1},
      {"threshold above 255", false, 12, 256, -1},
      {"null pixels", true, 12, 255, -1},
      {"2^31 pixels", false, uint64_t{1} << 33, 255, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char block[24] = {};
    Block(block).set_u64(0, c.nullPixels ? 0 : address(p.data()));
    Block(block).set_u64(8, c.size);
    Block(block).set_u32(16, c.threshold);
    EXPECT_EQ(BufferHasAlpha(block), c.expected);
  }
  EXPECT_EQ(BufferHasAlpha(nullptr), -1);
}

// ---- FindTransparentPixels, FindNonDmcPixels ----

TEST(ColourFind, FirstPixelThatIsNotOpaque) {
  Picture opaque(4, 4, kWhite);
  Picture one = opaque;
  one.set(5, {0, 0, 0, 254});
  // A second candidate further on, so that returning any match instead of the first would show.
  one.set(9, {0, 0, 0, 0});
  struct Case {
    const char* name;
    Picture* p;
    // Sizes are cut to whole numbers: 4.9 by 1.9 is read as 4 by 1, which ends before pixel 5,
    // while rounding to 5 by 2 would reach it. The result -1 stands both for "none found" and for
    // refused arguments.
    double width, height, expected;
  } cases[] = {
      {"fully opaque", &opaque, 4, 4, -1}, {"pixel 5 at 254", &one, 4, 4, 5},  {"fractional sizes", &one, 4.9, 1.9, -1},
      {"zero width", &one, 0, 4, -1},      {"negative height", &one, 4, -1, -1}, {"NaN width", &one, kNaN, 4, -1},
      {"2^31 pixels", &one, 65536, 32768, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindTransparentPixels(c.p->data(), c.width, c.height), c.expected);
  }
  EXPECT_EQ(FindTransparentPixels(nullptr, 4, 4), -1);
}

TEST(ColourFind, FirstOpaquePixelOutsideTheCatalogue) {
  // Three bytes per entry without alpha, so the colour count is a third of the array's length.
  const uint8_t catalogue[] = {255, 255, 255, 255, 0, 0, 0, 0, 255};  // white, red, blue
  Picture p(5, 1, kWhite);
  p.set(1, {1, 2, 3, 254});  // outside, but not opaque
  p.set(2, kBlue);
  p.set(3, {1, 2, 3, 255});
  p.set(4, {4, 5, 6, 255});
  struct Case {
    const char* name;
    // How many pixels and catalogue entries the call may look at. With two entries blue is no
    // longer listed, so the blue pixel at index 2 becomes the first outsider.
    double pixels, colours, expected;
  } cases[] = {
      {"first outsider", 5, 3, 3},   {"outsider beyond count", 3, 3, -1}, {"blue not listed", 5, 2, 2},
      {"no pixels", 0, 3, -1},       {"no colours", 5, 0, -1},            {"NaN colours", 5, kNaN, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The interface takes an untyped non-const pointer, hence the cast.
    EXPECT_EQ(FindNonDmcPixels(p.data(), c.pixels, const_cast<uint8_t*>(catalogue), c.colours), c.expected);
  }
  EXPECT_EQ(FindNonDmcPixels(nullptr, 5, const_cast<uint8_t*>(catalogue), 3), -1);
  EXPECT_EQ(FindNonDmcPixels(p.data(), 5, nullptr, 3), -1);
}

// ---- ReplaceColor ----

struct ReplaceBlock {
  // Four 32-bit fields hold width, height and the seed position, followed by three colour bytes
  // and the mode byte at 19.
  unsigned char bytes[20] = {};
  ReplaceBlock(int w, int h, int sx, int sy, Rgba colour, bool transparent) {
    Block b(bytes);
    b.set_i32(0, w);
    b.set_i32(4, h);
    b.set_i32(8, sx);
    b.set_i32(12, sy);
    b.set_u8(16, colour.r);
    b.set_u8(17, colour.g);
    b.set_u8(18, colour.b);
    // Any non-zero byte turns the mode on; 7 would show a comparison with exactly 1.
    b.set_u8(19, transparent ? 7 : 0);
  }
};

using ColourReplace = WorkerFixture;

TEST_F(ColourReplace, ReplacesEveryMatchingPixel) {
  // Row: red, white, red(semi), clear, red, clear(coloured), blue
  const Rgba clear{0, 0, 0, 0}, tinted{10, 20, 30, 0}, semi{255, 0, 0, 128};
  // Built once and left constant; each case works on its own copy and compares the untouched
  // pixels with this one.
  const Picture start = [&] {
    Picture p(7, 1);
    const Rgba row[] = {kRed, kWhite, semi, clear, kRed, tinted, kBlue};
    for (int i = 0; i < 7; ++i) p.set(i, row[i]);
    return p;
  }();
  struct Case {
    const char* name;
    int seedX;
    Rgba colour;
    bool transparent;
    double expected;
    // Indexes that must be replaced; the returned number is their count. An opaque seed matches
    // equal opaque pixels, so the half-transparent red at index 2 stays. A clear seed in
    // transparent mode matches by alpha 0 alone, so indexes 3 and 5 both change although their
    // hidden colours differ.
    std::vector<int> changed;
  } cases[] = {
      {"opaque seed, global", 4, kGreen, false, 2, {0, 4}},
      {"transparent mode with opaque seed", 0, kGreen, true, 2, {0, 4}},
      {"transparent mode, transparent seed", 3, kGreen, true, 2, {3, 5}},
      {"transparent seed without mode", 3, kGreen, false, 0, {}},
      {"seed already the new colour", 6, kBlue, false, 0, {}},
      {"semi-transparent seed", 2, kGreen, true, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p = start;
    ReplaceBlock block(7, 1, c.seedX, 0, c.colour, c.transparent);
    EXPECT_EQ(ReplaceColor(block.bytes, p.data()), c.expected);
    for (int i = 0; i < 7; ++i) {
      const bool changed = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
      // Replaced pixels come out opaque, including those that were clear before.
      const Rgba expected = changed ? Rgba{c.colour.r, c.colour.g, c.colour.b, 255} : start.at(i);
      EXPECT_EQ(p.at(i), expected) << i;
    }
  }
}

TEST_F(ColourReplace, RefusesBadArguments) {
  struct Case {
    const char* name;
    int w, h, sx, sy;
  } cases[] = {
      {"zero width", 0, 2, 0, 0},   {"zero height", 2, 0, 0, 0},   {"seed x past width", 2, 2, 2, 0},
      {"negative seed y", 2, 2, 0, -1}, {"seed y past height", 2, 2, 0, 2}, {"2^31 pixels", 65536, 32768, 0, 0},
  };
  Picture p(2, 2, kRed);
  const Picture before = p;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceBlock block(c.w, c.h, c.sx, c.sy, kGreen, false);
    EXPECT_EQ(ReplaceColor(block.bytes, p.data()), -1);
    EXPECT_EQ(p.bytes, before.bytes);
  }
  // A valid block, so that each of the two null pointers below is the only reason for its refusal.
  ReplaceBlock ok(2, 2, 0, 0, kGreen, false);
  EXPECT_EQ(ReplaceColor(nullptr, p.data()), -1);
  EXPECT_EQ(ReplaceColor(ok.bytes, nullptr), -1);
  EXPECT_EQ(p.bytes, before.bytes);
}

// ---- DeconfettiImage ----

// A picture drawn from rows of letters: W white, R red, B blue, G green,
// . transparent, s semi-transparent red.
Picture from_rows(std::initializer_list<std::string> rows) {
  // There must be at least one row, and no row may be shorter than the first, because the first
  // sets the width used to index all of them.
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows.begin()->size());
  Picture p(w, h);
  int y = 0;
  for (const auto& row : rows) {
    for (int x = 0; x < w; ++x) {
      const char k = row[x];
      // Any letter not named here becomes a fully clear pixel, which is how the dot works.
      p.set(x, y, k == 'W' ? kWhite : k == 'R' ? kRed : k == 'B' ? kBlue : k == 'G' ? kGreen
                  : k == 's' ? Rgba{255, 0, 0, 128} : Rgba{0, 0, 0, 0});
    }
    ++y;
  }
  return p;
}

using ColourDeconfetti = WorkerFixture;

TEST_F(ColourDeconfetti, SpecksTakeTheirNeighbourhoodColour) {
  struct Case {
    const char* name;
    // The operation edits this picture in place, which is why the loop below takes the cases by
    // non-const reference.
    Picture in;
    // True compares a pixel with its four edge neighbours only, false with all eight. Two reds
    // that touch at a corner therefore protect each other when this is false and are both replaced
    // when it is true.
    bool edgesOnly;
    Picture out;
  } cases[] = {
      {"single speck", from_rows({"WWW", "WRW", "WWW"}), false, from_rows({"WWW", "WWW", "WWW"})},
      {"pair stays", from_rows({"WWWW", "WRRW", "WWWW"}), false, from_rows({"WWWW", "WRRW", "WWWW"})},
      {"diagonal pair stays", from_rows({"WWWW", "WRWW", "WWRW", "WWWW"}), false,
       from_rows({"WWWW", "WRWW", "WWRW", "WWWW"})},
      {"diagonal pair, edges only", from_rows({"WWWW", "WRWW", "WWRW", "WWWW"}), true,
       from_rows({"WWWW", "WWWW", "WWWW", "WWWW"})},
      // Opaque neighbours in gathering order: blue (top), blue (left), green
      // (right), green (bottom): the tie goes to the colour gathered first.
      {"tie goes to the first", from_rows({".B.", "BRG", ".G."}), false, from_rows({".B.", "BBG", ".G."})},
      {"majority wins", from_rows({"GBG", "BRB", "GBG"}), false, from_rows({"GBG", "BGB", "GBG"})},
      {"no opaque neighbour", from_rows({"...", ".R.", "..."}), false, from_rows({"...", ".R.", "..."})},
      {"semi-transparent neighbours ignored", from_rows({"sss", "sWs", "sBs"}), false,
       from_rows({"sss", "sBs", "sBs"})},
      {"transparent pixel kept", from_rows({"WWW", "W.W", "WWW"}), false, from_rows({"WWW", "W.W", "WWW"})},
      // The red speck turns blue (tie, blue gathered first); the blue pixel
      // beside it decides from the original and turns white.
      {"one pass from the original", from_rows({"BWWWW", "BRBWW", "BWWWW"}), false,
       from_rows({"BWWWW", "BBWWW", "BWWWW"})},
      {"border untouched", from_rows({"RWW", "WWW", "WWB"}), false, from_rows({"RWW", "WWW", "WWB"})},
      {"two high untouched", from_rows({"WRW", "WWW"}), false, from_rows({"WRW", "WWW"})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is 1 also when no pixel changes, as in the cases that leave the picture alone.
    EXPECT_EQ(DeconfettiImage(c.in.data(), c.in.width, c.in.count(), c.edgesOnly ? 1 : 0), 1);
    for (int i = 0; i < c.in.count(); ++i) EXPECT_EQ(c.in.at(i), c.out.at(i)) << i;
  }
}

TEST_F(ColourDeconfetti, KeepsAlphaOfTheSpeck) {
  Picture p = from_rows({"WWW", "WRW", "WWW"});
  p.set(1, 1, {255, 0, 0, 255});
  EXPECT_EQ(DeconfettiImage(p.data(), 3, 9, 0), 1);
  EXPECT_EQ(p.at(1, 1), kWhite);
}

TEST_F(ColourDeconfetti, RefusesBadArguments) {
  Picture p = from_rows({"WWW", "WRW", "WWW"});
  const Picture before = p;
  struct Case {
    // A count of 10 with width 3 would leave an incomplete last row, so it is refused like zero,
    // negative and NaN values.
    double width, count;
  } cases[] = {{3, 10}, {0, 9}, {-3, 9}, {3, 0}, {kNaN, 9}, {3, kNaN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.count);
    EXPECT_EQ(DeconfettiImage(p.data(), c.width, c.count, 0), -1);
  }
  EXPECT_EQ(DeconfettiImage(nullptr, 3, 9, 0), -1);
  EXPECT_EQ(p.bytes, before.bytes);
}

// No worker fixture is needed, as the comparison helper sets the processor count for each run and
// resets it at the end.
TEST(ColourEditFanOut, SameResultWithOneAndSixteenWorkers) {
  struct Op {
    const char* name;
    double (*run)(Picture&);
  } ops[] = {
      {"replace", [](Picture& p) {
         // The seed at (3, 1) lies inside the smallest picture, 23 by 3. The channels of the
         // random pictures are at most 2, so the new colour can never equal the seed's.
         ReplaceBlock block(p.width, p.height, 3, 1, {9, 8, 7, 0}, false);
         return ReplaceColor(block.bytes, p.data());
       }},
      {"deconfetti", [](Picture& p) { return DeconfettiImage(p.data(), p.width, p.count(), 0); }},
      {"deconfetti edges", [](Picture& p) { return DeconfettiImage(p.data(), p.width, p.count(), 1); }},
  };
  for (const auto& op : ops) {
    SCOPED_TRACE(op.name);
    // Heights 3 and 4 have one and two rows that are not on the border, fewer than 16 workers,
    // while 41 has 39, more than there are workers.
    for (int height : {3, 4, 41}) {
      SCOPED_TRACE(height);
      // Three values per channel give at most 27 colours, so matching neighbours are common. The
      // helper also requires a result of at least 0, so two refusals do not pass as agreement.
      expect_same_with_1_and_16_workers(random_picture(23, height, 5, 3, true), op.run);
    }
  }
}

}  // namespace
}  // namespace tavrin::test
