#include "project/chunk_file.hpp"

#include <cstring>

#include "lib/chunk.hpp"
#include "lib/names.hpp"
#include "lib/program_state.hpp"
#include "rt/error.hpp"
#include "rt/files.hpp"
#include "rt/json.hpp"

namespace tavrin {

namespace {

uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The 0-terminated text at pos; without a 0 byte it takes the rest. pos ends
// after the terminator.
std::string read_text(std::span<const uint8_t> bytes, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < bytes.size() && bytes[pos] != 0) ++pos;
  std::string text(reinterpret_cast<const char*>(bytes.data() + start), pos - start);
  if (pos < bytes.size()) ++pos;
  return text;
}

}  // namespace

std::string read_chunk_file(std::span<const uint8_t> bytes, const std::string& magic, int tagCount, uint32_t newest,
                            ChunkFile& out) {
  out = ChunkFile{};
  if (bytes.size() < kMinProjectFileBytes) return kReasonTooShort;
  std::size_t pos = 0;
  if (read_text(bytes, pos) != magic) return kReasonWrongMagic;
  ChunkFile file;
  if (bytes.size() - pos < 4) return kReasonNoVersion;
  file.version = read_u32(bytes.data() + pos);
  pos += 4;
  if (file.version > newest) return kReasonNewerVersion;
  while (pos < bytes.size()) {
    const std::string tag = read_text(bytes, pos);
    if (tag.empty()) break;
    if (bytes.size() - pos < 4) return kReasonChunkSizeMissing;
    const uint64_t length = read_u32(bytes.data() + pos);
    pos += 4;
    if (length > bytes.size() - pos) return kReasonChunkPastEnd;
    std::span<const uint8_t> data = bytes.subspan(pos, static_cast<std::size_t>(length));
    if (tag == kJsonChunkTag) {
      if (!file.meta.is_none()) return kReasonDuplicateJson;
      const void* zero = std::memchr(data.data(), 0, data.size());
      const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const uint8_t*>(zero) - data.data()) : data.size();
      try {
        file.meta = rt::json_decode(std::string(reinterpret_cast<const char*>(data.data()), n));
      } catch (const rt::Error&) {
        return kReasonBadJson;
      }
    } else {
      for (int t = 0; t < tagCount; ++t)
        if (tag == kChunkTags[t]) {
          if (!file.chunks[t].empty()) return std::string("duplicate ") + kChunkTags[t];
          file.chunks[t] = data;
        }
    }
    pos += static_cast<std::size_t>(length);
  }
  if (file.meta.is_none() || file.chunks[kChunkMain].empty()) return kReasonMissingJsonOrMain;
  out = std::move(file);
  return "";
}

rt::Buffer write_chunk_file(const std::string& magic, uint32_t version, const std::string& json,
                            std::span<const rt::Buffer> chunks) {
  int64_t total = static_cast<int64_t>(magic.size()) + 1 + 4 + 5 + 4 + static_cast<int64_t>(json.size());
  for (std::size_t i = 0; i < chunks.size(); ++i)
    total += static_cast<int64_t>(std::strlen(kChunkTags[i])) + 1 + 4 +
             (chunks[i].is_none() ? 0 : rt::buffer_get_size(chunks[i]));
  // Sized for the whole file so that it never grows while the layers go in.
  Owned<rt::Buffer> file = rt::buffer_create(total, rt::buffer_grow, 1);
  rt::buffer_write(file, rt::buffer_string, magic);
  rt::buffer_write(file, rt::buffer_u32, version);
  rt::buffer_write(file, rt::buffer_string, kJsonChunkTag);
  rt::buffer_write(file, rt::buffer_u32, static_cast<int64_t>(json.size()));
  if (!json.empty()) rt::buffer_write(file, rt::buffer_text, json);
  for (std::size_t i = 0; i < chunks.size(); ++i)
    buffer_write_chunk(file, kChunkTags[i], rt::buffer_exists(chunks[i]) ? chunks[i] : rt::Buffer::none());
  return file.release();
}

std::optional<std::vector<uint8_t>> read_project_bytes(const std::string& path) {
  rt::FileRead r = rt::file_read_limited(path, kMaxProjectFileBytes, true);
  if (!r) return std::nullopt;
  return std::move(r.bytes);
}

uint32_t program_file_version() { return static_cast<uint32_t>(version_to_number(program().tavrin_version)); }

}  // namespace tavrin
