#include "crc/crc.hpp"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define TAVRIN_CRC_X86 1
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define TAVRIN_CRC_FOLD 1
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

// The register c run over the last n bytes, and the CRC it gives.
__attribute__((target("sse4.2"))) inline uint32_t finish_crc(uint64_t c, const unsigned char* p, std::size_t n) {
  c = crc_words(c, p, n / 8);
  p += n & ~std::size_t{7};
  n &= 7;
  auto c32 = static_cast<uint32_t>(c);
  while (n-- > 0) c32 = _mm_crc32_u8(c32, *p++);
  return ~c32;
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
  return finish_crc(c, p, n);
}

bool detect_sse42() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.2");
}
#endif

#ifdef TAVRIN_CRC_FOLD
// Long inputs by carry-less multiplication, 256 bytes a step: the register
// is XORed into the first bytes, and blocks of 16 bytes are folded forward
// over the bytes after them (A x^(8d) modulo the polynomial for a distance
// of d bytes, A's two 64-bit halves times x^(8d + 32) and x^(8d - 32)), which
// keeps the remainder of what is left unchanged. The last 16 bytes folded to
// and the tail then go through the CRC32 instruction from a register of 0.
// The constants are those powers modulo the polynomial, bit-reflected as the
// register is, and shifted by one for the product's reflected bit order.
constexpr uint64_t fold_constant(unsigned bits) {
  uint64_t r = 1;  // x^bits modulo the polynomial, normal bit order
  for (unsigned i = 0; i < bits; ++i) {
    r <<= 1;
    if (r & (uint64_t{1} << 32)) r ^= 0x11EDC6F41u;
  }
  uint64_t reflected = 0;
  for (int i = 0; i < 32; ++i) reflected |= ((r >> i) & 1) << (31 - i);
  return reflected << 1;
}

// The two constants that fold 16 bytes forward over `bytes` bytes: low
// half for the block's first 8 bytes.
struct Fold {
  uint64_t low, high;
};
constexpr Fold fold_over(unsigned bytes) { return {fold_constant(8 * bytes + 32), fold_constant(8 * bytes - 32)}; }

constexpr Fold kOver256 = fold_over(256), kOver64 = fold_over(64), kOver48 = fold_over(48), kOver32 = fold_over(32),
               kOver16 = fold_over(16);

#define TAVRIN_CRC_FOLD_TARGET "avx512f,avx512bw,vpclmulqdq,pclmul,sse4.2"

[[gnu::target(TAVRIN_CRC_FOLD_TARGET)]] inline __m512i fold512(__m512i x, __m512i k, __m512i next) noexcept {
  // x.low * k.low ^ x.high * k.high ^ next, lane by lane.
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                   0x96);
}
[[gnu::target(TAVRIN_CRC_FOLD_TARGET)]] inline __m128i fold128(__m128i x, __m128i k, __m128i next) noexcept {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

inline constexpr std::size_t kFoldMinimum = 256;

// n >= kFoldMinimum.
[[gnu::target(TAVRIN_CRC_FOLD_TARGET)]] uint32_t crc32c_fold(const unsigned char* p, std::size_t n) noexcept {
  __m512i z0 = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_maskz_set1_epi32(1, -1));  // the register's ones
  __m512i z1 = _mm512_loadu_si512(p + 64), z2 = _mm512_loadu_si512(p + 128), z3 = _mm512_loadu_si512(p + 192);
  p += 256;
  n -= 256;
  const __m512i k256 = _mm512_set_epi64(static_cast<long long>(kOver256.high), static_cast<long long>(kOver256.low),
                                        static_cast<long long>(kOver256.high), static_cast<long long>(kOver256.low),
                                        static_cast<long long>(kOver256.high), static_cast<long long>(kOver256.low),
                                        static_cast<long long>(kOver256.high), static_cast<long long>(kOver256.low));
  for (; n >= 256; p += 256, n -= 256) {
    z0 = fold512(z0, k256, _mm512_loadu_si512(p));
    z1 = fold512(z1, k256, _mm512_loadu_si512(p + 64));
    z2 = fold512(z2, k256, _mm512_loadu_si512(p + 128));
    z3 = fold512(z3, k256, _mm512_loadu_si512(p + 192));
  }
  const __m512i k64 = _mm512_set_epi64(static_cast<long long>(kOver64.high), static_cast<long long>(kOver64.low),
                                       static_cast<long long>(kOver64.high), static_cast<long long>(kOver64.low),
                                       static_cast<long long>(kOver64.high), static_cast<long long>(kOver64.low),
                                       static_cast<long long>(kOver64.high), static_cast<long long>(kOver64.low));
  __m512i z = fold512(fold512(fold512(z0, k64, z1), k64, z2), k64, z3);
  for (; n >= 64; p += 64, n -= 64) z = fold512(z, k64, _mm512_loadu_si512(p));
  // The four lanes folded over the 48, 32 and 16 bytes after them onto the
  // last.
  const __m512i kLanes = _mm512_set_epi64(0, 0, static_cast<long long>(kOver16.high),
                                          static_cast<long long>(kOver16.low), static_cast<long long>(kOver32.high),
                                          static_cast<long long>(kOver32.low), static_cast<long long>(kOver48.high),
                                          static_cast<long long>(kOver48.low));
  const __m512i folded = _mm512_xor_si512(_mm512_clmulepi64_epi128(z, kLanes, 0x00), _mm512_clmulepi64_epi128(z, kLanes, 0x11));
  // (The zero-masking extracts: the plain ones leave GCC 12 warning of an
  // uninitialised operand in its own header.)
  __m128i x = _mm_xor_si128(
      _mm_xor_si128(_mm512_maskz_extracti32x4_epi32(0xFF, folded, 0), _mm512_maskz_extracti32x4_epi32(0xFF, folded, 1)),
      _mm_xor_si128(_mm512_maskz_extracti32x4_epi32(0xFF, folded, 2), _mm512_maskz_extracti32x4_epi32(0xFF, z, 3)));
  const __m128i k16 =
      _mm_set_epi64x(static_cast<long long>(kOver16.high), static_cast<long long>(kOver16.low));
  for (; n >= 16; p += 16, n -= 16) x = fold128(x, k16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  uint64_t c = _mm_crc32_u64(0, static_cast<uint64_t>(_mm_cvtsi128_si64(x)));
  c = _mm_crc32_u64(c, static_cast<uint64_t>(_mm_extract_epi64(x, 1)));
  return finish_crc(c, p, n);
}

bool detect_fold() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.2");
}

std::atomic<bool> g_allowFold{true};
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

bool crc32c_allow_folding(bool allow) noexcept {
#ifdef TAVRIN_CRC_FOLD
  static const bool has = detect_fold();
  g_allowFold.store(allow, std::memory_order_relaxed);
  return has;
#else
  (void)allow;
  return false;
#endif
}

uint32_t crc32c(const void* data, std::size_t n) noexcept {
#ifdef TAVRIN_CRC_FOLD
  static const bool fold = detect_fold();
  if (fold && n >= kFoldMinimum && g_allowFold.load(std::memory_order_relaxed))
    return crc32c_fold(static_cast<const unsigned char*>(data), n);
#endif
#ifdef TAVRIN_CRC_X86
  if (crc32c_hardware()) return crc32c_sse42(static_cast<const unsigned char*>(data), n);
#endif
  return crc32c_portable(data, n);
}

}  // namespace tavrin::platform
