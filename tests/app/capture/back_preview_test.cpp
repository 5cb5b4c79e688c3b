// The back-stitch preview drawn from the capture segment list.
#include "capture/back_preview.hpp"
#include "capture_fixture.hpp"

using namespace tavrin;

// Builds capture segment lists byte by byte, draws them into the back-stitch preview and reads its
// pixels back. The 4 x 3 grid gives a 32 x 24 preview, 8 pixels a cell, and node coordinates count
// half cells. The preview starts with opaque stale pixels, so an omitted clear would show up in
// the opaque count.
class BackPreview : public CaptureTest {
 protected:
  struct Record {
    int32_t x1, y1, x2, y2;
    uint32_t shown;
  };
  void SetUp() override {
    CaptureTest::SetUp();
    sizes(40, 40, 4, 3);
    cap().surfImageCapturePreviewBackStitch = surface(32, 24, 0xFF123456);  // stale pixels
  }
  // A list of `bytes` bytes saying `count`, holding the records that fit.
  void segments(int64_t bytes, int32_t count, const std::vector<Record>& records) {
    // The copy is limited to the buffer's size, so a list of 3 bytes holds only part of a count.
    rt::Buffer b = buffer(bytes);
    std::memcpy(rt::buffer_get_address(b), &count, static_cast<size_t>(std::min<int64_t>(bytes, 4)));
    auto* p = static_cast<uint8_t*>(rt::buffer_get_address(b));
    // A record takes 24 bytes after the 4-byte count: four coordinates, the picture colour, then
    // the shown colour. Records that would run past the end are left out, whatever the count says.
    for (size_t i = 0; i < records.size() && 4 + 24 * int64_t(i + 1) <= bytes; ++i) {
      const Record& r = records[i];
      const int32_t v[] = {r.x1, r.y1, r.x2, r.y2};
      std::memcpy(p + 4 + 24 * i, v, 16);
      const uint32_t picture = 0xFFFFFFFF;  // not read: the shown colour is drawn
      std::memcpy(p + 4 + 24 * i + 16, &picture, 4);
      std::memcpy(p + 4 + 24 * i + 20, &r.shown, 4);
    }
    cap().buffImageCaptureBackStitchSegments = b;
  }
  uint32_t at(int x, int y) { return rt::surface_getpixel_ext(cap().surfImageCapturePreviewBackStitch, x, y); }
  int opaque() {
    int n = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) n += (at(x, y) >> 24) == 255;
    return n;
  }
  void draw() { image_capture_draw_line_segments_to_preview_back(records()); }
};

TEST_F(BackPreview, ClearsAndDrawsEachRecordOnItsNodePixels) {
  // Node n lands on pixel 4n - 1, so nodes 2 to 4 cover pixels 7 to 15, nine in all. The colour is
  // drawn opaque although its top byte is 0.
  segments(4 + 24, 1, {{2, 2, 4, 2, 0x000000FF}});  // red, top byte 0
  draw();
  for (int x = 7; x <= 15; ++x) EXPECT_EQ(at(x, 7), 0xFF0000FFu) << x;
  EXPECT_EQ(at(6, 7), 0u);
  EXPECT_EQ(at(16, 7), 0u);
  EXPECT_EQ(opaque(), 9);
}

TEST_F(BackPreview, NodeZeroLandsOnThePicturesFirstPixel) {
  // Along the top and the left outer grid line.
  segments(4 + 48, 2, {{0, 0, 2, 0, 0x00FF00}, {0, 0, 0, 2, 0xFF0000}});
  draw();
  // Both lines cover this corner, so only its opacity is checked and not which colour wins.
  EXPECT_EQ(at(0, 0) >> 24, 255u);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(at(i, 0), 0xFF00FF00u) << i;
    EXPECT_EQ(at(0, i), 0xFFFF0000u) << i;
  }
}

TEST_F(BackPreview, CountsAreCutToTheListAndEmptyListsClear) {
  std::vector<Record> ten;
  // Record 5, for example, runs from node 3 to 4 at height 3, which is pixels 11 to 15 of row 11.
  // No two lines touch, so their pixel counts add up.
  for (int i = 0; i < 10; ++i) ten.push_back({2 * (i % 4) + 1, 1 + 2 * (i / 4), 2 * (i % 4) + 2, 1 + 2 * (i / 4), 0xFFFFFF});
  struct Case {
    const char* name;
    int64_t bytes;
    int32_t count;
    int lines;
  } cases[] = {{"count past the end", 4 + 24 * 10, 50, 10}, {"count 0", 4 + 24 * 10, 0, 0},
               {"negative count", 4 + 24 * 10, -3, 0},      {"list too short", 3, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cap().surfImageCapturePreviewBackStitch = surface(32, 24, 0xFF123456);
    segments(k.bytes, k.count, ten);
    draw();
    EXPECT_EQ(opaque(), 5 * k.lines);  // each half-stitch line covers 5 pixels
  }
  // A list that does not exist is accepted like an empty one.
  cap().buffImageCaptureBackStitchSegments.reset();
  draw();
  EXPECT_EQ(opaque(), 0);
}

TEST_F(BackPreview, WithoutACapturePictureThePreviewIsLeftAlone) {
  // With no picture width the draw stops before its clear, so the stale colour survives, unlike
  // with an empty list.
  tab().imageCaptureStitchWidth = 0;
  segments(4, 0, {});
  draw();
  EXPECT_EQ(at(5, 5), 0xFF123456u);
}
