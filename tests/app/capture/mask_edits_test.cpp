// The five edits of the capture's yellow mask.
#include "api/fill.h"
#include "capture/mask_edits.hpp"
#include "capture/undo_history.hpp"
#include "image/layer_buffers.hpp"
#include "capture_fixture.hpp"
#include "ext/fill.hpp"

using namespace tavrin;

namespace {

// What the stand-ins were sent: the block's words, the point buffer's words,
// the picture's address and its first pixels.
struct EditRecord {
  std::vector<int32_t> block, points;
  std::vector<uint32_t> pixels;
  const void* picture = nullptr;
  const void* mask = nullptr;
  int calls = 0;
};
// Shared by the functions below, which are bound as plain function pointers and so can hold no
// state of their own. SetUp clears it.
EditRecord seen;

// Copies the block during the call, since its memory belongs to the caller and need not last
// beyond it.
void keep(void* block, int bytes) {
  ++seen.calls;
  seen.block.assign(bytes / 4, 0);
  std::memcpy(seen.block.data(), block, size_t(bytes));
}
// The fixture's picture size, one word per pixel; it must stay equal to W * H.
constexpr int kPictureWords = 5 * 4;
// Keeps a copy of the pixels as well as the address, because the picture may be a buffer that
// exists just for the call. The result 5 lets a test see that the library's answer is passed
// through unchanged.
double fill3(void* b, void* pixels, void* mask) {
  keep(b, TAVRIN_FILL_MASK_SIZE);
  seen.picture = pixels, seen.mask = mask;
  seen.pixels.assign(kPictureWords, 0);
  std::memcpy(seen.pixels.data(), pixels, kPictureWords * 4);
  return 5;
}
double fill_all3(void* b, void* pixels, void* mask) {
  keep(b, TAVRIN_FILL_MASK_ALL_SIZE);
  seen.picture = pixels, seen.mask = mask;
  return 5;
}
double erase2(void* b, void* mask) {
  keep(b, TAVRIN_FILL_ERASE_SIZE);
  seen.mask = mask;
  return 5;
}
double erase_all3(void* b, void* pixels, void* mask) {
  keep(b, TAVRIN_FILL_ERASE_ALL_SIZE);
  seen.picture = pixels, seen.mask = mask;
  return 5;
}
double line3(void* b, void* points, void* mask) {
  keep(b, TAVRIN_FILL_POLYLINE_SIZE);
  // Word 2 of the block is the number of points, so keep() has to run first. A point is two words,
  // and at least one point is read.
  seen.points.assign(size_t(std::max(1, seen.block[2])) * 2, 0);
  std::memcpy(seen.points.data(), points, seen.points.size() * 4);
  seen.mask = mask;
  return 5;
}

constexpr uint32_t kFill = 0xFF1EEBFFu;   // (255, 235, 30, 255)
constexpr uint32_t kTrace = 0xFE1EEBFFu;  // (255, 235, 30, 254)

}  // namespace

// A picture of 5 x 4 pixels with two colours, small enough to write the expected mask out in full.
// SetUp binds the real library functions, and tests that look at the block bind the recording ones
// over them. No mask exists at first, so the first edit has to make it.
class MaskEdits : public CaptureTest {
 protected:
  static constexpr int W = 5, H = 4;
  void SetUp() override {
    CaptureTest::SetUp();
    seen = EditRecord();
    sizes(W, H, 1, 1);
    ext_flood_fill_mask.bind(&FloodFillMask);
    ext_flood_fill_mask_all.bind(&FloodFillMaskAll);
    ext_flood_fill_mask_erase.bind(&FloodFillMaskErase);
    ext_flood_fill_mask_erase_all.bind(&FloodFillMaskEraseAll);
    ext_paint_polyline_to_mask.bind(&PaintPolylineToMask);
    // The picture: opaque red left of column 2, opaque blue from it, one
    // pixel at (4, 3) of alpha 7.
    rt::Buffer b = buffer(W * H * 4);
    for (int i = 0; i < W * H; ++i) set_word(b, i, i % W < 2 ? 0xFF0000FFu : 0xFFFF0000u);
    set_word(b, 3 * W + 4, 0x07FF0000u);
    cap().buffImageCaptureStitch = b;
    cap().surfImageCaptureStitch = rt::surface_create(W, H);
    rt::buffer_set_surface(b, cap().surfImageCaptureStitch, 0);
    // These two surfaces exist beforehand so that a test can see an edit drop them.
    cap().surfImageCaptureYellowOverlayStitch = rt::surface_create(W, H);
    cap().surfImageCapturePreviewBackStitch = rt::surface_create(8, 8);
  }
  // Looks the handle up again at each use, since an edit may have created the buffer in the
  // meantime.
  rt::Buffer mask() { return cap().buffImageCaptureYellowOverlayStitch; }
  // The mask as rows: '.' clear, 'F' fill marking, 'T' trace marking.
  std::string marks() {
    // Writes '?' for any value other than the two markings, so a stray one cannot pass as clear or
    // marked.
    std::string out;
    for (int i = 0; i < W * H; ++i) {
      const uint32_t v = word(mask(), i);
      out += v == 0 ? '.' : v == kFill ? 'F' : v == kTrace ? 'T' : '?';
      if (i % W == W - 1) out += '\n';
    }
    return out;
  }
  rt::DsList points(std::initializer_list<double> xy) {
    rt::DsList l = rt::ds_list_create();
    for (double v : xy) rt::ds_list_add(l, v);
    // The fixture keeps the list and destroys it in TearDown; a test must not destroy it itself.
    lists.push_back(l);
    return l;
  }
  void TearDown() override {
    for (rt::DsList l : lists) rt::ds_list_destroy(l);
    CaptureTest::TearDown();
  }
  std::vector<rt::DsList> lists;
};

TEST_F(MaskEdits, EachEditSendsItsBlock) {
  ext_flood_fill_mask.bind(&fill3);
  ext_flood_fill_mask_all.bind(&fill_all3);
  ext_flood_fill_mask_erase.bind(&erase2);
  ext_flood_fill_mask_erase_all.bind(&erase_all3);
  ext_paint_polyline_to_mask.bind(&line3);
  const void* picture = rt::buffer_get_address(cap().buffImageCaptureStitch);

  EXPECT_EQ(image_capture_yellow_flood_fill(records(), 3, 2), 5);
  EXPECT_EQ(seen.block, (std::vector<int32_t>{W, H, 3, 2, 0}));
  EXPECT_EQ(seen.picture, picture);  // the capture buffer itself
  EXPECT_EQ(seen.mask, rt::buffer_get_address(mask()));
  EXPECT_EQ(image_capture_yellow_flood_fill_all(records(), 0x30201A), 5);
  // The colour has red in its lowest byte: 0x30201A is sent as 0x1A, 0x20, 0x30.
  EXPECT_EQ(seen.block, (std::vector<int32_t>{W, H, 0x1A, 0x20, 0x30, 0}));
  EXPECT_EQ(image_capture_yellow_flood_fill_erase(records(), 1, 3), 5);
  EXPECT_EQ(seen.block, (std::vector<int32_t>{W, H, 1, 3}));
  EXPECT_EQ(image_capture_yellow_flood_fill_erase_all(records(), 4, 0), 5);
  EXPECT_EQ(seen.block, (std::vector<int32_t>{W, H, 4, 0, 0}));
  EXPECT_EQ(image_capture_yellow_line(records(), points({3.7, -0.5, 1, 2, 9}), 2), 5);
  EXPECT_EQ(seen.block, (std::vector<int32_t>{W, H, 2, 2}));  // the odd last number dropped
  // Coordinates are cut toward zero: 3.7 becomes 3 and -0.5 becomes 0, not -1.
  EXPECT_EQ(seen.points, (std::vector<int32_t>{3, 0, 1, 2}));
  // Far outside, and beyond the s32 range: saturated.
  image_capture_yellow_line(records(), points({1e12, -1e12, 0, 0}), 2);
  EXPECT_EQ(seen.points, (std::vector<int32_t>{INT32_MAX, INT32_MIN, 0, 0}));

  // Without the capture buffer the picture is read from its surface.
  const std::vector<uint32_t> shown = seen.pixels;
  cap().buffImageCaptureStitch.reset();
  seen.pixels.clear();
  image_capture_yellow_flood_fill(records(), 0, 0);
  ASSERT_NE(seen.picture, nullptr);
  EXPECT_EQ(seen.pixels, shown);
}

TEST_F(MaskEdits, FillMarksTheAreaAndFillAllSparesTracedPixels) {
  ASSERT_FALSE(rt::buffer_exists(mask()));
  // The red area is two columns of four rows, 8 pixels.
  EXPECT_EQ(image_capture_yellow_flood_fill(records(), 0, 0), 8);  // the first edit makes the mask
  EXPECT_EQ(marks(),
            "FF...\n"
            "FF...\n"
            "FF...\n"
            "FF...\n");
  // The surfaces still show the old mask, so an edit drops them to have them rebuilt from the
  // buffer.
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCaptureYellowOverlayStitch));
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCapturePreviewBackStitch));
  image_capture_yellow_line(records(), points({2.5, 0.5, 2.5, 3.5}), 1);
  // Blue covers 12 pixels. One has alpha 7 and four in column 2 are traced, which leaves 7 to
  // fill.
  EXPECT_EQ(image_capture_yellow_flood_fill_all(records(), 0xFF0000), 7);  // blue, opaque
  EXPECT_EQ(marks(),
            "FTTFF\n"
            "FTTFF\n"
            "FTTFF\n"
            "FTTF.\n");
  EXPECT_EQ(logged("Masked 7 pixels via flood fill mask all."), 1);
  // No pixel has this colour, and that is reported as a failure instead of a count of 0.
  EXPECT_EQ(image_capture_yellow_flood_fill_all(records(), 0x123456), -1);
  EXPECT_EQ(logged("Flood fill mask all failed (invalid input or no matching pixels)."), 1);
}

TEST_F(MaskEdits, FillOnAPartlyTransparentPixelFailsButDropsTheSurfaces) {
  // The start pixel has alpha 7. The mask is created all the same and stays empty.
  EXPECT_EQ(image_capture_yellow_flood_fill(records(), 4, 3), -1);
  EXPECT_EQ(marks(),
            ".....\n"
            ".....\n"
            ".....\n"
            ".....\n");
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCaptureYellowOverlayStitch));
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCapturePreviewBackStitch));
  EXPECT_EQ(logged("Flood fill mask failed"), 1);
}

TEST_F(MaskEdits, EraseClearsTheConnectedMarkedAreaAndEraseAllItsColour) {
  image_capture_yellow_flood_fill(records(), 0, 0);
  image_capture_yellow_line(records(), points({1.5, 1.5, 3.5, 1.5}), 1);  // over the fill's top
  EXPECT_EQ(marks(),
            "TTTT.\n"
            "TTTT.\n"
            "FF...\n"
            "FF...\n");
  // The area is joined by being marked, not by its kind of marking: 8 traced and 4 filled pixels
  // go together, though the start is on the trace.
  EXPECT_EQ(image_capture_yellow_flood_fill_erase(records(), 3, 1), 12);  // from the trace's end
  EXPECT_EQ(marks().find_first_not_of(".\n"), std::string::npos);
  EXPECT_EQ(logged("Erased 12 pixels."), 1);
  EXPECT_EQ(image_capture_yellow_flood_fill_erase(records(), 3, 1), -1);
  EXPECT_EQ(logged("Nothing to erase at that position (not part of the yellow overlay)."), 1);

  // The mask is empty again here, so the two fills mark 8 red and 11 blue pixels.
  image_capture_yellow_flood_fill_all(records(), 0x0000FF);  // red
  image_capture_yellow_flood_fill_all(records(), 0xFF0000);  // blue
  // Earlier edits dropped this surface; it is made again to see that erasing by colour drops it
  // too.
  cap().surfImageCapturePreviewBackStitch = rt::surface_create(8, 8);
  // The colour is taken from the picture at (0, 2), which is red, so the 8 red marks go and the
  // blue ones stay.
  EXPECT_EQ(image_capture_yellow_flood_fill_erase_all(records(), 0, 2), 8);
  EXPECT_EQ(marks(),
            "..FFF\n"
            "..FFF\n"
            "..FFF\n"
            "..FF.\n");
  EXPECT_FALSE(rt::surface_exists(cap().surfImageCapturePreviewBackStitch));
  EXPECT_EQ(logged("Erased 8 pixels via flood fill mask erase all."), 1);
  EXPECT_EQ(image_capture_yellow_flood_fill_erase_all(records(), 4, 3), -1);  // not opaque
  EXPECT_EQ(logged("Flood fill mask erase all removed nothing (colour not selected, transparent pixel, or "
                   "invalid input)."),
            1);
}

TEST_F(MaskEdits, TracesOfNoLengthOrTooManyPointsMarkNothing) {
  // A single point or a width of 0 is no error: the result is 0, unlike the -1 for too many points
  // below.
  EXPECT_EQ(image_capture_yellow_line(records(), points({1, 1}), 2), 0);
  EXPECT_EQ(image_capture_yellow_line(records(), points({1, 1, 2, 2}), 0), 0);
  std::initializer_list<double> none = {};
  rt::DsList huge = points(none);
  // Two numbers a point make 100001 points.
  for (int i = 0; i < 2 * 100001; ++i) rt::ds_list_add(huge, double(i % 7));
  // The recording function counts its calls, which shows whether the library was reached.
  ext_paint_polyline_to_mask.bind(&line3);
  const Live before;
  EXPECT_EQ(image_capture_yellow_line(records(), huge, 2), -1);
  EXPECT_EQ(seen.calls, 0);  // refused before the point buffer is made
  EXPECT_EQ(Live(), before);
  EXPECT_EQ(logged("Failed to paint polyline to mask."), 1);
  EXPECT_EQ(marks().find_first_not_of(".\n"), std::string::npos);
}

TEST_F(MaskEdits, AMaskOfAnotherSizeIsNeverWritten) {
  // The picture needs 5 * 4 * 4 = 80 bytes of mask. Writing that into 16 would run past the end,
  // so the edit must refuse and leave the buffer as it is.
  cap().buffImageCaptureYellowOverlayStitch = buffer(16);
  ext_flood_fill_mask.bind(&fill3);
  EXPECT_EQ(image_capture_yellow_flood_fill(records(), 0, 0), -1);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(rt::buffer_get_size(mask()), 16);
}

TEST_F(MaskEdits, AnEditIsRecordedByTheNextStepWhateverItNames) {
  image_capture_yellow_flood_fill(records(), 0, 0);
  // The first step records the mask with the red area marked, the state the second step must not
  // repeat.
  image_capture_add_buffer_to_undo_redo_list(records());
  ASSERT_GT(image_capture_yellow_flood_fill(records(), 3, 2), 0);  // changed in place, no step
  // Names just the green slot, yet the yellow mask changed since the last step and has to be
  // recorded with it.
  image_capture_add_buffer_to_undo_redo_list(records(), true, 1u << kCaptureSlotGreenOverlay);
  ASSERT_EQ(cap().listImageCaptureCompressedUndoRedo.size(), 2u);
  const rt::Buffer frame = cap().listImageCaptureCompressedUndoRedo[1].buffs[kCaptureSlotYellowOverlay];
  // Unpacks the step's mask so it can be compared with the live one; the result belongs to this
  // test, which deletes it.
  const auto raw = image_decompress_compress_buffers({frame}, false);
  ASSERT_TRUE(raw);
  EXPECT_EQ(std::memcmp(rt::buffer_get_address((*raw)[0]), rt::buffer_get_address(mask()), W * H * 4), 0);
  // The two fills together cover 8 + 11 = 19 of 20 pixels; the one at (4, 3) is not opaque and
  // stays clear.
  EXPECT_EQ(marks(), "FFFFF\nFFFFF\nFFFFF\nFFFF.\n");
  rt::buffer_delete((*raw)[0]);
}
