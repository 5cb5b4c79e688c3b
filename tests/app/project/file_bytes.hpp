#pragma once
// Builders of project file bytes for tests: the container by hand, so that a
// test can put any chunk in any order.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rt/buffer.hpp"

namespace tavrin::test {

using Bytes = std::vector<uint8_t>;

inline void put_text(Bytes& b, const std::string& s, bool zero = true) {
  b.insert(b.end(), s.begin(), s.end());
  if (zero) b.push_back(0);
}
inline void put_u32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void put_chunk(Bytes& b, const std::string& tag, const Bytes& data) {
  put_text(b, tag);
  put_u32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
}
inline Bytes header(const std::string& magic, uint32_t version) {
  Bytes b;
  put_text(b, magic);
  put_u32(b, version);
  return b;
}
inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
// w x h pixels of one value.
inline Bytes pixels(int64_t w, int64_t h, uint32_t v = 0) {
  Bytes b;
  for (int64_t i = 0; i < w * h; ++i) put_u32(b, v);
  return b;
}
inline Bytes buffer_bytes(rt::Buffer buf) {
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(buf));
  return Bytes(p, p + rt::buffer_get_size(buf));
}

}  // namespace tavrin::test
