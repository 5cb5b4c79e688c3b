// LZ77+Huffman decoding of arbitrary bytes: the first 4 bytes give the
// output length (below 1 MiB), the rest is the stream. Decoding must never
// leave its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "reused_buffer.hpp"
#include "xpress/xpress.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t expected;
  std::memcpy(&expected, data, 4);
  expected &= (1u << 20) - 1;
  static ReusedBuffer out;
  std::size_t produced = 0;
  const auto r = tavrin::platform::xpress::huffman_decompress(data + 4, size - 4, out.room(expected), expected, &produced);
  if (produced > expected) std::abort();
  if (r == tavrin::platform::xpress::Result::Ok && produced != expected) std::abort();
  return 0;
}
