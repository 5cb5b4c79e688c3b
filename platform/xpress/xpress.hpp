#pragma once
// XPRESS compression in the published Plain LZ77 and LZ77+Huffman formats.
// Streams carry no header of their own: the caller keeps the uncompressed
// length. Both decoders accept any input: corrupt data yields an error and
// never a read or write outside the given buffers.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavrin::platform::xpress {

enum class Result {
  Ok,
  // The output does not fit in the given capacity.
  InsufficientBuffer,
  // The compressed data is malformed.
  BadData,
  // A length the codec cannot describe (inputs of 4 GiB or more).
  InvalidParameter,
};

// System error numbers that stand for each result where callers report one.
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorBadCompressionBuffer = 605;
uint32_t error_code(Result result) noexcept;

// Largest Plain LZ77 stream the compressor writes for n input bytes.
std::size_t plain_compress_bound(std::size_t n) noexcept;

// One input for a compressor, and its outcome.
struct PlainJob {
  const void* src = nullptr;
  std::size_t n = 0;
  void* dst = nullptr;
  std::size_t capacity = 0;
  Result result = Result::Ok;
  std::size_t written = 0;
};

// A Plain LZ77 compressor. Holds its match tables, so one per thread; reuse it
// for many calls.
class PlainCompressor {
 public:
  PlainCompressor();
  ~PlainCompressor();
  PlainCompressor(const PlainCompressor&) = delete;
  PlainCompressor& operator=(const PlainCompressor&) = delete;

  // Compresses n bytes into dst. InsufficientBuffer when the stream would not
  // fit in capacity bytes (nothing useful is left in dst then). Bytes of dst
  // past the stream, within capacity, may be overwritten.
  Result compress(const void* src, std::size_t n, void* dst, std::size_t capacity, std::size_t* written);

 private:
  uint32_t claim(std::size_t n);

  std::unique_ptr<uint32_t[]> table_;
  uint32_t epoch_ = 0;  // where the next call's positions start in the table
};

// Whether compressors may use AVX2 where the processor has it (they do by
// default); for tests, which run both ways. Returns whether it has it.
bool plain_allow_avx2(bool allow) noexcept;

// Which match copies the decoder may use (they decode the same), for tests:
// the best the processor has up to `highest`, 2 for AVX-512 byte permutes, 1
// for SSSE3 shuffles, 0 for the portable copies (2 by default). Returns the
// level in use.
int plain_decoder_ceiling(int highest) noexcept;

// Decodes a Plain LZ77 stream into at most capacity bytes; *produced is the
// number of bytes written. InsufficientBuffer when the data needs more room.
Result plain_decompress(const void* src, std::size_t n, void* dst, std::size_t capacity, std::size_t* produced);

// Decodes an LZ77+Huffman stream that holds exactly `expected` bytes (the
// format does not mark its own end) into dst, which has room for them.
// *produced is the number of bytes written; it falls short of expected only
// with BadData.
Result huffman_decompress(const void* src, std::size_t n, void* dst, std::size_t expected, std::size_t* produced);

}  // namespace tavrin::platform::xpress
