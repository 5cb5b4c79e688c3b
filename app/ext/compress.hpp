#pragma once
// Script-side name of buffer compression and its request block.
#include <cstdint>

#include "api/compress.h"
#include "ext/binding.hpp"
#include "rt/buffer.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_compress_buffers, CompressBuffers);

namespace ext {

// The request header for count buffers (mode TAVRIN_COMPRESS_MODE_*); the
// buffer must hold TAVRIN_COMPRESS_REQUEST_SIZE + count records.
void write_compress_request(rt::Buffer b, uint32_t mode, uint32_t count);
// Record index of the request: source and destination ranges.
void write_compress_record(rt::Buffer b, uint32_t index, const void* source, uint64_t sourceBytes, void* dest,
                           uint64_t capacity);

}  // namespace ext
}  // namespace tavrin
