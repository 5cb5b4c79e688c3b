/* Colour operations on RGBA pictures, the sRGB import conversion, the DMC
 * cell overlay, and the colour lookup tables the program writes for the
 * library. */
#ifndef TAVRIN_EXTENSION_API_COLOUR_H
#define TAVRIN_EXTENSION_API_COLOUR_H

#include "api/common.h"

TAVRIN_API_BEGIN
double AdjustBrightness(void* pixels, double pixelCount, double factor);
double AdjustSaturation(void* pixels, double pixelCount, double factor);
double AdjustSharpness(void* pixels, double width, double pixelCount, double amount);
double BufferHasAlpha(void* params);
double CountUniqueColors(void* params);
double FindTransparentPixels(void* pixels, double width, double height);
double FindNonDmcPixels(void* pixels, double pixelCount, void* colours, double colourCount);
double ReplaceColor(void* params, void* pixels);
double DeconfettiImage(void* pixels, double width, double pixelCount, double edgeNeighboursOnly);
double ConvertImageToSrgb(const char* sourcePath, const char* outputPath);
double PaintDmcAssignedCells(void* params);
double PaintDmcAssignedCells_Impl(void* params);
TAVRIN_API_END

/* BufferHasAlphaParams. */
#define TAVRIN_COLOUR_HAS_ALPHA_PIXELS 0    /* u64 address */
#define TAVRIN_COLOUR_HAS_ALPHA_BYTES 8     /* u64, buffer size in bytes */
#define TAVRIN_COLOUR_HAS_ALPHA_THRESHOLD 16 /* u32 */
#define TAVRIN_COLOUR_HAS_ALPHA_SIZE 20
TAVRIN_API_ASSERT(TAVRIN_COLOUR_HAS_ALPHA_THRESHOLD + 4 == TAVRIN_COLOUR_HAS_ALPHA_SIZE, "BufferHasAlphaParams is 20 bytes");

/* CountUniqueColorsParams: s32 picture count (1 .. 8), then one entry per
 * picture from TAVRIN_COLOUR_UNIQUE_FIRST. */
#define TAVRIN_COLOUR_UNIQUE_COUNT 0
#define TAVRIN_COLOUR_UNIQUE_FIRST 8
#define TAVRIN_COLOUR_UNIQUE_MAX_PICTURES 8
#define TAVRIN_COLOUR_UNIQUE_ENTRY_PIXELS 0      /* u64 address */
#define TAVRIN_COLOUR_UNIQUE_ENTRY_PIXEL_COUNT 8 /* s32 */
#define TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT 12     /* s32, written: the picture's colours, -1 bad entry */
#define TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE 16
#define TAVRIN_COLOUR_UNIQUE_SIZE \
  (TAVRIN_COLOUR_UNIQUE_FIRST + TAVRIN_COLOUR_UNIQUE_MAX_PICTURES * TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE)
TAVRIN_API_ASSERT(TAVRIN_COLOUR_UNIQUE_ENTRY_RESULT + 4 == TAVRIN_COLOUR_UNIQUE_ENTRY_SIZE, "a picture entry is 16 bytes");
TAVRIN_API_ASSERT(TAVRIN_COLOUR_UNIQUE_SIZE == 136, "CountUniqueColorsParams is 136 bytes");

/* ReplaceColorParams. */
#define TAVRIN_COLOUR_REPLACE_WIDTH 0        /* s32 */
#define TAVRIN_COLOUR_REPLACE_HEIGHT 4       /* s32 */
#define TAVRIN_COLOUR_REPLACE_SEED_X 8       /* s32 */
#define TAVRIN_COLOUR_REPLACE_SEED_Y 12      /* s32 */
#define TAVRIN_COLOUR_REPLACE_RED 16         /* u8, new colour */
#define TAVRIN_COLOUR_REPLACE_GREEN 17       /* u8 */
#define TAVRIN_COLOUR_REPLACE_BLUE 18        /* u8 */
#define TAVRIN_COLOUR_REPLACE_TRANSPARENT 19 /* u8, non-zero: a transparent seed matches transparent pixels */
#define TAVRIN_COLOUR_REPLACE_SIZE 20
TAVRIN_API_ASSERT(TAVRIN_COLOUR_REPLACE_TRANSPARENT + 1 == TAVRIN_COLOUR_REPLACE_SIZE, "ReplaceColorParams is 20 bytes");

/* PaintDmcAssignedCellsParams. */
#define TAVRIN_COLOUR_PAINT_DMC_WIDTH 0     /* s32, picture */
#define TAVRIN_COLOUR_PAINT_DMC_HEIGHT 4    /* s32 */
#define TAVRIN_COLOUR_PAINT_DMC_COLUMNS 8   /* s32, stitch grid */
#define TAVRIN_COLOUR_PAINT_DMC_ROWS 12     /* s32 */
#define TAVRIN_COLOUR_PAINT_DMC_OVERLAY 16  /* u64 address, RGBA picture written */
#define TAVRIN_COLOUR_PAINT_DMC_GRID 24     /* u64 address, u32 per cell */
#define TAVRIN_COLOUR_PAINT_DMC_CELL_X 32   /* u64 address, s32 per picture column */
#define TAVRIN_COLOUR_PAINT_DMC_CELL_Y 40   /* u64 address, s32 per picture row */
#define TAVRIN_COLOUR_PAINT_DMC_SIZE 48
TAVRIN_API_ASSERT(TAVRIN_COLOUR_PAINT_DMC_CELL_Y + 8 == TAVRIN_COLOUR_PAINT_DMC_SIZE, "PaintDmcAssignedCellsParams is 48 bytes");

/* ConvertImageToSrgb results. */
#define TAVRIN_COLOUR_SRGB_CONVERTED 1.0
#define TAVRIN_COLOUR_SRGB_NOTHING_TO_CONVERT 0.0
#define TAVRIN_COLOUR_SRGB_FAILED (-1.0)

/* The colour lookup tables, written by the program into its data folder and
 * into the resampling folder, read by the library. Both index a colour by the
 * top six bits of each channel: (r >> 2) * 4096 + (g >> 2) * 64 + (b >> 2).
 * The L*a*b* table holds three little-endian s16 per entry (L*, a*, b* times
 * 100); the thread table one u32 per entry (the nearest thread's colour). */
#define TAVRIN_COLOUR_TABLE_SIDE 64
#define TAVRIN_COLOUR_TABLE_ENTRIES (TAVRIN_COLOUR_TABLE_SIDE * TAVRIN_COLOUR_TABLE_SIDE * TAVRIN_COLOUR_TABLE_SIDE)
#define TAVRIN_COLOUR_LAB_TABLE_FILE "lab_lookup_table.bin"
#define TAVRIN_COLOUR_LAB_TABLE_ENTRY_SIZE 6
#define TAVRIN_COLOUR_LAB_TABLE_SIZE (TAVRIN_COLOUR_TABLE_ENTRIES * TAVRIN_COLOUR_LAB_TABLE_ENTRY_SIZE)
#define TAVRIN_COLOUR_DMC_TABLE_FILE "dmc_lookup_table.bin"
#define TAVRIN_COLOUR_DMC_TABLE_ENTRY_SIZE 4
#define TAVRIN_COLOUR_DMC_TABLE_SIZE (TAVRIN_COLOUR_TABLE_ENTRIES * TAVRIN_COLOUR_DMC_TABLE_ENTRY_SIZE)
TAVRIN_API_ASSERT(TAVRIN_COLOUR_TABLE_ENTRIES == 262144, "the lookup tables have 64 x 64 x 64 entries");
TAVRIN_API_ASSERT(TAVRIN_COLOUR_LAB_TABLE_SIZE == 1572864, "the L*a*b* table is 1,572,864 bytes");
TAVRIN_API_ASSERT(TAVRIN_COLOUR_DMC_TABLE_SIZE == 1048576, "the thread table is 1,048,576 bytes");

#endif
