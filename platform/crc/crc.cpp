#include "crc/crc.hpp"

#include <array>
#include <climits>
#include <cstring>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define TAVRIN_CRC_X86 1
#endif

namespace tavrin::platform {
namespace {

constexpr std::array<uint32_t, 256> make_table(uint32_t poly) {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr auto kCastagnoli = make_table(0x82F63B78u);

#ifdef TAVRIN_CRC_X86
__attribute__((target("sse4.2"))) uint32_t crc32c_sse42(const unsigned char* p, std::size_t n) noexcept {
  uint64_t c = 0xFFFFFFFFu;
  while (n >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    c = _mm_crc32_u64(c, v);
    p += 8;
    n -= 8;
  }
  auto c32 = static_cast<uint32_t>(c);
  while (n-- > 0) c32 = _mm_crc32_u8(c32, *p++);
  return ~c32;
}

bool detect_sse42() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.2");
}
#endif

}  // namespace

uint32_t crc32(const void* data, std::size_t n) noexcept {
  const auto* p = static_cast<const Bytef*>(data);
  uLong c = ::crc32(0L, Z_NULL, 0);
  while (n > 0) {
    const auto take = static_cast<uInt>(n > UINT_MAX / 2 ? UINT_MAX / 2 : n);
    c = ::crc32(c, p, take);
    p += take;
    n -= take;
  }
  return static_cast<uint32_t>(c);
}

uint32_t crc32c_portable(const void* data, std::size_t n) noexcept {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t c = 0xFFFFFFFFu;
  while (n-- > 0) c = kCastagnoli[(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

bool crc32c_hardware() noexcept {
#ifdef TAVRIN_CRC_X86
  static const bool has = detect_sse42();
  return has;
#else
  return false;
#endif
}

uint32_t crc32c(const void* data, std::size_t n) noexcept {
#ifdef TAVRIN_CRC_X86
  if (crc32c_hardware()) return crc32c_sse42(static_cast<const unsigned char*>(data), n);
#endif
  return crc32c_portable(data, n);
}

}  // namespace tavrin::platform
