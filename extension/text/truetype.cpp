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

// Running maxima over a window of radius r, clipped to the canvas (van Herk /
// Gil-Werman: a line padded with r zeros each side makes every window one
// whole block, so the cost does not grow with the radius). The lines are
// `lanes` side by side, value i of lane k at i * lanes + k: line holds them
// padded to n + 2r values, and out(i, b, f) writes value i of every lane, the
// larger of b[k] and f[k].
template <typename Out>
void running_max(int64_t n, int64_t r, int64_t lanes, const std::vector<uint8_t>& line,
                 std::vector<uint8_t>& fwd, std::vector<uint8_t>& bwd, Out&& out) {
  const int64_t block = 2 * r + 1, padded = n + 2 * r;
  fwd.resize(line.size());
  bwd.resize(line.size());
  const uint8_t* l = line.data();
  uint8_t* f = fwd.data();
  uint8_t* w = bwd.data();
  for (int64_t start = 0; start < padded; start += block) {
    const int64_t end = std::min(start + block, padded);
    std::copy_n(l + start * lanes, lanes, f + start * lanes);
    for (int64_t i = start + 1; i < end; ++i)
      for (int64_t k = 0; k < lanes; ++k)
        f[i * lanes + k] = std::max(f[(i - 1) * lanes + k], l[i * lanes + k]);
    std::copy_n(l + (end - 1) * lanes, lanes, w + (end - 1) * lanes);
    for (int64_t i = end - 2; i >= start; --i)
      for (int64_t k = 0; k < lanes; ++k)
        w[i * lanes + k] = std::max(w[(i + 1) * lanes + k], l[i * lanes + k]);
  }
  for (int64_t i = 0; i < n; ++i) out(i, w + i * lanes, f + (i + 2 * r) * lanes);
}

// Bold: each row of the W x H canvas dilated by r, then each column by v.
// Columns are taken 256 at a time, side by side, so that every pass reads
// adjacent bytes rather than one byte a row.
void dilate(std::vector<uint8_t>& canvas, int64_t W, int64_t H, int64_t r, int64_t v) {
  std::vector<uint8_t> line, fwd, bwd;
  if (r > 0 && W > 1) {
    for (int64_t y = 0; y < H; ++y) {
      uint8_t* row = canvas.data() + y * W;
      line.assign(static_cast<std::size_t>(W + 2 * r), 0);
      std::copy_n(row, W, line.begin() + r);
      running_max(W, r, 1, line, fwd, bwd,
                  [row](int64_t i, const uint8_t* b, const uint8_t* f) { row[i] = std::max(*b, *f); });
    }
  }
  if (v > 0 && H > 1) {
    for (int64_t first = 0; first < W; first += 256) {
      const int64_t lanes = std::min<int64_t>(256, W - first);
      line.assign(static_cast<std::size_t>((H + 2 * v) * lanes), 0);
      for (int64_t y = 0; y < H; ++y)
        std::copy_n(canvas.data() + y * W + first, lanes, line.begin() + (y + v) * lanes);
      uint8_t* base = canvas.data() + first;
      running_max(H, v, lanes, line, fwd, bwd,
                  [base, W, lanes](int64_t i, const uint8_t* b, const uint8_t* f) {
                    uint8_t* dst = base + i * W;
                    for (int64_t k = 0; k < lanes; ++k) dst[k] = std::max(b[k], f[k]);
                  });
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

// The line box, in cap heights around a glyph's pen position: a glyph whose
// points leave it is not drawn. It holds every glyph of the catalogue faces
// (at most 1.8 cap heights above the baseline, 0.9 below, 0.8 beside the
// advance, advances of 2.3) with room to spare, and bounds the work of a
// glyph by the letter height, whatever a font's outlines claim.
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
    placed.push_back({glyph_shape(e, g), x, advance});
    x += advance + static_cast<float>(b) * static_cast<float>(style.letterSpacing);
    if (!(std::fabs(x) < kMaxCoordinate)) return {};
    previous = g;
  }

  const int64_t boldRadius =
      !grid && style.bold ? std::max<int64_t>(1, static_cast<int64_t>(round_half_away(b * static_cast<double>(h) * 0.05))) : 0;
  const bool italic = !grid && style.italic;
  // An italic row leans by a fifth of its height above the baseline (y < 0).
  auto lean = [italic](int64_t y) -> int64_t {
    return italic ? static_cast<int64_t>(round_half_away(static_cast<float>(-y) * 0.21f)) : 0;
  };

  // Each glyph drawn into the pixels its points cover (as stb_truetype boxes
  // a glyph) and kept as the box of its ink, so that the canvas holds the
  // ink, not what boxes or advances claim around it. A glyph whose points
  // leave its line box is not a letter of this height and is not drawn.
  struct Ink {
    int64_t x = 0, y = 0;  // the ink's corner from the pen origin and the baseline
    int64_t w = 0, h = 0;
    std::vector<uint8_t> px;
  };
  std::vector<Ink> inks;
  std::vector<uint8_t> glyphBitmap;
  for (const Placed& p : placed) {
    const GlyphShape& s = p.shape;
    if (s.vertices.empty()) continue;
    const float shift = grid ? 0.0f : p.x - std::floor(p.x);
    const float fx0 = std::floor(static_cast<float>(s.x0) * K + shift),
                fx1 = std::ceil(static_cast<float>(s.x1) * K + shift);
    const float fy0 = std::floor(-static_cast<float>(s.y1) * K),
                fy1 = std::ceil(-static_cast<float>(s.y0) * K);
    if (fx0 < -kLineBeside * cap - 1 || fx1 > p.advance + kLineBeside * cap + 1 ||
        fy0 < -kLineAbove * cap - 1 || fy1 > kLineBelow * cap + 1)
      continue;
    // Inside the line box the scale guard keeps every side in range.
    const int x0 = static_cast<int>(fx0), x1 = static_cast<int>(fx1), y0 = static_cast<int>(fy0),
              y1 = static_cast<int>(fy1);
    const int gw = x1 - x0, gh = y1 - y0;
    if (gw < 1 || gh < 1) continue;
    if (!canvas_ok(gw, gh)) return {};  // beyond the cap as any canvas holding it
    glyphBitmap.assign(static_cast<std::size_t>(gw) * static_cast<std::size_t>(gh), 0);
    // The box's corner is the bitmap's origin, as in stb_truetype's own
    // glyph bitmaps.
    stbtt__bitmap bitmap{gw, gh, gw, glyphBitmap.data()};
    std::vector<stbtt_vertex> vertices = s.vertices;
    stbtt_Rasterize(&bitmap, 0.35f, vertices.data(), static_cast<int>(vertices.size()), K, K, shift, 0, x0,
                    y0, 1, e.info.userdata);
    int64_t l = gw, r = -1, t = gh, bottom = -1;
    for (int64_t gy = 0; gy < gh; ++gy)
      for (int64_t gx = 0; gx < gw; ++gx)
        if (glyphBitmap[static_cast<std::size_t>(gy * gw + gx)] != 0)
          l = std::min(l, gx), r = std::max(r, gx), t = std::min(t, gy), bottom = std::max(bottom, gy);
    if (r < 0) continue;
    Ink ink{static_cast<int64_t>(std::floor(p.x)) + x0 + l, y0 + t, r - l + 1, bottom - t + 1, {}};
    ink.px.resize(static_cast<std::size_t>(ink.w * ink.h));
    for (int64_t gy = 0; gy < ink.h; ++gy)
      std::copy_n(glyphBitmap.begin() + static_cast<std::ptrdiff_t>((t + gy) * gw + l), ink.w,
                  ink.px.begin() + static_cast<std::ptrdiff_t>(gy * ink.w));
    inks.push_back(std::move(ink));
  }
  if (inks.empty()) return {};

  // The canvas: the ink with room for bold, on cells whose edges keep their
  // places from the pen origin and the baseline (multiples of b).
  float ascent = 0, descent = 0;
  int64_t inkLeft = INT64_MAX, inkRight = INT64_MIN;
  for (const Ink& k : inks) {
    ascent = std::max(ascent, static_cast<float>(-k.y));
    descent = std::max(descent, static_cast<float>(k.y + k.h));
    inkLeft = std::min(inkLeft, k.x + lean(k.y + k.h - 1));
    inkRight = std::max(inkRight, k.x + k.w + lean(k.y));
  }
  const float fb = static_cast<float>(b), fr = static_cast<float>(boldRadius);
  const float rowsAbove = std::ceil((ascent + fb) / fb), rowsBelow = std::ceil((descent + fb) / fb);
  const float leftMargin = fb * std::ceil((fb - static_cast<float>(inkLeft) + fr) / fb);
  const float canvasWidth = fb * std::ceil((leftMargin + static_cast<float>(inkRight) + fb + fr) / fb);
  const float canvasHeight = fb * (rowsAbove + rowsBelow);
  if (!(canvasWidth < kMaxCoordinate && canvasHeight < kMaxCoordinate &&
        std::fabs(leftMargin) < kMaxCoordinate))
    return {};
  const int64_t W = static_cast<int64_t>(canvasWidth), H = static_cast<int64_t>(canvasHeight);
  if (W <= 0 || H <= 0 || !canvas_ok(W, H)) return {};
  const int64_t baselineRow = static_cast<int64_t>(fb * rowsAbove), margin = static_cast<int64_t>(leftMargin);

  std::vector<uint8_t> canvas(static_cast<std::size_t>(W * H), 0);
  for (const Ink& k : inks) {
    for (int64_t gy = 0; gy < k.h; ++gy) {
      const int64_t row = baselineRow + k.y + gy;
      uint8_t* dst = canvas.data() + row * W + margin + k.x + lean(k.y + gy);
      const uint8_t* src = k.px.data() + gy * k.w;
      for (int64_t gx = 0; gx < k.w; ++gx) dst[gx] = std::max(dst[gx], src[gx]);
    }
  }

  if (boldRadius > 0) {
    dilate(canvas, W, H, boldRadius, std::max<int64_t>(1, boldRadius / 2));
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

  // Each cell's ink over its b x b pixels, summed a row at a time.
  std::vector<uint32_t> ink(static_cast<std::size_t>(cw * ch), 0);
  for (int64_t y = 0; y < H; ++y) {
    uint32_t* cellRow = ink.data() + (y / b) * cw;
    const uint8_t* src = canvas.data() + y * W;
    for (int64_t c = 0; c < cw; ++c, src += b) {
      uint32_t sum = 0;
      for (int k = 0; k < b; ++k) sum += src[k];
      cellRow[c] += sum;
    }
  }
  const double full = static_cast<double>(b) * 255.0 * b;
  std::vector<double> coverage(ink.size());
  for (std::size_t i = 0; i < ink.size(); ++i) coverage[i] = static_cast<double>(ink[i]) / full;
  CellBitmap cells = CellsFromCoverage(coverage, static_cast<int32_t>(cw), static_cast<int32_t>(ch), style.weight);
  cells.baseline = static_cast<int32_t>(rowsAbove);
  return TrimCellBitmap(cells);
}

}  // namespace tavrin::ext::text
