/* Fill, magic wand and polyline operations on RGBA pictures and byte masks. */
#ifndef TAVRIN_EXTENSION_API_FILL_H
#define TAVRIN_EXTENSION_API_FILL_H

#include "api/common.h"

TAVRIN_API_BEGIN
double FloodFillColor(void* params, void* pixels);
double FloodFillMask(void* params, void* pixels, void* mask);
double FloodFillMaskAll(void* params, void* pixels, void* mask);
double FloodFillMaskErase(void* params, void* mask);
double FloodFillMaskEraseAll(void* params, void* pixels, void* mask);
double MagicWandFloodFillToGrid(void* params, void* pixels, void* regionOut);
double MagicWandDrawSurfaces(void* params, void* grid, void* fillOut, void* outlineOut);
double PaintPolylineToMask(void* params, void* points, void* mask);
TAVRIN_API_END

/* FloodFillColorParams. */
#define TAVRIN_FILL_COLOR_WIDTH 0   /* s32 */
#define TAVRIN_FILL_COLOR_HEIGHT 4  /* s32 */
#define TAVRIN_FILL_COLOR_SEED_X 8  /* s32 */
#define TAVRIN_FILL_COLOR_SEED_Y 12 /* s32 */
#define TAVRIN_FILL_COLOR_RED 16    /* u8, new colour */
#define TAVRIN_FILL_COLOR_GREEN 17  /* u8 */
#define TAVRIN_FILL_COLOR_BLUE 18   /* u8 */
#define TAVRIN_FILL_COLOR_SIZE 19
TAVRIN_API_ASSERT(TAVRIN_FILL_COLOR_BLUE + 1 == TAVRIN_FILL_COLOR_SIZE, "FloodFillColorParams is 19 bytes");

/* FloodFillMaskParams. */
#define TAVRIN_FILL_MASK_WIDTH 0    /* s32 */
#define TAVRIN_FILL_MASK_HEIGHT 4   /* s32 */
#define TAVRIN_FILL_MASK_START_X 8  /* s32 */
#define TAVRIN_FILL_MASK_START_Y 12 /* s32 */
#define TAVRIN_FILL_MASK_MARGIN 16  /* s32, thickness margin in pixels */
#define TAVRIN_FILL_MASK_SIZE 20
TAVRIN_API_ASSERT(TAVRIN_FILL_MASK_MARGIN + 4 == TAVRIN_FILL_MASK_SIZE, "FloodFillMaskParams is 20 bytes");

/* FloodFillMaskAllParams. */
#define TAVRIN_FILL_MASK_ALL_WIDTH 0      /* s32 */
#define TAVRIN_FILL_MASK_ALL_HEIGHT 4     /* s32 */
#define TAVRIN_FILL_MASK_ALL_RED 8        /* s32 */
#define TAVRIN_FILL_MASK_ALL_GREEN 12     /* s32 */
#define TAVRIN_FILL_MASK_ALL_BLUE 16      /* s32 */
#define TAVRIN_FILL_MASK_ALL_TOLERANCE 20 /* s32 */
#define TAVRIN_FILL_MASK_ALL_SIZE 24
TAVRIN_API_ASSERT(TAVRIN_FILL_MASK_ALL_TOLERANCE + 4 == TAVRIN_FILL_MASK_ALL_SIZE, "FloodFillMaskAllParams is 24 bytes");

/* FloodFillMaskEraseParams. */
#define TAVRIN_FILL_ERASE_WIDTH 0   /* s32 */
#define TAVRIN_FILL_ERASE_HEIGHT 4  /* s32 */
#define TAVRIN_FILL_ERASE_SEED_X 8  /* s32 */
#define TAVRIN_FILL_ERASE_SEED_Y 12 /* s32 */
#define TAVRIN_FILL_ERASE_SIZE 16
TAVRIN_API_ASSERT(TAVRIN_FILL_ERASE_SEED_Y + 4 == TAVRIN_FILL_ERASE_SIZE, "FloodFillMaskEraseParams is 16 bytes");

/* FloodFillMaskEraseAllParams. */
#define TAVRIN_FILL_ERASE_ALL_WIDTH 0      /* s32 */
#define TAVRIN_FILL_ERASE_ALL_HEIGHT 4     /* s32 */
#define TAVRIN_FILL_ERASE_ALL_SEED_X 8     /* s32 */
#define TAVRIN_FILL_ERASE_ALL_SEED_Y 12    /* s32 */
#define TAVRIN_FILL_ERASE_ALL_TOLERANCE 16 /* s32 */
#define TAVRIN_FILL_ERASE_ALL_SIZE 20
TAVRIN_API_ASSERT(TAVRIN_FILL_ERASE_ALL_TOLERANCE + 4 == TAVRIN_FILL_ERASE_ALL_SIZE, "FloodFillMaskEraseAllParams is 20 bytes");

/* MagicWandFloodFillToGridParams and the MagicWandRegion it writes: the
 * bounding box, its offset from the seed, then box width x box height cell
 * bytes. */
#define TAVRIN_FILL_WAND_WIDTH 0   /* s32 */
#define TAVRIN_FILL_WAND_HEIGHT 4  /* s32 */
#define TAVRIN_FILL_WAND_SEED_X 8  /* s32 */
#define TAVRIN_FILL_WAND_SEED_Y 12 /* s32 */
#define TAVRIN_FILL_WAND_SIZE 16
TAVRIN_API_ASSERT(TAVRIN_FILL_WAND_SEED_Y + 4 == TAVRIN_FILL_WAND_SIZE, "MagicWandFloodFillToGridParams is 16 bytes");
#define TAVRIN_FILL_REGION_BOX_WIDTH 0   /* s32 */
#define TAVRIN_FILL_REGION_BOX_HEIGHT 4  /* s32 */
#define TAVRIN_FILL_REGION_OFFSET_X 8    /* s32, box left minus seed x */
#define TAVRIN_FILL_REGION_OFFSET_Y 12   /* s32 */
#define TAVRIN_FILL_REGION_CELLS 16      /* u8 per box cell */
#define TAVRIN_FILL_REGION_HEADER_SIZE 16
TAVRIN_API_ASSERT(TAVRIN_FILL_REGION_OFFSET_Y + 4 == TAVRIN_FILL_REGION_HEADER_SIZE, "the region header is 16 bytes");
/* MagicWandFloodFillToGrid results besides the region's pixel count. */
#define TAVRIN_FILL_WAND_NOT_OPAQUE (-1.0)
#define TAVRIN_FILL_WAND_BAD_INPUT (-3.0)

/* MagicWandDrawSurfacesParams. */
#define TAVRIN_FILL_SURFACES_GRID_WIDTH 0   /* s32 */
#define TAVRIN_FILL_SURFACES_GRID_HEIGHT 4  /* s32 */
#define TAVRIN_FILL_SURFACES_CELL_SCALE 8   /* f64 */
#define TAVRIN_FILL_SURFACES_OUT_WIDTH 16   /* s32 */
#define TAVRIN_FILL_SURFACES_OUT_HEIGHT 20  /* s32 */
#define TAVRIN_FILL_SURFACES_RED 24         /* u8, fill colour */
#define TAVRIN_FILL_SURFACES_GREEN 25       /* u8 */
#define TAVRIN_FILL_SURFACES_BLUE 26        /* u8 */
#define TAVRIN_FILL_SURFACES_SIZE 27
TAVRIN_API_ASSERT(TAVRIN_FILL_SURFACES_BLUE + 1 == TAVRIN_FILL_SURFACES_SIZE, "MagicWandDrawSurfacesParams is 27 bytes");

/* PaintPolylineToMaskParams; the points are point count records of s32 x, y. */
#define TAVRIN_FILL_POLYLINE_WIDTH 0        /* s32 */
#define TAVRIN_FILL_POLYLINE_HEIGHT 4       /* s32 */
#define TAVRIN_FILL_POLYLINE_POINT_COUNT 8  /* s32 */
#define TAVRIN_FILL_POLYLINE_RADIUS 12      /* s32 */
#define TAVRIN_FILL_POLYLINE_SIZE 16
#define TAVRIN_FILL_POINT_X 0
#define TAVRIN_FILL_POINT_Y 4
#define TAVRIN_FILL_POINT_SIZE 8
TAVRIN_API_ASSERT(TAVRIN_FILL_POLYLINE_RADIUS + 4 == TAVRIN_FILL_POLYLINE_SIZE, "PaintPolylineToMaskParams is 16 bytes");
TAVRIN_API_ASSERT(TAVRIN_FILL_POINT_Y + 4 == TAVRIN_FILL_POINT_SIZE, "a polyline point is 8 bytes");

#endif
