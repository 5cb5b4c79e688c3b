// EstimateBorders: the rectangle of a chart inside a plain margin, in block
// mode (results into the block) or plain mode (results over the first four
// pixels, after all reading).
#include "api/grid.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "grid/borders/border_estimate.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::grid;

namespace {

// modeArg has two meanings: the block-mode constant, or otherwise the picture's width in pixels.
// sizeArg follows it: the size of the block, or the number of pixels.
double estimate_borders(void* pixelData, double modeArg, double sizeArg, double toleranceArg) {
  if (pixelData == nullptr) return TAVRIN_API_FAILED;
  const int32_t mode = arg_int(modeArg);
  const int32_t size = arg_int(sizeArg);
  const int32_t tolerance = arg_int(toleranceArg);
  Block block(pixelData);
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  if (mode == TAVRIN_GRID_BLOCK_MODE) {
    if (size < TAVRIN_GRID_BORDERS_SIZE) return TAVRIN_API_FAILED;
    pixels = block.ptr<const uint8_t>(TAVRIN_GRID_BORDERS_IMAGE_PIXELS);
    width = block.i32(TAVRIN_GRID_BORDERS_IMAGE_WIDTH);
    height = block.i32(TAVRIN_GRID_BORDERS_IMAGE_HEIGHT);
    if (pixels == nullptr || width <= 0 || height <= 0) return TAVRIN_API_FAILED;
    if (!picture_size_ok(width, height)) return TAVRIN_API_FAILED;
  } else {
    const int32_t pixelCount = size;
    // The pixels must fill whole rows: width 200 with 20000 pixels gives height 100, while 20050
    // fails. At least 4 pixels are needed because the four int32 results take 16 bytes. The count
    // is itself an int32, so width times height cannot overflow here.
    if (mode <= 0 || pixelCount <= 0 || pixelCount % mode != 0 || pixelCount < 4) return TAVRIN_API_FAILED;
    pixels = static_cast<const uint8_t*>(pixelData);
    width = mode;
    height = pixelCount / mode;
  }

  const BorderPicture pic(pixels, width, height, tolerance);
  const std::vector<int32_t> rowCounts = CountRowDifferences(pic);
  BorderRect rect;
  // The content bounds are tried only when no frame is found. SettleOnGridLines runs in either
  // case, is told which one it was, and can still refuse the rectangle.
  const bool found = FindBorderFrame(pic, rowCounts, rect) || FindContentBounds(pic, rowCounts, rect);
  if (!SettleOnGridLines(pixels, width, height, found, rect)) return TAVRIN_API_FAILED;

  if (mode == TAVRIN_GRID_BLOCK_MODE) {
    block.set_i32(TAVRIN_GRID_BORDERS_LEFT, rect.left);
    block.set_i32(TAVRIN_GRID_BORDERS_TOP, rect.top);
    block.set_i32(TAVRIN_GRID_BORDERS_RIGHT, rect.right);
    block.set_i32(TAVRIN_GRID_BORDERS_BOTTOM, rect.bottom);
  } else {
    // These writes land on the pixels themselves, so no pass may read the picture after this
    // point.
    block.set_i32(0, rect.left);
    block.set_i32(4, rect.top);
    block.set_i32(8, rect.right);
    block.set_i32(12, rect.bottom);
  }
  return TAVRIN_API_OK;
}

}  // namespace

TAVRIN_EXPORT double EstimateBorders(void* pixelData, double width, double size, double tolerance) {
  return guarded(TAVRIN_API_FAILED, [&] { return estimate_borders(pixelData, width, size, tolerance); });
}
