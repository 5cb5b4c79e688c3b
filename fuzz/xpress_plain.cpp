// Plain LZ77 on arbitrary bytes: decoding never leaves its buffers, and
// compressing then decoding gives the bytes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "reused_buffer.hpp"
#include "xpress/xpress.hpp"

namespace xp = tavrin::platform::xpress;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ReusedBuffer out_buf, stream_buf, small_buf, back_buf;
  constexpr std::size_t kOut = 1 << 20;
  std::size_t produced = 0;
  xp::plain_decompress(data, size, out_buf.room(kOut), kOut, &produced);
  if (produced > kOut) std::abort();

  static xp::PlainCompressor compressor;
  const std::size_t bound = xp::plain_compress_bound(size);
  unsigned char* stream = stream_buf.room(bound);
  std::size_t written = 0;
  if (compressor.compress(data, size, stream, bound, &written) != xp::Result::Ok) std::abort();
  // The same stream with too little room must be reported as not fitting.
  std::size_t ignored = 0;
  if (written > 0 &&
      compressor.compress(data, size, small_buf.room(written - 1), written - 1, &ignored) != xp::Result::InsufficientBuffer)
    std::abort();
  unsigned char* back = back_buf.room(size);
  if (xp::plain_decompress(stream, written, back, size, &produced) != xp::Result::Ok || produced != size ||
      (size != 0 && std::memcmp(back, data, size) != 0))
    std::abort();
  return 0;
}
