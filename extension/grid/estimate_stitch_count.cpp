// EstimateStitchCount: the stitches across and down of a picture of a printed
// chart (plain mode) or of a crop of it (block mode), from its darkness
// profiles, checked across the two axes on the assumption of square cells.
#include "api/grid.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "grid/stitch/stitch_count.hpp"
#include "grid/text.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::grid;

namespace {

// Logs the reason and yields the failure code, so a rejected call is a single return. The
// estimates are written only at the very end, so none of these exits touches the result area.
double fail(const char* text) {
  WriteStitchCountLog(text);
  return TAVRIN_API_FAILED;
}

constexpr const char* kBadArguments =
    "ERROR: bad arguments (null pixelData, width<=0, pixelCount<=0, or pixelCount not divisible by width). "
    "Returning -1.";

// Both modes are first reduced to the same three values: region, the pixels to measure with their
// row stride; crop, the same area placed within the whole picture; and resultAt, where the answer
// goes. Everything after the branch works without knowing the mode.
double estimate(void* pixelData, int32_t width, int32_t pixelCount) {
  WriteStitchCountLog("=== EstimateStitchCount_Impl called ===");
  WriteStitchCountLog(strf("  pixelData = %s, width=%d, pixelCount=%d", pixelData ? "non-null" : "NULL", width,
                           pixelCount));
  if (pixelData == nullptr) return fail(kBadArguments);
  Region region{};
  CropOfPicture crop{};
  unsigned char* resultAt = nullptr;
  // The width argument doubles as the mode switch. In block mode pixelData points at a header
  // instead of pixels, and pixelCount is compared with the header's size in bytes.
  if (width == TAVRIN_GRID_BLOCK_MODE) {
    if (pixelCount < TAVRIN_GRID_STITCH_SIZE) return fail("ERROR: crop header smaller than 56 bytes. Returning -1.");
    const Block block(pixelData);
    const auto* image = block.ptr<const uint8_t>(TAVRIN_GRID_STITCH_IMAGE_PIXELS);
    const int32_t iw = block.i32(TAVRIN_GRID_STITCH_IMAGE_WIDTH), ih = block.i32(TAVRIN_GRID_STITCH_IMAGE_HEIGHT);
    const int32_t cx = block.i32(TAVRIN_GRID_STITCH_CROP_X), cy = block.i32(TAVRIN_GRID_STITCH_CROP_Y);
    const int32_t cw = block.i32(TAVRIN_GRID_STITCH_CROP_WIDTH), ch = block.i32(TAVRIN_GRID_STITCH_CROP_HEIGHT);
    WriteStitchCountLog(strf("  crop mode: image %dx%d, crop x=%d y=%d w=%d h=%d", iw, ih, cx, cy, cw, ch));
    // The sums are widened to 64 bits because x and width of 2000000000 each would wrap to a
    // negative 32-bit number and pass the test.
    if (image == nullptr || iw <= 0 || ih <= 0 || cw <= 0 || ch <= 0 || cx < 0 || cy < 0 ||
        int64_t(cx) + cw > iw || int64_t(cy) + ch > ih || !picture_size_ok(iw, ih)) {
      return fail("ERROR: crop header has a null image or a crop outside the image. Returning -1.");
    }
    // The stride stays the full image width, since crop rows are not contiguous. With iw=100,
    // cx=10 and cy=2 the crop starts (200 + 10) * 4 = 840 bytes in.
    region = {image + (static_cast<uint64_t>(cy) * static_cast<uint64_t>(iw) + static_cast<uint64_t>(cx)) * 4, iw, cw,
              ch};
    crop = {image, iw, ih, cx, cy, cw, ch};
    resultAt = static_cast<unsigned char*>(pixelData) + TAVRIN_GRID_STITCH_RESULT;
  } else {
    // The width test has to come first: the remainder by a zero width is undefined.
    if (width <= 0 || pixelCount <= 0 || pixelCount % width != 0) return fail(kBadArguments);
    // Five pixels hold 20 bytes, six hold exactly the 24 that the two counts and two confidences
    // take.
    if (pixelCount < 6) {
      return fail("ERROR: pixelCount*4 < 24 -- image too small to safely reuse the buffer for the 24-byte output. "
                  "Returning -1.");
    }
    region = {static_cast<const uint8_t*>(pixelData), width, width, pixelCount / width};
    crop = {region.topLeft, width, region.height, 0, 0, width, region.height};
    resultAt = static_cast<unsigned char*>(pixelData);
  }
  WriteStitchCountLog(strf("  height=%d", region.height));

  std::vector<double> rowScores, colScores;
  ComputeDarknessScores(region, rowScores, colScores);
  std::vector<int32_t> rowLines, colLines;
  double heightConfidence = 0, widthConfidence = 0;
  EstimateAxisLines(rowScores, region.height, rowLines, heightConfidence);
  EstimateAxisLines(colScores, region.width, colLines, widthConfidence);
  WriteStitchCountLog(strf("  rowLines=%zu (heightConfidence=%f) colLines=%zu (widthConfidence=%f)", rowLines.size(),
                           heightConfidence, colLines.size(), widthConfidence));
  // n lines enclose n - 1 stitches, so two lines per axis are the least that give a count above
  // zero; 41 lines give 40 stitches.
  if (rowLines.size() < 2 || colLines.size() < 2) {
    return fail("ERROR: fewer than 2 lines found on at least one axis -- couldn't produce a usable estimate. "
                "Returning -1.");
  }
  const int32_t stitchWidth = static_cast<int32_t>(colLines.size()) - 1;
  const int32_t stitchHeight = static_cast<int32_t>(rowLines.size()) - 1;
  WriteStitchCountLog(strf("  pre-correction estimate: stitchWidth=%d stitchHeight=%d", stitchWidth, stitchHeight));

  // One estimate is handed through the four steps in this order, and what the last one leaves is
  // reported. CrossAxisCheck does not receive the line lists, so est.width need not equal
  // colLines.size() - 1 from then on.
  StitchEstimate est{stitchWidth, stitchHeight, widthConfidence, heightConfidence};
  CrossAxisCheck(region.width, region.height, est);
  ResolveWholeFactor({colScores, colLines, region.width}, {rowScores, rowLines, region.height}, est);
  TakeCoarseLatticeAcross({colScores, colLines, region.width}, {rowScores, rowLines, region.height}, est);
  SettleOnGridLattice(crop, est);

  // In plain mode these writes land on the picture's first pixels, so they must stay behind
  // SettleOnGridLattice, which is still handed the picture through crop.
  Block result(resultAt);
  result.set_i32(TAVRIN_GRID_STITCH_RESULT_WIDTH, est.width);
  result.set_i32(TAVRIN_GRID_STITCH_RESULT_HEIGHT, est.height);
  result.set_f64(TAVRIN_GRID_STITCH_RESULT_WIDTH_CONFIDENCE, est.widthConfidence);
  result.set_f64(TAVRIN_GRID_STITCH_RESULT_HEIGHT_CONFIDENCE, est.heightConfidence);
  WriteStitchCountLog(strf("SUCCESS: final stitchWidth=%d stitchHeight=%d widthConfidence=%f heightConfidence=%f. "
                           "Returning 1.0.",
                           est.width, est.height, est.widthConfidence, est.heightConfidence));
  return TAVRIN_API_OK;
}

}  // namespace

TAVRIN_EXPORT double EstimateStitchCount(void* pixelData, double width, double pixelCount) {
  return guarded(TAVRIN_API_FAILED, [&] { return estimate(pixelData, arg_int(width), arg_int(pixelCount)); });
}
