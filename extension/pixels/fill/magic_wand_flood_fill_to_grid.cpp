// The magic wand's selection: the 4-connected region of exactly the clicked
// opaque colour, returned as its bounding box, its offset from the clicked
// pixel and one byte per box pixel (1 in the region, 0 outside).
#include <cstring>
#include <new>

#include "api/fill.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/fill/region.hpp"

using namespace tavrin::ext;

namespace {

// Refused arguments give -3, which is also the failure value handed to guarded, so a caller can
// tell them from a click on a pixel that is not opaque (-1).
constexpr double kBadInput = -3;
constexpr double kSeedNotOpaque = -1;

}  // namespace

// MagicWandFloodFillToGridParams: see api/fill.h.
TAVRIN_EXPORT double MagicWandFloodFillToGrid(void* params, void* pixels, void* regionOut) {
  return guarded(kBadInput, [&]() -> double {
    const Block block(params);
    if (block.null() || pixels == nullptr || regionOut == nullptr) return kBadInput;
    const int32_t width = block.i32(TAVRIN_FILL_WAND_WIDTH), height = block.i32(TAVRIN_FILL_WAND_HEIGHT);
    const int32_t seedX = block.i32(TAVRIN_FILL_WAND_SEED_X), seedY = block.i32(TAVRIN_FILL_WAND_SEED_Y);
    if (!picture_size_ok(width, height) || seedX < 0 || seedX >= width || seedY < 0 || seedY >= height) {
      return kBadInput;
    }
    const auto* base = static_cast<const uint8_t*>(pixels);
    const uint32_t target = fill::load_pixel(base, static_cast<uint64_t>(seedY) * width + seedX);
    if (fill::alpha_of(target) != 255) return kSeedNotOpaque;

    fill::Region region(width, height);
    // The all-ones mask compares all four bytes, so there is no tolerance and a pixel of the same
    // colour but another alpha stays outside.
    fill::fill_rows(region, base, seedX, seedY, 0, fill::PixelMatch{~uint32_t{0}, target});

    // Both ends of the box are inclusive, hence the + 1: columns 4 to 9 give a width of 6.
    const int32_t boxWidth = region.max_x() - region.min_x() + 1;
    const int32_t boxHeight = region.max_y() - region.min_y() + 1;
    Block out(regionOut);
    out.set_i32(TAVRIN_FILL_REGION_BOX_WIDTH, boxWidth);
    out.set_i32(TAVRIN_FILL_REGION_BOX_HEIGHT, boxHeight);
    // The seed lies inside the box, so both offsets are zero or negative: a click at x = 7 with
    // the box starting at 4 stores -3.
    out.set_i32(TAVRIN_FILL_REGION_OFFSET_X, region.min_x() - seedX);
    out.set_i32(TAVRIN_FILL_REGION_OFFSET_Y, region.min_y() - seedY);
    uint8_t* cells = out.data() + TAVRIN_FILL_REGION_CELLS;
    // The caller's buffer must hold one byte per box pixel after the header, up to width * height
    // when the region spans the picture. The zeroing comes first because the runs below write only
    // the region's own cells.
    std::memset(cells, 0, static_cast<std::size_t>(boxWidth) * static_cast<std::size_t>(boxHeight));
    region.for_each_run([&](int32_t y, int32_t x0, int32_t x1) {
      // Rows are packed boxWidth bytes apart. In a box 6 wide starting at (4, 2), the run y = 3, x
      // = 5 to 7 starts at cell 7 and sets 3 bytes.
      std::memset(cells + static_cast<std::size_t>(y - region.min_y()) * static_cast<std::size_t>(boxWidth) +
                      static_cast<std::size_t>(x0 - region.min_x()),
                  1, static_cast<std::size_t>(x1 - x0 + 1));
    });
    return static_cast<double>(region.count());
  });
}
