#pragma once
// Layout of a compressed buffer frame: a 24-byte header ("KVF1", codec,
// uncompressed size, check value, reserved 0) followed by the raw bytes or by
// a chunk table and the chunk payloads.
#include <cstdint>

#include "api/compress.h"

namespace tavrin::ext::frame {

inline constexpr unsigned char kMagic[4] = {TAVRIN_COMPRESS_FRAME_MAGIC[0], TAVRIN_COMPRESS_FRAME_MAGIC[1],
                                            TAVRIN_COMPRESS_FRAME_MAGIC[2], TAVRIN_COMPRESS_FRAME_MAGIC[3]};
inline constexpr uint64_t kHeaderBytes = TAVRIN_COMPRESS_FRAME_SIZE;
inline constexpr uint64_t kTableHeadBytes = TAVRIN_COMPRESS_FRAME_ENTRIES - TAVRIN_COMPRESS_FRAME_CHUNK_SIZE;  // chunk size and chunk count
inline constexpr uint64_t kEntryBytes = TAVRIN_COMPRESS_CHUNK_SIZE;
inline constexpr uint32_t kChunkSize = TAVRIN_COMPRESS_CHUNK_BYTES;
inline constexpr uint32_t kMaxChunkSize = 67108864;
inline constexpr uint64_t kMaxBytes = TAVRIN_COMPRESS_FRAME_MAX_BYTES;

// Header fields.
inline constexpr uint64_t kOffCodec = TAVRIN_COMPRESS_FRAME_CODEC;
inline constexpr uint64_t kOffSize = TAVRIN_COMPRESS_FRAME_UNCOMPRESSED;
inline constexpr uint64_t kOffCheck = TAVRIN_COMPRESS_FRAME_CHECK;
inline constexpr uint64_t kOffReserved = TAVRIN_COMPRESS_FRAME_RESERVED;
inline constexpr uint64_t kOffChunkSize = TAVRIN_COMPRESS_FRAME_CHUNK_SIZE;
inline constexpr uint64_t kOffChunkCount = TAVRIN_COMPRESS_FRAME_CHUNK_COUNT;
inline constexpr uint64_t kOffEntries = TAVRIN_COMPRESS_FRAME_ENTRIES;

enum Codec : uint32_t {
  kRaw = TAVRIN_COMPRESS_CODEC_RAW,
  kXpressHuffman = TAVRIN_COMPRESS_CODEC_XPRESS_HUFFMAN,
  kXpress = TAVRIN_COMPRESS_CODEC_XPRESS,
  kChunked = TAVRIN_COMPRESS_CODEC_CHUNKED
};
enum ChunkKind : uint32_t {
  kChunkRaw = TAVRIN_COMPRESS_CHUNK_RAW,
  kChunkFill = TAVRIN_COMPRESS_CHUNK_FILL,
  kChunkXpress = TAVRIN_COMPRESS_CHUNK_XPRESS
};

}  // namespace tavrin::ext::frame
