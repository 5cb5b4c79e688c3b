#pragma once
// The two check values of compressed frames. Both are the standard reflected
// CRCs with initial value and final XOR all ones.
#include <cstddef>
#include <cstdint>

namespace tavrin::platform {

// CRC-32 (polynomial 0xEDB88320, the value zlib gives).
uint32_t crc32(const void* data, std::size_t n) noexcept;

// CRC32C (Castagnoli, polynomial 0x82F63B78). Uses the processor's CRC32
// instruction where the processor has SSE4.2, and for inputs of 256 bytes or
// more carry-less multiplication where it has AVX-512 with VPCLMULQDQ,
// checked once per process.
uint32_t crc32c(const void* data, std::size_t n) noexcept;

// Whether crc32c may use carry-less multiplication (it does by default), for
// tests; returns whether the processor has it.
bool crc32c_allow_folding(bool allow) noexcept;

// The table-driven CRC32C, whatever the processor (for tests).
uint32_t crc32c_portable(const void* data, std::size_t n) noexcept;

// True when crc32c uses the processor instruction.
bool crc32c_hardware() noexcept;

}  // namespace tavrin::platform
