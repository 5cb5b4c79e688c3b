#pragma once
// Chunked layer frames worked on chunk by chunk. The library compresses every
// chunk on its own, so a layer that differs from the last step in a few
// chunks gets its new frame from the old one with only those chunks
// compressed again, byte for byte the frame a whole compression writes; and a
// move between two steps decodes only the chunks in which their frames differ.
#include <cstdint>
#include <optional>
#include <vector>

#include "api/compress.h"
#include "image/image_state.hpp"

namespace tavrin {

// Chunk indexes of one layer, ascending.
using ChunkList = std::vector<uint32_t>;

// The chunks of two raw layers of `bytes` bytes whose pixels differ.
ChunkList changed_chunks(const void* a, const void* b, int64_t bytes);

// The chunks in which two chunked frames of a layer of `rawBytes` bytes
// differ (table entry or stored bytes); nothing when either is not a sound
// chunked frame of that size in the library's chunk size.
std::optional<ChunkList> differing_chunks(rt::Buffer a, rt::Buffer b, int64_t rawBytes);

// One layer to patch: its frame before the change (chunked, of `bytes` raw
// bytes), its pixels now and the chunks that changed.
struct ChunkPatch {
  rt::Buffer frame;
  const void* pixels = nullptr;
  int64_t bytes = 0;
  ChunkList chunks;
};
// The most chunks one library call takes.
inline constexpr size_t kMaxPatchedChunks = TAVRIN_COMPRESS_MAX_BUFFERS;

// New frames, one per patch, in one library call over at most
// kMaxPatchedChunks chunks in all: the old frame with the listed chunks
// compressed again. A patch's frame is none where this cannot give the
// frame a whole compression would (the caller compresses that layer whole).
// Nothing when the call fails (reported to the debug output).
std::optional<std::vector<rt::Buffer>> recompress_chunks(const std::vector<ChunkPatch>& patches);

// Decodes the listed chunks of each frame (chunked, of its dest's size) into
// its dest at their places, in one library call over at most
// kMaxPatchedChunks chunks. False when the call fails; the dests are then
// unchanged.
bool decode_chunks_into(const std::vector<rt::Buffer>& frames, const std::vector<ChunkList>& chunks,
                        const std::vector<rt::Buffer>& dests);

}  // namespace tavrin
