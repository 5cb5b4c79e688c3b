/* The contract between the program and libTavrinDLL.so: shared by the library,
 * the program's typed client, tests, benchmarks and fuzz targets.
 *
 * One header per export family (compress.h, colour.h, resample.h, palette.h,
 * fill.h, os.h, grid.h, backstitch.h, pdf.h, text.h). Each declares its
 * exports, the byte offsets and sizes of their parameter blocks and records
 * as named constants (checked with TAVRIN_API_ASSERT), their status codes and
 * the data file names and table sizes both sides use. Blocks are little-endian
 * and unaligned: read and write them only at these offsets. */
#ifndef TAVRIN_EXTENSION_API_COMMON_H
#define TAVRIN_EXTENSION_API_COMMON_H

#include <stdint.h>

#ifdef __cplusplus
#define TAVRIN_API_BEGIN extern "C" {
#define TAVRIN_API_END }
#define TAVRIN_API_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define TAVRIN_API_BEGIN
#define TAVRIN_API_END
#define TAVRIN_API_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Every export returns a double; these are the results most of them share. */
#define TAVRIN_API_OK 1.0
#define TAVRIN_API_NOTHING_DONE 0.0
#define TAVRIN_API_FAILED (-1.0)

#endif
