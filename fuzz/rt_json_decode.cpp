// Feeds arbitrary text to the runtime's JSON and base64 decoders: they must
// either succeed or raise rt::Error, and free everything either way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/error.hpp"
#include "rt/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    rt::DsMap m = rt::json_decode(text);
    std::string again = rt::json_encode(m);
    rt::ds_map_destroy(m);
    rt::ds_map_destroy(rt::json_decode(again));  // what we write we can read
  } catch (const rt::Error&) {
  }
  rt::Buffer b = rt::buffer_base64_decode(text);
  if (rt::buffer_exists(b)) {
    rt::Buffer z = rt::buffer_decompress(b);
    if (rt::buffer_exists(z)) rt::buffer_delete(z);
    rt::buffer_delete(b);
  }
  return 0;
}
