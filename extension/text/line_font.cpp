// Line fonts: the ".lines" reader, its cache and the stroke renderer.
#include "text/line_font.hpp"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <mutex>
#include <set>

namespace tavrin::ext::text {

namespace {

// Switches the calling thread to the "C" locale while numbers are read, so
// "." is the decimal point whatever the program's locale.
class CLocaleScope {
 public:
  // If the locale cannot be created, c_ stays null and the thread keeps the locale it had.
  CLocaleScope() : c_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
    if (c_) previous_ = ::uselocale(c_);
  }
  // The old locale goes back before the new one is freed, because a locale still in use must not
  // be freed.
  ~CLocaleScope() {
    if (!c_) return;
    ::uselocale(previous_);
    ::freelocale(c_);
  }
  // A copy would restore and free the same locale twice.
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t c_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

// Reads one "x,y" point at the start of text. sscanf measures its whole input,
// so a long line is read through a window; a point that runs to the window's
// edge is read again from the full text.
bool scan_point(const char* text, std::size_t length, LinePoint& point, std::size_t& used) {
  constexpr std::size_t kWindow = 256;
  char window[kWindow + 1];
  const std::size_t take = std::min(length, kWindow);
  std::memcpy(window, text, take);
  window[take] = '\0';
  int n = 0;
  // %n is not counted in sscanf's result, hence 2. A match ending exactly at the window's edge is
  // not accepted while more text follows, as 12.3 could be the start of 12.34.
  if (std::sscanf(window, "%lf,%lf%n", &point.x, &point.y, &n) == 2 &&
      (static_cast<std::size_t>(n) < take || take == length)) {
    used = static_cast<std::size_t>(n);
    return true;
  }
  // The window already held the whole text, so a second read could not do better.
  if (take == length) return false;
  const std::string rest(text, length);
  n = 0;
  if (std::sscanf(rest.c_str(), "%lf,%lf%n", &point.x, &point.y, &n) != 2) return false;
  used = static_cast<std::size_t>(n);
  return true;
}

// Reads the strokes after a glyph line's code point and advance; the first
// token that is not a space, "|" or a point ends the line.
void scan_strokes(const std::string& line, std::size_t pos, LineGlyph& glyph, LineFont& font) {
  // There is always an open stroke for points to join. A repeated or trailing "|" leaves an empty
  // stroke, which the renderer passes over.
  glyph.strokes.emplace_back();
  while (pos < line.size()) {
    const char c = line[pos];
    if (c == ' ') {
      ++pos;
    } else if (c == '|') {
      glyph.strokes.emplace_back();
      ++pos;
    } else {
      LinePoint p{};
      std::size_t used = 0;
      if (!scan_point(line.c_str() + pos, line.size() - pos, p, used)) break;
      // A NaN y leaves both bounds alone, since std::min and std::max keep their first argument
      // when the comparison is false.
      font.minY = std::min(font.minY, p.y);
      font.maxY = std::max(font.maxY, p.y);
      glyph.strokes.back().push_back(p);
      pos += used;
    }
  }
}

// Guards line_font_cache. Entries are not removed or replaced, so a pointer handed out by
// LoadLineFont stays good after the lock is released.
std::mutex cache_mutex;
std::map<std::string, std::unique_ptr<LineFont>> line_font_cache;

}  // namespace

bool ParseLineFont(std::string_view data, LineFont& font) {
  const CLocaleScope c_locale;
  bool header = false, any_glyph = false;
  std::string line;
  // With no final line feed, end is the data's size and start passes it, ending the loop. With
  // one, a last empty line is read and skipped.
  for (std::size_t start = 0; start <= data.size();) {
    std::size_t end = data.find('\n', start);
    if (end == std::string_view::npos) end = data.size();
    line.clear();
    for (std::size_t i = start; i < end; ++i)
      if (data[i] != '\r') line.push_back(data[i]);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // Lines reach sscanf only without embedded NULs, as a C string would end.
    line.resize(std::strlen(line.c_str()));

    if (!header) {
      double top = 0, base = 0;
      // Until a valid header is found, other lines are dropped, glyph lines included. Requiring
      // top < base also refuses NaN and keeps the divisor in RenderLineFontText above zero.
      if (std::sscanf(line.c_str(), "top %lf base %lf", &top, &base) == 2 && top < base) {
        header = true;
        font.top = font.minY = top;
        font.base = font.maxY = base;
      }
      continue;
    }
    long code = 0;
    double advance = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "%ld %lf%n", &code, &advance, &used) != 2) continue;
    // Checked before the cast, so a code too large for the map's key is skipped and not wrapped
    // onto another glyph.
    if (code < std::numeric_limits<int32_t>::min() || code > std::numeric_limits<int32_t>::max()) continue;
    LineGlyph glyph;
    glyph.advance = advance;
    scan_strokes(line, static_cast<std::size_t>(used), glyph, font);
    // A repeated code point replaces the earlier glyph, though the points of both have already
    // widened minY and maxY.
    font.glyphs[static_cast<int32_t>(code)] = std::move(glyph);
    any_glyph = true;
  }
  return header && any_glyph;
}

const LineFont* LoadLineFont(const std::string& path) {
  // Held through reading and parsing, so two threads asking for one path load it once; requests
  // for other fonts wait meanwhile.
  const std::lock_guard<std::mutex> lock(cache_mutex);
  // The key is the path as given, so a file changed on disk is not read again once cached.
  if (auto it = line_font_cache.find(path); it != line_font_cache.end()) return it->second.get();
  const std::optional<std::string> data = ReadWholeFile(path);
  if (!data) return nullptr;
  auto font = std::make_unique<LineFont>();
  if (!ParseLineFont(*data, *font)) return nullptr;
  return line_font_cache.emplace(path, std::move(font)).first->second.get();
}

LineTextResult RenderLineFontText(const LineFont& font, std::string_view text, const TextStyle& style) {
  // Cells per font unit: the distance from top to base becomes letterHeight. With top 0, base 20
  // and a height of 10, s is 0.5.
  const double s = style.letterHeight / (font.base - font.top);
  const double shear = style.italic ? static_cast<double>(0.21f) : 0.0;
  // Uses the widened bounds, so strokes outside top and base get room as well.
  const double lineHeight = std::ceil((font.maxY - font.minY) * s) + style.lineSpacing;

  // A coordinate that leaves the 32-bit range (an absurd height or spacing, a
  // NaN in the file) makes its line draw nothing.
  auto to_half_cells = [](double v, int64_t& out) {
    const double r = round_half_away(2 * v);
    // Written as a negated range test so that NaN fails too; converting such a value to an integer
    // would be undefined.
    if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int64_t>(r);
    return true;
  };

  struct Seg {
    int64_t x1, y1, x2, y2;
  };
  std::vector<std::vector<Seg>> lines;
  const std::vector<std::vector<uint32_t>> decoded = SplitTextLines(text);
  for (std::size_t index = 0; index < decoded.size(); ++index) {
    const double lineOffset = static_cast<double>(index) * lineHeight;
    // Added for blank lines too, so the indexes of lines match those of decoded.
    std::vector<Seg>& segs = lines.emplace_back();
    double pen = 0;
    bool fits = true;
    for (uint32_t cp : decoded[index]) {
      auto it = cp <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
                    ? font.glyphs.find(static_cast<int32_t>(cp))
                    : font.glyphs.end();
      // An unknown character is drawn as '?'; if the font lacks that too, it is skipped and the
      // pen does not move.
      if (it == font.glyphs.end()) it = font.glyphs.find('?');
      if (it == font.glyphs.end()) continue;
      const LineGlyph& glyph = it->second;
      for (const auto& stroke : glyph.strokes) {
        // Starts at the second point, so a stroke of one point draws nothing.
        for (std::size_t k = 1; k < stroke.size() && fits; ++k) {
          const LinePoint a = stroke[k - 1], b = stroke[k];
          Seg seg{};
          // The slant is zero at the base and grows upwards: 20 units above it, x moves by 4.2
          // units. y is measured from minY, which puts the font's highest point at 0.
          fits = to_half_cells((a.x + (font.base - a.y) * shear) * s + pen, seg.x1) &&
                 to_half_cells((a.y - font.minY) * s + lineOffset, seg.y1) &&
                 to_half_cells((b.x + (font.base - b.y) * shear) * s + pen, seg.x2) &&
                 to_half_cells((b.y - font.minY) * s + lineOffset, seg.y2);
          // Points that round to the same half cell would give a stitch of no length.
          if (fits && (seg.x1 != seg.x2 || seg.y1 != seg.y2)) segs.push_back(seg);
        }
      }
      // The pen stays an unrounded number of cells, so rounding errors do not add up along the
      // line. With s 0.5, advance 20 and spacing 1 it moves 10 + 1 - 1 = 10.
      pen += s * glyph.advance + style.letterSpacing - 1;
    }
    // Also drops the segments added before the bad coordinate, so a line is drawn whole or not at
    // all.
    if (!fits) segs.clear();
  }

  std::vector<int64_t> minX(lines.size()), width(lines.size());
  int64_t maxWidth = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    int64_t lo = std::numeric_limits<int64_t>::max(), hi = std::numeric_limits<int64_t>::min();
    for (const Seg& seg : lines[i]) {
      lo = std::min({lo, seg.x1, seg.x2});
      hi = std::max({hi, seg.x1, seg.x2});
    }
    minX[i] = lo;
    width[i] = hi - lo;
    maxWidth = std::max(maxWidth, width[i]);
  }

  struct SegLess {
    bool operator()(const Seg& a, const Seg& b) const {
      return std::tie(a.x1, a.y1, a.x2, a.y2) < std::tie(b.x1, b.y1, b.x2, b.y2);
    }
  };
  std::set<Seg, SegLess> unique;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int64_t shift = style.alignment == TAVRIN_TEXT_ALIGN_CENTRE  ? (maxWidth - width[i]) / 2
                    : style.alignment == TAVRIN_TEXT_ALIGN_RIGHT ? maxWidth - width[i]
                                                                 : 0;
    shift -= minX[i];
    for (Seg seg : lines[i]) {
      seg.x1 += shift;
      seg.x2 += shift;
      // Gives each segment one direction, so a stroke drawn there and back is a single entry in
      // the set.
      if (std::tie(seg.x2, seg.y2) < std::tie(seg.x1, seg.y1)) {
        std::swap(seg.x1, seg.x2);
        std::swap(seg.y1, seg.y2);
      }
      unique.insert(seg);
    }
  }

  LineTextResult result;
  if (unique.empty()) return result;
  int64_t lx = std::numeric_limits<int64_t>::max(), ly = lx, hx = std::numeric_limits<int64_t>::min(), hy = hx;
  for (const Seg& seg : unique) {
    lx = std::min({lx, seg.x1, seg.x2});
    ly = std::min({ly, seg.y1, seg.y2});
    hx = std::max({hx, seg.x1, seg.x2});
    hy = std::max({hy, seg.y1, seg.y2});
  }
  // Keep every coordinate's parity so cell corners stay on even values.
  const int64_t px = ((lx % 2) + 2) % 2, py = ((ly % 2) + 2) % 2;
  // With ly 5 and hy 12, py is 1: the shift of -4 is even, 5 becomes 1 and 12 becomes 8, which is
  // also the span.
  const int64_t spanX = hx - lx + px, spanY = hy - ly + py;
  if (spanX >= std::numeric_limits<int32_t>::max() || spanY >= std::numeric_limits<int32_t>::max()) {
    result.tooLarge = true;
    return result;
  }
  result.segments.reserve(unique.size());
  for (const Seg& seg : unique) {
    result.segments.push_back({static_cast<int32_t>(seg.x1 + px - lx), static_cast<int32_t>(seg.y1 + py - ly),
                               static_cast<int32_t>(seg.x2 + px - lx), static_cast<int32_t>(seg.y2 + py - ly)});
  }
  // Half cells rounded up to whole ones; the minimum of 1 gives a purely vertical line a width.
  result.width = static_cast<int32_t>(std::max<int64_t>(1, (spanX + 1) / 2));
  result.height = static_cast<int32_t>(std::max<int64_t>(1, (spanY + 1) / 2));
  return result;
}

}  // namespace tavrin::ext::text
