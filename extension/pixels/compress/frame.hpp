#pragma once
// Layout of a compressed buffer frame: a 24-byte header ("KVF1", codec,
// uncompressed size, check value, reserved 0) followed by the raw bytes or by
// a chunk table and the chunk payloads.
#include <cstdint>

namespace tavrin::ext::frame {

inline constexpr unsigned char kMagic[4] = {'K', 'V', 'F', '1'};
inline constexpr uint64_t kHeaderBytes = 24;
inline constexpr uint64_t kTableHeadBytes = 8;  // chunk size and chunk count
inline constexpr uint64_t kEntryBytes = 16;
inline constexpr uint32_t kChunkSize = 262144;
inline constexpr uint32_t kMaxChunkSize = 67108864;
inline constexpr uint64_t kMaxBytes = 2147483647;

// Header fields.
inline constexpr uint64_t kOffCodec = 4;
inline constexpr uint64_t kOffSize = 8;
inline constexpr uint64_t kOffCheck = 16;
inline constexpr uint64_t kOffReserved = 20;
inline constexpr uint64_t kOffChunkSize = 24;
inline constexpr uint64_t kOffChunkCount = 28;
inline constexpr uint64_t kOffEntries = 32;

enum Codec : uint32_t { kRaw = 0, kXpressHuffman = 1, kXpress = 2, kChunked = 3 };
enum ChunkKind : uint32_t { kChunkRaw = 0, kChunkFill = 1, kChunkXpress = 2 };

}  // namespace tavrin::ext::frame
