// Back-stitch highlight assignment through the library's C interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/grid.h"
#include "extension/backstitch/drawing.hpp"

namespace tavrin::test {
namespace {

// Runs the highlight assignment on a capture picture, its overlay, a segment list and a separate
// green output, all reached through addresses stored in one block. The clicked pixel of the
// picture supplies the colour to look for. Highlighted pixels over that colour are marked in the
// green output, and segment records of that colour get a new shown colour in place. The picture
// and the overlay are inputs and must come back unchanged. Tests therefore copy the whole capture
// before the call and compare against the copy, and they read the reasons for failures from the
// log.
constexpr Rgba kStitch{120, 40, 20, 255};
constexpr Rgba kOther{10, 90, 200, 255};
constexpr Rgba kHighlight{255, 235, 30, 255};
// Differs from the highlight in alpha alone. The green marks below repeat the split, so a 255
// overlay pixel yields a 255 mark and a 254 one yields 254.
constexpr Rgba kTrace{255, 235, 30, 254};
constexpr Rgba kGreenMark{0, 200, 0, 255};
constexpr Rgba kGreenTrace{0, 200, 0, 254};

// Readable form of one segment record. The first colour is compared with the clicked one, and the
// second is what a match overwrites. It is written out field by field at the interface's offsets,
// so its own layout doesn't matter.
struct CaptureRecord {
  int32_t x1, y1, x2, y2;
  uint32_t picture, shown;
};

// A capture picture, its highlight overlay, a capture segment list and the
// green output overlay, with a valid block pointing at them.
struct Capture {
  Picture source, overlay, green;
  std::vector<uint8_t> segments;
  // Zeroed, so the click is at (0, 0) until a test sets another. That position lies inside any
  // picture of at least one pixel.
  uint8_t block[TAVRIN_BS_HIGHLIGHT_SIZE] = {};

  // The green output starts with an odd colour so that pixels left alone can be told from marked
  // ones. The new colour 11, 22, 33 has three distinct channels, which exposes a swapped order.
  Capture(int w, int h) : source(w, h, {255, 255, 255, 255}), overlay(w, h), green(w, h, {1, 2, 3, 4}) {
    set_records({});
    ext::Block b(block);
    b.set_i32(TAVRIN_BS_HIGHLIGHT_WIDTH, w);
    b.set_i32(TAVRIN_BS_HIGHLIGHT_HEIGHT, h);
    b.set_i32(TAVRIN_BS_HIGHLIGHT_RED, 11);
    b.set_i32(TAVRIN_BS_HIGHLIGHT_GREEN, 22);
    b.set_i32(TAVRIN_BS_HIGHLIGHT_BLUE, 33);
    b.set_i32(TAVRIN_BS_HIGHLIGHT_RESERVED, TAVRIN_BS_HIGHLIGHT_SIZE);
    b.set_u64(TAVRIN_BS_HIGHLIGHT_SOURCE, reinterpret_cast<uintptr_t>(source.data()));
    b.set_u64(TAVRIN_BS_HIGHLIGHT_OVERLAY, reinterpret_cast<uintptr_t>(overlay.data()));
    b.set_u64(TAVRIN_BS_HIGHLIGHT_SEGMENTS, reinterpret_cast<uintptr_t>(segments.data()));
    b.set_u64(TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT, reinterpret_cast<uintptr_t>(green.data()));
  }
  // The default count of -1000 means "as many as there are records". Any other value is stored as
  // given, negative ones included, so a test can make the header disagree with the records behind
  // it.
  void set_records(const std::vector<CaptureRecord>& records, int32_t count = -1000) {
    segments.assign(TAVRIN_CAPTURE_SEGMENTS_FIRST + records.size() * TAVRIN_CAPTURE_SEGMENT_SIZE, 0);
    ext::block_put(segments.data(), TAVRIN_CAPTURE_SEGMENTS_COUNT, count == -1000 ? int32_t(records.size()) : count);
    for (std::size_t i = 0; i < records.size(); ++i) {
      uint8_t* r = segments.data() + TAVRIN_CAPTURE_SEGMENTS_FIRST + i * TAVRIN_CAPTURE_SEGMENT_SIZE;
      ext::block_put(r, TAVRIN_CAPTURE_SEGMENT_X1, records[i].x1);
      ext::block_put(r, TAVRIN_CAPTURE_SEGMENT_Y1, records[i].y1);
      ext::block_put(r, TAVRIN_CAPTURE_SEGMENT_X2, records[i].x2);
      ext::block_put(r, TAVRIN_CAPTURE_SEGMENT_Y2, records[i].y2);
      ext::block_put(r, TAVRIN_CAPTURE_SEGMENT_PICTURE_COLOUR, records[i].picture);
      ext::block_put(r, TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR, records[i].shown);
    }
    // Resizing the list can move its storage, so the block needs the address again after each
    // change. With the old one the call would work on freed memory.
    ext::Block(block).set_u64(TAVRIN_BS_HIGHLIGHT_SEGMENTS, reinterpret_cast<uintptr_t>(segments.data()));
  }
  // Indexes the buffer directly and ignores the stored count and the block's address, so it still
  // works when a test hides the list from the call.
  uint32_t shown(std::size_t i) const {
    return ext::block_get<uint32_t>(segments.data() + TAVRIN_CAPTURE_SEGMENTS_FIRST + i * TAVRIN_CAPTURE_SEGMENT_SIZE,
                                    TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR);
  }
  void click(int x, int y) {
    ext::Block b(block);
    b.set_i32(TAVRIN_BS_HIGHLIGHT_CLICK_X, x);
    b.set_i32(TAVRIN_BS_HIGHLIGHT_CLICK_Y, y);
  }
  // A highlighted stitch: picture pixels of colour c under paintable highlight.
  void stitch(int x0, int y0, int length, Rgba c) {
    for (int x = x0; x < x0 + length; ++x) {
      source.set(x, y0, c);
      overlay.set(x, y0, kHighlight);
    }
  }
  double run() { return PaintBackStitchAssignedHighlight(block); }
};

// Puts the alpha into the top byte above the colour key. Passing an alpha other than 255 shows
// that records are matched by colour alone.
uint32_t picture_colour(Rgba c, uint8_t alpha = 255) { return key_of(c) | uint32_t(alpha) << 24; }

std::string highlight_log() {
  return read_text(ext::OperationDebugLog::path_for(TAVRIN_BS_HIGHLIGHT_LOG));
}

using PaintBackStitchAssignedHighlightTest = LogFolderFixture;

TEST_F(PaintBackStitchAssignedHighlightTest, ChecksInOrderLeaveEveryBufferAlone) {
  struct Case {
    const char* name;
    void (*spoil)(Capture&);
    const char* reason;
  } cases[] = {
      {"block size 56, all else valid",
       [](Capture& c) { ext::Block(c.block).set_i32(TAVRIN_BS_HIGHLIGHT_RESERVED, 56); },
       "requires 64-byte header: +28=64, +40=yellow input, +56=green output"},
      {"no green output", [](Capture& c) { ext::Block(c.block).set_u64(TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT, 0); },
       "green output must be a separate non-null buffer"},
      {"green output is the segment list",
       [](Capture& c) {
         // Makes two block fields hold the same address. A non-null pointer isn't enough here,
         // because the output must not share a buffer with the list or the overlay.
         ext::Block b(c.block);
         b.set_u64(TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT, b.u64(TAVRIN_BS_HIGHLIGHT_SEGMENTS));
       },
       "green output must be a separate non-null buffer"},
      {"green output is the overlay",
       [](Capture& c) {
         ext::Block b(c.block);
         b.set_u64(TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT, b.u64(TAVRIN_BS_HIGHLIGHT_OVERLAY));
       },
       "green output must be a separate non-null buffer"},
      {"no source", [](Capture& c) { ext::Block(c.block).set_u64(TAVRIN_BS_HIGHLIGHT_SOURCE, 0); },
       "source image or highlight overlay pointer is null"},
      {"width 0", [](Capture& c) { ext::Block(c.block).set_i32(TAVRIN_BS_HIGHLIGHT_WIDTH, 0); },
       "width/height out of range"},
      {"height 20001", [](Capture& c) { ext::Block(c.block).set_i32(TAVRIN_BS_HIGHLIGHT_HEIGHT, 20001); },
       "width/height out of range"},
      {"click x = width", [](Capture& c) { c.click(16, 0); }, "click (x, y) is outside the image"},
      {"click y = -1", [](Capture& c) { c.click(0, -1); }, "click (x, y) is outside the image"},
      {"red 256", [](Capture& c) { ext::Block(c.block).set_i32(TAVRIN_BS_HIGHLIGHT_RED, 256); },
       "new colour channel out of 0..255"},
      {"blue -1", [](Capture& c) { ext::Block(c.block).set_i32(TAVRIN_BS_HIGHLIGHT_BLUE, -1); },
       "new colour channel out of 0..255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap(16, 8);
    cap.stitch(2, 3, 8, kStitch);
    cap.set_records({{1, 1, 3, 1, picture_colour(kStitch), 0}});
    // The click lands on a highlighted stitch whose colour the record shares. Without the spoiled
    // field the call would have work to do, so unchanged buffers prove that it stopped early.
    cap.click(4, 3);
    c.spoil(cap);
    // Copies the contents for comparison. The copied block still holds the addresses of the
    // original's buffers, so running the copy would change the original.
    const Capture before = cap;
    EXPECT_EQ(cap.run(), -1);
    EXPECT_EQ(cap.green.bytes, before.green.bytes);
    EXPECT_EQ(cap.segments, before.segments);
    EXPECT_EQ(cap.source.bytes, before.source.bytes);
    EXPECT_EQ(cap.overlay.bytes, before.overlay.bytes);
    const std::string log = highlight_log();
    EXPECT_NE(log.find(std::string("RESULT: FAILED -- ") + c.reason + " -- returning -1\n=== end call #"),
              std::string::npos)
        << log;
  }
  // With no block there are no fields to report, so the failure directly follows the opening line
  // of the log.
  EXPECT_EQ(PaintBackStitchAssignedHighlight(nullptr), -1);
  EXPECT_NE(highlight_log().find("DLL hit\nRESULT: FAILED -- headerData is null -- returning -1\n"), std::string::npos);
}

TEST_F(PaintBackStitchAssignedHighlightTest, MarksHighlightOverTheClickedColourAndItsTraceFringe) {
  Capture cap(40, 12);
  cap.stitch(2, 2, 10, kStitch);
  cap.stitch(20, 2, 5, kStitch);  // a second stitch of the same colour
  cap.stitch(2, 6, 6, kOther);    // another colour, marked nowhere but in the fringe
  // Trace pixels over other opaque colours: 3 and 4 pixels from the first stitch.
  cap.overlay.set(14, 2, kTrace);
  // The colour beneath differs from the clicked one, yet the pixel is marked because it is 3
  // columns from the stitch's end at x = 11. The next trace pixel, at x = 15, is 4 away and stays
  // unmarked.
  cap.source.set(14, 2, kOther);
  cap.overlay.set(15, 3, kTrace);
  cap.source.set(15, 3, kOther);
  cap.overlay.set(11, 5, kTrace);  // over a plain white pixel, 3 rows down
  // A trace pixel of the stitch itself, a marker and a pixel under alpha 254.
  cap.overlay.set(3, 2, kTrace);
  cap.overlay.set(30, 2, {255, 0, 0, 255});
  cap.source.set(30, 2, kStitch);
  cap.overlay.set(32, 2, kHighlight);
  cap.source.set(32, 2, {kStitch.r, kStitch.g, kStitch.b, 254});
  cap.click(33, 9);  // not highlighted: the colour is taken from the picture
  cap.source.set(33, 9, kStitch);
  // Alpha 77 doesn't prevent the match. The third record is also recoloured although it lies far
  // from both stitches, so position plays no part.
  cap.set_records({{4, 2, 6, 2, picture_colour(kStitch, 77), 5},
                   {8, 2, 10, 2, picture_colour(kOther), 6},
                   {9, 9, 9, 11, picture_colour(kStitch), 7}});
  const Capture before = cap;

  // The trace pixel at (3, 2) is already among the 10. The two recoloured records add nothing to
  // the 17.
  EXPECT_EQ(cap.run(), 10 + 5 + 2);  // both stitches, plus the fringe at 3 pixels (one of them the white pixel)
  for (int y = 0; y < cap.green.height; ++y) {
    for (int x = 0; x < cap.green.width; ++x) {
      Rgba expected = before.green.at(x, y);
      if (y == 2 && ((x >= 2 && x < 12 && x != 3) || (x >= 20 && x < 25))) expected = kGreenMark;
      if ((y == 2 && x == 3) || (y == 2 && x == 14) || (y == 5 && x == 11)) expected = kGreenTrace;
      EXPECT_EQ(cap.green.at(x, y), expected) << x << "," << y;
    }
  }
  // Red sits in the lowest byte and blue in the third, under full alpha: 11, 22, 33 becomes
  // 0xFF21160B.
  const uint32_t shown = 0xFF000000u + 33u * 65536 + 22u * 256 + 11;
  EXPECT_EQ(cap.shown(0), shown);
  EXPECT_EQ(cap.shown(1), 6u);
  EXPECT_EQ(cap.shown(2), shown);
  EXPECT_EQ(cap.source.bytes, before.source.bytes);
  EXPECT_EQ(cap.overlay.bytes, before.overlay.bytes);
  EXPECT_NE(highlight_log().find("  +16/20/24 new colour : (11,22,33)   <- the colour GML SENT (painted into segments)\n"),
            std::string::npos);
}

// Pins how the two kinds of work share one return value: 37 pixels with 3 records give 37, not 40,
// and one record without pixels gives 1.
TEST_F(PaintBackStitchAssignedHighlightTest, Results) {
  struct Case {
    const char* name;
    int marked;  // highlighted pixels of the clicked colour
    int32_t count;
    bool list;
    double expected;
    uint32_t shown0;
  } cases[] = {
      {"nothing matches", 0, 1, true, 0, 5},
      {"records only", 0, 1, true, 1, 0xFF000000u + 33u * 65536 + 22u * 256 + 11},
      {"37 pixels and 3 records", 37, 3, true, 37, 0xFF000000u + 33u * 65536 + 22u * 256 + 11},
      {"negative count recolours nothing", 0, -4, true, 0, 5},
      {"no list", 37, 0, false, 37, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap(60, 4);
    if (c.marked > 0) cap.stitch(0, 1, c.marked, kStitch);
    // Gives the click its colour without any highlight above it, so the clicked pixel isn't marked
    // and doesn't disturb the expected counts.
    cap.source.set(59, 3, kStitch);
    cap.click(59, 3);
    const uint32_t picture = std::string(c.name) == "nothing matches" ? picture_colour(kOther) : picture_colour(kStitch);
    // Three records are stored in every case, while the count says how many the call may use. With
    // a count of 1 the result is 1, and with -4 no record is touched.
    cap.set_records({{1, 1, 2, 1, picture, 5}, {1, 1, 2, 1, picture, 5}, {1, 1, 2, 1, picture, 5}}, c.count);
    // A null list is allowed, unlike a null source or green output: the pixels are still marked.
    if (!c.list) ext::Block(cap.block).set_u64(TAVRIN_BS_HIGHLIGHT_SEGMENTS, 0);
    const Capture before = cap;
    EXPECT_EQ(cap.run(), c.expected);
    EXPECT_EQ(cap.shown(0), c.shown0);
    if (c.expected == 0) {
      EXPECT_EQ(cap.green.bytes, before.green.bytes);
      EXPECT_NE(highlight_log().find("RESULT: no matches -- returning 0; buffers unchanged\n"), std::string::npos);
    }
  }
}

TEST_F(PaintBackStitchAssignedHighlightTest, LargestSidesAccepted) {
  Capture wide(20000, 1);
  EXPECT_EQ(wide.run(), 0);
  Capture tall(1, 20000);
  // The last valid row, one below the height.
  tall.click(0, 19999);
  EXPECT_EQ(tall.run(), 0);
}

TEST_F(PaintBackStitchAssignedHighlightTest, LogPastFourMebibytesIsEmptiedFirst) {
  const std::string path = ext::OperationDebugLog::path_for(TAVRIN_BS_HIGHLIGHT_LOG);
  Capture cap(8, 8);
  EXPECT_EQ(cap.run(), 0);
  EXPECT_EQ(cap.run(), 0);
  const std::string two = highlight_log();
  EXPECT_NE(two.find("call #"), std::string::npos);
  EXPECT_LT(two.find("=== end call #"), two.rfind("=== end call #"));  // appended
  {
    std::ofstream grow(path, std::ios::app | std::ios::binary);
    grow << std::string(TAVRIN_BS_HIGHLIGHT_LOG_LIMIT, 'x');
  }
  EXPECT_EQ(cap.run(), 0);
  const std::string after = highlight_log();
  // The emptied log holds a single call, so it must be shorter than the earlier one with two.
  EXPECT_LT(after.size(), two.size());
  // Looks for eleven filler letters in a row, since a lone x can occur in ordinary log text.
  EXPECT_EQ(after.find('x' + std::string(10, 'x')), std::string::npos);
  EXPECT_NE(after.find("=== end call #"), std::string::npos);
}

}  // namespace
}  // namespace tavrin::test
