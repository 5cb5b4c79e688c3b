/*
 * Builds the byte block that GenerateCentroids reads, calls it, and decodes the records it writes.
 * A test sets the fields of a Request and calls Run, which has Build lay them out and point the
 * block at the request's own layers, stash and record memory. The results are then read through At
 * or Labels, and the fixture searches the log of the latest call. The null flags and replacement
 * pointers let a test spoil single addresses. The request has to stay alive during the call, since
 * the block only holds addresses into it.
 */
#pragma once
// A GenerateCentroids request as the scripts build it, with its layers and
// record memory, and the fixture that provides the Lab table and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/palette.h"
#include "core/args.hpp"
#include "core/parallel.hpp"
#include "extension/palette/palette_test_data.hpp"

namespace tavrin::test {

struct Rgba {
  uint8_t r, g, b, a;
};

// Pixels lie row by row, four bytes each, so pixel (x, y) has index y * width + x. Without a fill
// colour a picture is fully transparent.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> px;
  Picture() = default;
  Picture(int32_t w, int32_t h, Rgba fill = {0, 0, 0, 0}) : width(w), height(h), px(std::size_t(w) * h * 4) {
    for (int i = 0; i < w * h; ++i) set(i, fill);
  }
  void set(int i, Rgba c) { std::memcpy(&px[std::size_t(i) * 4], &c, 4); }
  Rgba at(int i) const {
    Rgba c;
    std::memcpy(&c, &px[std::size_t(i) * 4], 4);
    return c;
  }
};

struct Record {
  double xx, yy, color;
  std::string label;
  std::string labelBytes;
  double surface, status;
};

inline constexpr uint8_t kSentinel = 0xAB;

// One call's request: the 92-byte block, its layers and its record memory.
struct Request {
  int32_t marker = -5;
  int32_t count = 4;
  uint8_t useDmc = 0, allowSubstitutes = 0, recolor = 0;
  Picture layers[3];
  bool nullPixels[3] = {false, false, false};
  bool nullRecords = false;
  uint8_t* pixelsAt[3] = {nullptr, nullptr, nullptr};  // in place of a layer's own pixels
  uint8_t* recordsAt = nullptr;                        // in place of the record memory
  int32_t stashCount = 0, stashBytes = 0;
  std::string stash;
  bool nullStash = false;
  double tolerance = 0;
  std::vector<uint8_t> records;
  std::vector<uint8_t> block = std::vector<uint8_t>(92, 0);

  // Marker -6 adds one more double, the status, to the 80-byte record.
  std::size_t stride() const { return marker == -6 ? 88 : 80; }

  // Sets a stash list of names (each given without its NUL).
  void SetStash(const std::vector<std::string>& names) {
    stash.clear();
    for (const auto& n : names) stash += n + '\0';
    stashCount = static_cast<int32_t>(names.size());
    stashBytes = static_cast<int32_t>(stash.size());
  }

  void Build() {
    // Memory that a test has already supplied is kept. Otherwise there is room for one record more
    // than asked for, at the larger size, so a test can look just past the last one; a count of 0
    // or below is treated as 1.
    if (records.empty()) records.assign(std::size_t(std::max(count, 1)) * 88 + 88, kSentinel);
    ext::Block b(block.data());
    b.set_i32(0, marker);
    b.set_i32(4, count);
    b.set_u8(8, useDmc);
    b.set_u8(9, allowSubstitutes);
    b.set_u8(10, recolor);
    for (int l = 0; l < 3; ++l) {
      // A layer entry takes 16 bytes: width, height and a 64-bit address. The three start at 12,
      // 28 and 44 and end at 60, where the record address follows.
      b.set_i32(12 + 16 * l, layers[l].width);
      b.set_i32(16 + 16 * l, layers[l].height);
      // A replacement address wins over the null flag, and an empty layer gives a null address.
      uint8_t* pixels = pixelsAt[l] ? pixelsAt[l] : nullPixels[l] || layers[l].px.empty() ? nullptr : layers[l].px.data();
      b.set_u64(20 + 16 * l, reinterpret_cast<uintptr_t>(pixels));
    }
    b.set_u64(60, nullRecords ? 0 : reinterpret_cast<uintptr_t>(recordsAt ? recordsAt : records.data()));
    b.set_i32(68, stashCount);
    b.set_i32(72, stashBytes);
    b.set_u64(76, nullStash ? 0 : reinterpret_cast<uintptr_t>(stash.data()));
    b.set_f64(84, tolerance);
  }

  double Run() {
    Build();
    return GenerateCentroids(block.data());
  }

  Record At(std::size_t i) const {
    ext::Block r(records.data() + i * stride());
    Record out{r.f64(0), r.f64(8), r.f64(16), std::string(reinterpret_cast<const char*>(records.data() + i * stride() + 24)),
               std::string(reinterpret_cast<const char*>(records.data() + i * stride() + 24), 48), r.f64(72),
               marker == -6 ? r.f64(80) : 0.0};
    return out;
  }
  std::vector<std::string> Labels(std::size_t n) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(At(i).label);
    return out;
  }
  bool RecordsUntouched() const {
    return std::all_of(records.begin(), records.end(), [](uint8_t v) { return v == kSentinel; });
  }
};

inline std::string Hex(int r, int g, int b) {
  // Room for "$", six hex digits and the NUL: (200, 40, 40) gives $C82828.
  char s[8];
  std::snprintf(s, sizeof s, "$%02X%02X%02X", r, g, b);
  return s;
}

// A smooth picture with many colours, its alpha varied in a corner.
inline Picture Gradient(int w, int h, int salt) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      // Alpha in the corner runs from 0 at (0, 0) to 160 at (2, 2), so up to nine pixels are not
      // opaque and do not count towards the palette.
      const uint8_t a = (x < 3 && y < 3) ? static_cast<uint8_t>(40 * (x + y)) : 255;
      p.set(i, {static_cast<uint8_t>((x * 255) / w), static_cast<uint8_t>((y * 255) / h),
                static_cast<uint8_t>((x * y * 7 + salt * 31) & 255), a});
    }
  return p;
}

class GenerateCentroidsTest : public LabTableFolder {
 protected:
  std::string Log() const { return LogText("GenerateCentroids.log"); }
  // The log lines of the last call, after its banner.
  std::string LastCall() const {
    const std::string text = Log();
    const std::size_t at = text.rfind("=== GenerateCentroids DLL hit ");
    return at == std::string::npos ? std::string() : text.substr(at);
  }
  // The added line end means the text must reach the end of its log line, so "RETURN 6" would not
  // match "RETURN 6 records".
  bool Logged(const std::string& line) const { return LastCall().find(line + "\n") != std::string::npos; }
};

}  // namespace tavrin::test
