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

// In-place running maximum over a window of radius r along n values spaced by
// stride, clipped to the line (van Herk / Gil-Werman: the line padded with r
// zeros each side makes every window one whole block, so the cost does not
// grow with the radius).
void dilate_line(uint8_t* line, int64_t n, int64_t stride, int64_t r, std::vector<uint8_t>& fwd,
                 std::vector<uint8_t>& bwd) {
  if (r <= 0 || n <= 1) return;
  const int64_t block = 2 * r + 1, padded = n + 2 * r;
  fwd.assign(static_cast<std::size_t>(padded), 0);
  bwd.assign(static_cast<std::size_t>(padded), 0);
  auto value = [&](int64_t i) -> uint8_t { return i >= r && i < r + n ? line[(i - r) * stride] : 0; };
  for (int64_t i = 0; i < padded; ++i) fwd[i] = (i % block == 0) ? value(i) : std::max(fwd[i - 1], value(i));
  for (int64_t i = padded - 1; i >= 0; --i)
    bwd[i] = (i == padded - 1 || (i + 1) % block == 0) ? value(i) : std::max(bwd[i + 1], value(i));
  for (int64_t i = 0; i < n; ++i) line[i * stride] = std::max(bwd[i], fwd[i + 2 * r]);
}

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

  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const int h = glyph_for(e, 'H');
  if (stbtt_GetGlyphBox(&e.info, h, &x0, &y0, &x1, &y1) && y1 > 0) {
    e.capHeight = static_cast<float>(y1);
  } else {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&e.info, &ascent, &descent, &gap);
    e.capHeight = 0.7f * static_cast<float>(ascent);
  }
  // Without a cap height there is no scale to draw at.
  if (!(e.capHeight > 0)) return false;

  int d = 0;
  for (const char* c = "HMWEO04ab"; *c; ++c) {
    stbtt_vertex* vertices = nullptr;
    const int count = stbtt_GetGlyphShape(&e.info, glyph_for(e, static_cast<unsigned char>(*c)), &vertices);
    for (int i = 0; i < count; ++i) d = std::gcd(std::gcd(d, std::abs(int{vertices[i].x})), std::abs(int{vertices[i].y}));
    stbtt_FreeShape(&e.info, vertices);
  }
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

  struct Placed {
    int glyph;
    float x;
    int x0, y0, x1, y1;
  };
  std::vector<Placed> placed;
  placed.reserve(codePoints.size());
  float x = 0;
  int previous = 0;
  for (uint32_t cp : codePoints) {
    const int g = glyph_for(e, cp);
    if (previous != 0) x += static_cast<float>(stbtt_GetGlyphKernAdvance(&e.info, previous, g)) * K;
    if (grid) x = static_cast<float>(round_half_away(x));
    placed.push_back({g, x, 0, 0, 0, 0});
    x += static_cast<float>(advance_of(e, g)) * K + static_cast<float>(b) * static_cast<float>(style.letterSpacing);
    if (!(std::fabs(x) < kMaxCoordinate)) return {};
    previous = g;
  }
  const float penEnd = x;

  float left = 0, right = penEnd, ascent = 0, descent = 0;
  for (Placed& p : placed) {
    const float shift = grid ? 0.0f : p.x - std::floor(p.x);
    stbtt_GetGlyphBitmapBoxSubpixel(&e.info, p.glyph, K, K, shift, 0, &p.x0, &p.y0, &p.x1, &p.y1);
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
    stbtt_MakeGlyphBitmapSubpixel(&e.info, glyphBitmap.data(), gw, gh, gw, K, K, shift, 0, p.glyph);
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
    for (int64_t row = 0; row < H; ++row) dilate_line(canvas.data() + row * W, W, 1, boldRadius, fwd, bwd);
    const int64_t vertical = std::max<int64_t>(1, boldRadius / 2);
    for (int64_t col = 0; col < W; ++col) dilate_line(canvas.data() + col, H, W, vertical, fwd, bwd);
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
