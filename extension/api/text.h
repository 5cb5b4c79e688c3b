/* Text masks: typed text rendered into stitch cells and back-stitch segments
 * for the Add Text dialog, in the built-in 5 x 7 block font, a TrueType file or
 * a single-stroke line font (a path ending in ".lines"). */
#ifndef TAVRIN_EXTENSION_API_TEXT_H
#define TAVRIN_EXTENSION_API_TEXT_H

#include "api/common.h"

TAVRIN_API_BEGIN
/* fontPath: UTF-8 path, null or empty for the built-in font; text: UTF-8,
 * lines split at line feeds, carriage returns ignored; settings: a
 * RenderTextMaskSettings block; result: a buffer of settings' capacity bytes
 * that receives a TextMaskResult. Returns TAVRIN_API_OK, TAVRIN_API_NOTHING_DONE
 * (nothing visible), TAVRIN_API_FAILED (null argument, font not loadable) or
 * TAVRIN_TEXT_TOO_LARGE. In every case but TAVRIN_API_OK the buffer is left as
 * it was. */
double RenderTextMask(const char* fontPath, const char* text, const void* settings, void* result);
TAVRIN_API_END

/* The result needs more than capacity bytes. */
#define TAVRIN_TEXT_TOO_LARGE (-2.0)

/* RenderTextMaskSettings: 13 f64 values. */
#define TAVRIN_TEXT_SETTINGS_LETTER_HEIGHT 0     /* cells; truncated, below 1 becomes 1 */
#define TAVRIN_TEXT_SETTINGS_WEIGHT 8            /* -2 thinnest .. 2 boldest (TrueType outlines) */
#define TAVRIN_TEXT_SETTINGS_BOLD 16             /* on when not 0 (NaN is on) */
#define TAVRIN_TEXT_SETTINGS_ITALIC 24           /* on when not 0 (NaN is on) */
#define TAVRIN_TEXT_SETTINGS_LETTER_SPACING 32   /* extra cells between letters, negative is 0 */
#define TAVRIN_TEXT_SETTINGS_LINE_SPACING 40     /* extra cells between lines, negative is 0 */
#define TAVRIN_TEXT_SETTINGS_ALIGNMENT 48        /* 1 centre, 2 right, else left */
#define TAVRIN_TEXT_SETTINGS_RED 56              /* cell colour, low 8 bits of the truncated value */
#define TAVRIN_TEXT_SETTINGS_GREEN 64
#define TAVRIN_TEXT_SETTINGS_BLUE 72
#define TAVRIN_TEXT_SETTINGS_CAPACITY 80         /* result buffer size in bytes */
#define TAVRIN_TEXT_SETTINGS_BACK_STITCH_MODE 88 /* 1 cell outline, 2 outline with diagonal corners, else none */
#define TAVRIN_TEXT_SETTINGS_BACK_STITCH_ONLY 96 /* with a back-stitch mode: cells left transparent (NaN is on) */
#define TAVRIN_TEXT_SETTINGS_SIZE 104

#define TAVRIN_TEXT_ALIGN_CENTRE 1
#define TAVRIN_TEXT_ALIGN_RIGHT 2
#define TAVRIN_TEXT_BACK_STITCH_OUTLINE 1
#define TAVRIN_TEXT_BACK_STITCH_DIAGONAL 2

/* TextMaskResult: s32 width W, s32 height H (cells), W * H RGBA cells (rows top
 * to bottom), s32 segment count n, n TextSegment records. Its size is
 * TAVRIN_TEXT_RESULT_SIZE(W, H, n). */
#define TAVRIN_TEXT_RESULT_WIDTH 0
#define TAVRIN_TEXT_RESULT_HEIGHT 4
#define TAVRIN_TEXT_RESULT_CELLS 8
#define TAVRIN_TEXT_RESULT_SIZE(w, h, n) (12.0 + 4.0 * (double)(w) * (double)(h) + 16.0 * (double)(n))

/* TextSegment: s32 x1, y1, x2, y2 in half cells (cell corner (cx, cy) is
 * (2 cx, 2 cy)), origin the top-left corner of the cell picture. */
#define TAVRIN_TEXT_SEGMENT_X1 0
#define TAVRIN_TEXT_SEGMENT_Y1 4
#define TAVRIN_TEXT_SEGMENT_X2 8
#define TAVRIN_TEXT_SEGMENT_Y2 12
#define TAVRIN_TEXT_SEGMENT_SIZE 16

/* A font path ending exactly (case-sensitive) in this is a line font. */
#define TAVRIN_TEXT_LINE_FONT_SUFFIX ".lines"

/* Largest canvas, in pixels, that one rendering step may allocate; a TrueType
 * or built-in line over it renders empty. */
#define TAVRIN_TEXT_MAX_CANVAS_PIXELS 200000000

TAVRIN_API_ASSERT(TAVRIN_TEXT_SETTINGS_BACK_STITCH_ONLY + 8 == TAVRIN_TEXT_SETTINGS_SIZE,
                  "RenderTextMaskSettings is 13 packed doubles");
TAVRIN_API_ASSERT(TAVRIN_TEXT_SEGMENT_Y2 + 4 == TAVRIN_TEXT_SEGMENT_SIZE, "TextSegment is four s32");

#endif
