#pragma once
// The container of both project file kinds: a magic text and its 0 byte, the
// writer's version (unsigned 32-bit little-endian), then chunks (tag text and
// a 0 byte, unsigned 32-bit length, data) up to the end of the file, or up to
// a 0 byte where a tag would begin.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/owned.hpp"

namespace tavrin {

inline constexpr const char* kImageFileMagic = "EDIT";
inline constexpr const char* kBuildFileMagic = "BUILD";
inline constexpr const char* kJsonChunkTag = "JSON";
// The data chunks in the order they are written; an image file has the first
// three, a build file all five.
enum ChunkTag : int { kChunkMain, kChunkPart, kChunkBack, kChunkCompleted, kChunkSearched, kChunkTagCount };
inline constexpr std::array<const char*, kChunkTagCount> kChunkTags{"MAIN", "PART", "BACK", "CMPL", "SRCH"};
inline constexpr int kImageChunkTags = 3, kBuildChunkTags = 5;
// A file shorter than this is refused before its magic is read.
inline constexpr std::size_t kMinProjectFileBytes = 10;
// The largest project file read: a main layer below 2^31 stitches and room
// for its JSON text.
inline constexpr uint64_t kMaxProjectFileBytes = (uint64_t{1} << 33) + (uint64_t{1} << 26);

inline constexpr const char* kNewerVersionMessage =
    "This file was made with a newer version of Tavrin.\n\nPlease update Tavrin to open it.";
// The refusal reasons the reader gives, in the order it tests them.
inline constexpr const char* kReasonTooShort = "shorter than 10 bytes";
inline constexpr const char* kReasonWrongMagic = "wrong magic";
inline constexpr const char* kReasonNoVersion = "no version";
inline constexpr const char* kReasonNewerVersion = "file from a newer version";
inline constexpr const char* kReasonChunkSizeMissing = "chunk size missing";
inline constexpr const char* kReasonChunkPastEnd = "chunk runs past end of file";
inline constexpr const char* kReasonDuplicateJson = "duplicate JSON";
inline constexpr const char* kReasonBadJson = "bad JSON";
inline constexpr const char* kReasonMissingJsonOrMain = "missing JSON or MAIN";
// A file missing or that cannot be read.
inline constexpr const char* kReasonUnreadable = "unreadable";
inline constexpr const char* kReasonOutOfMemory = "out of memory";

struct ChunkFile {
  uint32_t version = 0;
  Owned<rt::DsMap> meta;  // the decoded JSON object
  // The data of each chunk read with data; empty when missing or of length 0.
  std::array<std::span<const uint8_t>, kChunkTagCount> chunks{};
  // Read from a file: the buffers that hold each chunk's data (chunks[t] lies
  // in owned[t]).
  std::array<Owned<rt::Buffer>, kChunkTagCount> owned;
};

// Reads the container from bytes that stay alive while `out` is used. "" on
// success, else the reason; `out` then holds nothing. tagCount is
// kImageChunkTags or kBuildChunkTags; a file whose version is above newest is
// refused with kReasonNewerVersion.
std::string read_chunk_file(std::span<const uint8_t> bytes, const std::string& magic, int tagCount, uint32_t newest,
                            ChunkFile& out);

// Reads the container from the file at path (a regular file of at most
// kMaxProjectFileBytes), each chunk's data straight into a buffer of its own
// (out.owned) and never the whole file into one block first. The reason as
// read_chunk_file gives it ("" on success), or nothing when the file is
// missing or cannot be read.
std::optional<std::string> load_chunk_file(const std::string& path, const std::string& magic, int tagCount,
                                           uint32_t newest, ChunkFile& out);

// Chunk `tag`'s data as a new buffer of the caller's: the one it was read
// into when there is one (taken from `file`), else a copy.
rt::Buffer take_chunk(ChunkFile& file, int tag);

// A file's bytes as pieces to write one after another, the chunks' data read
// where it lies: magic, version and the JSON chunk, then per entry of `chunks`
// its tag and length and its data (none gives a chunk of length 0). The chunk
// buffers must stay as they are while the pieces are used. A chunk of 4 GiB or
// more raises rt::Error.
class ChunkFilePieces {
 public:
  ChunkFilePieces(const std::string& magic, uint32_t version, const std::string& json,
                  std::span<const rt::Buffer> chunks);
  // In file order.
  std::vector<std::span<const uint8_t>> pieces() const;
  uint64_t size() const;
  // The pieces joined in one new buffer, sized exactly.
  rt::Buffer join() const;

 private:
  std::vector<std::string> heads_;  // heads_[0]: up to the first chunk; heads_[i + 1]: chunk i's tag and length
  std::vector<std::span<const uint8_t>> data_;
};

// The whole file in one buffer, sized exactly: the pieces above joined.
rt::Buffer write_chunk_file(const std::string& magic, uint32_t version, const std::string& json,
                            std::span<const rt::Buffer> chunks);

// This program's version number, written into the files it saves.
uint32_t program_file_version();

}  // namespace tavrin
