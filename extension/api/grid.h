/* Grid and stitch detection: the capture segment list that the grid estimate
 * writes and the back-stitch highlight assignment reads. The exports and their
 * parameter blocks join this header with their code. */
#ifndef TAVRIN_EXTENSION_API_GRID_H
#define TAVRIN_EXTENSION_API_GRID_H

#include "api/common.h"

/* Capture segment list: s32 record count at offset 0, then 24-byte records.
 * Each record: s32 x1, y1, x2, y2 (back-stitch lattice nodes half a stitch
 * apart), u32 picture colour and u32 shown colour (bytes red, green, blue,
 * alpha). */
#define TAVRIN_CAPTURE_SEGMENTS_COUNT 0
#define TAVRIN_CAPTURE_SEGMENTS_FIRST 4
#define TAVRIN_CAPTURE_SEGMENT_X1 0
#define TAVRIN_CAPTURE_SEGMENT_Y1 4
#define TAVRIN_CAPTURE_SEGMENT_X2 8
#define TAVRIN_CAPTURE_SEGMENT_Y2 12
#define TAVRIN_CAPTURE_SEGMENT_PICTURE_COLOUR 16
#define TAVRIN_CAPTURE_SEGMENT_SHOWN_COLOUR 20
#define TAVRIN_CAPTURE_SEGMENT_SIZE 24

#endif
