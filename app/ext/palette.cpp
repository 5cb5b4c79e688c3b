#include "ext/palette.hpp"

#include "ext/block.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_generate_centroids, GenerateCentroids);
TAVRIN_EXT_BIND(ext_execute_centroids_lab, ExecuteCentroidsLab);
TAVRIN_EXT_BIND(ext_merge_similar_colors, MergeSimilarColors);

void ext::write_execute_centroids_lab(rt::Buffer b, int32_t width, int32_t height, int32_t centroidCount) {
  put_s32(b, TAVRIN_PALETTE_EXECUTE_WIDTH, width);
  put_s32(b, TAVRIN_PALETTE_EXECUTE_HEIGHT, height);
  put_s32(b, TAVRIN_PALETTE_EXECUTE_CENTROID_COUNT, centroidCount);
}

void ext::write_merge_similar_colors(rt::Buffer b, int32_t width, int32_t height, double threshold) {
  put_s32(b, TAVRIN_PALETTE_MERGE_WIDTH, width);
  put_s32(b, TAVRIN_PALETTE_MERGE_HEIGHT, height);
  put_f64(b, TAVRIN_PALETTE_MERGE_THRESHOLD, threshold);
}

}  // namespace tavrin
