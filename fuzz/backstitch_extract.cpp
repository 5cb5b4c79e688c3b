// Segment extraction on arbitrary back-stitch pictures: the first bytes give
// the size (8 to 71 pixels a side) and the capacity of the output list, the
// rest are the pixels (repeated to fill the picture). Every call must stay
// inside its buffers, leave the picture as it was and write only valid
// records.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include <filesystem>
#include <string>

#include "api/backstitch.h"

namespace {

// The extraction rewrites its log on every call: keep it out of the user's
// log folder.
std::string g_logRoot;

void remove_log_root() {
  std::error_code ec;
  std::filesystem::remove_all(g_logRoot, ec);
}

void use_private_log_folder() {
  static const bool done = [] {
    char tmpl[] = "/tmp/tavrin-fuzz-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return false;
    g_logRoot = tmpl;
    ::setenv("XDG_RUNTIME_DIR", tmpl, 1);
    std::atexit(remove_log_root);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  use_private_log_folder();
  if (size < 4) return 0;
  const int32_t width = 8 + data[0] % 64, height = 8 + data[1] % 64;
  const int32_t capacity = data[2] % 32;
  const bool solid = (data[3] & 1) != 0;  // alpha 255 everywhere: colours only
  data += 4, size -= 4;
  std::vector<uint8_t> pixels(std::size_t(width) * height * 4, 0);
  for (std::size_t i = 0; size > 0 && i < pixels.size(); ++i) pixels[i] = data[i % size];
  if (solid) {
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  }
  const std::vector<uint8_t> before = pixels;
  std::vector<uint8_t> out(std::size_t(capacity) * TAVRIN_BS_SEGMENT_SIZE + 1, 0xEE);
  unsigned char block[TAVRIN_BS_EXTRACT_SIZE] = {};
  const int32_t head[3] = {width, height, capacity};
  std::memcpy(block, head, sizeof head);
  const uint64_t addresses[2] = {reinterpret_cast<uintptr_t>(pixels.data()), reinterpret_cast<uintptr_t>(out.data())};
  std::memcpy(block + TAVRIN_BS_EXTRACT_SOURCE, addresses, sizeof addresses);
  const double found = ExtractBackStitchSegments(block);
  int32_t written;
  std::memcpy(&written, block + TAVRIN_BS_EXTRACT_SEGMENT_COUNT, 4);
  if (found < 0 || written < 0 || written > capacity || pixels != before || out.back() != 0xEE) std::abort();
  const int32_t columns = width / 4 + 1, rows = height / 4 + 1;
  for (int32_t i = 0; i < written; ++i) {
    int32_t r[4];
    uint32_t colour;
    std::memcpy(r, out.data() + std::size_t(i) * TAVRIN_BS_SEGMENT_SIZE, 16);
    std::memcpy(&colour, out.data() + std::size_t(i) * TAVRIN_BS_SEGMENT_SIZE + TAVRIN_BS_SEGMENT_COLOUR, 4);
    const bool ordered = r[2] > r[0] || (r[2] == r[0] && r[3] > r[1]);
    const bool onLattice = r[0] >= 0 && r[2] < columns && std::min(r[1], r[3]) >= 0 && std::max(r[1], r[3]) < rows;
    if (!ordered || !onLattice || (colour >> 24) != 0) std::abort();
  }
  return 0;
}
