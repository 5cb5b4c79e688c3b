// The rectangle stage: the veil and the stitch count of a new rectangle.
#include "capture/pending.hpp"
#include "capture_fixture.hpp"

using namespace tavrin;

namespace {

// The stitch-count stand-in: the block it was sent and the pixel it found at
// the crop's first pixel; answers `result` with counts 12 x 9.
struct CountScript {
  // The block as the caller filled it, copied before any answer is written into it.
  std::vector<uint8_t> block;
  uint32_t firstPixel = 0;
  double result = 1;
  int calls = 0;
};
CountScript count;

double scripted_count(void* params, double mode, double size) {
  ++count.calls;
  auto* b = static_cast<uint8_t*>(params);
  count.block.assign(b, b + TAVRIN_GRID_STITCH_SIZE);
  EXPECT_EQ(mode, TAVRIN_GRID_BLOCK_MODE);
  EXPECT_EQ(size, TAVRIN_GRID_STITCH_SIZE);
  // The block starts with the address of the pixels, and the crop's first pixel is found from the
  // picture width. With a width of 8 and a crop at (1, 2) that is 4 * (2 * 8 + 1) = 68 bytes in.
  // The 64-bit product keeps large pictures from overflowing.
  uint64_t pixels;
  int32_t w, x, y;
  std::memcpy(&pixels, b, 8);
  std::memcpy(&w, b + TAVRIN_GRID_STITCH_IMAGE_WIDTH, 4);
  std::memcpy(&x, b + TAVRIN_GRID_STITCH_CROP_X, 4);
  std::memcpy(&y, b + TAVRIN_GRID_STITCH_CROP_Y, 4);
  std::memcpy(&count.firstPixel, reinterpret_cast<const uint8_t*>(pixels) + 4 * (int64_t{y} * w + x), 4);
  // Returns before the answers are written, so the caller can't pick up counts from a failed call.
  if (count.result != 1) return count.result;
  const int32_t across = 12, down = 9;
  const double ca = 0.75, cd = 0.5;
  // The answers go behind the input fields: two 32-bit counts at 32 and 36, then two doubles with
  // the confidences at 40 and 48.
  std::memcpy(b + 32, &across, 4);
  std::memcpy(b + 36, &down, 4);
  std::memcpy(b + 40, &ca, 8);
  std::memcpy(b + 48, &cd, 8);
  return 1;
}

// Reads a 32-bit field at a byte offset; memcpy makes this valid for an offset of any alignment.
// The caller must keep at + 4 within the block.
int32_t s32(const std::vector<uint8_t>& b, int at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

class Rectangle : public CaptureTest {
 protected:
  static constexpr int W = 8, H = 6;
  void SetUp() override {
    CaptureTest::SetUp();
    // The script is shared by the whole file, so each test starts with no calls and a successful
    // result.
    count = CountScript();
    tab().imageMainStitchWidth = W;
    tab().imageMainStitchHeight = H;
    // Pixel (x, y) of the main layer holds x + 16 y, opaque.
    rt::Buffer b = buffer(W * H * 4);
    // W is below 16, so no two pixels share a value and a wrong crop offset shows up. Pixel (1, 2)
    // holds 1 + 32 = 33.
    for (int i = 0; i < W * H; ++i) set_word(b, i, 0xFF000000u | uint32_t(i % W + 16 * (i / W)));
    tab().surfImageMainStitch = rt::surface_create(W, H);
    rt::buffer_set_surface(b, tab().surfImageMainStitch, 0);
    rt::buffer_delete(b);
  }
  // Both corners belong to the rectangle and may come in either order: 2 to 4 is three pixels
  // wide.
  void corners(int x0, int y0, int x1, int y1) {
    tab().imageCaptureStartX = x0, tab().imageCaptureStartY = y0;
    tab().imageCaptureEndX = x1, tab().imageCaptureEndY = y1;
  }
  // The veil's alpha at every pixel, 'X' opaque, '.' clear, '?' other.
  std::string veil() {
    // The overlay's handle is fetched after the redraw, so a surface made by the redraw is the one
    // that gets read.
    image_capture_redraw_black_overlay(records());
    const rt::Surface s = cap().surfImageCaptureBlackOverlay;
    rt::Buffer b = buffer(int64_t{4} * rt::surface_get_width(s) * rt::surface_get_height(s));
    rt::buffer_get_surface(b, s, 0);
    std::string out;
    for (int y = 0; y < rt::surface_get_height(s); ++y) {
      for (int x = 0; x < rt::surface_get_width(s); ++x) {
        // Rows are stepped by W, so this reads correctly only while the overlay is as wide as the
        // picture.
        const uint32_t v = word(b, int64_t{y} * W + x);
        out += v == 0xFF000000u ? 'X' : v == 0 ? '.' : '?';
      }
      out += '\n';
    }
    rt::buffer_delete(b);
    return out;
  }
};

TEST_F(Rectangle, TheVeilIsClearExactlyInsideTheRectangle) {
  const std::string black(W, 'X');
  std::string all;
  for (int y = 0; y < H; ++y) all += black + "\n";
  EXPECT_EQ(veil(), all);  // no rectangle
  const std::string inner =
      "XXXXXXXX\n"
      "XX...XXX\n"
      "XX...XXX\n"
      "XXXXXXXX\n"
      "XXXXXXXX\n"
      "XXXXXXXX\n";
  // Clears columns 2 to 4 in rows 1 and 2, as both corners count as inside.
  corners(2, 1, 4, 2);
  EXPECT_EQ(veil(), inner);
  corners(4, 2, 2, 1);  // the other way round, drawn over the same surface
  EXPECT_EQ(veil(), inner);
  corners(0, 0, W - 1, H - 1);
  EXPECT_EQ(veil().find('X'), std::string::npos);
  // Equal corners are a rectangle of one pixel, not the absence of one.
  corners(3, 3, 3, 3);
  const std::string one = veil();
  EXPECT_EQ(std::count(one.begin(), one.end(), '.'), 1);
  EXPECT_EQ(one.find('?'), std::string::npos);
}

TEST_F(Rectangle, TheCountBecomesTheGridAndReplacesTypedCounts) {
  ext_estimate_stitch_count.bind(&scripted_count);
  tab().imageCaptureGridCellValue = {40, 30, 0, 0};  // typed by the user
  // The corners are reversed on purpose. Sorted, they give a crop at (1, 2) of 5 - 1 + 1 = 5 by 4
  // - 2 + 1 = 3 pixels.
  corners(5, 4, 1, 2);
  image_capture_get_stitch_dimension_count(tab());
  ASSERT_EQ(count.calls, 1);
  EXPECT_EQ(tab().imageCaptureStitchWidth, 5);
  EXPECT_EQ(tab().imageCaptureStitchHeight, 3);
  // From byte 8 the block holds the picture's width and height, then the crop's x, y, width and
  // height.
  const std::vector<int32_t> fields = {s32(count.block, 8),  s32(count.block, 12), s32(count.block, 16),
                                       s32(count.block, 20), s32(count.block, 24), s32(count.block, 28)};
  EXPECT_EQ(fields, (std::vector<int32_t>{W, H, 1, 2, 5, 3}));
  EXPECT_EQ(count.firstPixel, 0xFF000000u | (1 + 16 * 2));  // read back from the surface: no cached step
  EXPECT_EQ(tab().imageCaptureGridCellValue[0], 12);
  EXPECT_EQ(tab().imageCaptureGridCellValue[1], 9);
  EXPECT_EQ(tab().imageCaptureEstWidthConfidence, 0.75);
  EXPECT_EQ(tab().imageCaptureEstHeightConfidence, 0.5);

  // The failure must wipe the earlier answer: counts and grid go to -1 and the confidence to 0, so
  // the 12 x 9 grid doesn't linger beside a failed estimate.
  count.result = -1;  // a failure after the success
  image_capture_get_stitch_dimension_count(tab());
  EXPECT_EQ(tab().imageCaptureEstWidth, -1);
  EXPECT_EQ(tab().imageCaptureEstHeight, -1);
  EXPECT_EQ(tab().imageCaptureEstWidthConfidence, 0);
  EXPECT_EQ(tab().imageCaptureGridCellValue[0], -1);
  EXPECT_EQ(tab().imageCaptureGridCellValue[1], -1);
}

TEST_F(Rectangle, TheWholePictureAndRefusedRectangles) {
  ext_estimate_stitch_count.bind(&scripted_count);
  corners(0, 0, W - 1, H - 1);
  image_capture_get_stitch_dimension_count(tab());
  EXPECT_EQ((std::vector<int32_t>{s32(count.block, 16), s32(count.block, 20), s32(count.block, 24),
                                  s32(count.block, 28)}),
            (std::vector<int32_t>{0, 0, W, H}));
  // Corners outside the picture never reach the library.
  corners(-3, 0, 2, 2);
  image_capture_get_stitch_dimension_count(tab());
  corners(0, 0, 1000000, 2);
  image_capture_get_stitch_dimension_count(tab());
  // The single call is the one for the whole picture. Both refused rectangles left the counter
  // alone, yet the grid still went to -1, as it does when the library fails.
  EXPECT_EQ(count.calls, 1);
  EXPECT_EQ(tab().imageCaptureGridCellValue[0], -1);
  // Taken before the call to the real library, so the last check shows that its refusal leaves no
  // buffer or surface behind.
  const Live before;
  // The real library refuses a one-pixel rectangle.
  ext_estimate_stitch_count.bind(&EstimateStitchCount);
  corners(3, 3, 3, 3);
  image_capture_get_stitch_dimension_count(tab());
  EXPECT_EQ(tab().imageCaptureEstWidth, -1);
  EXPECT_EQ(tab().imageCaptureGridCellValue[1], -1);
  EXPECT_EQ(Live(), before);
}
