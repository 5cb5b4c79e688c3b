// TrueType fonts through stb_truetype: loading and caching, the pixel-grid
// probe and the supersampled line renderer.
#include "text/truetype.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>

#include "truetype/font_check.hpp"

namespace tavrin::ext::text {

namespace {

std::mutex cache_mutex;
std::map<std::string, std::unique_ptr<TrueTypeFontEntry>> truetype_cache;

uint16_t be16(const std::string& bytes, uint64_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}

// The glyph for a code point; indices past the font's glyph count (a damaged
// character map) become the missing glyph 0.
int glyph_for(const TrueTypeFontEntry& e, uint32_t cp) {
  const int g = stbtt_FindGlyphIndex(&e.info, static_cast<int>(cp));
  return g > 0 && g < e.numGlyphs ? g : 0;
}

// The advance of a glyph from its own long metric, or the last one.
int advance_of(const TrueTypeFontEntry& e, int glyph) {
  const int metric = std::min(glyph, e.longMetrics - 1);
  return be16(e.bytes, static_cast<uint64_t>(e.info.hmtx) + 4 * static_cast<uint64_t>(metric));
}

// In-place running maximum over a window of radius r along each of the count
// lines of n values (the values of one line spaced by step, the lines by
// stride), clipped to the line (van Herk / Gil-Werman: a line padded with r
// zeros each side makes every window one whole block, so the cost does not
// grow with the radius). Lines whose values are spaced (the columns of the
// canvas) are taken a band of up to 256 at a time, with the band's values side
// by side in fwd and bwd, so that every pass reads adjacent bytes rather than
// one byte a row; lines of adjacent values (the rows) one at a time.
void dilate_lines(uint8_t* canvas, int64_t count, int64_t stride, int64_t n, int64_t step, int64_t r,
                  std::vector<uint8_t>& fwd, std::vector<uint8_t>& bwd) {
  if (r <= 0 || n <= 1) return;
  const int64_t block = 2 * r + 1, padded = n + 2 * r, band = step == 1 ? 1 : 256;
  for (int64_t first = 0; first < count; first += band) {
    const int64_t lines = std::min(band, count - first);
    fwd.assign(static_cast<std::size_t>(padded * lines), 0);
    bwd.assign(static_cast<std::size_t>(padded * lines), 0);
    // Value i of the padded lines of the band, for line k: fwd and bwd hold
    // value i of line k at i * lines + k.
    auto at = [&](int64_t i) -> const uint8_t* { return canvas + (i - r) * step + first * stride; };
    for (int64_t i = 0; i < padded; ++i) {
      uint8_t* f = fwd.data() + i * lines;
      const bool inside = i >= r && i < r + n;
      const uint8_t* src = inside ? at(i) : nullptr;
      const bool start = i % block == 0;
      for (int64_t k = 0; k < lines; ++k) {
        const uint8_t v = inside ? src[k * stride] : 0;
        f[k] = start ? v : std::max(f[k - lines], v);
      }
    }
    for (int64_t i = padded - 1; i >= 0; --i) {
      uint8_t* b = bwd.data() + i * lines;
      const bool inside = i >= r && i < r + n;
      const uint8_t* src = inside ? at(i) : nullptr;
      const bool end = i == padded - 1 || (i + 1) % block == 0;
      for (int64_t k = 0; k < lines; ++k) {
        const uint8_t v = inside ? src[k * stride] : 0;
        b[k] = end ? v : std::max(b[k + lines], v);
      }
    }
    for (int64_t i = 0; i < n; ++i) {
      uint8_t* dst = canvas + i * step + first * stride;
      const uint8_t* b = bwd.data() + i * lines;
      const uint8_t* f = fwd.data() + (i + 2 * r) * lines;
      for (int64_t k = 0; k < lines; ++k) dst[k * stride] = std::max(b[k], f[k]);
    }
  }
}

// A glyph's outline in font units and the box of its points, on and off the
// curve: the curves stay inside it, so it bounds the ink whatever the glyph's
// header claims. Empty for a glyph without points.
struct GlyphShape {
  std::vector<stbtt_vertex> vertices;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int onCurveTop = 0;  // the highest point on the curve itself
};

GlyphShape glyph_shape(const TrueTypeFontEntry& e, int glyph) {
  GlyphShape s;
  stbtt_vertex* v = nullptr;
  const int count = stbtt_GetGlyphShape(&e.info, glyph, &v);
  if (count > 0) s.vertices.assign(v, v + count);
  stbtt_FreeShape(&e.info, v);
  bool first = true;
  auto take = [&](int x, int y) {
    s.x0 = first ? x : std::min(s.x0, x), s.x1 = first ? x : std::max(s.x1, x);
    s.y0 = first ? y : std::min(s.y0, y), s.y1 = first ? y : std::max(s.y1, y);
    first = false;
  };
  for (const stbtt_vertex& p : s.vertices) {
    s.onCurveTop = first ? p.y : std::max<int>(s.onCurveTop, p.y);
    take(p.x, p.y);
    if (p.type == STBTT_vcurve || p.type == STBTT_vcubic) take(p.cx, p.cy);
    if (p.type == STBTT_vcubic) take(p.cx1, p.cy1);
  }
  return s;
}

// The line box, in cap heights around a glyph's pen position, outside which
// no ink is drawn: it holds every glyph of the catalogue faces (at most 1.8
// cap heights above the baseline, 0.9 below, 0.8 beside the advance, advances
// of 2.3) with room to spare, and bounds the canvas, and so the work, by the
// letter height and the number of characters, whatever a font's outlines and
// metrics claim.
constexpr float kLineAbove = 3, kLineBelow = 2, kLineBeside = 2;
// The largest advance and kerning, in cap heights.
constexpr float kMaxAdvance = 4, kMaxKerning = 2;

// The largest value a supersampled coordinate may take before the canvas is
// certainly beyond the cap; keeps every float-to-int conversion in range.
constexpr double kMaxCoordinate = 1 << 30;

}  // namespace

bool MakeTrueTypeFontEntry(std::string bytes, TrueTypeFontEntry& e) {
  uint32_t start = 0;
  if (!truetype::CheckTrueTypeFile(bytes, start)) return false;
  e.bytes = std::move(bytes);
  auto* data = reinterpret_cast<unsigned char*>(e.bytes.data());
  if (!stbtt_InitFont(&e.info, data, static_cast<int>(start))) return false;
  e.numGlyphs = e.info.numGlyphs;
  e.longMetrics = be16(e.bytes, static_cast<uint64_t>(e.info.hhea) + 34);

  // The cap height is the top of the H's box, unless that box does not hold
  // the H's outline (a damaged header), then the top of the outline's points.
  const int hGlyph = glyph_for(e, 'H');
  const GlyphShape h = glyph_shape(e, hGlyph);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const bool boxed = stbtt_GetGlyphBox(&e.info, hGlyph, &x0, &y0, &x1, &y1) != 0;
  if (boxed && y1 > 0 && (h.vertices.empty() || y1 >= h.onCurveTop)) {
    e.capHeight = static_cast<float>(y1);
  } else if (!h.vertices.empty() && h.y1 > 0) {
    e.capHeight = static_cast<float>(h.y1);
  } else {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&e.info, &ascent, &descent, &gap);
    e.capHeight = 0.7f * static_cast<float>(ascent);
  }
  // Without a cap height there is no scale to draw at.
  if (!(e.capHeight > 0)) return false;

  int d = 0;
  for (const char* c = "HMWEO04ab"; *c; ++c)
    for (const stbtt_vertex& v : glyph_shape(e, glyph_for(e, static_cast<unsigned char>(*c))).vertices)
      d = std::gcd(std::gcd(d, std::abs(int{v.x})), std::abs(int{v.y}));
  if (d > 0) {
    const float rows = e.capHeight / static_cast<float>(d);
    const float g = static_cast<float>(round_half_away(rows));
    if (g >= 3 && g <= 16 && std::fabs(rows - g) < 0.01f) {
      e.gridUnit = d;
      e.gridCapRows = static_cast<int32_t>(g);
    }
  }
  return true;
}

const TrueTypeFontEntry* LoadTrueTypeFont(const std::string& path) {
  const std::lock_guard<std::mutex> lock(cache_mutex);
  if (auto it = truetype_cache.find(path); it != truetype_cache.end()) return it->second.get();
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return nullptr;
  auto entry = std::make_unique<TrueTypeFontEntry>();
  if (!MakeTrueTypeFontEntry(std::move(*bytes), *entry)) return nullptr;
  return truetype_cache.emplace(path, std::move(entry)).first->second.get();
}

CellBitmap CellsFromCoverage(const std::vector<double>& coverage, int32_t width, int32_t height, int32_t weight) {
  static constexpr double kThresholds[] = {0.62, 0.5, 0.4, 0.3, 0.2};
  const double threshold = kThresholds[std::clamp<int64_t>(int64_t{weight} + 2, 0, 4)];
  auto at = [&](int64_t x, int64_t y) -> double {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return coverage[static_cast<std::size_t>(y * width + x)];
  };
  CellBitmap cells;
  cells.width = width;
  cells.height = height;
  cells.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      const double c = at(x, y);
      bool covered = c >= threshold;
      if (!covered && c >= 0.1) {
        // A thin stroke that no cell fully covers still shows as its ridge.
        const double l = at(x - 1, y), r = at(x + 1, y), u = at(x, y - 1), d = at(x, y + 1);
        covered = (c >= l && c >= r && c > std::min(l, r) + 0.05) || (c >= u && c >= d && c > std::min(u, d) + 0.05);
      }
      cells.cells[static_cast<std::size_t>(y * width + x)] = covered;
    }
  }
  return cells;
}

int SupersamplingFactor(const TrueTypeFontEntry& e, int32_t letterHeight) {
  return e.gridUnit > 0 || letterHeight <= 20 ? 8 : 4;
}

CellBitmap RenderTrueTypeLine(const TrueTypeFontEntry& e, const std::vector<uint32_t>& codePoints,
                              const TextStyle& style) {
  const bool grid = e.gridUnit > 0;
  const int64_t h = style.letterHeight;
  const int b = SupersamplingFactor(e, style.letterHeight);
  const int64_t cellsPerSquare = grid ? std::max<int64_t>(1, static_cast<int64_t>(round_half_away(
                                                                 static_cast<double>(h) / e.gridCapRows)))
                                      : 0;
  const float K = grid ? static_cast<float>(cellsPerSquare * 8) / static_cast<float>(e.gridUnit)
                       : static_cast<float>(h * b) / e.capHeight;
  // Font units reach 32767: beyond this scale some coordinate leaves every
  // canvas the cap allows.
  if (!(static_cast<double>(K) * 32768.0 < kMaxCoordinate)) return {};

  // The cap height on the canvas: the unit of the line box.
  const float cap = e.capHeight * K;
  struct Placed {
    GlyphShape shape;
    float x, advance;
    int x0, y0, x1, y1;  // the pixel box drawn, from the pen position's pixel
  };
  std::vector<Placed> placed;
  placed.reserve(codePoints.size());
  float x = 0;
  int previous = 0;
  for (uint32_t cp : codePoints) {
    const int g = glyph_for(e, cp);
    if (previous != 0)
      x += std::clamp(static_cast<float>(stbtt_GetGlyphKernAdvance(&e.info, previous, g)) * K,
                      -kMaxKerning * cap, kMaxKerning * cap);
    if (grid) x = static_cast<float>(round_half_away(x));
    const float advance = std::min(static_cast<float>(advance_of(e, g)) * K, kMaxAdvance * cap);
    placed.push_back({glyph_shape(e, g), x, advance, 0, 0, 0, 0});
    x += advance + static_cast<float>(b) * static_cast<float>(style.letterSpacing);
    if (!(std::fabs(x) < kMaxCoordinate)) return {};
    previous = g;
  }
  const float penEnd = x;

  float left = 0, right = penEnd, ascent = 0, descent = 0;
  for (Placed& p : placed) {
    const float shift = grid ? 0.0f : p.x - std::floor(p.x);
    const GlyphShape& s = p.shape;
    if (!s.vertices.empty()) {
      // The pixels the points cover (as stb_truetype boxes a glyph), within
      // the line box. The scale guard keeps the unclipped sides in range.
      const float fk = K;
      p.x0 = static_cast<int>(
          std::max(std::floor(static_cast<float>(s.x0) * fk + shift), std::floor(-kLineBeside * cap)));
      p.x1 = static_cast<int>(std::min(std::ceil(static_cast<float>(s.x1) * fk + shift),
                                       std::ceil(p.advance + kLineBeside * cap)));
      p.y0 = static_cast<int>(
          std::max(std::floor(-static_cast<float>(s.y1) * fk), std::floor(-kLineAbove * cap)));
      p.y1 =
          static_cast<int>(std::min(std::ceil(-static_cast<float>(s.y0) * fk), std::ceil(kLineBelow * cap)));
    }
    const float fx = std::floor(p.x);
    left = std::min(left, fx + static_cast<float>(p.x0));
    right = std::max(right, fx + static_cast<float>(p.x1));
    ascent = std::max(ascent, static_cast<float>(-p.y0));
    descent = std::max(descent, static_cast<float>(p.y1));
  }

  const int64_t boldRadius =
      !grid && style.bold ? std::max<int64_t>(1, static_cast<int64_t>(round_half_away(b * static_cast<double>(h) * 0.05))) : 0;
  const bool italic = !grid && style.italic;
  const float fb = static_cast<float>(b), fr = static_cast<float>(boldRadius);
  const float rowsAbove = std::ceil((ascent + fb) / fb), rowsBelow = std::ceil((descent + fb) / fb);
  const float leftMargin = fb * std::ceil((fb - left + fr + (italic ? descent * 0.21f : 0.0f)) / fb);
  const float canvasWidth = fb * std::ceil((leftMargin + right + fb + fr + (italic ? ascent * 0.21f : 0.0f)) / fb);
  const float canvasHeight = fb * (rowsAbove + rowsBelow);
  if (!(canvasWidth < kMaxCoordinate && canvasHeight < kMaxCoordinate && leftMargin < kMaxCoordinate)) return {};
  const int64_t W = static_cast<int64_t>(canvasWidth), H = static_cast<int64_t>(canvasHeight);
  if (W <= 0 || H <= 0 || !canvas_ok(W, H)) return {};
  const int64_t baselineRow = static_cast<int64_t>(fb * rowsAbove), margin = static_cast<int64_t>(leftMargin);

  std::vector<uint8_t> canvas(static_cast<std::size_t>(W * H), 0);
  std::vector<uint8_t> glyphBitmap;
  for (const Placed& p : placed) {
    const int gw = p.x1 - p.x0, gh = p.y1 - p.y0;
    if (gw < 1 || gh < 1) continue;
    const float shift = grid ? 0.0f : p.x - std::floor(p.x);
    glyphBitmap.assign(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
    // The outline drawn into its clipped box: the box's corner is the
    // bitmap's origin, as stb_truetype's own glyph bitmaps place it.
    stbtt__bitmap bitmap{gw, gh, gw, glyphBitmap.data()};
    std::vector<stbtt_vertex> vertices = p.shape.vertices;
    stbtt_Rasterize(&bitmap, 0.35f, vertices.data(), static_cast<int>(vertices.size()), K, K, shift, 0, p.x0,
                    p.y0, 1, e.info.userdata);
    const int64_t col0 = margin + static_cast<int64_t>(std::floor(p.x)) + p.x0, row0 = baselineRow + p.y0;
    for (int64_t gy = 0; gy < gh; ++gy) {
      const int64_t row = row0 + gy;
      if (row < 0 || row >= H) continue;
      const int64_t lean =
          italic ? static_cast<int64_t>(round_half_away(static_cast<float>(baselineRow - row) * 0.21f)) : 0;
      uint8_t* dst = canvas.data() + row * W;
      const uint8_t* src = glyphBitmap.data() + gy * gw;
      for (int64_t gx = 0; gx < gw; ++gx) {
        const int64_t col = col0 + gx + lean;
        if (src[gx] == 0 || col < 0 || col >= W) continue;
        dst[col] = std::max(dst[col], src[gx]);
      }
    }
  }

  if (boldRadius > 0) {
    std::vector<uint8_t> fwd, bwd;
    // Along the rows, then down the columns.
    dilate_lines(canvas.data(), H, W, W, 1, boldRadius, fwd, bwd);
    dilate_lines(canvas.data(), W, 1, H, W, std::max<int64_t>(1, boldRadius / 2), fwd, bwd);
  }

  const int64_t cw = W / b, ch = H / b;
  if (grid) {
    CellBitmap cells;
    cells.width = static_cast<int32_t>(cw);
    cells.height = static_cast<int32_t>(ch);
    cells.baseline = static_cast<int32_t>(rowsAbove);
    cells.cells.resize(static_cast<std::size_t>(cw * ch));
    for (int64_t y = 0; y < ch; ++y)
      for (int64_t c = 0; c < cw; ++c)
        cells.cells[static_cast<std::size_t>(y * cw + c)] = canvas[static_cast<std::size_t>((b * y + b / 2) * W + b * c + b / 2)] >= 128;
    return SynthesizeBoldItalic(TrimCellBitmap(cells), style.bold ? static_cast<int32_t>(std::min<int64_t>(cellsPerSquare, kMaxCanvasPixels)) : 0,
                                style.italic);
  }

  std::vector<double> coverage(static_cast<std::size_t>(cw * ch), 0.0);
  for (int64_t y = 0; y < H; ++y)
    for (int64_t col = 0; col < W; ++col) coverage[static_cast<std::size_t>((y / b) * cw + col / b)] += canvas[static_cast<std::size_t>(y * W + col)];
  const double full = static_cast<double>(b) * 255.0 * b;
  for (double& c : coverage) c /= full;
  CellBitmap cells = CellsFromCoverage(coverage, static_cast<int32_t>(cw), static_cast<int32_t>(ch), style.weight);
  cells.baseline = static_cast<int32_t>(rowsAbove);
  return TrimCellBitmap(cells);
}

}  // namespace tavrin::ext::text
