#pragma once
// Script-side names of palette reduction and the ExecuteCentroidsLab and
// MergeSimilarColors blocks.
#include <cstdint>

#include "api/palette.h"
#include "ext/binding.hpp"
#include "rt/buffer.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_generate_centroids, GenerateCentroids);
TAVRIN_EXT_DECLARE(ext_execute_centroids_lab, ExecuteCentroidsLab);
TAVRIN_EXT_DECLARE(ext_merge_similar_colors, MergeSimilarColors);

namespace ext {

// ExecuteCentroidsLabParams into b.
void write_execute_centroids_lab(rt::Buffer b, int32_t width, int32_t height, int32_t centroidCount);
// The MergeSimilarColorsParams header into b; the source pixels follow it
// from TAVRIN_PALETTE_MERGE_SIZE.
void write_merge_similar_colors(rt::Buffer b, int32_t width, int32_t height, double threshold);

}  // namespace ext
}  // namespace tavrin
