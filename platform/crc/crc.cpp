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
constexpr uint32_t kCastagnoliPoly = 0x82F63B78u;

// a * b modulo the polynomial, both in the reflected form the register uses
// (the top bit is x^0).
constexpr uint32_t mul_mod_poly(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kCastagnoliPoly : b >> 1;
  }
  return product;
}

// x^(8 * bytes) modulo the polynomial: what running a register through that
// many zero bytes multiplies it by.
constexpr uint32_t zeros_operator(std::size_t bytes) {
  uint32_t k = 1u << 31;
  for (std::size_t i = 0; i < 8 * bytes; ++i) k = (k & 1) ? (k >> 1) ^ kCastagnoliPoly : k >> 1;
  return k;
}

// The instruction has a latency of three cycles and a throughput of one, so
// long inputs run as three independent streams over neighbouring blocks. The
// registers of the second and third block start at zero and are folded in by
// the zero-run operator: crc(a, X Y) = crc(a, 0^|Y|) ^ crc(0, Y).
constexpr std::size_t kStreamBlock = 4096;
constexpr uint32_t kShiftOne = zeros_operator(kStreamBlock);
constexpr uint32_t kShiftTwo = zeros_operator(2 * kStreamBlock);

__attribute__((target("sse4.2"))) inline uint64_t crc_words(uint64_t c, const unsigned char* p, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    uint64_t v;
    std::memcpy(&v, p + 8 * i, 8);
    c = _mm_crc32_u64(c, v);
  }
  return c;
}

__attribute__((target("sse4.2"))) uint32_t crc32c_sse42(const unsigned char* p, std::size_t n) noexcept {
  uint64_t c = 0xFFFFFFFFu;
  while (n >= 3 * kStreamBlock) {
    uint64_t a = c, b = 0, d = 0;
    for (std::size_t i = 0; i < kStreamBlock; i += 8) {
      uint64_t va, vb, vd;
      std::memcpy(&va, p + i, 8);
      std::memcpy(&vb, p + kStreamBlock + i, 8);
      std::memcpy(&vd, p + 2 * kStreamBlock + i, 8);
      a = _mm_crc32_u64(a, va);
      b = _mm_crc32_u64(b, vb);
      d = _mm_crc32_u64(d, vd);
    }
    c = mul_mod_poly(static_cast<uint32_t>(a), kShiftTwo) ^ mul_mod_poly(static_cast<uint32_t>(b), kShiftOne) ^
        static_cast<uint32_t>(d);
    p += 3 * kStreamBlock;
    n -= 3 * kStreamBlock;
  }
  c = crc_words(c, p, n / 8);
  p += n & ~std::size_t{7};
  n &= 7;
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
