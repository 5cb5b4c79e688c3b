/* Palette reduction: k-means centroids, recolouring to a palette file and
 * merging of similar colours, with the thread catalogue files they read. */
#ifndef TAVRIN_EXTENSION_API_PALETTE_H
#define TAVRIN_EXTENSION_API_PALETTE_H

#include "api/colour.h"

TAVRIN_API_BEGIN
double GenerateCentroids(void* params);
double ExecuteCentroidsLab(void* params, const char* folder, void* pixels);
double MergeSimilarColors(void* params, void* destination);
TAVRIN_API_END

/* GenerateCentroidsParams: the short block (marker -5) ends at the stash
 * count; the long block (marker -6) adds the stash names and the tolerance. */
#define TAVRIN_PALETTE_GENERATE_MARKER 0             /* s32 */
#define TAVRIN_PALETTE_GENERATE_CENTROID_COUNT 4     /* s32 */
#define TAVRIN_PALETTE_GENERATE_USE_DMC 8            /* u8 */
#define TAVRIN_PALETTE_GENERATE_ALLOW_SUBSTITUTES 9  /* u8 */
#define TAVRIN_PALETTE_GENERATE_RECOLOR 10           /* u8 */
#define TAVRIN_PALETTE_GENERATE_LAYERS 12            /* three layer entries */
#define TAVRIN_PALETTE_GENERATE_LAYER_COUNT 3
#define TAVRIN_PALETTE_LAYER_WIDTH 0                 /* s32 */
#define TAVRIN_PALETTE_LAYER_HEIGHT 4                /* s32 */
#define TAVRIN_PALETTE_LAYER_PIXELS 8                /* u64 address */
#define TAVRIN_PALETTE_LAYER_SIZE 16
#define TAVRIN_PALETTE_GENERATE_RECORDS 60           /* u64 address of the records written */
#define TAVRIN_PALETTE_GENERATE_STASH_COUNT 68       /* s32 */
#define TAVRIN_PALETTE_GENERATE_SHORT_SIZE 68
#define TAVRIN_PALETTE_GENERATE_STASH_BYTES 72       /* s32 */
#define TAVRIN_PALETTE_GENERATE_STASH_NAMES 76       /* u64 address */
#define TAVRIN_PALETTE_GENERATE_TOLERANCE 84         /* f64 */
#define TAVRIN_PALETTE_GENERATE_LONG_SIZE 92
#define TAVRIN_PALETTE_GENERATE_SHORT_MARKER (-5)
#define TAVRIN_PALETTE_GENERATE_LONG_MARKER (-6)
TAVRIN_API_ASSERT(TAVRIN_PALETTE_LAYER_PIXELS + 8 == TAVRIN_PALETTE_LAYER_SIZE, "a layer entry is 16 bytes");
TAVRIN_API_ASSERT(TAVRIN_PALETTE_GENERATE_LAYERS + TAVRIN_PALETTE_GENERATE_LAYER_COUNT * TAVRIN_PALETTE_LAYER_SIZE ==
                      TAVRIN_PALETTE_GENERATE_RECORDS, "the layers end where the records address starts");
TAVRIN_API_ASSERT(TAVRIN_PALETTE_GENERATE_RECORDS + 8 == TAVRIN_PALETTE_GENERATE_STASH_COUNT, "records address is a u64");
TAVRIN_API_ASSERT(TAVRIN_PALETTE_GENERATE_TOLERANCE + 8 == TAVRIN_PALETTE_GENERATE_LONG_SIZE, "the long block is 92 bytes");

/* CentroidRecord, written per colour: 80 bytes after a short block, 88 (with
 * the status) after a long one. */
#define TAVRIN_PALETTE_RECORD_XX 0        /* f64 */
#define TAVRIN_PALETTE_RECORD_YY 8        /* f64 */
#define TAVRIN_PALETTE_RECORD_COLOR 16    /* f64 */
#define TAVRIN_PALETTE_RECORD_LABEL 24    /* 48 bytes, NUL-terminated */
#define TAVRIN_PALETTE_RECORD_LABEL_SIZE 48
#define TAVRIN_PALETTE_RECORD_SURFACE 72  /* f64 */
#define TAVRIN_PALETTE_RECORD_SHORT_SIZE 80
#define TAVRIN_PALETTE_RECORD_STATUS 80   /* f64, long blocks only */
#define TAVRIN_PALETTE_RECORD_LONG_SIZE 88
TAVRIN_API_ASSERT(TAVRIN_PALETTE_RECORD_LABEL + TAVRIN_PALETTE_RECORD_LABEL_SIZE == TAVRIN_PALETTE_RECORD_SURFACE,
                  "the label is 48 bytes");
TAVRIN_API_ASSERT(TAVRIN_PALETTE_RECORD_SURFACE + 8 == TAVRIN_PALETTE_RECORD_SHORT_SIZE, "a short record is 80 bytes");
TAVRIN_API_ASSERT(TAVRIN_PALETTE_RECORD_STATUS + 8 == TAVRIN_PALETTE_RECORD_LONG_SIZE, "a long record is 88 bytes");

/* ExecuteCentroidsLabParams. */
#define TAVRIN_PALETTE_EXECUTE_WIDTH 0           /* s32 */
#define TAVRIN_PALETTE_EXECUTE_HEIGHT 4          /* s32 */
#define TAVRIN_PALETTE_EXECUTE_CENTROID_COUNT 8  /* s32 */
#define TAVRIN_PALETTE_EXECUTE_SIZE 12
TAVRIN_API_ASSERT(TAVRIN_PALETTE_EXECUTE_CENTROID_COUNT + 4 == TAVRIN_PALETTE_EXECUTE_SIZE, "ExecuteCentroidsLabParams is 12 bytes");

/* MergeSimilarColorsParams: a 16-byte header directly followed by the source
 * pixels. */
#define TAVRIN_PALETTE_MERGE_WIDTH 0      /* s32 */
#define TAVRIN_PALETTE_MERGE_HEIGHT 4     /* s32 */
#define TAVRIN_PALETTE_MERGE_THRESHOLD 8  /* f64 */
#define TAVRIN_PALETTE_MERGE_SIZE 16
TAVRIN_API_ASSERT(TAVRIN_PALETTE_MERGE_THRESHOLD + 8 == TAVRIN_PALETTE_MERGE_SIZE, "the merge header is 16 bytes");

/* The data files, in the program's data folder: the thread catalogue (one f64
 * colour value per thread; the names NUL-terminated, in the same order) and
 * the palette ExecuteCentroidsLab recolours to (one f64 colour value each). */
#define TAVRIN_PALETTE_THREAD_COLOURS_FILE "dmc_colors.bin"
#define TAVRIN_PALETTE_THREAD_NAMES_FILE "dmc_color_names.bin"
#define TAVRIN_PALETTE_CENTROID_COLOURS_FILE "centroid_colors.bin"

#endif
