/*
 * Takes chunked layer frames apart and joins them again, so that work on a layer can be limited to
 * some of its chunks. view_of checks a frame and finds each chunk's entry and stored bytes in
 * place; frame_of copies such pairs into a new frame and seals its table. recompress_chunks
 * compresses changed pixels into one-chunk frames and merges those with the old frame's chunks,
 * while decode_chunks_into wraps single chunks as frames of their own to decode them. Views and
 * stored chunks only borrow their bytes, so the source buffers must outlive them.
 */
#include "image/frame_chunks.hpp"

#include <algorithm>
#include <cstring>

#include "crc/crc.hpp"
#include "image/layer_buffers.hpp"
#include "lib/buffers.hpp"

namespace tavrin {

namespace {

constexpr int64_t kChunk = TAVRIN_COMPRESS_CHUNK_BYTES;
// Bytes from the chunk size field up to the first entry: the fixed part of what the table check
// value covers, and of the size compared with the raw layer.
constexpr int64_t kTableHead = TAVRIN_COMPRESS_FRAME_ENTRIES - TAVRIN_COMPRESS_FRAME_CHUNK_SIZE;

uint32_t u32_at(const unsigned char* p) {
  // Copied rather than read through a cast pointer, as a field may lie at an unaligned address.
  // The value is in the machine's byte order.
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint64_t u64_at(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
void put_u32(unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); }
void put_u64(unsigned char* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Rounds up, so 2 * kChunk + 10 bytes make 3 chunks and 0 bytes make none. chunk_length then gives
// 10 for index 2; it needs an index below the count, or the result is zero or negative.
int64_t chunk_count(int64_t bytes) { return (bytes + kChunk - 1) / kChunk; }
int64_t chunk_length(int64_t bytes, uint32_t i) { return std::min(kChunk, bytes - int64_t{i} * kChunk); }

// A chunked frame read in place: its table entries and where each chunk's
// stored bytes start.
struct ChunkedView {
  const unsigned char* frame = nullptr;
  int64_t count = 0;
  std::vector<int64_t> payload;  // count + 1 offsets, the last the frame's end

  const unsigned char* entry(int64_t i) const { return frame + TAVRIN_COMPRESS_FRAME_ENTRIES + TAVRIN_COMPRESS_CHUNK_SIZE * i; }
  // The extra offset at the end of payload lets this hold for the last chunk too.
  int64_t stored(int64_t i) const { return payload[static_cast<size_t>(i) + 1] - payload[static_cast<size_t>(i)]; }
};

// The frame as a chunked frame of rawBytes in the library's chunk size, its
// offsets checked against its length; nothing for any other frame. The
// entries' kinds and check values are left to the library's decoder.
std::optional<ChunkedView> view_of(rt::Buffer frame, int64_t rawBytes) {
  if (frame.is_none() || rawBytes <= 0) return std::nullopt;
  const int64_t length = rt::buffer_get_size(frame);
  ChunkedView v;
  v.frame = static_cast<const unsigned char*>(rt::buffer_get_address(frame));
  v.count = chunk_count(rawBytes);
  const int64_t tableEnd = TAVRIN_COMPRESS_FRAME_ENTRIES + TAVRIN_COMPRESS_CHUNK_SIZE * v.count;
  // The length test must stay first: it keeps the header reads after it, and the entry reads in
  // the loop below, inside the buffer.
  if (length < tableEnd || std::memcmp(v.frame, TAVRIN_COMPRESS_FRAME_MAGIC, 4) != 0 ||
      u32_at(v.frame + TAVRIN_COMPRESS_FRAME_CODEC) != TAVRIN_COMPRESS_CODEC_CHUNKED ||
      u64_at(v.frame + TAVRIN_COMPRESS_FRAME_UNCOMPRESSED) != static_cast<uint64_t>(rawBytes) ||
      u32_at(v.frame + TAVRIN_COMPRESS_FRAME_CHUNK_SIZE) != kChunk ||
      u32_at(v.frame + TAVRIN_COMPRESS_FRAME_CHUNK_COUNT) != v.count)
    return std::nullopt;
  v.payload.resize(static_cast<size_t>(v.count) + 1);
  int64_t at = tableEnd;
  for (int64_t i = 0; i < v.count; ++i) {
    v.payload[static_cast<size_t>(i)] = at;
    at += u32_at(v.entry(i) + TAVRIN_COMPRESS_CHUNK_STORED);
    // Stops at the first chunk that would run past the end, so each stored range kept in a view
    // lies within the frame.
    if (at > length) return std::nullopt;
  }
  v.payload[static_cast<size_t>(v.count)] = at;
  // Bytes left over after the last chunk also refuse the frame.
  if (at != length) return std::nullopt;
  return v;
}

// A frame of the given stored chunks (entry and stored bytes each) holding
// rawBytes, its table check value set.
struct StoredChunk {
  const unsigned char* entry;
  const unsigned char* bytes;
  int64_t stored;
};
rt::Buffer frame_of(const std::vector<StoredChunk>& chunks, int64_t rawBytes) {
  const auto count = static_cast<int64_t>(chunks.size());
  const int64_t tableEnd = TAVRIN_COMPRESS_FRAME_ENTRIES + TAVRIN_COMPRESS_CHUNK_SIZE * count;
  int64_t length = tableEnd;
  for (const StoredChunk& c : chunks) length += c.stored;
  const rt::Buffer out = rt::buffer_create(length, rt::buffer_fixed, 1);
  auto* f = static_cast<unsigned char*>(rt::buffer_get_address(out));
  std::memcpy(f, TAVRIN_COMPRESS_FRAME_MAGIC, 4);
  put_u32(f + TAVRIN_COMPRESS_FRAME_CODEC, TAVRIN_COMPRESS_CODEC_CHUNKED);
  put_u64(f + TAVRIN_COMPRESS_FRAME_UNCOMPRESSED, static_cast<uint64_t>(rawBytes));
  put_u32(f + TAVRIN_COMPRESS_FRAME_RESERVED, 0);
  put_u32(f + TAVRIN_COMPRESS_FRAME_CHUNK_SIZE, static_cast<uint32_t>(kChunk));
  put_u32(f + TAVRIN_COMPRESS_FRAME_CHUNK_COUNT, static_cast<uint32_t>(count));
  int64_t at = tableEnd;
  for (int64_t i = 0; i < count; ++i) {
    const StoredChunk& c = chunks[static_cast<size_t>(i)];
    // Entries are copied whole, so each chunk keeps the kind and check value it was compressed
    // with, whatever its new index.
    std::memcpy(f + TAVRIN_COMPRESS_FRAME_ENTRIES + TAVRIN_COMPRESS_CHUNK_SIZE * i, c.entry, TAVRIN_COMPRESS_CHUNK_SIZE);
    if (c.stored > 0) std::memcpy(f + at, c.bytes, static_cast<size_t>(c.stored));
    at += c.stored;
  }
  // Must come after the chunk size, the count and all entries are written, since the check value
  // runs over them. The codec and raw size fields lie outside it.
  put_u32(f + TAVRIN_COMPRESS_FRAME_CHECK,
          platform::crc32c(f + TAVRIN_COMPRESS_FRAME_CHUNK_SIZE, static_cast<size_t>(kTableHead + TAVRIN_COMPRESS_CHUNK_SIZE * count)));
  rt::buffer_set_used_size(out, length);
  return out;
}

}  // namespace

ChunkList changed_chunks(const void* a, const void* b, int64_t bytes) {
  ChunkList out;
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (int64_t i = 0; i < chunk_count(bytes); ++i) {
    const int64_t at = i * kChunk;
    if (std::memcmp(x + at, y + at, static_cast<size_t>(chunk_length(bytes, static_cast<uint32_t>(i)))) != 0)
      out.push_back(static_cast<uint32_t>(i));
  }
  return out;
}

std::optional<ChunkList> differing_chunks(rt::Buffer a, rt::Buffer b, int64_t rawBytes) {
  const auto va = view_of(a, rawBytes), vb = view_of(b, rawBytes);
  if (!va || !vb) return std::nullopt;
  ChunkList out;
  for (int64_t i = 0; i < va->count; ++i) {
    // Both views passed for the same rawBytes, so their counts agree. Equal entries mean equal
    // stored lengths, which is why the entry is compared first and a's length then serves for both
    // frames.
    const bool same = std::memcmp(va->entry(i), vb->entry(i), TAVRIN_COMPRESS_CHUNK_SIZE) == 0 &&
                      std::memcmp(va->frame + va->payload[static_cast<size_t>(i)],
                                  vb->frame + vb->payload[static_cast<size_t>(i)],
                                  static_cast<size_t>(va->stored(i))) == 0;
    if (!same) out.push_back(static_cast<uint32_t>(i));
  }
  return out;
}

std::optional<std::vector<rt::Buffer>> recompress_chunks(const std::vector<ChunkPatch>& patches) {
  // The pieces of all patches go into one flat list in patch order; next below marks where the
  // current patch's results begin in it.
  std::vector<LayerPixels> pieces;
  for (const ChunkPatch& p : patches)
    for (uint32_t c : p.chunks)
      pieces.push_back({static_cast<const unsigned char*>(p.pixels) + int64_t{c} * kChunk, chunk_length(p.bytes, c)});
  auto packed = image_compress_pieces(pieces);
  if (!packed) return std::nullopt;

  std::vector<rt::Buffer> out(patches.size(), rt::Buffer::none());
  size_t next = 0;
  for (size_t k = 0; k < patches.size(); ++k) {
    const ChunkPatch& p = patches[k];
    const auto old = view_of(p.frame, p.bytes);
    // Each piece's frame is one chunk of the library's size: its entry and
    // stored bytes are the chunk's in a whole frame. A piece stored as a raw
    // frame has no entry to take (its stream, if any, is not kept).
    std::vector<std::optional<ChunkedView>> fresh;
    // One unusable view, of the old frame or of any piece, leaves the whole patch's frame none.
    bool usable = old.has_value();
    for (size_t j = 0; j < p.chunks.size(); ++j) {
      fresh.push_back(view_of((*packed)[next + j], chunk_length(p.bytes, p.chunks[j])));
      usable = usable && fresh.back().has_value();
    }
    if (usable) {
      std::vector<StoredChunk> chunks;
      int64_t body = kTableHead;
      size_t j = 0;
      for (int64_t i = 0; i < old->count; ++i) {
        // Merges by walking j along p.chunks, which must therefore ascend without repeats. With
        // chunks {1, 3} of 5, indexes 1 and 3 take fresh[0] and fresh[1], and 0, 2 and 4 keep the
        // old bytes.
        if (j < p.chunks.size() && p.chunks[j] == i) {
          const ChunkedView& v = *fresh[j++];
          chunks.push_back({v.entry(0), v.frame + v.payload[0], v.stored(0)});
        } else {
          chunks.push_back({old->entry(i), old->frame + old->payload[static_cast<size_t>(i)], old->stored(i)});
        }
        body += TAVRIN_COMPRESS_CHUNK_SIZE + chunks.back().stored;
      }
      // A whole compression stores the layer raw when its chunks take no
      // less room than the layer itself.
      if (body < p.bytes) out[k] = frame_of(chunks, p.bytes);
    }
    // Advances for a skipped patch as well, or later patches would take the wrong pieces.
    next += p.chunks.size();
  }
  // Only now, as the fresh views point into these buffers until frame_of has copied from them.
  for (rt::Buffer b : *packed) delete_buffer(b);
  return out;
}

bool decode_chunks_into(const std::vector<rt::Buffer>& frames, const std::vector<ChunkList>& chunks,
                        const std::vector<rt::Buffer>& dests) {
  std::vector<rt::Buffer> pieces, scratch;
  std::vector<std::pair<size_t, uint32_t>> places;  // (layer, chunk) of each piece
  bool ok = true;
  for (size_t k = 0; k < frames.size() && ok; ++k) {
    if (chunks[k].empty()) continue;
    // The dest's size is taken as the layer's raw size, so a frame made for another size fails in
    // view_of.
    const int64_t bytes = rt::buffer_get_size(dests[k]);
    const auto v = view_of(frames[k], bytes);
    ok = v.has_value();
    for (size_t j = 0; ok && j < chunks[k].size(); ++j) {
      const uint32_t c = chunks[k][j];
      // Checked before the index reaches entry and payload.
      ok = c < v->count;
      if (!ok) break;
      // Chunk c becomes chunk 0 of a frame whose raw size is that chunk's length, shorter for a
      // layer's last chunk.
      pieces.push_back(frame_of({{v->entry(c), v->frame + v->payload[c], v->stored(c)}}, chunk_length(bytes, c)));
      scratch.push_back(rt::buffer_create(chunk_length(bytes, c), rt::buffer_fixed, 1));
      places.push_back({k, c});
    }
  }
  // Decoding goes to scratch buffers, and the dests are written only once the whole call has
  // succeeded, so a failure leaves them as they were.
  ok = ok && image_decompress_into(pieces, scratch);
  for (size_t j = 0; ok && j < places.size(); ++j) {
    const rt::Buffer dest = dests[places[j].first];
    const int64_t at = int64_t{places[j].second} * kChunk;
    const int64_t n = rt::buffer_get_size(scratch[j]);
    std::memcpy(static_cast<unsigned char*>(rt::buffer_get_address(dest)) + at, rt::buffer_get_address(scratch[j]),
                static_cast<size_t>(n));
    rt::buffer_mark_written(dest, at, n);
  }
  // Reached on failure too, freeing whatever was gathered before the loop stopped.
  for (rt::Buffer b : pieces) delete_buffer(b);
  for (rt::Buffer b : scratch) delete_buffer(b);
  return ok;
}

}  // namespace tavrin
