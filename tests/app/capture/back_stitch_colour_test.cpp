// A thread given to the capture's back stitches of one colour.
#include "api/backstitch.h"
#include "capture/back_stitch_colour.hpp"
#include "capture_fixture.hpp"
#include "ext/backstitch.hpp"

using namespace tavrin;

namespace {

std::vector<int32_t> sent;
double recorded(void* block) {
  sent.assign(8, 0);
  std::memcpy(sent.data(), block, 32);
  return 0;
}

constexpr uint32_t kA = 0xFF1E140Au, kB = 0xFF0000FFu;  // picture colours (R, G, B, A bytes)
constexpr uint32_t kMarked = 0xFF1EEBFFu;                // (255, 235, 30, 255)
constexpr uint32_t kGreenMark = 0xFF00C800u;             // (0, 200, 0, 255)

}  // namespace

class BackStitchColour : public CaptureTest {
 protected:
  static constexpr int W = 12, H = 4;
  void SetUp() override {
    CaptureTest::SetUp();
    sent.clear();
    ext_paint_back_stitch_assigned_highlight.bind(&PaintBackStitchAssignedHighlight);
    sizes(W, H, 3, 1);
    // Columns 0-5 colour A, 6-11 colour B; the mask marks row 0 only.
    rt::Buffer pic = buffer(W * H * 4);
    for (int i = 0; i < W * H; ++i) set_word(pic, i, i % W < 6 ? kA : kB);
    cap().surfImageCaptureStitch = rt::surface_create(W, H);
    rt::buffer_set_surface(pic, cap().surfImageCaptureStitch, 0);
    cap().buffImageCaptureStitch = pic;
    cap().buffImageCaptureYellowOverlayStitch = buffer(W * H * 4);
    for (int x = 0; x < W; ++x) set_word(cap().buffImageCaptureYellowOverlayStitch, x, kMarked);
    // Two segments of colour A, one of B, all shown white.
    rt::Buffer seg = buffer(4 + 3 * 24);
    set_word(seg, 0, 3);
    const uint32_t detected[3] = {kA, kB, kA};
    for (int i = 0; i < 3; ++i) {
      set_word(seg, 1 + 6 * i + 4, detected[i]);
      set_word(seg, 1 + 6 * i + 5, 0xFFFFFFFFu);
    }
    cap().buffImageCaptureBackStitchSegments = seg;
  }
  uint32_t shown(int i) { return word(cap().buffImageCaptureBackStitchSegments, 1 + 6 * i + 5); }
  int green_marks() {
    int n = 0;
    for (int i = 0; i < W * H; ++i) n += word(cap().buffImageCaptureGreenOverlayStitch, i) == kGreenMark;
    return n;
  }
};

TEST_F(BackStitchColour, TheClickIsRoundedDownAndTheColourSplit) {
  ext_paint_back_stitch_assigned_highlight.bind(&recorded);
  image_capture_paint_back_stitch_assigned_highlight(records(), 10.7, 3.2, 0x30201A);
  EXPECT_EQ(sent, (std::vector<int32_t>{W, H, 10, 3, 0x1A, 0x20, 0x30, 64}));
  EXPECT_EQ(logged("No matching highlight pixels or segment colours."), 1);
}

TEST_F(BackStitchColour, SegmentsOfTheClickedColourTakeTheThread) {
  ASSERT_FALSE(rt::buffer_exists(cap().buffImageCaptureGreenOverlayStitch));
  image_capture_paint_back_stitch_assigned_highlight(records(), 2.5, 0.5, 0x0000C8);  // on colour A
  EXPECT_EQ(shown(0), 0xFF0000C8u);
  EXPECT_EQ(shown(1), 0xFFFFFFFFu);
  EXPECT_EQ(shown(2), 0xFF0000C8u);
  EXPECT_EQ(green_marks(), 6);  // made clear here, then the six marked A pixels
  EXPECT_EQ(logged("Backstitch assignment succeeded; see DLL log for pixel and segment counts."), 1);
  // A second thread for the same stitches: matched on the detected colour.
  image_capture_paint_back_stitch_assigned_highlight(records(), 0, 0, 0x00C800);
  EXPECT_EQ(shown(0), 0xFF00C800u);
  EXPECT_EQ(shown(2), 0xFF00C800u);
  EXPECT_EQ(green_marks(), 6);
}

TEST_F(BackStitchColour, RefusedClicksAndBuffersChangeNothing) {
  image_capture_paint_back_stitch_assigned_highlight(records(), -0.2, 0, 0x0000C8);
  EXPECT_EQ(logged("Backstitch assignment failed; see PaintBackStitchAssignedHighlight.log."), 1);
  EXPECT_EQ(shown(0), 0xFFFFFFFFu);
  EXPECT_EQ(green_marks(), 0);
  // A count the list cannot hold, and a mask of another size, never reach
  // the library.
  ext_paint_back_stitch_assigned_highlight.bind(&recorded);
  set_word(cap().buffImageCaptureBackStitchSegments, 0, 4);
  image_capture_paint_back_stitch_assigned_highlight(records(), 0, 0, 0x0000C8);
  set_word(cap().buffImageCaptureBackStitchSegments, 0, 3);
  cap().buffImageCaptureYellowOverlayStitch = buffer(16);
  image_capture_paint_back_stitch_assigned_highlight(records(), 0, 0, 0x0000C8);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(logged("Backstitch assignment refused: a buffer is missing or the wrong size."), 2);
  // Without a mask nothing happens at all.
  cap().buffImageCaptureYellowOverlayStitch.reset();
  debug.clear();
  image_capture_paint_back_stitch_assigned_highlight(records(), 0, 0, 0x0000C8);
  EXPECT_TRUE(debug.empty());
}

TEST_F(BackStitchColour, ALostPictureSurfaceIsReadFromItsBuffer) {
  cap().surfImageCaptureStitch.reset();
  image_capture_paint_back_stitch_assigned_highlight(records(), 8, 0, 0x0000C8);  // on colour B
  EXPECT_EQ(shown(1), 0xFF0000C8u);
  EXPECT_EQ(shown(0), 0xFFFFFFFFu);
}
