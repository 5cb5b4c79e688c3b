#include "lib/chunk.hpp"

#include <cstdint>

#include "rt/error.hpp"

namespace tavrin {

void buffer_write_chunk(rt::Buffer target, const std::string& tag, rt::Buffer source) {
  // A tag the readers could not find the end of would corrupt the file.
  if (tag.empty() || tag.find('\0') != std::string::npos) rt::raise("buffer_write_chunk: the tag must be a non-empty text without 0 bytes");
  int64_t length = source.is_none() ? 0 : rt::buffer_get_size(source);
  if (length > int64_t{UINT32_MAX}) rt::raise("buffer_write_chunk: a chunk holds at most 4 GiB");
  rt::buffer_write(target, rt::buffer_string, tag);
  rt::buffer_write(target, rt::buffer_u32, length);
  if (length > 0) {
    int64_t at = rt::buffer_tell(target);
    rt::buffer_copy(source, 0, length, target, at);
    rt::buffer_seek(target, rt::buffer_seek_relative, length);
  }
}

}  // namespace tavrin
