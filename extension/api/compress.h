/* Buffer compression: the CompressBuffers request block and the compressed
 * buffer frame it reads and writes. */
#ifndef TAVRIN_EXTENSION_API_COMPRESS_H
#define TAVRIN_EXTENSION_API_COMPRESS_H

#include "api/common.h"

TAVRIN_API_BEGIN
double CompressBuffers(void* request);
TAVRIN_API_END

/* Request block: a 16-byte header, then one 48-byte record per buffer. */
#define TAVRIN_COMPRESS_REQUEST_HEADER_BYTES 0 /* u32, 16 + 48 * count */
#define TAVRIN_COMPRESS_REQUEST_VERSION 4      /* u32, always 1 */
#define TAVRIN_COMPRESS_REQUEST_MODE 8         /* u32, 0 decompress, 1 compress */
#define TAVRIN_COMPRESS_REQUEST_COUNT 12       /* u32, 1 .. 64 */
#define TAVRIN_COMPRESS_REQUEST_SIZE 16
#define TAVRIN_COMPRESS_REQUEST_CURRENT_VERSION 1
#define TAVRIN_COMPRESS_MODE_DECOMPRESS 0
#define TAVRIN_COMPRESS_MODE_COMPRESS 1
#define TAVRIN_COMPRESS_MAX_BUFFERS 64

#define TAVRIN_COMPRESS_RECORD_SOURCE 0        /* u64 address */
#define TAVRIN_COMPRESS_RECORD_SOURCE_BYTES 8  /* u64 */
#define TAVRIN_COMPRESS_RECORD_DEST 16         /* u64 address */
#define TAVRIN_COMPRESS_RECORD_CAPACITY 24     /* u64 */
#define TAVRIN_COMPRESS_RECORD_OUTPUT 32       /* u64, written: bytes produced or needed */
#define TAVRIN_COMPRESS_RECORD_STATUS 40       /* s32, written */
#define TAVRIN_COMPRESS_RECORD_ERROR 44        /* u32, written */
#define TAVRIN_COMPRESS_RECORD_SIZE 48

TAVRIN_API_ASSERT(TAVRIN_COMPRESS_REQUEST_COUNT + 4 == TAVRIN_COMPRESS_REQUEST_SIZE, "the request header is 16 bytes");
TAVRIN_API_ASSERT(TAVRIN_COMPRESS_RECORD_ERROR + 4 == TAVRIN_COMPRESS_RECORD_SIZE, "a buffer record is 48 bytes");

/* Record status values. */
#define TAVRIN_COMPRESS_STATUS_READY 0
#define TAVRIN_COMPRESS_STATUS_DONE 1
#define TAVRIN_COMPRESS_STATUS_SIZE_ONLY 2
#define TAVRIN_COMPRESS_STATUS_TOO_LONG (-1)
#define TAVRIN_COMPRESS_STATUS_TOO_SMALL (-2)
#define TAVRIN_COMPRESS_STATUS_BAD_FRAME (-3)
#define TAVRIN_COMPRESS_STATUS_FAILED (-4)
#define TAVRIN_COMPRESS_STATUS_NO_MEMORY (-5)

/* Compressed buffer frame: a 24-byte header ("KVF1", codec, uncompressed size,
 * check value, reserved 0), then the raw bytes or a chunk table (chunk size,
 * chunk count, 16-byte entries) and the chunk payloads. */
#define TAVRIN_COMPRESS_FRAME_MAGIC "KVF1"
#define TAVRIN_COMPRESS_FRAME_CODEC 4        /* u32 */
#define TAVRIN_COMPRESS_FRAME_UNCOMPRESSED 8 /* u64 */
#define TAVRIN_COMPRESS_FRAME_CHECK 16       /* u32 */
#define TAVRIN_COMPRESS_FRAME_RESERVED 20    /* u32, 0 */
#define TAVRIN_COMPRESS_FRAME_SIZE 24
#define TAVRIN_COMPRESS_FRAME_CHUNK_SIZE 24  /* u32, chunked frames */
#define TAVRIN_COMPRESS_FRAME_CHUNK_COUNT 28 /* u32 */
#define TAVRIN_COMPRESS_FRAME_ENTRIES 32
#define TAVRIN_COMPRESS_CHUNK_KIND 0    /* u32 */
#define TAVRIN_COMPRESS_CHUNK_STORED 4  /* u32 */
#define TAVRIN_COMPRESS_CHUNK_PATTERN 8 /* u32 */
#define TAVRIN_COMPRESS_CHUNK_CRC 12    /* u32 */
#define TAVRIN_COMPRESS_CHUNK_SIZE 16
#define TAVRIN_COMPRESS_CHUNK_BYTES 262144
#define TAVRIN_COMPRESS_FRAME_MAX_BYTES 2147483647

TAVRIN_API_ASSERT(TAVRIN_COMPRESS_FRAME_RESERVED + 4 == TAVRIN_COMPRESS_FRAME_SIZE, "the frame header is 24 bytes");
TAVRIN_API_ASSERT(TAVRIN_COMPRESS_FRAME_CHUNK_COUNT + 4 == TAVRIN_COMPRESS_FRAME_ENTRIES, "the chunk table head is 8 bytes");
TAVRIN_API_ASSERT(TAVRIN_COMPRESS_CHUNK_CRC + 4 == TAVRIN_COMPRESS_CHUNK_SIZE, "a chunk entry is 16 bytes");

/* Frame codecs and chunk kinds. */
#define TAVRIN_COMPRESS_CODEC_RAW 0
#define TAVRIN_COMPRESS_CODEC_XPRESS_HUFFMAN 1
#define TAVRIN_COMPRESS_CODEC_XPRESS 2
#define TAVRIN_COMPRESS_CODEC_CHUNKED 3
#define TAVRIN_COMPRESS_CHUNK_RAW 0
#define TAVRIN_COMPRESS_CHUNK_FILL 1
#define TAVRIN_COMPRESS_CHUNK_XPRESS 2

#endif
