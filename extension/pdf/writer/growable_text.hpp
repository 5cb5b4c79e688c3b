#pragma once
// The stored text of a content stream or an image: bytes (binary allowed)
// with a NUL after the last one; the first 128 bytes live inside the record,
// larger texts in a heap block with 4096 bytes of slack.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace tavrin::ext::pdf {

class GrowableText {
 public:
  static constexpr size_t kInline = 128;
  static constexpr size_t kSlack = 4096;

  GrowableText() { inline_[0] = '\0'; }
  ~GrowableText();
  GrowableText(const GrowableText&) = delete;
  GrowableText& operator=(const GrowableText&) = delete;

  // Each returns false, leaving the text as it was, when it cannot grow.
  bool append(const void* bytes, size_t count);
  bool append(const char* text);
  bool appendf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool vappendf(const char* format, va_list args);
  // Makes room for `extra` more bytes at once.
  bool reserve_more(size_t extra);

  const char* data() const { return heap_ != nullptr ? heap_ : inline_; }
  size_t size() const { return length_; }

 private:
  char* buffer() { return heap_ != nullptr ? heap_ : inline_; }
  bool ensure(size_t needed);  // room for needed bytes plus the NUL

  char inline_[kInline];
  char* heap_ = nullptr;
  size_t capacity_ = kInline;
  size_t length_ = 0;
};

}  // namespace tavrin::ext::pdf
