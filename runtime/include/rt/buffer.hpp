#pragma once
// Byte buffers named by handles. Every read and write is checked against the
// buffer: what would fall outside raises rt::Error and touches nothing.
//
// Kinds: fixed (never changes size), grow (a write past the end enlarges it,
// the new bytes zero), wrap (positions wrap around the size), fast (as fixed).
// Sequential reads and writes start at the seek position, first rounded up to
// a multiple of the buffer's alignment, and leave it after the value; peek and
// poke name their offset and never move the seek position. Numbers are stored
// little-endian. The buffer remembers the highest byte written (by writes,
// pokes, fills, copies and loads): buffer_save writes the bytes up to it.
#include <cstdint>
#include <string>
#include <type_traits>

#include "rt/files.hpp"
#include "rt/handles.hpp"
#include "rt/value.hpp"

namespace rt {

enum BufferType : int { buffer_fixed = 0, buffer_grow = 1, buffer_wrap = 2, buffer_fast = 3 };

enum BufferDataType : int {
  buffer_u8 = 1,
  buffer_s8 = 2,
  buffer_u16 = 3,
  buffer_s16 = 4,
  buffer_u32 = 5,
  buffer_s32 = 6,
  buffer_f16 = 7,
  buffer_f32 = 8,
  buffer_f64 = 9,
  buffer_bool = 10,
  buffer_string = 11,  // UTF-8 text followed by a 0 byte
  buffer_u64 = 12,
  buffer_text = 13,  // UTF-8 text without a terminator
};

enum BufferSeek : int { buffer_seek_start = 0, buffer_seek_relative = 1, buffer_seek_end = 2 };

// Bytes a value of the type takes (0 for the two text types).
int64_t buffer_sizeof(BufferDataType type);

// A new zero-filled buffer. Raises for a negative or absurd size (over 2^40
// bytes), an alignment outside 1..1024, or when memory runs out.
Buffer buffer_create(int64_t size, BufferType type, int alignment);
void buffer_delete(Buffer b);
bool buffer_exists(Buffer b);
// The number of live buffers (leak checks in tests).
int64_t buffer_count();

BufferType buffer_get_type(Buffer b);
int buffer_get_alignment(Buffer b);
// Address of the first byte; stays valid until the buffer is resized,
// grows or is deleted. Taking it parts any surface showing the buffer's
// bytes from them (see buffer_set_surface_shared).
void* buffer_get_address(Buffer b);
// The same address, for reading only: surfaces showing the buffer's bytes go
// on showing them. Nothing may be written through it.
const void* buffer_get_read_address(Buffer b);
int64_t buffer_get_size(Buffer b);
// Goes up whenever the bytes may change: every write, poke, fill, copy or
// load into the buffer, every resize and every buffer_get_address (its
// caller may write through it). With the handle (never reused) an unchanged
// count names unchanged bytes, as long as nothing writes through an address
// taken before the count was read.
uint64_t buffer_get_change_count(Buffer b);
// New size; kept bytes stay, new ones are zero. The seek position and the
// highest byte written are clamped to the new size.
void buffer_resize(Buffer b, int64_t size);
// Highest byte written, as an end offset.
int64_t buffer_get_used_size(Buffer b);
void buffer_set_used_size(Buffer b, int64_t size);  // clamped to 0..size
// For code that fills the buffer through its address: counts
// [offset, offset + size) as written (raises when it lies outside).
void buffer_mark_written(Buffer b, int64_t offset, int64_t size);

int64_t buffer_tell(Buffer b);
// Moves the seek position (clamped to 0..size; wrap buffers wrap).
void buffer_seek(Buffer b, BufferSeek base, int64_t offset);

// Numbers are converted to the type by truncation toward zero and wrap to its
// width (bool stores 1 for a true number by the truth rule, else 0); whole
// numbers given as integers keep all 64 bits. Texts go to buffer_string /
// buffer_text only.
void buffer_write_number(Buffer b, BufferDataType type, double value);
void buffer_write_integer(Buffer b, BufferDataType type, int64_t value);
void buffer_write(Buffer b, BufferDataType type, const std::string& text);
inline void buffer_write(Buffer b, BufferDataType type, const char* text) { buffer_write(b, type, std::string(text)); }
void buffer_poke_number(Buffer b, int64_t offset, BufferDataType type, double value);
void buffer_poke_integer(Buffer b, int64_t offset, BufferDataType type, int64_t value);
void buffer_poke(Buffer b, int64_t offset, BufferDataType type, const std::string& text);
inline void buffer_poke(Buffer b, int64_t offset, BufferDataType type, const char* text) {
  buffer_poke(b, offset, type, std::string(text));
}

template <class T>
  requires std::is_arithmetic_v<T>
void buffer_write(Buffer b, BufferDataType type, T value) {
  if constexpr (std::is_integral_v<T>)
    buffer_write_integer(b, type, static_cast<int64_t>(value));
  else
    buffer_write_number(b, type, static_cast<double>(value));
}

template <class T>
  requires std::is_arithmetic_v<T>
void buffer_poke(Buffer b, int64_t offset, BufferDataType type, T value) {
  if constexpr (std::is_integral_v<T>)
    buffer_poke_integer(b, offset, type, static_cast<int64_t>(value));
  else
    buffer_poke_number(b, offset, type, static_cast<double>(value));
}

// A number, or for the two text types the text up to the next 0 byte (or the
// end of the buffer; a terminator found is consumed).
Value buffer_read(Buffer b, BufferDataType type);
Value buffer_peek(Buffer b, int64_t offset, BufferDataType type);

// Writes the value repeatedly over [offset, offset + size): as many whole
// values as fit. A grow buffer grows to hold the range.
void buffer_fill(Buffer b, int64_t offset, BufferDataType type, double value, int64_t size);
// Copies size bytes from src at src_offset to dest at dest_offset. A growing
// target grows (new space zero-filled first); wrap targets wrap; the source
// range must lie inside the source. Seek positions do not change.
void buffer_copy(Buffer src, int64_t src_offset, int64_t size, Buffer dest, int64_t dest_offset);

// Writes the bytes up to the highest byte written to a file, through a
// temporary name renamed into place. False when the file cannot be written.
bool buffer_save(Buffer b, const std::string& path);
bool buffer_save_ext(Buffer b, const std::string& path, int64_t offset, int64_t size);
// A new grow buffer holding the whole file (size and highest byte written
// are the file's size), or none when the file cannot be read.
Buffer buffer_load(const std::string& path);
// The same for a file of a known format: a regular file of at most max_size
// bytes, not reached through a link (see file_read_limited). none otherwise,
// with the reason in *why when given.
Buffer buffer_load_limited(const std::string& path, int64_t max_size, FileReadError* why = nullptr);
// As buffer_load_limited, for a file nothing needs after it is read (a
// job's result): the file is removed once its bytes are the buffer's (a
// relative name is the save area's, as for deleting). A
// large one is mapped into the buffer (copy on write) instead of read into
// fresh memory, once nothing else can write to it; the buffer behaves as
// any other, and never sees the file change.
Buffer buffer_take_file(const std::string& path, int64_t max_size, FileReadError* why = nullptr);
// Reads the whole file into b at offset (a grow buffer grows, others must
// have room); false when the file cannot be read.
bool buffer_load_ext(Buffer b, const std::string& path, int64_t offset);

// zlib (RFC 1950) of [offset, offset + size) into a new grow buffer, and back;
// decompression of data that is not zlib gives none.
Buffer buffer_compress(Buffer b, int64_t offset, int64_t size);
Buffer buffer_decompress(Buffer b);

// Base64 (RFC 4648, "=" padding, no line breaks).
std::string buffer_base64_encode(Buffer b, int64_t offset, int64_t size);
Buffer buffer_base64_decode(const std::string& text);  // none for text that is not base64
std::string base64_encode(const std::string& bytes);
std::string base64_decode(const std::string& text);  // "" for text that is not base64
// CRC-32 (the zlib polynomial) of [offset, offset + size).
uint32_t buffer_crc32(Buffer b, int64_t offset, int64_t size);

}  // namespace rt
