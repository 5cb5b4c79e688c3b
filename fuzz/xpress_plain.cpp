// Plain LZ77 on arbitrary bytes: decoding never leaves its buffers, and
// compressing then decoding gives the bytes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xpress/xpress.hpp"

namespace xp = tavrin::platform::xpress;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> out(1 << 20);
  std::size_t produced = 0;
  xp::plain_decompress(data, size, out.data(), out.size(), &produced);
  if (produced > out.size()) std::abort();

  static xp::PlainCompressor compressor;
  std::vector<unsigned char> stream(xp::plain_compress_bound(size));
  std::size_t written = 0;
  if (compressor.compress(data, size, stream.data(), stream.size(), &written) != xp::Result::Ok) std::abort();
  // The same stream with too little room must be reported as not fitting.
  std::size_t ignored = 0;
  std::vector<unsigned char> tooSmall(written);
  if (written > 0 && compressor.compress(data, size, tooSmall.data(), written - 1, &ignored) != xp::Result::InsufficientBuffer)
    std::abort();
  std::vector<unsigned char> back(size + 1);
  if (xp::plain_decompress(stream.data(), written, back.data(), size, &produced) != xp::Result::Ok || produced != size ||
      (size != 0 && std::memcmp(back.data(), data, size) != 0))
    std::abort();
  return 0;
}
