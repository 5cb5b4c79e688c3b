// CompressBuffers on arbitrary bytes: decoded as a frame (which must never
// read or write outside its buffers), and compressed, which must decode back
// to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/compress.h"
#include "reused_buffer.hpp"

namespace {

struct Call {
  unsigned char block[TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_SIZE] = {};
  Call(uint32_t mode, const void* src, uint64_t n, void* dst, uint64_t cap) {
    const uint32_t head[4] = {sizeof block, TAVRIN_COMPRESS_REQUEST_CURRENT_VERSION, mode, 1};
    std::memcpy(block, head, TAVRIN_COMPRESS_REQUEST_SIZE);
    const uint64_t rec[4] = {reinterpret_cast<uintptr_t>(src), n, reinterpret_cast<uintptr_t>(dst), cap};
    std::memcpy(block + TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_SOURCE, rec, sizeof rec);
  }
  double run() { return CompressBuffers(block); }
  uint64_t output() const {
    uint64_t v;
    std::memcpy(&v, block + TAVRIN_COMPRESS_REQUEST_SIZE + TAVRIN_COMPRESS_RECORD_OUTPUT, 8);
    return v;
  }
};

constexpr uint64_t kMaxOutput = uint64_t{16} << 20;

// The call log of the runs goes to a folder of their own, removed at exit.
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
  // As a frame: into as much room as it claims, within reason.
  static ReusedBuffer out_buf, frame_buf, back_buf;
  uint64_t claimed = 0;
  if (size >= 16) std::memcpy(&claimed, data + 8, 8);
  const uint64_t room = claimed <= kMaxOutput ? claimed : 0;
  Call(0, data, size, out_buf.room(room), room).run();

  // As data: the frame must give the bytes back.
  unsigned char* frame = frame_buf.room(size + 24);
  Call c(1, data, size, frame, size + 24);
  if (c.run() != 1 || c.output() > size + 24) std::abort();
  unsigned char* back = back_buf.room(size);
  Call d(0, frame, c.output(), back, size);
  if (d.run() != 1 || d.output() != size || (size != 0 && std::memcmp(back, data, size) != 0)) std::abort();
  return 0;
}
