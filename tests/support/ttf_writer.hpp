#pragma once
// Builds small TrueType files in memory: glyphs as polygons of on-curve points,
// a canonical format-4 character map and the tables outline rendering reads.
// Tests and benchmarks use it for pixel-grid faces and damaged-file cases.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::test {

struct TtfGlyph {
  std::vector<std::vector<std::pair<int16_t, int16_t>>> contours;  // clockwise, y up
  uint16_t advance = 0;
  // A composite glyph: the glyph indices it places, each moved by componentDx.
  std::vector<uint16_t> components;
  int16_t componentDx = 0;
};

struct TtfFont {
  int16_t unitsPerEm = 1024;
  int16_t ascender = 896;
  int16_t descender = -128;
  std::vector<TtfGlyph> glyphs;          // glyph 0 is the missing glyph
  std::map<uint16_t, uint16_t> charMap;  // code point to glyph index
  std::vector<std::pair<std::pair<uint16_t, uint16_t>, int16_t>> kerning;  // (left, right) glyphs, sorted
};

namespace ttf_detail {

inline void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v >> 8 & 0xFF));
  s.push_back(static_cast<char>(v & 0xFF));
}
inline void put32(std::string& s, uint32_t v) {
  put16(s, v >> 16);
  put16(s, v & 0xFFFF);
}
inline void set16(std::string& s, std::size_t at, uint32_t v) {
  s[at] = static_cast<char>(v >> 8 & 0xFF);
  s[at + 1] = static_cast<char>(v & 0xFF);
}

struct Box {
  int16_t x0 = INT16_MAX, y0 = INT16_MAX, x1 = INT16_MIN, y1 = INT16_MIN;
};

// The outline box of a glyph, through its components.
inline Box glyph_box(const std::vector<TtfGlyph>& glyphs, const TtfGlyph& g, int depth = 0) {
  Box b;
  for (const auto& c : g.contours)
    for (auto [x, y] : c) b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  for (uint16_t k : g.components) {
    if (k >= glyphs.size() || depth > 8) continue;
    const Box kb = glyph_box(glyphs, glyphs[k], depth + 1);
    const int16_t kx0 = static_cast<int16_t>(kb.x0 + g.componentDx), kx1 = static_cast<int16_t>(kb.x1 + g.componentDx);
    b = {std::min(b.x0, kx0), std::min(b.y0, kb.y0), std::max(b.x1, kx1), std::max(b.y1, kb.y1)};
  }
  return b;
}

inline std::string glyph_data(const std::vector<TtfGlyph>& glyphs, const TtfGlyph& g) {
  std::string out;
  const Box box = glyph_box(glyphs, g);
  if (!g.components.empty()) {
    put16(out, 0xFFFF);  // -1 contours: composite
    put16(out, static_cast<uint16_t>(box.x0)), put16(out, static_cast<uint16_t>(box.y0));
    put16(out, static_cast<uint16_t>(box.x1)), put16(out, static_cast<uint16_t>(box.y1));
    for (std::size_t i = 0; i < g.components.size(); ++i) {
      const uint16_t more = i + 1 < g.components.size() ? 0x20 : 0;
      put16(out, 0x0003 | more);  // 16-bit x/y offsets
      put16(out, g.components[i]);
      put16(out, static_cast<uint16_t>(g.componentDx)), put16(out, 0);
    }
    return out;
  }
  if (g.contours.empty()) return out;
  put16(out, static_cast<uint16_t>(g.contours.size()));
  put16(out, static_cast<uint16_t>(box.x0)), put16(out, static_cast<uint16_t>(box.y0));
  put16(out, static_cast<uint16_t>(box.x1)), put16(out, static_cast<uint16_t>(box.y1));
  uint16_t end = 0;
  for (const auto& c : g.contours) {
    end = static_cast<uint16_t>(end + c.size());
    put16(out, end - 1u);
  }
  put16(out, 0);  // no instructions
  std::size_t points = 0;
  for (const auto& c : g.contours) points += c.size();
  for (std::size_t i = 0; i < points; ++i) out.push_back(1);  // on curve, 16-bit deltas
  int16_t last = 0;
  for (const auto& c : g.contours)
    for (auto [x, y] : c) put16(out, static_cast<uint16_t>(x - last)), last = x;
  last = 0;
  for (const auto& c : g.contours)
    for (auto [x, y] : c) put16(out, static_cast<uint16_t>(y - last)), last = y;
  while (out.size() % 4) out.push_back(0);
  return out;
}

}  // namespace ttf_detail

// A rectangle contour, clockwise with y up.
inline std::vector<std::pair<int16_t, int16_t>> ttf_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

inline std::string build_ttf(const TtfFont& font) {
  using namespace ttf_detail;
  const uint16_t numGlyphs = static_cast<uint16_t>(font.glyphs.size());
  std::string glyf, loca;
  for (const TtfGlyph& g : font.glyphs) {
    put32(loca, static_cast<uint32_t>(glyf.size()));
    glyf += glyph_data(font.glyphs, g);
  }
  put32(loca, static_cast<uint32_t>(glyf.size()));

  std::string head;
  put32(head, 0x00010000), put32(head, 0), put32(head, 0), put32(head, 0x5F0F3CF5);
  put16(head, 0), put16(head, static_cast<uint16_t>(font.unitsPerEm));
  for (int i = 0; i < 4; ++i) put32(head, 0);  // created, modified
  for (int i = 0; i < 4; ++i) put16(head, 0);  // box
  put16(head, 0), put16(head, 8), put16(head, 2);
  put16(head, 1), put16(head, 0);  // long loca, glyph data format

  std::string hhea;
  put32(hhea, 0x00010000);
  put16(hhea, static_cast<uint16_t>(font.ascender)), put16(hhea, static_cast<uint16_t>(font.descender));
  put16(hhea, 0);
  for (int i = 0; i < 12; ++i) put16(hhea, 0);
  put16(hhea, numGlyphs);

  std::string maxp;
  put32(maxp, 0x00005000), put16(maxp, numGlyphs);

  std::string hmtx;
  for (const TtfGlyph& g : font.glyphs) put16(hmtx, g.advance), put16(hmtx, 0);

  // Format 4: one segment per mapped code point plus the final 0xFFFF one.
  std::vector<std::pair<uint16_t, uint16_t>> segs(font.charMap.begin(), font.charMap.end());
  segs.emplace_back(0xFFFF, 0);
  const uint16_t segCount = static_cast<uint16_t>(segs.size());
  uint16_t range = 1, selector = 0;
  while (range * 2 <= segCount) range *= 2, ++selector;
  std::string sub;
  put16(sub, 4), put16(sub, 16 + 8 * segCount), put16(sub, 0);
  put16(sub, 2 * segCount), put16(sub, 2 * range), put16(sub, selector), put16(sub, 2 * (segCount - range));
  for (auto [cp, g] : segs) put16(sub, cp);
  put16(sub, 0);
  for (auto [cp, g] : segs) put16(sub, cp);
  for (auto [cp, g] : segs) put16(sub, static_cast<uint16_t>(g - cp));
  for (std::size_t i = 0; i < segs.size(); ++i) put16(sub, 0);
  std::string cmap;
  put16(cmap, 0), put16(cmap, 1), put16(cmap, 3), put16(cmap, 1), put32(cmap, 12);
  cmap += sub;

  std::vector<std::pair<std::string, std::string>> tables = {
      {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
  if (!font.kerning.empty()) {
    std::string kern;
    put16(kern, 0), put16(kern, 1), put16(kern, 0);
    put16(kern, static_cast<uint16_t>(14 + 6 * font.kerning.size())), put16(kern, 1);
    put16(kern, static_cast<uint16_t>(font.kerning.size())), put16(kern, 0), put16(kern, 0), put16(kern, 0);
    for (auto [pair, value] : font.kerning) put16(kern, pair.first), put16(kern, pair.second), put16(kern, static_cast<uint16_t>(value));
    tables.emplace_back("kern", kern);
  }
  std::sort(tables.begin(), tables.end());

  std::string out;
  put32(out, 0x00010000), put16(out, static_cast<uint16_t>(tables.size())), put16(out, 0), put16(out, 0), put16(out, 0);
  uint32_t offset = static_cast<uint32_t>(12 + 16 * tables.size());
  for (auto& [tag, data] : tables) {
    out += tag;
    put32(out, 0), put32(out, offset), put32(out, static_cast<uint32_t>(data.size()));
    while (data.size() % 4) data.push_back(0);
    offset += static_cast<uint32_t>(data.size());
  }
  for (const auto& [tag, data] : tables) out += data;
  return out;
}

// Where a table starts in a file build_ttf made (offset, length), or (0, 0).
inline std::pair<uint32_t, uint32_t> ttf_table(const std::string& file, const char* tag) {
  auto u16 = [&](std::size_t at) { return uint32_t(uint8_t(file[at])) << 8 | uint8_t(file[at + 1]); };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  for (uint32_t i = 0; i < u16(4); ++i)
    if (file.compare(12 + 16 * i, 4, tag) == 0) return {u32(12 + 16 * i + 8), u32(12 + 16 * i + 12)};
  return {0, 0};
}

// A pixel-grid face on squares of `unit` font units: "H" as a 5 x 7 block
// letter, so its top is 7 squares high, and "I" as a one-square-wide bar.
inline TtfFont pixel_grid_face(int16_t unit = 128) {
  TtfFont f;
  f.glyphs.resize(3);
  const int16_t u = unit;
  f.glyphs[1].contours = {ttf_rect(0, 0, u, 7 * u), ttf_rect(4 * u, 0, 5 * u, 7 * u), ttf_rect(u, 3 * u, 4 * u, 4 * u)};
  f.glyphs[1].advance = static_cast<uint16_t>(6 * u);
  f.glyphs[2].contours = {ttf_rect(0, 0, u, 7 * u)};
  f.glyphs[2].advance = static_cast<uint16_t>(2 * u);
  f.charMap = {{'H', 1}, {'I', 2}};
  return f;
}

}  // namespace tavrin::test
