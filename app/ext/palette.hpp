#pragma once
// Script-side names of palette reduction and the GenerateCentroids,
// ExecuteCentroidsLab and MergeSimilarColors blocks.
#include <array>
#include <cstdint>

#include "api/palette.h"
#include "ext/binding.hpp"
#include "rt/buffer.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_generate_centroids, GenerateCentroids);
TAVRIN_EXT_DECLARE(ext_execute_centroids_lab, ExecuteCentroidsLab);
TAVRIN_EXT_DECLARE(ext_merge_similar_colors, MergeSimilarColors);

namespace ext {

struct GenerateCentroidsLayer {
  int32_t width = 0, height = 0;
  const void* pixels = nullptr;  // none: address 0
};
// With useDmc the long block (marker -6, stash fields and tolerance), else
// the short one (marker -5).
struct GenerateCentroidsArgs {
  int32_t centroidCount = 0;
  bool useDmc = false, allowSubstitutes = false, recolorSources = true;
  std::array<GenerateCentroidsLayer, TAVRIN_PALETTE_GENERATE_LAYER_COUNT> layers{};
  void* records = nullptr;
  int32_t stashCount = 0, stashBytes = 0;
  const void* stashNames = nullptr;
  double substituteTolerance = 0;
};
// GenerateCentroidsParams into b (TAVRIN_PALETTE_GENERATE_LONG_SIZE bytes with
// useDmc, else TAVRIN_PALETTE_GENERATE_SHORT_SIZE).
void write_generate_centroids(rt::Buffer b, const GenerateCentroidsArgs& a);

// ExecuteCentroidsLabParams into b.
void write_execute_centroids_lab(rt::Buffer b, int32_t width, int32_t height, int32_t centroidCount);
// The MergeSimilarColorsParams header into b; the source pixels follow it
// from TAVRIN_PALETTE_MERGE_SIZE.
void write_merge_similar_colors(rt::Buffer b, int32_t width, int32_t height, double threshold);

}  // namespace ext
}  // namespace tavrin
