/*
 * Binds the palette operations to their library exports and fills the parameter block of each. The
 * blocks hold addresses of pixels, records and names rather than copies, so that memory must
 * outlive the library call.
 */
#include "ext/palette.hpp"

#include "ext/block.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_generate_centroids, GenerateCentroids);
TAVRIN_EXT_BIND(ext_execute_centroids_lab, ExecuteCentroidsLab);
TAVRIN_EXT_BIND(ext_merge_similar_colors, MergeSimilarColors);

void ext::write_generate_centroids(rt::Buffer b, const GenerateCentroidsArgs& a) {
  // The marker tells the two block layouts apart, so it must agree with the size of the buffer
  // passed in.
  put_s32(b, TAVRIN_PALETTE_GENERATE_MARKER,
          a.useDmc ? TAVRIN_PALETTE_GENERATE_LONG_MARKER : TAVRIN_PALETTE_GENERATE_SHORT_MARKER);
  put_s32(b, TAVRIN_PALETTE_GENERATE_CENTROID_COUNT, a.centroidCount);
  put_u8(b, TAVRIN_PALETTE_GENERATE_USE_DMC, a.useDmc ? 1 : 0);
  put_u8(b, TAVRIN_PALETTE_GENERATE_ALLOW_SUBSTITUTES, a.allowSubstitutes ? 1 : 0);
  put_u8(b, TAVRIN_PALETTE_GENERATE_RECOLOR, a.recolorSources ? 1 : 0);
  for (int i = 0; i < TAVRIN_PALETTE_GENERATE_LAYER_COUNT; ++i) {
    // Layers lie one after another at a fixed stride. All of them are written, and an unused one
    // keeps size 0 and address 0.
    const int64_t at = TAVRIN_PALETTE_GENERATE_LAYERS + int64_t{TAVRIN_PALETTE_LAYER_SIZE} * i;
    put_s32(b, at + TAVRIN_PALETTE_LAYER_WIDTH, a.layers[i].width);
    put_s32(b, at + TAVRIN_PALETTE_LAYER_HEIGHT, a.layers[i].height);
    put_address(b, at + TAVRIN_PALETTE_LAYER_PIXELS, a.layers[i].pixels);
  }
  put_address(b, TAVRIN_PALETTE_GENERATE_RECORDS, a.records);
  // The short block has no room for the fields below; writing them would run past its end.
  if (!a.useDmc) return;
  put_s32(b, TAVRIN_PALETTE_GENERATE_STASH_COUNT, a.stashCount);
  put_s32(b, TAVRIN_PALETTE_GENERATE_STASH_BYTES, a.stashBytes);
  put_address(b, TAVRIN_PALETTE_GENERATE_STASH_NAMES, a.stashNames);
  put_f64(b, TAVRIN_PALETTE_GENERATE_TOLERANCE, a.substituteTolerance);
}

void ext::write_execute_centroids_lab(rt::Buffer b, int32_t width, int32_t height, int32_t centroidCount) {
  put_s32(b, TAVRIN_PALETTE_EXECUTE_WIDTH, width);
  put_s32(b, TAVRIN_PALETTE_EXECUTE_HEIGHT, height);
  put_s32(b, TAVRIN_PALETTE_EXECUTE_CENTROID_COUNT, centroidCount);
}

// Fills the header only; the caller places the pixels behind it in the same buffer.
void ext::write_merge_similar_colors(rt::Buffer b, int32_t width, int32_t height, double threshold) {
  put_s32(b, TAVRIN_PALETTE_MERGE_WIDTH, width);
  put_s32(b, TAVRIN_PALETTE_MERGE_HEIGHT, height);
  put_f64(b, TAVRIN_PALETTE_MERGE_THRESHOLD, threshold);
}

}  // namespace tavrin
