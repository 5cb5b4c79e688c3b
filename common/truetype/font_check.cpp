// TrueType structure checks. stb_truetype follows every count and offset in
// the file without bounds checks, so a damaged file is refused here first.
#include "truetype/font_check.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrin::truetype {

namespace {

// Big-endian reads of one byte range (a table or the whole file).
class Span {
 public:
  Span() = default;
  Span(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

  uint64_t size() const { return size_; }
  bool has(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
  uint8_t u8(uint64_t o) const { return data_[o]; }
  uint16_t u16(uint64_t o) const { return static_cast<uint16_t>(data_[o] << 8 | data_[o + 1]); }
  int16_t s16(uint64_t o) const { return static_cast<int16_t>(u16(o)); }
  uint32_t u32(uint64_t o) const { return uint32_t{u16(o)} << 16 | u16(o + 2); }
  Span sub(uint64_t offset, uint64_t length) const { return Span(data_ + offset, length); }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

constexpr uint32_t tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

struct Table {
  bool present = false;
  Span span;
};

// The first directory entry with the tag, as stb_truetype finds it; an offset
// of 0 counts as absent there too.
bool find_table(const Span& file, uint32_t start, uint32_t wanted, Table& out) {
  const uint16_t count = file.u16(start + 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = start + 12 + 16 * uint64_t{i};
    if (file.u32(entry) != wanted) continue;
    const uint32_t offset = file.u32(entry + 8), length = file.u32(entry + 12);
    if (offset == 0) return true;
    if (!file.has(offset, length)) return false;
    out = {true, file.sub(offset, length)};
    return true;
  }
  return true;
}

// The range of a glyph's outline coordinates as stb_truetype holds them
// (16-bit), the origin included: the rasteriser's move and line vertices carry
// (0, 0) as their control point.
struct Box {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  void add(int32_t x, int32_t y) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
};

// A simple glyph: contour ends, instructions, flags and coordinates in range;
// points receives stb_truetype's vertex estimate for it, box its coordinates.
bool check_simple_glyph(const Span& g, int contours, uint64_t& points, Box& box) {
  const uint64_t ends = 10;
  if (!g.has(ends, 2 * uint64_t(contours) + 2)) return false;
  const uint64_t count = uint64_t{g.u16(ends + 2 * uint64_t(contours - 1))} + 1;
  uint64_t p = ends + 2 * uint64_t(contours);
  p += 2 + g.u16(p);
  std::vector<uint8_t> flags(count);
  for (uint64_t i = 0, repeat = 0; i < count; ++i) {
    if (repeat == 0) {
      if (!g.has(p, 1)) return false;
      flags[i] = g.u8(p++);
      if (flags[i] & 8) {
        if (!g.has(p, 1)) return false;
        repeat = g.u8(p++);
      }
    } else {
      flags[i] = flags[i - 1];
      --repeat;
    }
  }
  // stb_truetype starts a contour at the point after the previous contour's
  // end; one that starts on an off-curve point peeks at the next point, which
  // for the glyph's last point lies past its points. Walk the starts as it does.
  for (uint64_t i = 0, next = 0, j = 0; i < count; ++i) {
    if (i != next) continue;
    if (!(flags[i] & 1)) {
      if (i + 1 >= count) return false;
      if (flags[i + 1] & 1) ++i;
    }
    if (j > uint64_t(contours)) return false;
    next = uint64_t{g.u16(ends + 2 * j)} + 1;
    ++j;
  }
  uint64_t need = p;
  for (uint8_t f : flags) need += (f & 2) ? 1 : (f & 16) ? 0 : 2;
  for (uint8_t f : flags) need += (f & 4) ? 1 : (f & 32) ? 0 : 2;
  if (need > g.size()) return false;
  // Coordinates are deltas summed in 32 bits and kept as 16-bit values; per
  // axis one flag bit marks a byte delta, another its sign or a repeat.
  auto axis = [&](uint8_t shortBit, uint8_t sameBit) {
    std::vector<int16_t> values(count);
    int32_t v = 0;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t f = flags[i];
      if (f & shortBit) {
        const int32_t d = g.u8(p++);
        v += (f & sameBit) ? d : -d;
      } else if (!(f & sameBit)) {
        v += g.s16(p);
        p += 2;
      }
      values[i] = static_cast<int16_t>(v);
    }
    return values;
  };
  const std::vector<int16_t> xs = axis(2, 16), ys = axis(4, 32);
  for (uint64_t i = 0; i < count; ++i) box.add(xs[i], ys[i]);
  points = count + 2 * uint64_t(contours);
  return true;
}

// One part of a composite glyph and the transform stb_truetype applies to it.
struct Component {
  uint16_t glyph;
  float mtx[6];
};

// The component's box through its transform, or false when a coordinate would
// leave the 16-bit range the rasteriser stores it in.
bool transform_box(const Component& c, const Box& in, Box& out) {
  const float* t = c.mtx;
  const float m = std::sqrt(t[0] * t[0] + t[1] * t[1]), n = std::sqrt(t[2] * t[2] + t[3] * t[3]);
  for (int32_t x : {in.x0, in.x1}) {
    for (int32_t y : {in.y0, in.y1}) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float tx = m * (t[0] * fx + t[2] * fy + t[4]), ty = n * (t[1] * fx + t[3] * fy + t[5]);
      if (!(tx >= -32768.0f && tx <= 32767.0f && ty >= -32768.0f && ty <= 32767.0f)) return false;
      out.add(static_cast<int32_t>(tx), static_cast<int32_t>(ty));
    }
  }
  return true;
}

// Glyph outlines: loca in order and inside glyf, every glyph readable, and
// composites free of cycles and of unbounded expansion.
bool check_glyphs(const Table& loca, const Table& glyf, uint32_t numGlyphs, bool longOffsets) {
  const uint64_t entry = longOffsets ? 4 : 2;
  if (!loca.span.has(0, (uint64_t{numGlyphs} + 1) * entry)) return false;
  auto offset = [&](uint32_t g) -> uint64_t {
    return longOffsets ? loca.span.u32(g * entry) : uint64_t{loca.span.u16(g * entry)} * 2;
  };
  std::vector<std::vector<Component>> components(numGlyphs);
  std::vector<uint64_t> points(numGlyphs, 0);
  std::vector<Box> boxes(numGlyphs);
  for (uint32_t g = 0; g < numGlyphs; ++g) {
    const uint64_t from = offset(g), to = offset(g + 1);
    if (from > to || to > glyf.span.size()) return false;
    if (from == to) continue;
    const Span glyph = glyf.span.sub(from, to - from);
    if (!glyph.has(0, 10)) return false;
    const int contours = glyph.s16(0);
    if (contours > 0) {
      if (!check_simple_glyph(glyph, contours, points[g], boxes[g])) return false;
    } else if (contours < 0) {
      uint64_t p = 10;
      for (bool more = true; more;) {
        if (!glyph.has(p, 4)) return false;
        const uint16_t flags = glyph.u16(p);
        // Components placed by matching points are not supported by the
        // rasteriser, which stops on them.
        if (!(flags & 2)) return false;
        Component c{glyph.u16(p + 2), {1, 0, 0, 1, 0, 0}};
        p += 4;
        const uint64_t args = (flags & 1) ? 4 : 2;
        const uint64_t scale = (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
        if (!glyph.has(p, args + scale)) return false;
        if (flags & 1) {
          c.mtx[4] = glyph.s16(p), c.mtx[5] = glyph.s16(p + 2);
        } else {
          c.mtx[4] = static_cast<int8_t>(glyph.u8(p)), c.mtx[5] = static_cast<int8_t>(glyph.u8(p + 1));
        }
        p += args;
        auto f2dot14 = [&](uint64_t at) { return static_cast<float>(glyph.s16(at)) / 16384.0f; };
        if (flags & 8) {
          c.mtx[0] = c.mtx[3] = f2dot14(p);
        } else if (flags & 0x40) {
          c.mtx[0] = f2dot14(p), c.mtx[3] = f2dot14(p + 2);
        } else if (flags & 0x80) {
          c.mtx[0] = f2dot14(p), c.mtx[1] = f2dot14(p + 2), c.mtx[2] = f2dot14(p + 4), c.mtx[3] = f2dot14(p + 6);
        }
        p += scale;
        components[g].push_back(c);
        more = flags & 0x20;
      }
    }
  }

  // Expanded vertex counts, depth first; a glyph on its own path is a cycle.
  constexpr uint64_t kMaxPoints = 1u << 22;
  enum : uint8_t { kNew, kOpen, kDone };
  std::vector<uint8_t> state(numGlyphs, kNew);
  struct Frame {
    uint32_t glyph;
    std::size_t next;
  };
  std::vector<Frame> stack;
  for (uint32_t root = 0; root < numGlyphs; ++root) {
    if (state[root] != kNew) continue;
    stack.push_back({root, 0});
    state[root] = kOpen;
    while (!stack.empty()) {
      Frame& top = stack.back();
      const auto& kids = components[top.glyph];
      if (top.next < kids.size()) {
        const uint16_t child = kids[top.next++].glyph;
        if (child >= numGlyphs) continue;
        if (state[child] == kOpen) return false;
        if (state[child] == kNew) {
          state[child] = kOpen;
          stack.push_back({child, 0});
        }
        continue;
      }
      uint64_t total = points[top.glyph];
      for (const Component& c : kids) {
        if (c.glyph >= numGlyphs || points[c.glyph] == 0) continue;
        total += points[c.glyph];
        if (!transform_box(c, boxes[c.glyph], boxes[top.glyph])) return false;
      }
      if (total > kMaxPoints) return false;
      points[top.glyph] = total;
      state[top.glyph] = kDone;
      stack.pop_back();
    }
  }
  return true;
}

// The character map subtable stb_truetype picks (the last Unicode one).
bool check_cmap(const Table& cmap) {
  const Span& c = cmap.span;
  if (!c.has(0, 4)) return false;
  const uint16_t count = c.u16(2);
  if (!c.has(4, 8 * uint64_t{count})) return false;
  uint64_t chosen = 0;
  for (uint16_t i = 0; i < count; ++i) {
    const uint64_t record = 4 + 8 * uint64_t{i};
    const uint16_t platform = c.u16(record), encoding = c.u16(record + 2);
    if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) chosen = c.u32(record + 4);
  }
  if (chosen == 0 || !c.has(chosen, 2)) return false;
  const Span m = c.sub(chosen, c.size() - chosen);
  switch (m.u16(0)) {
    case 0:
      return m.has(0, 6) && m.u16(2) <= m.size();
    case 6:
      return m.has(0, 10) && m.has(10, 2 * uint64_t{m.u16(8)});
    case 12:
    case 13:
      return m.has(0, 16) && m.has(16, 12 * uint64_t{m.u32(12)});
    case 4: {
      if (!m.has(0, 14)) return false;
      const uint32_t segs = m.u16(6) >> 1;
      if (segs == 0 || !m.has(0, 16 + 8 * uint64_t{segs})) return false;
      // The binary search trusts these three fields; only their canonical
      // values keep it inside the segment arrays.
      uint32_t range = 1, selector = 0;
      while (range * 2 <= segs) {
        range *= 2;
        ++selector;
      }
      if (m.u16(8) != 2 * range || m.u16(10) != selector || m.u16(12) != 2 * (segs - range)) return false;
      const uint64_t ends = 14, starts = 16 + 2 * uint64_t{segs}, rangeOffsets = 16 + 6 * uint64_t{segs};
      for (uint32_t i = 0; i < segs; ++i) {
        const uint16_t end = m.u16(ends + 2 * i), start = m.u16(starts + 2 * i);
        const uint16_t ro = m.u16(rangeOffsets + 2 * i);
        if (ro == 0 || start > end) continue;
        if (!m.has(rangeOffsets + 2 * i + ro + 2 * uint64_t(end - start), 2)) return false;
      }
      return true;
    }
    default:
      return false;  // formats the lookup does not read
  }
}

bool check_kern(const Table& kern) {
  if (!kern.present) return true;
  const Span& k = kern.span;
  if (!k.has(0, 4)) return false;
  if (k.u16(2) < 1) return true;
  if (!k.has(0, 10)) return false;
  if (k.u16(8) != 1) return true;
  return k.has(0, 12) && k.has(18, 6 * uint64_t{k.u16(10)});
}

// Coverage table: the largest index it can return, or -1 for none.
bool check_coverage(const Span& t, uint64_t at, int64_t& maxIndex) {
  maxIndex = -1;
  if (!t.has(at, 4)) return false;
  const uint16_t format = t.u16(at), count = t.u16(at + 2);
  if (format == 1) {
    if (!t.has(at + 4, 2 * uint64_t{count})) return false;
    maxIndex = int64_t{count} - 1;
  } else if (format == 2) {
    if (!t.has(at + 4, 6 * uint64_t{count})) return false;
    for (uint16_t i = 0; i < count; ++i) {
      const uint64_t r = at + 4 + 6 * uint64_t{i};
      const uint16_t start = t.u16(r), end = t.u16(r + 2);
      if (start <= end) maxIndex = std::max<int64_t>(maxIndex, int64_t{t.u16(r + 4)} + end - start);
    }
  }
  return true;
}

bool check_class_def(const Span& t, uint64_t at) {
  if (!t.has(at, 2)) return false;
  const uint16_t format = t.u16(at);
  if (format == 1) return t.has(at, 6) && t.has(at + 6, 2 * uint64_t{t.u16(at + 4)});
  if (format == 2) return t.has(at, 4) && t.has(at + 4, 6 * uint64_t{t.u16(at + 2)});
  return true;
}

// The pair-adjustment lookups the kerning query walks.
bool check_gpos(const Table& gpos) {
  if (!gpos.present) return true;
  const Span& t = gpos.span;
  if (!t.has(0, 4)) return false;
  if (t.u16(0) != 1 || t.u16(2) != 0) return true;
  if (!t.has(0, 10)) return false;
  const uint64_t list = t.u16(8);
  if (!t.has(list, 2) || !t.has(list + 2, 2 * uint64_t{t.u16(list)})) return false;
  for (uint16_t i = 0, lookups = t.u16(list); i < lookups; ++i) {
    const uint64_t lookup = list + t.u16(list + 2 + 2 * uint64_t{i});
    if (!t.has(lookup, 6)) return false;
    if (t.u16(lookup) != 2) continue;
    const uint16_t subtables = t.u16(lookup + 4);
    if (!t.has(lookup + 6, 2 * uint64_t{subtables})) return false;
    for (uint16_t j = 0; j < subtables; ++j) {
      const uint64_t sub = lookup + t.u16(lookup + 6 + 2 * uint64_t{j});
      if (!t.has(sub, 4)) return false;
      int64_t maxIndex = -1;
      if (!check_coverage(t, sub + t.u16(sub + 2), maxIndex)) return false;
      if (maxIndex < 0) continue;
      const uint16_t format = t.u16(sub);
      if (format != 1 && format != 2) continue;
      if (!t.has(sub, 8) || t.u16(sub + 4) != 4 || t.u16(sub + 6) != 0) continue;
      if (format == 1) {
        if (!t.has(sub + 10, 2 * uint64_t(maxIndex + 1))) return false;
        const uint16_t pairSets = t.u16(sub + 8);
        for (int64_t ci = 0; ci <= maxIndex; ++ci) {
          const uint64_t set = sub + t.u16(sub + 10 + 2 * uint64_t(ci));
          if (!t.has(set, 2)) return false;
          if (ci < pairSets && !t.has(set + 2, 4 * uint64_t{t.u16(set)})) return false;
        }
      } else {
        if (!t.has(sub, 16)) return false;
        if (!check_class_def(t, sub + t.u16(sub + 8)) || !check_class_def(t, sub + t.u16(sub + 10))) return false;
        if (!t.has(sub + 16, 2 * uint64_t{t.u16(sub + 12)} * t.u16(sub + 14))) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool CheckTrueTypeFile(std::string_view bytes, uint32_t& fontStart) {
  const Span file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (bytes.size() > 0x7FFFFFFF || !file.has(0, 12)) return false;
  const uint32_t kind = file.u32(0);
  if (kind == tag("ttcf")) {
    if (!file.has(0, 16) || (file.u32(4) != 0x00010000 && file.u32(4) != 0x00020000) || file.u32(8) == 0) return false;
    fontStart = file.u32(12);
  } else if (kind == 0x00010000 || kind == tag("true") || kind == tag("1\0\0\0")) {
    fontStart = 0;
  } else {
    return false;  // not a TrueType outline font (CFF outlines included)
  }
  if (!file.has(fontStart, 12) || !file.has(fontStart + 12, 16 * uint64_t{file.u16(fontStart + 4)})) return false;

  Table cmap, head, hhea, hmtx, maxp, loca, glyf, kern, gpos;
  const std::pair<uint32_t, Table*> tables[] = {{tag("cmap"), &cmap}, {tag("head"), &head}, {tag("hhea"), &hhea},
                                                {tag("hmtx"), &hmtx}, {tag("maxp"), &maxp}, {tag("loca"), &loca},
                                                {tag("glyf"), &glyf}, {tag("kern"), &kern}, {tag("GPOS"), &gpos}};
  for (const auto& [wanted, table] : tables)
    if (!find_table(file, fontStart, wanted, *table)) return false;
  for (const Table* required : {&cmap, &head, &hhea, &hmtx, &maxp, &loca, &glyf})
    if (!required->present) return false;

  if (!head.span.has(0, 54) || head.span.u16(50) > 1) return false;
  if (!maxp.span.has(0, 6) || maxp.span.u16(4) == 0) return false;
  if (!hhea.span.has(0, 36)) return false;
  const uint16_t longMetrics = hhea.span.u16(34);
  if (longMetrics == 0 || !hmtx.span.has(0, 4 * uint64_t{longMetrics})) return false;
  return check_glyphs(loca, glyf, maxp.span.u16(4), head.span.u16(50) == 1) && check_cmap(cmap) &&
         check_kern(kern) && check_gpos(gpos);
}

}  // namespace tavrin::truetype
