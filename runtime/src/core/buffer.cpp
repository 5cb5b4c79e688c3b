/*
 * Keeps blocks of bytes in a registry under numeric ids and reads and writes typed values in them.
 * A value becomes bytes in encode_number, encode_integer or text_bytes and goes to store, which
 * has prepare_write wrap, grow or refuse the range; reads come back through read_at, load and
 * decode. Sequential calls start at the aligned seek position and move it only after success,
 * while poke, peek, fill and copy take explicit offsets. Surfaces may share a block, so a change
 * to a registered buffer's bytes goes through mine() first. Loaded files, zlib streams and base64
 * text become new grow buffers.
 */
#include "rt/buffer.hpp"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>
#include <zlib.h>

#include "fileio.hpp"
#include "registry.hpp"
#include "shared_block.hpp"
#include "zeroed_allocator.hpp"
#include "rt/error.hpp"
#include "rt/math.hpp"

namespace rt {
namespace {

// The limit of 2^40 bytes also keeps the arithmetic in range: the sum of two checked offsets, or a
// doubled size, stays far below the end of int64_t.
constexpr int64_t kMaxSize = int64_t{1} << 40;

// Buffer storage: zeroed, lazily faulted memory (see zeroed_allocator.hpp).
using ByteStore = detail::ByteBlock;

[[noreturn]] void fail(const char* op, const std::string& what) { raise(std::string(op) + ": " + what); }

// Null until set_part_from_block stores a function; until then mine() settles sharing by copying
// alone.
std::atomic<detail::PartFromBlock> partFromBlock{nullptr};

// The state behind one buffer id. Both seek and used stay within 0..size(): writes raise them only
// over checked ranges, and buffer_resize cuts them back when the block shrinks.
struct BufferData {
  // Surfaces may hold the block too (see shared_block.hpp): reads go through
  // bytes(), every change through mine().
  detail::SharedBlock block = std::make_shared<ByteStore>();
  BufferType type = buffer_fixed;
  int alignment = 1;
  int64_t seek = 0;
  int64_t used = 0;  // end of the highest byte written
  uint64_t changes = 0;  // mine() calls: every change, and every writable address handed out

  const ByteStore& bytes() const { return *block; }
  // The bytes, about to change: the surfaces showing them part first (see
  // shared_block.hpp).
  ByteStore& mine(const char* op) {
    // Counted before anything can fail, and more than once for a write that also grows, since
    // resize_bytes and store both come here. Compare counts for being different; the distance
    // between two counts says nothing about the number of writes.
    ++changes;
    // A count above 1 means someone else holds the block. The callback gives them the chance to
    // let go, which can save the copy below.
    if (block.use_count() > 1)
      if (const detail::PartFromBlock part = partFromBlock.load(std::memory_order_relaxed)) part(block.get());
    // Tested again because the callback may be unset or may leave holders behind. Those keep the
    // old block, and this buffer goes on with a copy of its own, so addresses taken earlier no
    // longer show its bytes.
    if (block.use_count() > 1) {
      try {
        // The copy is complete before block is assigned, so running out of memory leaves the
        // buffer with its old bytes.
        block = detail::copy_block(*block, block->size());
      } catch (const std::bad_alloc&) {
        fail(op, "out of memory for " + std::to_string(size()) + " bytes");
      }
    }
    return *block;
  }
  int64_t size() const { return static_cast<int64_t>(block->size()); }
};

// Built on first use, so buffers can be made while other static objects are still being
// initialized.
detail::Registry<BufferData>& buffers() {
  static detail::Registry<BufferData> r("buffer");
  return r;
}

// Sets the size for a buffer of whichever type and keeps new bytes zero. It leaves seek and used
// alone, so a caller that may shrink the block has to clamp them.
void resize_bytes(BufferData& d, int64_t size, const char* op) {
  if (size < 0 || size > kMaxSize) fail(op, "bad size " + std::to_string(size));
  ByteStore& bytes = d.mine(op);
  try {
    // Size and capacity are both read before resize, which changes them. With 10 bytes in a block
    // with room for 64, growing to 20 stays in place and bytes 10 to 19 are cleared.
    const std::size_t before = bytes.size(), after = static_cast<std::size_t>(size);
    // Growth into the block's spare room finds old bytes there; growth into a
    // new block finds calloc's zeros.
    const bool inPlace = after > before && after <= bytes.capacity();
    bytes.resize(after);
    if (inPlace) std::memset(bytes.data() + before, 0, after - before);
  } catch (const std::bad_alloc&) {
    fail(op, "out of memory for " + std::to_string(size) + " bytes");
  } catch (const std::length_error&) {
    // A container may refuse a size with length_error before it tries to allocate; callers get the
    // same message for both.
    fail(op, "out of memory for " + std::to_string(size) + " bytes");
  }
}

// Makes [offset, offset + len) writable: grows a grow buffer, checks the others.
// Returns the start position (wrapped for wrap buffers).
int64_t prepare_write(BufferData& d, int64_t offset, int64_t len, const char* op) {
  // Tested before the types part ways, as a negative offset would give a negative remainder in the
  // wrap branch.
  if (offset < 0 || len < 0) fail(op, "negative offset or size");
  if (d.type == buffer_wrap) {
    if (d.size() == 0) fail(op, "empty wrap buffer");
    // Only the start is wrapped: offset 23 in 10 bytes gives 3. The length is not limited here,
    // because store wraps each byte as it goes.
    return offset % d.size();
  }
  // Written as a subtraction so that offset + len cannot overflow before it is tested.
  if (len > kMaxSize || offset > kMaxSize - len) fail(op, "range too large");
  if (offset + len > d.size()) {
    if (d.type != buffer_grow) fail(op, "write of " + std::to_string(len) + " bytes at " + std::to_string(offset) + " past the end (" + std::to_string(d.size()) + ")");
    // Doubling keeps a run of small writes from reallocating each time. A write of 8 bytes at 96
    // into 100 needs 104 and grows to 200, so the size is then 200 while used is 104. From size 0
    // the needed length decides.
    int64_t grown = std::max(offset + len, std::min(kMaxSize, d.size() * 2));
    resize_bytes(d, grown, op);
  }
  return offset;
}

// Writes len bytes and raises used. The source must not lie in the same buffer's block, because
// prepare_write or mine() may replace that block before the bytes are copied.
void store(BufferData& d, int64_t offset, const uint8_t* src, int64_t len, const char* op) {
  int64_t pos = prepare_write(d, offset, len, op);
  // Taken after prepare_write, since growing may move the bytes.
  ByteStore& bytes = d.mine(op);
  if (d.type == buffer_wrap) {
    for (int64_t i = 0; i < len; ++i) bytes[(pos + i) % d.size()] = src[i];
    // A write that reaches the end counts the whole buffer as used: 4 bytes at 8 in a buffer of 10
    // fill 8, 9, 0 and 1, and used becomes 10.
    d.used = std::max(d.used, pos + len >= d.size() ? d.size() : pos + len);
    return;
  }
  // The pointers may be null when there is nothing to copy, which memcpy does not allow even for
  // length 0.
  if (len > 0) std::memcpy(bytes.data() + pos, src, static_cast<std::size_t>(len));
  d.used = std::max(d.used, pos + len);
}

// The reading side of store, without growth: a grow buffer refuses a read past its size just as a
// fixed one does. Bytes between used and the size are readable.
void load(const BufferData& d, int64_t offset, uint8_t* dst, int64_t len, const char* op) {
  if (offset < 0 || len < 0) fail(op, "negative offset or size");
  if (d.type == buffer_wrap) {
    if (d.size() == 0) fail(op, "empty wrap buffer");
    // A read longer than the buffer goes round and repeats bytes.
    for (int64_t i = 0; i < len; ++i) dst[i] = d.bytes()[(offset + i) % d.size()];
    return;
  }
  if (offset > d.size() || len > d.size() - offset)
    fail(op, "read of " + std::to_string(len) + " bytes at " + std::to_string(offset) + " past the end (" + std::to_string(d.size()) + ")");
  if (len > 0) std::memcpy(dst, d.bytes().data() + offset, static_cast<std::size_t>(len));
}

// The low bytes of a two's-complement integer, or the encoding of a float type.
struct Encoded {
  uint8_t bytes[8];
  int64_t len;
};

bool is_text(BufferDataType t) { return t == buffer_string || t == buffer_text; }

// Stores the lowest byte first whatever the machine's own order, and drops what does not fit:
// 0x1234 as buffer_u16 gives 34 12, and as buffer_u8 just 34.
Encoded encode_bits(BufferDataType type, uint64_t bits) {
  Encoded e{};
  e.len = buffer_sizeof(type);
  for (int64_t i = 0; i < e.len; ++i) e.bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return e;
}

// IEEE half precision by hand (not every compiler has _Float16): rounded to
// nearest, ties to even, straight from the double; too large gives infinity.
uint16_t double_to_half(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  const auto sign = static_cast<uint16_t>((bits >> 48) & 0x8000);
  const int exp = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  // Infinity stays infinity. A NaN keeps the top ten bits of its payload, and 0x7E00 sets the
  // quiet bit so that it cannot turn into infinity when those bits are zero.
  if (exp == 0x7FF) return frac == 0 ? sign | 0x7C00 : sign | 0x7E00 | static_cast<uint16_t>((frac >> 42) & 0x3FF);
  if (exp == 0) return sign;  // double subnormals are far below the smallest half
  const int e = exp - 1023;
  const uint64_t m = frac | (uint64_t{1} << 52);
  // Dropping 42 of the 53 significant bits leaves the 11 of a normal half. Below exponent -14 one
  // more bit goes per step: 2^-24 has shift 52 and gives q = 1, the smallest subnormal.
  const int shift = e >= -14 ? 42 : 42 + (-14 - e);
  // From shift 54 on the value is below 2^-25, half of the smallest subnormal, and rounds to zero.
  // It also keeps the shifts below under 64.
  if (shift >= 54) return sign;
  uint64_t q = m >> shift;
  const uint64_t rest = m & ((uint64_t{1} << shift) - 1), halfway = uint64_t{1} << (shift - 1);
  // Exact ties go to the even neighbour: q = 2047 with rest equal to halfway becomes 2048, while q
  // = 2046 stays.
  if (rest > halfway || (rest == halfway && (q & 1) != 0)) ++q;
  if (e < -14) return sign | static_cast<uint16_t>(q);  // subnormal (q == 1024 is the smallest normal)
  if (e > 15) return sign | 0x7C00;
  // q still holds the implicit leading bit, worth 1024, hence 14 and not the bias of 15: 1.0 has e
  // = 0 and q = 1024, giving 0x3C00. At 65520 q rounds up to 2048 and h reaches 0x7C00, infinity.
  const uint64_t h = (static_cast<uint64_t>(e + 14) << 10) + q;  // a carry out of q moves the exponent
  return sign | static_cast<uint16_t>(h >= 0x7C00 ? 0x7C00 : h);
}

double half_to_double(uint16_t h) {
  const double sign = (h & 0x8000) != 0 ? -1.0 : 1.0;
  const int exp = (h >> 10) & 0x1F;
  const int frac = h & 0x3FF;
  // Covers zero too, and multiplying by the sign keeps negative zero.
  if (exp == 0) return sign * std::ldexp(frac, -24);
  if (exp == 31) return frac == 0 ? sign * std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
  // The implicit bit makes the fraction 1024 + frac, so 0x3C00, with exp 15, gives 1024 * 2^-10 =
  // 1.
  return sign * std::ldexp(1024 + frac, exp - 25);
}

Encoded encode_float(BufferDataType type, double v) {
  Encoded e{};
  e.len = buffer_sizeof(type);
  if (type == buffer_f64) {
    std::memcpy(e.bytes, &v, 8);
  } else if (type == buffer_f32) {
    // Out-of-range values become infinities (the conversion itself would be undefined).
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Only finite values beyond the float range take the first branch; NaN and infinities pass
    // through the plain conversion, which keeps them.
    float f = std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max() ? (v > 0 ? inf : -inf)
                                                                                   : static_cast<float>(v);
    std::memcpy(e.bytes, &f, 4);
  } else {
    // Converted straight from the double, as going through float would round twice and could land
    // on a different half.
    uint16_t h = double_to_half(v);
    std::memcpy(e.bytes, &h, 2);
  }
  return e;
}

bool is_float(BufferDataType t) { return t == buffer_f16 || t == buffer_f32 || t == buffer_f64; }

void check_type(BufferDataType type, const char* op) {
  // Text types have size 0 just like unknown ones, so they need the second test to pass.
  if (buffer_sizeof(type) == 0 && !is_text(type)) fail(op, "unknown data type " + std::to_string(static_cast<int>(type)));
}

Encoded encode_number(BufferDataType type, double v, const char* op) {
  check_type(type, op);
  if (is_text(type)) fail(op, "a number cannot be written as text");
  if (is_float(type)) return encode_float(type, v);
  if (type == buffer_bool) return encode_bits(type, truth(v) ? 1 : 0);
  uint64_t bits;
  // NaN is stored as 0. Values from 2^63 up do not fit int64_t and are converted as unsigned,
  // which buffer_u64 needs; from 2^64 up they stay at the largest value. Narrower types then keep
  // the low bytes of the result.
  if (std::isnan(v))
    bits = 0;
  else if (v >= 9223372036854775808.0)
    bits = v >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(v);
  else
    bits = static_cast<uint64_t>(trunc_int(v));
  return encode_bits(type, bits);
}

Encoded encode_integer(BufferDataType type, int64_t v, const char* op) {
  check_type(type, op);
  if (is_text(type)) fail(op, "a number cannot be written as text");
  if (is_float(type)) return encode_float(type, static_cast<double>(v));
  // Numbers from 1 up are true, so 0 and negative integers are stored as 0.
  if (type == buffer_bool) return encode_bits(type, v >= 1 ? 1 : 0);
  // Integers wrap to the width of the type: 300 as buffer_u8 is stored as 44, and -1 as 255.
  return encode_bits(type, static_cast<uint64_t>(v));
}

// Reads exactly buffer_sizeof(type) bytes from p, and each type comes back as a double. Values of
// buffer_u64 above 2^53 may therefore be rounded.
double decode(BufferDataType type, const uint8_t* p) {
  uint64_t bits = 0;
  int64_t len = buffer_sizeof(type);
  for (int64_t i = 0; i < len; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
  switch (type) {
    case buffer_u8:
    case buffer_u16:
    case buffer_u32:
    case buffer_u64: return static_cast<double>(bits);
    case buffer_bool: return bits != 0 ? 1.0 : 0.0;
    // Narrowing to the signed type restores the sign: the byte 0xFF becomes -1.
    case buffer_s8: return static_cast<int8_t>(bits);
    case buffer_s16: return static_cast<int16_t>(bits);
    case buffer_s32: return static_cast<int32_t>(bits);
    case buffer_f16: return half_to_double(static_cast<uint16_t>(bits));
    case buffer_f32: {
      float f;
      std::memcpy(&f, p, 4);
      return f;
    }
    case buffer_f64: {
      double x;
      std::memcpy(&x, p, 8);
      return x;
    }
    default: return 0;
  }
}

// Reads a value at offset; for texts also returns the bytes consumed.
Value read_at(const BufferData& d, int64_t offset, BufferDataType type, int64_t& consumed, const char* op) {
  check_type(type, op);
  if (is_text(type)) {
    // An offset equal to the size is allowed and reads as an empty text that consumes nothing.
    if (offset < 0 || offset > d.size()) fail(op, "offset outside the buffer");
    const uint8_t* begin = d.bytes().data() + offset;
    const uint8_t* end = d.bytes().data() + d.size();
    // With nothing left to search memchr is skipped, as an empty block may have no address to give
    // it.
    const uint8_t* zero = offset == d.size() ? end : static_cast<const uint8_t*>(std::memchr(begin, 0, end - begin));
    if (zero == nullptr) zero = end;
    // A closing zero is consumed but not returned: "ab", zero, "c" read from 0 gives "ab" and
    // consumes 3. Without a zero the text runs to the end of the block, in a wrap buffer too.
    consumed = (zero - begin) + (zero < end ? 1 : 0);
    return Value(std::string(reinterpret_cast<const char*>(begin), zero - begin));
  }
  uint8_t raw[8];
  consumed = buffer_sizeof(type);
  load(d, offset, raw, consumed, op);
  return Value(decode(type, raw));
}

// Rounds the seek position up to the alignment: 5 with alignment 4 gives 8. The bytes skipped over
// keep their content.
int64_t aligned_seek(const BufferData& d) {
  int64_t a = d.alignment;
  return (d.seek + a - 1) / a * a;
}

void advance(BufferData& d, int64_t pos, int64_t len) {
  d.seek = pos + len;
  if (d.type == buffer_wrap && d.size() > 0) d.seek %= d.size();
}

void write_encoded(Buffer b, const Encoded& e, const char* op) {
  auto& d = buffers().get(b.id, op);
  int64_t pos = aligned_seek(d);
  store(d, pos, e.bytes, e.len, op);
  // An empty wrap buffer has already failed in store, so this never divides by zero.
  advance(d, d.type == buffer_wrap ? pos % d.size() : pos, e.len);
}

std::string text_bytes(BufferDataType type, const std::string& text, const char* op) {
  if (!is_text(type)) fail(op, "a text can only be written as buffer_string or buffer_text");
  std::string bytes = text;
  // buffer_text gets no closing zero, so reading it back runs on to the next zero byte or the end.
  if (type == buffer_string) bytes.push_back('\0');
  return bytes;
}

// Refuses ranges that leave the buffer, even for wrap buffers, which do not go round here. An
// empty range at the very end passes.
void check_range(const BufferData& d, int64_t offset, int64_t size, const char* op) {
  if (offset < 0 || size < 0 || offset > d.size() || size > d.size() - offset) fail(op, "range outside the buffer");
}

Buffer new_buffer_with(const std::vector<uint8_t>& bytes) {
  auto d = std::make_unique<BufferData>();
  d->type = buffer_grow;
  d->block->assign(bytes.begin(), bytes.end());
  // Loaded bytes count as written, so buffer_save on the new buffer writes them all. The seek
  // position starts at 0.
  d->used = d->size();
  return Buffer(buffers().add(std::move(d)));
}

// Takes over the reader's block without copying its bytes, unlike the vector form above.
Buffer new_buffer_with(ByteStore&& bytes) {
  auto d = std::make_unique<BufferData>();
  d->type = buffer_grow;
  d->block = std::make_shared<ByteStore>(std::move(bytes));
  d->used = d->size();
  return Buffer(buffers().add(std::move(d)));
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters, with "=" for what the last group lacks: the single byte 77
// gives "TQ==".
std::string base64_of(const uint8_t* p, std::size_t n) {
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (std::size_t i = 0; i < n; i += 3) {
    uint32_t v = static_cast<uint32_t>(p[i]) << 16;
    if (i + 1 < n) v |= static_cast<uint32_t>(p[i + 1]) << 8;
    if (i + 2 < n) v |= p[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// Decodes base64 with or without its "=" padding; nothing for other text.
std::optional<std::vector<uint8_t>> bytes_of_base64(const std::string& text) {
  std::size_t n = text.size();
  std::size_t pad = 0;
  while (pad < 2 && n > 0 && text[n - 1] == '=') --n, ++pad;
  // Padding is accepted only when it completes a group of four characters.
  if (pad > 0 && text.size() % 4 != 0) return std::nullopt;
  // One character left over holds 6 bits, too few for a byte.
  if (n % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(n / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char* at = std::strchr(kAlphabet, text[i]);
    // strchr also finds the alphabet's own terminator, so a zero byte in the text needs its own
    // test. Spaces and line breaks are refused as well.
    if (at == nullptr || text[i] == '\0') return std::nullopt;
    acc = (acc << 6) | static_cast<uint32_t>(at - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      // Old bits may stay above in acc; the cast to a byte drops them. For "TQ", acc is 1232 with
      // 12 bits, which gives 1232 >> 4 = 77 and leaves four zero bits; "TR" would leave a 1 and be
      // refused.
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  // Left-over bits must be zero, or the text was not made by an encoder.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

}  // namespace

// The size 0 marks both texts and unknown types; check_type and is_text tell them apart before a
// caller relies on the size.
int64_t buffer_sizeof(BufferDataType type) {
  switch (type) {
    case buffer_u8:
    case buffer_s8:
    case buffer_bool: return 1;
    case buffer_u16:
    case buffer_s16:
    case buffer_f16: return 2;
    case buffer_u32:
    case buffer_s32:
    case buffer_f32: return 4;
    case buffer_u64:
    case buffer_f64: return 8;
    default: return 0;
  }
}

Buffer buffer_create(int64_t size, BufferType type, int alignment) {
  if (type < buffer_fixed || type > buffer_fast) fail("buffer_create", "unknown buffer type");
  if (alignment < 1 || alignment > 1024) fail("buffer_create", "alignment must be 1 to 1024");
  auto d = std::make_unique<BufferData>();
  d->type = type;
  d->alignment = alignment;
  // Sized before it is registered, so a refused size leaves no half-made buffer behind. The bytes
  // are zero and used stays 0.
  resize_bytes(*d, size, "buffer_create");
  return Buffer(buffers().add(std::move(d)));
}

// Drops the registry's hold only: a surface that shares the block keeps the bytes alive.
void buffer_delete(Buffer b) {
  if (!buffers().take(b.id)) fail("buffer_delete", "buffer " + std::to_string(b.id) + " does not exist");
}

bool buffer_exists(Buffer b) { return buffers().find(b.id) != nullptr; }
int64_t buffer_count() { return static_cast<int64_t>(buffers().size()); }
BufferType buffer_get_type(Buffer b) { return buffers().get(b.id, "buffer_get_type").type; }
int buffer_get_alignment(Buffer b) { return buffers().get(b.id, "buffer_get_alignment").alignment; }
// The address may be written through: the surfaces showing the bytes part
// from them first.
void* buffer_get_address(Buffer b) { return buffers().get(b.id, "buffer_get_address").mine("buffer_get_address").data(); }
// Neither counts a change nor parts the surfaces, so nothing may be written through it. The
// address holds only until a resize, a growing write or a copy in mine() replaces the block.
const void* buffer_get_read_address(Buffer b) { return buffers().get(b.id, "buffer_get_read_address").bytes().data(); }
int64_t buffer_get_size(Buffer b) { return buffers().get(b.id, "buffer_get_size").size(); }
uint64_t buffer_get_change_count(Buffer b) { return buffers().get(b.id, "buffer_get_change_count").changes; }

void buffer_resize(Buffer b, int64_t size) {
  auto& d = buffers().get(b.id, "buffer_resize");
  resize_bytes(d, size, "buffer_resize");
  // Gives back the spare room that shrinking leaves in the block.
  d.mine("buffer_resize").shrink_to_fit();
  d.seek = std::min(d.seek, size);
  d.used = std::min(d.used, size);
}

int64_t buffer_get_used_size(Buffer b) { return buffers().get(b.id, "buffer_get_used_size").used; }

void buffer_set_used_size(Buffer b, int64_t size) {
  auto& d = buffers().get(b.id, "buffer_set_used_size");
  d.used = std::clamp<int64_t>(size, 0, d.size());
}

// For bytes written through buffer_get_address, which leaves used as it was and would have
// buffer_save miss them. It raises used, never lowers it.
void buffer_mark_written(Buffer b, int64_t offset, int64_t size) {
  auto& d = buffers().get(b.id, "buffer_mark_written");
  check_range(d, offset, size, "buffer_mark_written");
  d.used = std::max(d.used, offset + size);
}

int64_t buffer_tell(Buffer b) { return buffers().get(b.id, "buffer_tell").seek; }

void buffer_seek(Buffer b, BufferSeek base, int64_t offset) {
  auto& d = buffers().get(b.id, "buffer_seek");
  int64_t from = base == buffer_seek_start ? 0 : base == buffer_seek_relative ? d.seek : d.size();
  if (base != buffer_seek_start && base != buffer_seek_relative && base != buffer_seek_end) fail("buffer_seek", "unknown base");
  int64_t to = from + offset;
  if (d.type == buffer_wrap && d.size() > 0)
    to = ((to % d.size()) + d.size()) % d.size();
  else
    to = std::clamp<int64_t>(to, 0, d.size());
  d.seek = to;
}

void buffer_write_number(Buffer b, BufferDataType type, double value) {
  write_encoded(b, encode_number(type, value, "buffer_write"), "buffer_write");
}

// Kept apart from the double form because a double cannot hold each integer above 2^53, for
// example 2^53 + 1.
void buffer_write_integer(Buffer b, BufferDataType type, int64_t value) {
  write_encoded(b, encode_integer(type, value, "buffer_write"), "buffer_write");
}

void buffer_write(Buffer b, BufferDataType type, const std::string& text) {
  std::string bytes = text_bytes(type, text, "buffer_write");
  auto& d = buffers().get(b.id, "buffer_write");
  int64_t pos = aligned_seek(d);
  auto len = static_cast<int64_t>(bytes.size());
  store(d, pos, reinterpret_cast<const uint8_t*>(bytes.data()), len, "buffer_write");
  advance(d, d.type == buffer_wrap ? pos % d.size() : pos, len);
}

Value buffer_read(Buffer b, BufferDataType type) {
  auto& d = buffers().get(b.id, "buffer_read");
  int64_t pos = aligned_seek(d);
  // Aligning may step past the end, where read_at would refuse a text: seek 9 with alignment 4 in
  // 10 bytes gives 12, then 2.
  if (d.type == buffer_wrap && d.size() > 0) pos %= d.size();
  int64_t consumed = 0;
  Value v = read_at(d, pos, type, consumed, "buffer_read");
  advance(d, pos, consumed);
  return v;
}

// Uses the offset as given, without alignment, and leaves the seek position alone. It still raises
// used and lets a grow buffer grow.
void buffer_poke_number(Buffer b, int64_t offset, BufferDataType type, double value) {
  Encoded e = encode_number(type, value, "buffer_poke");
  store(buffers().get(b.id, "buffer_poke"), offset, e.bytes, e.len, "buffer_poke");
}

void buffer_poke_integer(Buffer b, int64_t offset, BufferDataType type, int64_t value) {
  Encoded e = encode_integer(type, value, "buffer_poke");
  store(buffers().get(b.id, "buffer_poke"), offset, e.bytes, e.len, "buffer_poke");
}

void buffer_poke(Buffer b, int64_t offset, BufferDataType type, const std::string& text) {
  std::string bytes = text_bytes(type, text, "buffer_poke");
  store(buffers().get(b.id, "buffer_poke"), offset, reinterpret_cast<const uint8_t*>(bytes.data()),
        static_cast<int64_t>(bytes.size()), "buffer_poke");
}

Value buffer_peek(Buffer b, int64_t offset, BufferDataType type) {
  int64_t consumed = 0;
  return read_at(buffers().get(b.id, "buffer_peek"), offset, type, consumed, "buffer_peek");
}

void buffer_fill(Buffer b, int64_t offset, BufferDataType type, double value, int64_t size) {
  Encoded e = encode_number(type, value, "buffer_fill");
  auto& d = buffers().get(b.id, "buffer_fill");
  // Only whole values are written: size 10 with a 4-byte type writes 2 values, 8 bytes. A size too
  // small for one value, or a negative one, does nothing. Texts have already failed in
  // encode_number, so e.len is not 0.
  int64_t count = size / e.len;
  if (count <= 0) return;
  // Checks or grows before the pattern is allocated, so a bad range fails early.
  int64_t pos = prepare_write(d, offset, count * e.len, "buffer_fill");
  std::vector<uint8_t> pattern(static_cast<std::size_t>(count * e.len));
  for (int64_t i = 0; i < count; ++i) std::memcpy(pattern.data() + i * e.len, e.bytes, static_cast<std::size_t>(e.len));
  store(d, pos, pattern.data(), count * e.len, "buffer_fill");
}

void buffer_copy(Buffer src, int64_t src_offset, int64_t size, Buffer dest, int64_t dest_offset) {
  auto& s = buffers().get(src.id, "buffer_copy");
  auto& d = buffers().get(dest.id, "buffer_copy");
  // The source range must lie inside the buffer even if it wraps; the destination goes through
  // store and may grow or wrap.
  check_range(s, src_offset, size, "buffer_copy");
  // A copy first: the two may be the same buffer, and growing dest moves it.
  std::vector<uint8_t> bytes(s.bytes().begin() + src_offset, s.bytes().begin() + src_offset + size);
  store(d, dest_offset, bytes.data(), size, "buffer_copy");
}

bool buffer_save(Buffer b, const std::string& path) {
  auto& d = buffers().get(b.id, "buffer_save");
  // Writes the used bytes, not the whole size: a grow buffer of 200 bytes with 104 used makes a
  // file of 104.
  return detail::write_file_atomic(detail::path_for_writing(path), d.bytes().data(), static_cast<std::size_t>(d.used));
}

bool buffer_save_ext(Buffer b, const std::string& path, int64_t offset, int64_t size) {
  auto& d = buffers().get(b.id, "buffer_save_ext");
  // The range is checked against the size, so bytes beyond used can be saved too.
  check_range(d, offset, size, "buffer_save_ext");
  return detail::write_file_atomic(detail::path_for_writing(path), d.bytes().data() + offset, static_cast<std::size_t>(size));
}

Buffer buffer_load(const std::string& path) {
  auto bytes = detail::read_whole_file(detail::path_for_reading(path), kMaxSize);
  if (!bytes) return Buffer::none();
  return new_buffer_with(std::move(*bytes));
}

namespace {
// A buffer of the bytes a reader puts straight into its block (no zero-filled
// vector to copy from): read_file_into_block or take_file_into_block.
using BlockReader = FileReadError (*)(const std::string&, uint64_t, ByteStore&);
Buffer buffer_from_reader(BlockReader read, const std::string& path, int64_t max_size, FileReadError* why) {
  ByteStore bytes;
  // A negative limit becomes 0 first, as the unsigned conversion would turn it into a huge one.
  const FileReadError error = read(path, static_cast<uint64_t>(std::max<int64_t>(max_size, 0)), bytes);
  if (why != nullptr) *why = error;
  if (error != FileReadError::none) return Buffer::none();
  return new_buffer_with(std::move(bytes));
}
}  // namespace

Buffer buffer_load_limited(const std::string& path, int64_t max_size, FileReadError* why) {
  return buffer_from_reader(detail::read_file_into_block, detail::path_for_reading(path), max_size, why);
}

Buffer buffer_take_file(const std::string& path, int64_t max_size, FileReadError* why) {
  return buffer_from_reader(detail::take_file_into_block, detail::path_for_writing(path), max_size, why);
}

bool buffer_load_ext(Buffer b, const std::string& path, int64_t offset) {
  auto& d = buffers().get(b.id, "buffer_load_ext");
  auto bytes = detail::read_whole_file(detail::path_for_reading(path), kMaxSize);
  if (!bytes) return false;
  // False stands for an unreadable file only; a file that does not fit a buffer of fixed size
  // raises an error here. The seek position does not move.
  store(d, offset, bytes->data(), static_cast<int64_t>(bytes->size()), "buffer_load_ext");
  return true;
}

Buffer buffer_compress(Buffer b, int64_t offset, int64_t size) {
  auto& d = buffers().get(b.id, "buffer_compress");
  check_range(d, offset, size, "buffer_compress");
  // The bound is the worst case for this input, so the output cannot run out of room; compress2
  // then puts the real length in out_len.
  uLongf out_len = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> out(out_len);
  if (compress2(out.data(), &out_len, d.bytes().data() + offset, static_cast<uLong>(size), Z_DEFAULT_COMPRESSION) != Z_OK)
    fail("buffer_compress", "compression failed");
  out.resize(out_len);
  return new_buffer_with(std::move(out));
}

// Unpacks one zlib stream from the start of the block, whatever the seek position and used are.
// Bytes after the end of the stream are ignored.
Buffer buffer_decompress(Buffer b) {
  auto& d = buffers().get(b.id, "buffer_decompress");
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Buffer::none();
  std::vector<uint8_t> out;
  zs.next_in = const_cast<uint8_t*>(d.bytes().data());
  // zlib counts its input in 32 bits, so larger buffers are fed in parts. inflate moves next_in
  // itself, and the loop only refills avail_in.
  zs.avail_in = static_cast<uInt>(std::min<int64_t>(d.size(), UINT32_MAX));
  int64_t left = d.size() - zs.avail_in;
  uint8_t chunk[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (zs.avail_in == 0 && left > 0) {
      zs.avail_in = static_cast<uInt>(std::min<int64_t>(left, UINT32_MAX));
      left -= zs.avail_in;
    }
    zs.next_out = chunk;
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && left == 0) break;  // input ended early
    // Stopping here leaves rc at Z_OK, so output beyond the limit is reported as a failure below.
    if (static_cast<int64_t>(out.size()) > kMaxSize) break;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return Buffer::none();
  return new_buffer_with(std::move(out));
}

std::string buffer_base64_encode(Buffer b, int64_t offset, int64_t size) {
  auto& d = buffers().get(b.id, "buffer_base64_encode");
  check_range(d, offset, size, "buffer_base64_encode");
  return base64_of(d.bytes().data() + offset, static_cast<std::size_t>(size));
}

Buffer buffer_base64_decode(const std::string& text) {
  auto bytes = bytes_of_base64(text);
  // Refused text gives no buffer, while an empty text decodes to an existing buffer of size 0.
  if (!bytes) return Buffer::none();
  return new_buffer_with(std::move(*bytes));
}

std::string base64_encode(const std::string& bytes) {
  return base64_of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string base64_decode(const std::string& text) {
  auto bytes = bytes_of_base64(text);
  // Refused text and an empty text both give "", so a caller that must tell them apart needs
  // buffer_base64_decode.
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

uint32_t buffer_crc32(Buffer b, int64_t offset, int64_t size) {
  auto& d = buffers().get(b.id, "buffer_crc32");
  check_range(d, offset, size, "buffer_crc32");
  // This call yields the starting value, which is also the result for an empty range.
  uLong crc = crc32(0L, Z_NULL, 0);
  const uint8_t* p = d.bytes().data() + offset;
  while (size > 0) {
    // crc32 takes a 32-bit length; carrying crc from part to part gives the same result as one
    // pass.
    auto n = static_cast<uInt>(std::min<int64_t>(size, UINT32_MAX));
    crc = crc32(crc, p, n);
    p += n;
    size -= n;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace rt

namespace rt::detail {

// The returned copy raises the use count, and that is how mine() notices the sharing at the next
// change.
SharedBlock buffer_share_block(Buffer b, const char* op) { return buffers().get(b.id, op).block; }
const uint8_t* buffer_bytes(Buffer b, const char* op) { return buffers().get(b.id, op).bytes().data(); }
void set_part_from_block(PartFromBlock part) { partFromBlock.store(part, std::memory_order_relaxed); }

}  // namespace rt::detail
