/*
 * Stores a growing byte text, first inline and then in a heap block. Appends pass through ensure,
 * which changes nothing until the larger block is secured, so a failure leaves the old text whole.
 */
#include "pdf/writer/growable_text.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include "pdf/writer/c_format.hpp"

namespace tavrin::ext::pdf {

GrowableText::~GrowableText() { std::free(heap_); }

bool GrowableText::ensure(size_t needed) {
  // A needed below length_ means that a sum has wrapped around.
  if (needed < length_ || needed > SIZE_MAX - kSlack - 1) return false;
  if (needed + 1 <= capacity_) return true;
  // The slack includes the NUL. 127 bytes still fit inline; needing 128 allocates 128 + 4096 =
  // 4224.
  const size_t capacity = needed + kSlack;
  if (heap_ == nullptr) {
    char* block = static_cast<char*>(std::malloc(capacity));
    if (block == nullptr) return false;
    std::memcpy(block, inline_, length_ + 1);
    heap_ = block;
  } else {
    char* block = static_cast<char*>(std::realloc(heap_, capacity));
    if (block == nullptr) return false;
    heap_ = block;
  }
  capacity_ = capacity;
  return true;
}

bool GrowableText::reserve_more(size_t extra) {
  if (extra > SIZE_MAX - length_) return false;
  return ensure(length_ + extra);
}

bool GrowableText::append(const void* bytes, size_t count) {
  if (count > SIZE_MAX - length_ || !ensure(length_ + count)) return false;
  if (count > 0) std::memcpy(buffer() + length_, bytes, count);
  length_ += count;
  buffer()[length_] = '\0';
  return true;
}

bool GrowableText::append(const char* text) { return append(text, std::strlen(text)); }

bool GrowableText::vappendf(const char* format, va_list args) {
  // Formatting goes to a separate string, so a failure there cannot leave half a piece in the
  // text.
  std::string piece;
  if (!c_vappend(piece, format, args)) return false;
  return append(piece.data(), piece.size());
}

bool GrowableText::appendf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = vappendf(format, args);
  va_end(args);
  return ok;
}

}  // namespace tavrin::ext::pdf
