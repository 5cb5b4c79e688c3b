/* Back-stitch services: segment records, the back-stitch vector file, and the
 * exports that extract segments from back-stitch pictures, repair and thin
 * those pictures, assign a thread colour to a highlighted back stitch of a
 * chart capture and rebuild one colour per cell from masked pixels. */
#ifndef TAVRIN_EXTENSION_API_BACKSTITCH_H
#define TAVRIN_EXTENSION_API_BACKSTITCH_H

#include "api/common.h"

/* BackStitchSegment: one back stitch on the half-stitch lattice (node n lies on
 * pixel corner 4n of an eight-pixels-per-stitch layer). s32 x1, y1, x2, y2;
 * u32 colour, red/green/blue in bits 0-23, bits 24-31 zero. Every record points
 * right, or down when vertical. */
#define TAVRIN_BS_SEGMENT_X1 0
#define TAVRIN_BS_SEGMENT_Y1 4
#define TAVRIN_BS_SEGMENT_X2 8
#define TAVRIN_BS_SEGMENT_Y2 12
#define TAVRIN_BS_SEGMENT_COLOUR 16
#define TAVRIN_BS_SEGMENT_SIZE 20

/* BackStitchVectorFile (".bs"), written by chart export beside a sheet PNG and
 * read by the chart PDF writer: a packed little-endian header, then count
 * BackStitchSegment records of the whole chart. */
#define TAVRIN_BS_FILE_EXTENSION ".bs"
#define TAVRIN_BS_FILE_VERSION 0         /* s32, always 1 */
#define TAVRIN_BS_FILE_ORIGIN_X 4        /* f64, sheet pixel of the first stitch's top-left corner */
#define TAVRIN_BS_FILE_ORIGIN_Y 12       /* f64 */
#define TAVRIN_BS_FILE_CELL_SIZE 20      /* f64, sheet pixels per stitch */
#define TAVRIN_BS_FILE_FIRST_COLUMN 28   /* s32 */
#define TAVRIN_BS_FILE_FIRST_ROW 32      /* s32 */
#define TAVRIN_BS_FILE_COLUMNS 36        /* s32 */
#define TAVRIN_BS_FILE_ROWS 40           /* s32 */
#define TAVRIN_BS_FILE_LINE_WIDTH 44     /* f64, fraction of a stitch, always 0.25 */
#define TAVRIN_BS_FILE_COUNT 52          /* s32 */
#define TAVRIN_BS_FILE_HEADER_SIZE 56
#define TAVRIN_BS_FILE_CURRENT_VERSION 1
#define TAVRIN_BS_FILE_MAX_RECORDS 10000000

TAVRIN_API_ASSERT(TAVRIN_BS_FILE_COUNT + 4 == TAVRIN_BS_FILE_HEADER_SIZE, "the .bs header is 56 packed bytes");

/* ExtractBackStitchSegments(params): the segments of an eight-pixels-per-stitch
 * picture (inked = alpha >= 128), longest first. Returns -1 on failure, else
 * the number of segments found; the first min(found, maxSegments) are written
 * and that number is stored in segmentCount. Every call replaces the log
 * TAVRIN_BS_EXTRACT_LOG. */
#define TAVRIN_BS_EXTRACT_WIDTH 0          /* s32, at least 8 */
#define TAVRIN_BS_EXTRACT_HEIGHT 4         /* s32, at least 8 */
#define TAVRIN_BS_EXTRACT_MAX_SEGMENTS 8   /* s32, capacity of the output list, at least 0 */
#define TAVRIN_BS_EXTRACT_SEGMENT_COUNT 12 /* s32, out: records written */
#define TAVRIN_BS_EXTRACT_SOURCE 16        /* u64, width x height RGBA pixels */
#define TAVRIN_BS_EXTRACT_SEGMENTS 24      /* u64, maxSegments BackStitchSegment records */
#define TAVRIN_BS_EXTRACT_SIZE 32
#define TAVRIN_BS_EXTRACT_LOG "Tavrin_ExtractBackStitch.log"

/* FillBackStitchPixels(params, pixels): applies the back-stitch pattern rules
 * to width x height RGBA pixels in place; pixels a rule adds take that rule's
 * debug colour. Returns the number of counted pixel changes, -1 on bad input
 * or when the working copy cannot be had (the picture is then untouched). */
#define TAVRIN_BS_FILL_WIDTH 0  /* s32, 1..TAVRIN_BS_FILL_MAX_SIDE */
#define TAVRIN_BS_FILL_HEIGHT 4 /* s32, 1..TAVRIN_BS_FILL_MAX_SIDE */
#define TAVRIN_BS_FILL_SIZE 8
#define TAVRIN_BS_FILL_MAX_SIDE 20000
#define TAVRIN_BS_FILL_LOG "Tavrin_FillBackStitch_Debug.log"

/* CleanBackStitches(params, source, destination): removes bend corners, patch
 * corners and stub ends until the picture stops changing; source and
 * destination may be the same buffer. Returns the number of passes run, -1 on
 * bad input or when the working pictures cannot be had. */
#define TAVRIN_BS_CLEAN_WIDTH 0  /* s32, at least 1 */
#define TAVRIN_BS_CLEAN_HEIGHT 4 /* s32, at least 1 */
#define TAVRIN_BS_CLEAN_SIZE 8

/* PaintBackStitchAssignedHighlight(params): marks in the green output overlay
 * the paintable highlight pixels over the clicked picture colour (with a
 * fringe of trace pixels) and gives the capture segment list's records of
 * that colour the new shown colour. Returns -1 on bad input, 0 when nothing
 * matched, else the pixels marked, or 1 when only records were recoloured.
 * Each call appends to TAVRIN_BS_HIGHLIGHT_LOG. */
#define TAVRIN_BS_HIGHLIGHT_WIDTH 0         /* s32, 1..TAVRIN_BS_HIGHLIGHT_MAX_SIDE */
#define TAVRIN_BS_HIGHLIGHT_HEIGHT 4        /* s32 */
#define TAVRIN_BS_HIGHLIGHT_CLICK_X 8       /* s32 */
#define TAVRIN_BS_HIGHLIGHT_CLICK_Y 12      /* s32 */
#define TAVRIN_BS_HIGHLIGHT_RED 16          /* s32, 0..255 */
#define TAVRIN_BS_HIGHLIGHT_GREEN 20        /* s32 */
#define TAVRIN_BS_HIGHLIGHT_BLUE 24         /* s32 */
#define TAVRIN_BS_HIGHLIGHT_RESERVED 28     /* s32, the block size: TAVRIN_BS_HIGHLIGHT_SIZE */
#define TAVRIN_BS_HIGHLIGHT_SOURCE 32       /* u64, capture picture (read) */
#define TAVRIN_BS_HIGHLIGHT_OVERLAY 40      /* u64, highlight overlay (read) */
#define TAVRIN_BS_HIGHLIGHT_SEGMENTS 48     /* u64, capture segment list, 0: skipped */
#define TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT 56 /* u64, green output overlay (written) */
#define TAVRIN_BS_HIGHLIGHT_SIZE 64
#define TAVRIN_BS_HIGHLIGHT_MAX_SIDE 20000
#define TAVRIN_BS_HIGHLIGHT_LOG "PaintBackStitchAssignedHighlight.log"
#define TAVRIN_BS_HIGHLIGHT_LOG_LIMIT 4194304 /* bytes; a larger log is emptied first */

/* RebuildBackStitchSurface(params): one pixel per cell of a columns x rows
 * grid over the source: the mean of the most frequent 64-level colour bin of
 * the selected pixels (alpha 255, mask byte not 0) when they cover at least
 * 30 % of the cell, else transparent. Returns the cells coloured, -1 on bad
 * input. */
#define TAVRIN_BS_REBUILD_SOURCE_WIDTH 0  /* s32, at least 1 */
#define TAVRIN_BS_REBUILD_SOURCE_HEIGHT 4 /* s32, at least 1 */
#define TAVRIN_BS_REBUILD_COLUMNS 8       /* s32, at least 1 */
#define TAVRIN_BS_REBUILD_ROWS 12         /* s32, at least 1 */
#define TAVRIN_BS_REBUILD_SOURCE 16       /* u64, RGBA source pixels */
#define TAVRIN_BS_REBUILD_MASK 24         /* u64, one byte per source pixel */
#define TAVRIN_BS_REBUILD_OUTPUT 32       /* u64, columns x rows RGBA pixels (written) */
#define TAVRIN_BS_REBUILD_SIZE 40

TAVRIN_API_ASSERT(TAVRIN_BS_EXTRACT_SEGMENTS + 8 == TAVRIN_BS_EXTRACT_SIZE, "the extraction block is 32 bytes");
TAVRIN_API_ASSERT(TAVRIN_BS_HIGHLIGHT_GREEN_OUTPUT + 8 == TAVRIN_BS_HIGHLIGHT_SIZE, "the highlight block is 64 bytes");
TAVRIN_API_ASSERT(TAVRIN_BS_REBUILD_OUTPUT + 8 == TAVRIN_BS_REBUILD_SIZE, "the rebuild block is 40 bytes");

TAVRIN_API_BEGIN
double ExtractBackStitchSegments(void* params);
double FillBackStitchPixels(void* params, void* pixels);
double CleanBackStitches(void* params, const void* source, void* destination);
double PaintBackStitchAssignedHighlight(void* params);
double RebuildBackStitchSurface(void* params);
TAVRIN_API_END

#endif
