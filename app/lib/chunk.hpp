#pragma once
// The chunk of a project file: the tag as UTF-8 text and a 0 byte, the data
// length L as unsigned 32-bit little-endian, then L data bytes, with no
// padding anywhere.
#include <string>

#include "rt/buffer.hpp"

namespace tavrin {

// Appends one chunk holding every byte of `source` (its whole size, from
// offset 0) at the target's seek position, and leaves the seek position just
// past it. A source of none gives a chunk of length 0. The target must be a
// growing buffer of alignment 1; the source is left as it was. An empty tag,
// a tag holding a 0 byte, or a source of 4 GiB or more raises rt::Error and
// writes nothing.
void buffer_write_chunk(rt::Buffer target, const std::string& tag, rt::Buffer source);

}  // namespace tavrin
