/*
 * Binds buffer compression to its export and lays out its request: one header, then one record per
 * buffer. The header's count must match the records written after it.
 */
#include "ext/compress.hpp"

#include "ext/block.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_compress_buffers, CompressBuffers);

void ext::write_compress_request(rt::Buffer b, uint32_t mode, uint32_t count) {
  put_u32(b, TAVRIN_COMPRESS_REQUEST_HEADER_BYTES, TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_SIZE * count);
  put_u32(b, TAVRIN_COMPRESS_REQUEST_VERSION, TAVRIN_COMPRESS_REQUEST_CURRENT_VERSION);
  put_u32(b, TAVRIN_COMPRESS_REQUEST_MODE, mode);
  put_u32(b, TAVRIN_COMPRESS_REQUEST_COUNT, count);
}

void ext::write_compress_record(rt::Buffer b, uint32_t index, const void* source, uint64_t sourceBytes, void* dest,
                                uint64_t capacity) {
  // Record 0 starts right after the header. The size is widened first, so the product is formed in
  // 64 bits even for a large index.
  const int64_t at = TAVRIN_COMPRESS_REQUEST_SIZE + int64_t{TAVRIN_COMPRESS_RECORD_SIZE} * index;
  put_address(b, at + TAVRIN_COMPRESS_RECORD_SOURCE, source);
  put_u64(b, at + TAVRIN_COMPRESS_RECORD_SOURCE_BYTES, sourceBytes);
  put_address(b, at + TAVRIN_COMPRESS_RECORD_DEST, dest);
  put_u64(b, at + TAVRIN_COMPRESS_RECORD_CAPACITY, capacity);
}

}  // namespace tavrin
