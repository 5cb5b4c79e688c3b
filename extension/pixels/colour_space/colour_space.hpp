#pragma once
// Colour conversions and distances shared by the palette and resampling
// operations. Pure functions, safe on any thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "colour/lookup_table.hpp"

namespace tavrin::ext {

struct Lab {
  double L = 0, a = 0, b = 0;
};

struct Rgb8 {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

// The Lab lookup table file: 64 x 64 x 64 entries of three little-endian int16
// (L*100, a*100, b*100), 6 bytes each, no header.
inline constexpr std::size_t kLabTableEntries = TAVRIN_COLOUR_TABLE_ENTRIES;
inline constexpr std::size_t kLabTableBytes = TAVRIN_COLOUR_LAB_TABLE_SIZE;

// Table index of a colour: the top six bits of each channel.
inline constexpr uint32_t LabIndex(uint8_t r, uint8_t g, uint8_t b) noexcept { return ::tavrin::colour::table_index(r, g, b); }

// The table's bytes, exactly kLabTableBytes long.
struct LabTable {
  std::vector<uint8_t> bytes;
  bool valid() const noexcept { return bytes.size() == kLabTableBytes; }
};

enum class LabTableLoad { Ok, CannotOpen, WrongSize, ReadFailed };

// Reads a Lab lookup table file whole; anything but exactly kLabTableBytes is
// refused.
LabTableLoad LoadLabTable(const std::string& path, LabTable& out);

// LoadLabTable for callers that open the table on every call: the file is
// opened and checked as there every time, but its bytes are read again only
// when it is not the file read last (another file, size, modification or
// change time), so the answer is the same. out is empty unless Ok.
LabTableLoad LoadKeptLabTable(const std::string& path, std::shared_ptr<const LabTable>& out);

// The three int16 of entry LabIndex(r, g, b), each divided by 100. The table
// must be valid.
Lab LabFromTable(const LabTable& table, uint8_t r, uint8_t g, uint8_t b) noexcept;
Lab LabFromTable(const uint8_t* tableBytes, uint8_t r, uint8_t g, uint8_t b) noexcept;
// The same for a table index (0 .. kLabTableEntries - 1) given directly.
Lab LabFromTableIndex(const uint8_t* tableBytes, uint32_t index) noexcept;

// sRGB bytes to CIELAB (D65) by formula.
Lab SrgbToLab(uint8_t r, uint8_t g, uint8_t b) noexcept;

// CIELAB to sRGB bytes, clamped to 0..255 (halves rounded away from zero).
Rgb8 LabToSrgb(const Lab& lab) noexcept;

// CIEDE2000 colour difference with kL = kC = kH = 1.
double DeltaE2000(const Lab& x, const Lab& y) noexcept;

// Squared Euclidean distance in Lab.
inline double LabDistanceSquared(const Lab& x, const Lab& y) noexcept {
  const double dL = x.L - y.L, da = x.a - y.a, db = x.b - y.b;
  return dL * dL + da * da + db * db;
}

// HSV hue and saturation, both on a 0..255 scale, unrounded.
struct HueSat {
  double hue = 0, saturation = 0;
};
HueSat HueSaturation(uint8_t r, uint8_t g, uint8_t b) noexcept;

// A colour value R + 256 G + 65536 B carried as a double, split into bytes
// (truncated toward zero to 64 bits first).
Rgb8 SplitColourValue(double value) noexcept;
inline double ColourValue(uint8_t r, uint8_t g, uint8_t b) noexcept {
  return static_cast<double>(uint32_t{r} + 256u * g + 65536u * b);
}

}  // namespace tavrin::ext
