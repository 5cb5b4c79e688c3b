// Back-stitch segment extraction through the library's C interface.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

// Draws stitches between grid nodes, runs the extraction and compares the segments it reports, in
// node coordinates, with the expected ones. Node n lies at pixel 4n - 1 for n from 1, so node 3 is
// pixel 11. The tests cover refused blocks, exact results for small drawings, and an output list
// too short for everything found. The last two go through extract, which also checks that the
// picture and the unused part of the list stay unchanged.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{20, 40, 200, 255};
constexpr Rgba kGreen{0, 160, 60, 255};

TEST(ExtractBackStitchSegments, RefusedBlocksWriteNothing) {
  EXPECT_EQ(ExtractBackStitchSegments(nullptr), -1);

  // Each case spoils one input of an otherwise valid call. Sizes of 7 are refused while 8 is
  // accepted, as the empty 8 x 8 picture in the next test shows.
  struct Case {
    const char* name;
    int32_t width, height, maxSegments;
    bool source, segments;
  } cases[] = {
      {"width 7", 7, 8, 4, true, true},          {"height 7", 8, 7, 4, true, true},
      {"maxSegments -1", 8, 8, -1, true, true},  {"no source", 8, 8, 4, false, true},
      {"no output list", 8, 8, 4, true, false},  {"2^31 pixels", 65536, 32768, 4, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture(8, 8, kRed);
    std::vector<uint8_t> out(4 * TAVRIN_BS_SEGMENT_SIZE, 0xAB);
    uint8_t block[TAVRIN_BS_EXTRACT_SIZE];
    ext::Block b(block);
    b.set_i32(TAVRIN_BS_EXTRACT_WIDTH, c.width);
    b.set_i32(TAVRIN_BS_EXTRACT_HEIGHT, c.height);
    b.set_i32(TAVRIN_BS_EXTRACT_MAX_SEGMENTS, c.maxSegments);
    // Set to a wrong count beforehand: a refused call must still reset this field to 0, though it
    // leaves the output list alone.
    b.set_i32(TAVRIN_BS_EXTRACT_SEGMENT_COUNT, 99);
    // Pointers travel in the block as 64-bit integers, and 0 stands for a missing buffer.
    b.set_u64(TAVRIN_BS_EXTRACT_SOURCE, c.source ? reinterpret_cast<uintptr_t>(picture.data()) : 0);
    b.set_u64(TAVRIN_BS_EXTRACT_SEGMENTS, c.segments ? reinterpret_cast<uintptr_t>(out.data()) : 0);
    EXPECT_EQ(ExtractBackStitchSegments(block), -1);
    EXPECT_EQ(b.i32(TAVRIN_BS_EXTRACT_SEGMENT_COUNT), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0xAB));
  }
}

// Small pictures and the segments they must give, exactly.
TEST(ExtractBackStitchSegments, DrawnLinesGiveTheirSegments) {
  // The expected segments may be listed in any order, but each must point right, or down when
  // vertical, whichever way it was drawn.
  struct Case {
    const char* name;
    int width, height;
    std::function<void(Picture&)> draw;
    std::vector<Segment> expected;
  } cases[] = {
      {"8 x 8, nothing inked", 8, 8, [](Picture&) {}, {}},
      {"alpha below 128 only", 64, 64, [](Picture& p) { p.fill_rect(0, 0, 64, 64, {255, 0, 0, 127}); }, {}},
      {"one-pixel line over one node step", 64, 64,
       [](Picture& p) { draw_pixel_line(p, 4 * 3 - 1, 4 * 5 - 1, 4 * 3 + 3, 4 * 5 - 1, kRed); },
       {{3, 5, 4, 5, key_of(kRed)}}},
      {"20 node steps", 128, 64, [](Picture& p) { draw_stitch(p, 2, 4, 22, 4, kBlue); },
       {{2, 4, 22, 4, key_of(kBlue)}}},
      {"40 nodes, beyond one candidate's reach", 192, 64, [](Picture& p) { draw_stitch(p, 3, 6, 43, 6, kBlue); },
       {{3, 6, 43, 6, key_of(kBlue)}}},
      {"vertical, drawn upwards", 64, 96, [](Picture& p) { draw_stitch(p, 5, 20, 5, 2, kGreen); },
       {{5, 2, 5, 20, key_of(kGreen)}}},
      {"step (3, 2) is kept whole", 64, 64, [](Picture& p) { draw_stitch(p, 2, 2, 5, 4, kRed); },
       {{2, 2, 5, 4, key_of(kRed)}}},
      {"diagonal drawn right to left", 64, 64, [](Picture& p) { draw_stitch(p, 9, 2, 3, 8, kRed); },
       {{3, 8, 9, 2, key_of(kRed)}}},
      {"on the outer lines (node 0)", 64, 64,
       [](Picture& p) {
         draw_stitch(p, 0, 0, 6, 0, kRed);
         draw_stitch(p, 0, 2, 0, 8, kBlue);
       },
       {{0, 0, 6, 0, key_of(kRed)}, {0, 2, 0, 8, key_of(kBlue)}}},
      {"collinear pieces sharing a node are joined", 128, 64,
       [](Picture& p) {
         // The two pieces meet at node 12, so 10 and 8 steps come back as one segment of 18.
         draw_stitch(p, 2, 4, 12, 4, kRed);
         draw_stitch(p, 12, 4, 20, 4, kRed);
       },
       {{2, 4, 20, 4, key_of(kRed)}}},
      {"collinear pieces one step apart stay two", 128, 64,
       [](Picture& p) {
         // Nothing is drawn between nodes 8 and 9, and that single open step keeps the pieces
         // apart.
         draw_stitch(p, 2, 4, 8, 4, kRed);
         draw_stitch(p, 9, 4, 16, 4, kRed);
       },
       {{2, 4, 8, 4, key_of(kRed)}, {9, 4, 16, 4, key_of(kRed)}}},
      {"colours are never joined", 128, 64,
       [](Picture& p) {
         draw_stitch(p, 2, 4, 10, 4, kRed);
         draw_stitch(p, 10, 4, 18, 4, kBlue);
       },
       {{2, 4, 10, 4, key_of(kRed)}, {10, 4, 18, 4, key_of(kBlue)}}},
      {"colour changes halfway along", 128, 64,
       [](Picture& p) {
         // Each colour covers two steps and ends at node 4, so the straight path from 2 to 6 must
         // be split there.
         draw_stitch(p, 2, 4, 4, 4, kRed);
         draw_stitch(p, 4, 4, 6, 4, kBlue);
       },
       {{2, 4, 4, 4, key_of(kRed)}, {4, 4, 6, 4, key_of(kBlue)}}},
      {"colour missing near an end", 128, 64,
       [](Picture& p) {
         draw_stitch(p, 2, 4, 12, 4, kRed);
         // The last three pixels of the red line are blue: red stops a node
         // short, and the blue is a one-step stitch of its own.
         p.fill_rect(4 * 12 - 3, 4 * 4 - 1, 3, 1, kBlue);
       },
       {{2, 4, 11, 4, key_of(kRed)}, {11, 4, 12, 4, key_of(kBlue)}}},
      {"a missing pixel breaks a one-step path", 64, 64,
       [](Picture& p) {
         // The line covers pixels 11 to 15 of row 19, from node 3 to node 4. Clearing pixel 13
         // leaves two inked pixels on either side, which is not enough for a segment.
         draw_pixel_line(p, 4 * 3 - 1, 4 * 5 - 1, 4 * 3 + 3, 4 * 5 - 1, kRed);
         p.set(4 * 3 + 1, 4 * 5 - 1, {});
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture(c.width, c.height);
    c.draw(picture);
    const Extraction e = extract(picture);
    // The list has room for 10000 records here, so the number found equals the number written.
    EXPECT_EQ(e.result, double(c.expected.size()));
    EXPECT_EQ(sorted(e.segments), sorted(c.expected));
  }
}

// The result tells how many segments were found, while segmentCount tells how many were written.
// With room for two of the four, the result stays 4 and the count is 2.
TEST(ExtractBackStitchSegments, ShortListKeepsTheLongest) {
  Picture picture(256, 64);
  draw_stitch(picture, 2, 2, 6, 2, kRed);     // 4 steps
  draw_stitch(picture, 2, 6, 14, 6, kRed);    // 12 steps
  draw_stitch(picture, 2, 10, 9, 10, kBlue);  // 7 steps
  draw_stitch(picture, 20, 2, 21, 2, kBlue);  // 1 step
  const Extraction two = extract(picture, 2);
  EXPECT_EQ(two.result, 4);
  EXPECT_EQ(two.segmentCount, 2);
  // Compared without sorting: the records must come longest first, 12 steps and then 7.
  EXPECT_EQ(two.segments, (std::vector<Segment>{{2, 6, 14, 6, key_of(kRed)}, {2, 10, 9, 10, key_of(kBlue)}}));
  // Room for 0 records is valid, unlike -1: nothing is written, yet the full number found is still
  // returned.
  const Extraction none = extract(picture, 0);
  EXPECT_EQ(none.result, 4);
  EXPECT_EQ(none.segmentCount, 0);
}

}  // namespace
}  // namespace tavrin::test
