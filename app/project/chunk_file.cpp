#include "project/chunk_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/names.hpp"
#include "lib/program_state.hpp"
#include "project/file_copy.hpp"
#include "project/image_file.hpp"
#include "rt/error.hpp"
#include "rt/files.hpp"
#include "rt/json.hpp"

namespace tavrin {

namespace {

uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The bytes of a file held in memory.
class SpanSource {
 public:
  explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const { return bytes_.size(); }
  bool read(uint64_t pos, std::size_t n, void* out) {
    std::memcpy(out, bytes_.data() + pos, n);
    return true;
  }
  // The 0-terminated text at pos; without a 0 byte it takes the rest. pos
  // ends after the terminator.
  bool text(uint64_t& pos, std::string& out) {
    const uint64_t start = pos;
    while (pos < bytes_.size() && bytes_[pos] != 0) ++pos;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + start), pos - start);
    if (pos < bytes_.size()) ++pos;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

// The bytes of an open file, read where they are needed; texts through a
// small window, so that a long one costs few reads.
class FileSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t size() const { return size_; }
  bool read(uint64_t pos, std::size_t n, void* out) { return read_file_at(fd_, pos, out, n); }
  // Reads as read() into `out`, memory of a new buffer (all zero and not yet
  // touched), writing only its pages that get a byte other than zero. Fresh
  // memory costs its zero-fill when first written, which can cost more than
  // the reading, and stays resident; most pages of a back-stitch layer hold
  // no stitch. A piece the size of a huge page of which at most half the
  // pages get bytes is told to take small pages, so that one stitch there
  // does not fault in all of it.
  bool read_sparse(uint64_t pos, std::size_t n, uint8_t* out) {
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20, kPage = 4096;
    static const uint8_t zeros[kPage] = {};
    thread_local std::vector<uint8_t> window(kHuge);
    const auto base = reinterpret_cast<std::uintptr_t>(out);
    std::vector<std::size_t> inked;  // offsets in the piece of its pages with a byte other than zero
    for (std::size_t done = 0; done < n;) {
      const std::uintptr_t at = base + done;
      const std::size_t take = std::min<std::size_t>(n - done, kHuge - (at & (kHuge - 1)));
      if (!read(pos + done, take, window.data())) return false;
      inked.clear();
      for (std::size_t k = 0; k < take;) {
        const std::size_t len = std::min<std::size_t>(take - k, kPage - ((at + k) & (kPage - 1)));
        if (std::memcmp(window.data() + k, zeros, len) != 0) inked.push_back(k);
        k += len;
      }
      if (inked.size() * 2 > take / kPage) {
        std::memcpy(out + done, window.data(), take);
      } else if (!inked.empty()) {
        if (take == kHuge) ::madvise(reinterpret_cast<void*>(at), kHuge, MADV_NOHUGEPAGE);
        for (std::size_t k : inked) {
          const std::size_t len = std::min<std::size_t>(take - k, kPage - ((at + k) & (kPage - 1)));
          std::memcpy(out + done + k, window.data() + k, len);
        }
        // Its zero pages stay unmapped: most restored tabs are never shown,
        // and the one shown maps them when its colours are counted.
      }
      done += take;
    }
    return true;
  }
  bool text(uint64_t& pos, std::string& out) {
    out.clear();
    char window[4096];
    while (pos < size_) {
      const auto n = static_cast<std::size_t>(std::min<uint64_t>(sizeof window, size_ - pos));
      if (!read(pos, n, window)) return false;
      const void* zero = std::memchr(window, 0, n);
      const std::size_t take = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - window) : n;
      out.append(window, take);
      pos += take;
      if (zero) {
        ++pos;
        break;
      }
    }
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
};

// Chunks from this size on are read sparsely (FileSource::read_sparse).
constexpr uint64_t kSparseChunkBytes = uint64_t{4} << 20;

// Where each known chunk's data lies in the file.
struct Layout {
  uint32_t version = 0;
  Owned<rt::DsMap> meta;
  std::array<uint64_t, kChunkTagCount> offset{}, length{};
};

// Reads the container's layout from the source: "" or the reason it is
// refused, tested in the order kReason* lists them.
template <class Source>
std::string read_layout(Source& src, const std::string& magic, int tagCount, uint32_t newest, Layout& file) {
  const uint64_t size = src.size();
  if (size < kMinProjectFileBytes) return kReasonTooShort;
  uint64_t pos = 0;
  std::string text;
  if (!src.text(pos, text)) return kReasonUnreadable;
  if (text != magic) return kReasonWrongMagic;
  uint8_t word[4];
  if (size - pos < 4) return kReasonNoVersion;
  if (!src.read(pos, 4, word)) return kReasonUnreadable;
  file.version = read_u32(word);
  pos += 4;
  if (file.version > newest) return kReasonNewerVersion;
  while (pos < size) {
    if (!src.text(pos, text)) return kReasonUnreadable;
    if (text.empty()) break;
    if (size - pos < 4) return kReasonChunkSizeMissing;
    if (!src.read(pos, 4, word)) return kReasonUnreadable;
    const uint64_t length = read_u32(word);
    pos += 4;
    if (length > size - pos) return kReasonChunkPastEnd;
    if (text == kJsonChunkTag) {
      if (!file.meta.is_none()) return kReasonDuplicateJson;
      std::string json(static_cast<std::size_t>(length), '\0');
      if (!src.read(pos, json.size(), json.data())) return kReasonUnreadable;
      json.resize(std::strlen(json.c_str()));  // up to a 0 byte
      try {
        file.meta = rt::json_decode(json);
      } catch (const rt::Error&) {
        return kReasonBadJson;
      }
    } else {
      for (int t = 0; t < tagCount; ++t)
        if (text == kChunkTags[t]) {
          if (file.length[t] != 0) return std::string("duplicate ") + kChunkTags[t];
          file.offset[t] = pos;
          file.length[t] = length;
        }
    }
    pos += length;
  }
  if (file.meta.is_none() || file.length[kChunkMain] == 0) return kReasonMissingJsonOrMain;
  return "";
}

}  // namespace

std::string read_chunk_file(std::span<const uint8_t> bytes, const std::string& magic, int tagCount,
                            uint32_t newest, ChunkFile& out) {
  out = ChunkFile{};
  SpanSource src(bytes);
  Layout layout;
  std::string why = read_layout(src, magic, tagCount, newest, layout);
  if (!why.empty()) return why;
  out.version = layout.version;
  out.meta = std::move(layout.meta);
  for (int t = 0; t < kChunkTagCount; ++t)
    if (layout.length[t] != 0) out.chunks[t] = bytes.subspan(layout.offset[t], layout.length[t]);
  return "";
}

std::optional<std::string> load_chunk_file(const std::string& path, const std::string& magic, int tagCount,
                                           uint32_t newest, ChunkFile& out) {
  out = ChunkFile{};
  // As rt::file_read_limited opens a file that comes from outside.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> result;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) <= kMaxProjectFileBytes) {
    FileSource src(fd, static_cast<uint64_t>(st.st_size));
    Layout layout;
    std::string why = read_layout(src, magic, tagCount, newest, layout);
    // Each chunk's data is read straight into a buffer of its own.
    try {
      for (int t = 0; why.empty() && t < kChunkTagCount; ++t) {
        if (layout.length[t] == 0) continue;
        out.owned[t] = rt::buffer_create(static_cast<int64_t>(layout.length[t]), rt::buffer_fixed, 1);
        auto* data = static_cast<uint8_t*>(rt::buffer_get_address(out.owned[t]));
        // A large chunk (a layer) is read sparsely; its buffer is new.
        const bool read = layout.length[t] >= kSparseChunkBytes
                              ? src.read_sparse(layout.offset[t], static_cast<std::size_t>(layout.length[t]), data)
                              : src.read(layout.offset[t], static_cast<std::size_t>(layout.length[t]), data);
        if (!read) why = kReasonUnreadable;
        rt::buffer_mark_written(out.owned[t], 0, static_cast<int64_t>(layout.length[t]));
        out.chunks[t] = {data, static_cast<std::size_t>(layout.length[t])};
      }
    } catch (const rt::Error&) {
      why = kReasonOutOfMemory;
    }
    if (why.empty()) {
      out.version = layout.version;
      out.meta = std::move(layout.meta);
    } else {
      out = ChunkFile{};
    }
    if (why != kReasonUnreadable) result = why;
  }
  ::close(fd);
  return result;
}

rt::Buffer take_chunk(ChunkFile& file, int tag) {
  if (rt::buffer_exists(file.owned[tag])) return file.owned[tag].release();
  return buffer_from_bytes(file.chunks[tag]);
}

namespace {

void append_u32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

ChunkFilePieces::ChunkFilePieces(const std::string& magic, uint32_t version, const std::string& json,
                                 std::span<const rt::Buffer> chunks) {
  std::string head = magic;
  head.push_back('\0');
  append_u32(head, version);
  head += kJsonChunkTag;
  head.push_back('\0');
  if (json.size() > UINT32_MAX) rt::raise("write_chunk_file: a chunk holds at most 4 GiB");
  append_u32(head, static_cast<uint32_t>(json.size()));
  head += json;
  heads_.push_back(std::move(head));
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const rt::Buffer b = chunks[i];
    const bool present = rt::buffer_exists(b);
    const int64_t length = present ? rt::buffer_get_size(b) : 0;
    if (length > int64_t{UINT32_MAX}) rt::raise("write_chunk_file: a chunk holds at most 4 GiB");
    std::string header = kChunkTags[i];
    header.push_back('\0');
    append_u32(header, static_cast<uint32_t>(length));
    heads_.push_back(std::move(header));
    data_.emplace_back(present ? static_cast<const uint8_t*>(rt::buffer_get_address(b)) : nullptr,
                       static_cast<std::size_t>(length));
  }
}

std::vector<std::span<const uint8_t>> ChunkFilePieces::pieces() const {
  std::vector<std::span<const uint8_t>> out;
  for (std::size_t i = 0; i < heads_.size(); ++i) {
    out.emplace_back(reinterpret_cast<const uint8_t*>(heads_[i].data()), heads_[i].size());
    if (i > 0 && !data_[i - 1].empty()) out.push_back(data_[i - 1]);
  }
  return out;
}

uint64_t ChunkFilePieces::size() const {
  uint64_t total = 0;
  for (const std::span<const uint8_t>& p : pieces()) total += p.size();
  return total;
}

rt::Buffer ChunkFilePieces::join() const {
  const auto total = static_cast<int64_t>(size());
  Owned<rt::Buffer> out = rt::buffer_create(total, rt::buffer_grow, 1);
  auto* at = static_cast<uint8_t*>(rt::buffer_get_address(out));
  for (const std::span<const uint8_t>& p : pieces()) {
    std::memcpy(at, p.data(), p.size());
    at += p.size();
  }
  rt::buffer_mark_written(out, 0, total);
  rt::buffer_seek(out, rt::buffer_seek_start, total);
  return out.release();
}

rt::Buffer write_chunk_file(const std::string& magic, uint32_t version, const std::string& json,
                            std::span<const rt::Buffer> chunks) {
  return ChunkFilePieces(magic, version, json, chunks).join();
}

uint32_t program_file_version() { return static_cast<uint32_t>(version_to_number(program().tavrin_version)); }

}  // namespace tavrin
