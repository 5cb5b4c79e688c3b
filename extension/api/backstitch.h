/* Back-stitch services: segment records and the back-stitch vector file.
 * The exports and their parameter blocks join this header with their code. */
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

#endif
