// Palette resampling: a block that passes the stitch test becomes the thread
// colour (from the nearest-thread table) shared by most of its stitch pixels,
// opaque; among equally frequent threads the one seen first wins.
#include <cstring>

#include "api/resample.h"
#include "core/export.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/resample/counting_map.hpp"
#include "pixels/resample/job.hpp"

namespace tavrin::ext::resample {
namespace {

uint32_t thread_colour(const uint8_t* table, const uint8_t* p) noexcept {
  uint32_t v;
  std::memcpy(&v, table + std::size_t{LabIndex(p[0], p[1], p[2])} * 4, 4);  // little-endian host
  return v;
}

class PaletteStat {
 public:
  explicit PaletteStat(const Source& src) : src_(src) {}

  Rgba operator()(int64_t x0, int64_t y0) {
    const uint8_t* table = src_.table;
    auto thread = [table](const uint8_t* p) { return thread_colour(table, p); };
    if (!CountStitchPixels(src_, x0, y0, counts_, thread)) return Rgba{};
    return OpaqueFromKey(counts_.value(counts_.most_frequent()));
  }

 private:
  const Source& src_;
  CountingMap counts_;
};

KernelFactory prepare_palette(const Source&) {
  return PerBlock([](const Source& view) { return PaletteStat(view); });
}

constexpr MethodTraits kPalette{
    Method::Palette, SizeGuard::AtLaunch, LookupTable::Thread, OpenedMark::None, nullptr, prepare_palette,
};

}  // namespace
}  // namespace tavrin::ext::resample

using namespace tavrin::ext;

TAVRIN_EXPORT double ResamplePalette(const char* path, double width, double height, double cell) {
  return resample::Launch(resample::kPalette, path, width, height, cell);
}

TAVRIN_EXPORT double ResamplePalettePoll() { return resample::Poll(resample::Method::Palette); }
