/* Grid and stitch detection: the exports that read a picture of a printed
 * chart (EstimateGridImage, EstimateStitchCount, EstimateBorders), their
 * parameter blocks and records, their log files, and the capture segment list
 * that the grid estimate writes and the back-stitch highlight assignment
 * reads. */
#ifndef TAVRIN_EXTENSION_API_GRID_H
#define TAVRIN_EXTENSION_API_GRID_H

#include "api/common.h"

TAVRIN_API_BEGIN
/* Finds the drawn grid lines of a chart whose stitch count is known, paints
 * the overlays, fills the cell index buffers, cleans the back-stitch mask and
 * votes one colour per cell. One argument: an EstimateGridImageParams block.
 * 1 on success, -1 on every failure (outputs untouched). */
double EstimateGridImage(void* srcHeaderAndPixelData);
/* Estimates the stitches across and down. Block mode: (EstimateStitchCountParams
 * address, -1, block size >= 56), result at TAVRIN_GRID_STITCH_RESULT. Plain
 * mode: (pixels, width, pixel count), result over the first 24 bytes. */
double EstimateStitchCount(void* pixelData, double width, double pixelCount);
/* Finds the chart inside a plain margin. Block mode: (EstimateBordersParams
 * address, -1, block size >= 32, tolerance). Plain mode: (pixels, width,
 * pixel count, tolerance), results over the first 16 bytes. */
double EstimateBorders(void* pixelData, double width, double size, double tolerance);
/* Lays an even grid over a chart without drawn grid lines and votes one
 * colour per cell. One argument: an EstimateNoGridImageParams block with the
 * pixels inline. 1 on success, -1 on a bad block (nothing written). */
double EstimateNoGridImage(void* params);
TAVRIN_API_END

/* The second argument that selects block mode in EstimateStitchCount and
 * EstimateBorders. */
#define TAVRIN_GRID_BLOCK_MODE (-1)

/* EstimateGridImageParams: little-endian, packed. In inline mode (flags bit 1
 * clear) the source pixels follow from TAVRIN_GRID_ESTIMATE_INLINE_PIXELS and
 * the fields from there on do not exist. */
#define TAVRIN_GRID_ESTIMATE_IMAGE_WIDTH 0          /* s32 */
#define TAVRIN_GRID_ESTIMATE_IMAGE_HEIGHT 4         /* s32 */
#define TAVRIN_GRID_ESTIMATE_GRID_COLUMNS 8         /* s32, stitches across */
#define TAVRIN_GRID_ESTIMATE_GRID_ROWS 12           /* s32, stitches down */
#define TAVRIN_GRID_ESTIMATE_GRID_BIAS 16           /* f64, >= 0 (slider 0..1 mapped onto 0..0.45) */
#define TAVRIN_GRID_ESTIMATE_CENTER_WEIGHT 24       /* f64, >= 0, logged only */
#define TAVRIN_GRID_ESTIMATE_GRID_OVERLAY 32        /* u64 address, picture size RGBA, required */
#define TAVRIN_GRID_ESTIMATE_CELL_OVERLAY 40        /* u64 address, picture size RGBA, required */
#define TAVRIN_GRID_ESTIMATE_DST_PIXELS 48          /* u64 address, columns x rows RGBA, required */
#define TAVRIN_GRID_ESTIMATE_BACK_STITCH_MASK 56    /* u64 address, picture size RGBA, 0 = none */
#define TAVRIN_GRID_ESTIMATE_CELL_INDEX_X 64        /* u64 address, picture size s32, required */
#define TAVRIN_GRID_ESTIMATE_CELL_INDEX_Y 72        /* u64 address, picture size s32, required */
#define TAVRIN_GRID_ESTIMATE_SEGMENTS_OUT 80        /* u64 address of a capture segment list, 0 = none */
#define TAVRIN_GRID_ESTIMATE_FLAGS 88               /* s32, TAVRIN_GRID_FLAG_* */
#define TAVRIN_GRID_ESTIMATE_INLINE_PIXELS 92       /* inline mode: the first source pixel */
#define TAVRIN_GRID_ESTIMATE_SOURCE_PIXELS 92       /* pointer mode: u64 address of the source pixels */
#define TAVRIN_GRID_ESTIMATE_GEOMETRY_OUT 100       /* u64 address, flags 2 and 4 */
#define TAVRIN_GRID_ESTIMATE_GEOMETRY_BYTES 108     /* s32, flags 2 and 4 */
#define TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY 112      /* u64 address, flags 2, 4 and 8 */
#define TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY_BYTES 120 /* u64, flags 2, 4 and 8 */
#define TAVRIN_GRID_ESTIMATE_SIZE 128

#define TAVRIN_GRID_FLAG_COLOURED_MARKERS 1
#define TAVRIN_GRID_FLAG_POINTER_MODE 2
#define TAVRIN_GRID_FLAG_GEOMETRY 4
#define TAVRIN_GRID_FLAG_GREEN_OVERLAY 8
/* What chart capture sends: pointer mode with geometry and green overlay. */
#define TAVRIN_GRID_FLAGS_CAPTURE 14

TAVRIN_API_ASSERT(TAVRIN_GRID_ESTIMATE_GREEN_OVERLAY_BYTES + 8 == TAVRIN_GRID_ESTIMATE_SIZE,
                  "EstimateGridImageParams is 128 packed bytes");

/* EstimateGridImageGeometry (GridGeometry): H = rows + 1 horizontal lines,
 * V = columns + 1 vertical lines; 16 + 12 x (H + V) bytes. After the header:
 * H line rows, H band first rows, H band last rows, V line columns, V band
 * first columns, V band last columns (s32 each, bands inclusive). */
#define TAVRIN_GRID_GEOMETRY_H 0                    /* s32 */
#define TAVRIN_GRID_GEOMETRY_V 4                    /* s32 */
#define TAVRIN_GRID_GEOMETRY_MASK_PIXELS 8          /* s32, -1 when the back-stitch stage did not run */
#define TAVRIN_GRID_GEOMETRY_RESERVED 12            /* s32, 0 */
#define TAVRIN_GRID_GEOMETRY_LISTS 16
#define TAVRIN_GRID_GEOMETRY_SIZE(h, v) (16 + 12 * ((h) + (v)))

/* EstimateStitchCountParams (block mode). */
#define TAVRIN_GRID_STITCH_IMAGE_PIXELS 0           /* u64 address of the whole picture */
#define TAVRIN_GRID_STITCH_IMAGE_WIDTH 8            /* s32, also the row pitch */
#define TAVRIN_GRID_STITCH_IMAGE_HEIGHT 12          /* s32 */
#define TAVRIN_GRID_STITCH_CROP_X 16                /* s32 */
#define TAVRIN_GRID_STITCH_CROP_Y 20                /* s32 */
#define TAVRIN_GRID_STITCH_CROP_WIDTH 24            /* s32 */
#define TAVRIN_GRID_STITCH_CROP_HEIGHT 28           /* s32 */
#define TAVRIN_GRID_STITCH_RESULT 32                /* StitchCountResult, written on success */
#define TAVRIN_GRID_STITCH_SIZE 56

/* StitchCountResult. */
#define TAVRIN_GRID_STITCH_RESULT_WIDTH 0           /* s32, stitches across */
#define TAVRIN_GRID_STITCH_RESULT_HEIGHT 4          /* s32, stitches down */
#define TAVRIN_GRID_STITCH_RESULT_WIDTH_CONFIDENCE 8   /* f64, 0..1 */
#define TAVRIN_GRID_STITCH_RESULT_HEIGHT_CONFIDENCE 16 /* f64, 0..1 */
#define TAVRIN_GRID_STITCH_RESULT_SIZE 24

TAVRIN_API_ASSERT(TAVRIN_GRID_STITCH_RESULT + TAVRIN_GRID_STITCH_RESULT_SIZE == TAVRIN_GRID_STITCH_SIZE,
                  "EstimateStitchCountParams is 56 bytes");

/* EstimateBordersParams (block mode): the caller writes 0..15, the library
 * writes the inclusive content rectangle on success. */
#define TAVRIN_GRID_BORDERS_IMAGE_PIXELS 0          /* u64 address */
#define TAVRIN_GRID_BORDERS_IMAGE_WIDTH 8           /* s32, also the row pitch */
#define TAVRIN_GRID_BORDERS_IMAGE_HEIGHT 12         /* s32 */
#define TAVRIN_GRID_BORDERS_LEFT 16                 /* s32 */
#define TAVRIN_GRID_BORDERS_TOP 20                  /* s32 */
#define TAVRIN_GRID_BORDERS_RIGHT 24                /* s32 */
#define TAVRIN_GRID_BORDERS_BOTTOM 28               /* s32 */
#define TAVRIN_GRID_BORDERS_SIZE 32

TAVRIN_API_ASSERT(TAVRIN_GRID_BORDERS_BOTTOM + 4 == TAVRIN_GRID_BORDERS_SIZE, "EstimateBordersParams is 32 bytes");

/* The logs, in the private temporary folder: the grid estimate's is
 * rewritten on every call, the stitch count's is appended to. */
#define TAVRIN_GRID_ESTIMATE_LOG_NAME "Tavrin_EstimateGrid_Debug.log"
#define TAVRIN_GRID_STITCH_COUNT_LOG_NAME "EstimateStitchCount_debug.log"

/* Capture segment list: s32 record count at offset 0, then 24-byte records.
 * Each record: s32 x1, y1, x2, y2 (back-stitch lattice nodes half a stitch
 * apart), u32 picture colour and u32 shown colour (bytes red, green, blue,
 * alpha). No capacity field: the grid estimate writes at most
 * TAVRIN_CAPTURE_SEGMENTS_LIMIT(columns, rows) =
 * min(4 x columns x rows, TAVRIN_CAPTURE_SEGMENTS_MAX) records, so a list of
 * TAVRIN_CAPTURE_SEGMENTS_BYTES(limit) bytes always holds them (chart
 * capture's 4 + 96 x columns x rows bytes are never too few). Readers take
 * at most (size - 4) / 24 records whatever the count says. */
#define TAVRIN_CAPTURE_SEGMENTS_COUNT 0
#define TAVRIN_CAPTURE_SEGMENTS_FIRST 4
#define TAVRIN_CAPTURE_SEGMENT_X1 0
#define TAVRIN_CAPTURE_SEGMENT_Y1 4
#define TAVRIN_CAPTURE_SEGMENT_X2 8
#define TAVRIN_CAPTURE_SEGMENT_Y2 12
#define TAVRIN_CAPTURE_SEGMENT_PICTURE_COLOUR 16
#define TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR 20
#define TAVRIN_CAPTURE_SEGMENT_SIZE 24
#define TAVRIN_CAPTURE_SEGMENTS_MAX 1500
#define TAVRIN_CAPTURE_SEGMENTS_PER_CELL 4
#define TAVRIN_CAPTURE_SEGMENTS_LIMIT(columns, rows)                                                  \
  ((int64_t)TAVRIN_CAPTURE_SEGMENTS_PER_CELL * (int64_t)(columns) * (int64_t)(rows) <                \
           (int64_t)TAVRIN_CAPTURE_SEGMENTS_MAX                                                       \
       ? (int64_t)TAVRIN_CAPTURE_SEGMENTS_PER_CELL * (int64_t)(columns) * (int64_t)(rows)             \
       : (int64_t)TAVRIN_CAPTURE_SEGMENTS_MAX)
#define TAVRIN_CAPTURE_SEGMENTS_BYTES(records) \
  ((int64_t)TAVRIN_CAPTURE_SEGMENTS_FIRST + (int64_t)TAVRIN_CAPTURE_SEGMENT_SIZE * (int64_t)(records))

TAVRIN_API_ASSERT(TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR + 4 == TAVRIN_CAPTURE_SEGMENT_SIZE,
                  "a capture segment record is 24 bytes");

/* EstimateNoGridImageParams: little-endian, packed, the source pixels inline
 * from TAVRIN_NOGRID_PIXELS (60 + width x height x 4 bytes in all). The 64-bit
 * addresses are not 8-byte aligned. */
#define TAVRIN_NOGRID_IMAGE_WIDTH 0                 /* s32, also the row pitch */
#define TAVRIN_NOGRID_IMAGE_HEIGHT 4                /* s32 */
#define TAVRIN_NOGRID_GRID_COLUMNS 8                /* s32, 1 .. width */
#define TAVRIN_NOGRID_GRID_ROWS 12                  /* s32, 1 .. height */
#define TAVRIN_NOGRID_CENTER_WEIGHT 16              /* f64, >= 0 */
#define TAVRIN_NOGRID_LINE_WIDTH 24                 /* s32, >= 1 */
#define TAVRIN_NOGRID_GRID_OVERLAY 28               /* u64 address, picture size RGBA, required */
#define TAVRIN_NOGRID_CELL_OVERLAY 36               /* u64 address, picture size RGBA, required */
#define TAVRIN_NOGRID_DST_PIXELS 44                 /* u64 address, columns x rows RGBA, required */
#define TAVRIN_NOGRID_EXCLUDE_MASK 52               /* u64 address, picture size RGBA, 0 = none */
#define TAVRIN_NOGRID_PIXELS 60                     /* the first source pixel */
#define TAVRIN_NOGRID_SIZE 60                       /* bytes before the pixels */

TAVRIN_API_ASSERT(TAVRIN_NOGRID_EXCLUDE_MASK + 8 == TAVRIN_NOGRID_SIZE, "EstimateNoGridImageParams is 60 bytes");

#endif
