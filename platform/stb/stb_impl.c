/* Implementations of the single-file stb libraries used across the project. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
/* PNG writing deflates with zlib: several times faster than stb's own
 * compressor, with smaller files. stb's quality maps to a level of at most 6
 * (higher levels cost much time for little); a thread that needs speed over
 * size sets tavrin_png_zlib_level (1 to 9) for its own writes. */
#include <stdlib.h>
#include <zlib.h>
_Thread_local int tavrin_png_zlib_level = 0;
static unsigned char* tavrin_stbiw_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality) {
  uLongf size = compressBound((uLong)data_len);
  unsigned char* out = (unsigned char*)malloc(size);
  int level = quality < 1 ? 1 : quality > 6 ? 6 : quality;
  if (tavrin_png_zlib_level >= 1 && tavrin_png_zlib_level <= 9) level = tavrin_png_zlib_level;
  if (out == NULL) return NULL;
  if (compress2(out, &size, data, (uLong)data_len, level) != Z_OK) {
    free(out);
    return NULL;
  }
  *out_len = (int)size;
  return out;
}
#define STBIW_ZLIB_COMPRESS tavrin_stbiw_zlib_compress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
