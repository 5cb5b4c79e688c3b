// Draws the chart symbol set (spSymbols) and the 8-pixel preview cell sprites.
//   chart_symbols_gen <font.ttf> <sprites folder>
// Every symbol is a black glyph with a one-pixel white halo on a transparent
// ground, so it reads on any thread colour. The glyphs are picked greedily
// from geometric marks and the font's letters, digits and signs so that every
// two differ in at least a tenth of the 16-pixel glyph box; the 8-pixel
// quarter glyphs are 3 x 4 patterns three pixels apart.
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Makes symbol strips and preview cell sprites as PNG files. Candidate ink patterns are tried in a
// fixed order, and one is kept as a Mask only if it lies far enough from each one kept before, so
// the order of the candidates decides which symbols exist and which frame they get. The larger and
// smaller strips are then derived from the two picked sets, frame for frame. Both sets must reach
// kGlyphs before a file is written, since this is the frame count of every strip.
constexpr int kGlyphs = 120;

// A glyph: core pixels (ink) of a w x h box, halo grown around them.
struct Mask {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // 0 none, 1 halo, 2 ink
  // Pixels lie row by row, and a place outside the box reads as 0.
  uint8_t at(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[y * w + x]; }
};

// The ink list must hold w * h entries. Halo goes to the eight neighbours of an ink pixel but is
// cut off at the box, so the callers leave a one-pixel border free of ink.
Mask with_halo(int w, int h, const std::vector<uint8_t>& ink) {
  Mask m{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 0)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (ink[y * w + x]) {
        m.px[y * w + x] = 2;
        continue;
      }
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx >= 0 && yy >= 0 && xx < w && yy < h && ink[yy * w + xx]) m.px[y * w + x] = 1;
        }
    }
  return m;
}

// Pixels whose ink differs, and pixels whose halo differs.
int ink_distance(const Mask& a, const Mask& b) {
  int d = 0;
  // Both masks must have the same size, as the loop runs over the first one's pixels.
  for (size_t i = 0; i < a.px.size(); ++i) d += (a.px[i] == 2) != (b.px[i] == 2);
  return d;
}
// Counted apart from the ink, so that two symbols must differ in their white outline as well as in
// their black core.
int halo_distance(const Mask& a, const Mask& b) {
  int d = 0;
  for (size_t i = 0; i < a.px.size(); ++i) d += (a.px[i] == 1) != (b.px[i] == 1);
  return d;
}

using Shape = std::function<bool(double, double)>;

// Ink of a shape over the inner (w - 2) x (h - 2) area, 4 x 4 samples a pixel.
std::vector<uint8_t> rasterise(int w, int h, const Shape& s) {
  std::vector<uint8_t> ink(static_cast<size_t>(w) * h, 0);
  const int iw = w - 2, ih = h - 2;
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      // Samples are passed as fractions of the inner area. In a box 10 wide the inner width is 8,
      // so the first sample lies at x = 0.125 / 8, about 0.016.
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          hits += s((x + (sx + 0.5) / 4) / iw, (y + (sy + 0.5) / 4) / ih) ? 1 : 0;
      // A pixel is ink when at least half of its 16 samples hit. The shift by one leaves the
      // border for the halo.
      ink[(y + 1) * w + x + 1] = hits >= 8;
    }
  return ink;
}

// Distance from (x, y) to the segment from a to b. Clamping t keeps the nearest point between the
// ends; the ends must differ, or the division is by zero.
double seg(double x, double y, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// The shapes work in a unit box with y running downwards. Their order matters, because pick_full
// prefers earlier candidates.
std::vector<Shape> geometric() {
  const double t = 0.14;  // stroke, in box units
  auto in = [](double v, double a, double b) { return v >= a && v <= b; };
  std::vector<Shape> s;
  s.push_back([=](double x, double y) { return in(x, .1, .9) && in(y, .1, .9); });  // filled square
  s.push_back([=](double x, double y) { return std::hypot(x - .5, y - .5) <= .42; });  // disc
  // The half width grows from .02 at the top, y = .1, to .42 at y = .9.
  s.push_back([=](double x, double y) { return y >= .1 && std::abs(x - .5) <= (y - .1) * .5 + .02; });  // triangle
  s.push_back([=](double x, double y) { return std::abs(x - .5) + std::abs(y - .5) <= .45; });  // diamond
  s.push_back([=](double x, double y) {
    // The upright sides are thicker in box units because the inner area is narrower than high: in
    // pick_full, .196 * 8 and .14 * 10 both come to about 1.5 pixels.
    return (in(x, .1, .9) && in(y, .1, .9)) && !(in(x, .1 + t * 1.4, .9 - t * 1.4) && in(y, .1 + t, .9 - t));
  });  // square outline
  s.push_back([=](double x, double y) { return std::abs(std::hypot(x - .5, y - .5) - .36) <= t * .8; });  // ring
  // The factors even out the two arms in the same way: half widths of .126 * 8 and .098 * 10 are
  // both about one pixel.
  s.push_back([=](double x, double y) { return std::abs(x - .5) <= t * .9 || std::abs(y - .5) <= t * .7; });  // plus
  s.push_back([=](double x, double y) {
    return seg(x, y, .1, .1, .9, .9) <= t || seg(x, y, .9, .1, .1, .9) <= t;
  });  // cross
  s.push_back([=](double x, double y) { return y <= .9 && std::abs(x - .5) <= (.9 - y) * .5 + .02; });  // down
  s.push_back([=](double x, double y) { return in(x, .1, .5) && in(y, .1, .9); });  // left half
  s.push_back([=](double x, double y) { return in(x, .1, .9) && in(y, .1, .5); });  // top half
  s.push_back([=](double x, double y) { return x + y <= 1.0 && in(x, .1, .9) && in(y, .1, .9); });  // corner
  s.push_back([=](double, double y) { return in(y, .1, .3) || in(y, .45, .6) || in(y, .75, .9); });  // bars
  s.push_back([=](double x, double) { return in(x, .1, .3) || in(x, .7, .9); });  // two columns
  s.push_back([=](double x, double y) { return std::hypot(x - .5, y - .5) <= .22; });  // dot
  s.push_back([=](double x, double y) {
    return std::abs(std::abs(x - .5) + std::abs(y - .5) - .36) <= t * .8;
  });  // diamond outline
  return s;
}

// Letters, digits and signs of the font, fitted into the inner area.
std::vector<std::vector<uint8_t>> font_glyphs(const std::vector<unsigned char>& ttf, int w, int h) {
  std::vector<std::vector<uint8_t>> out;
  stbtt_fontinfo font;
  // A font that cannot be read gives no glyphs. The 16 shapes and their 32 variants then make 48
  // candidates at most, below kGlyphs, so main stops with an error.
  if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) return out;
  // Listed by preference: of two glyphs that look alike, pick_full keeps the earlier.
  const std::string chars =
      "AHKMNRSTVWXYZBEFGJLPQUCDO23456789abdeghkmnpqrstuwyz#%&@?$<>=/*^~{}[]()!;";
  const int iw = w - 2, ih = h - 2;
  for (char ch : chars) {
    int bw = 0, bh = 0, xo = 0, yo = 0;
    // Drawn far larger than needed, at 10 * 1.25 * 4 = 50 pixels for a box 12 high, then averaged
    // down below.
    const float scale = stbtt_ScaleForPixelHeight(&font, static_cast<float>(ih) * 1.25f * 4);
    unsigned char* bmp = stbtt_GetCodepointBitmap(&font, 0, scale, ch, &bw, &bh, &xo, &yo);
    if (!bmp || bw < 1 || bh < 1) continue;
    // Fit the glyph's box into the inner area, keeping its shape.
    const double fit = std::min(static_cast<double>(iw) / bw, static_cast<double>(ih) / bh) * 4;
    // The factors of 4 cancel out. A 30 x 36 bitmap in the 8 x 10 area is scaled by 8 / 30, giving
    // 8 x 10 after rounding 9.6. The lower bound of 1 keeps very thin signs.
    const int gw = std::max(1, static_cast<int>(std::lround(bw * fit / 4))), gh = std::max(1, static_cast<int>(std::lround(bh * fit / 4)));
    std::vector<uint8_t> ink(static_cast<size_t>(w) * h, 0);
    // Centres the glyph; an odd pixel left over goes to the right or the bottom.
    const int ox = 1 + (iw - gw) / 2, oy = 1 + (ih - gh) / 2;
    for (int y = 0; y < gh; ++y)
      for (int x = 0; x < gw; ++x) {
        int sum = 0, n = 0;
        // Each target pixel averages its own block of the bitmap: with 36 rows shrunk to 10, row 0
        // takes rows 0 to 2 and row 1 takes rows 3 to 6. The max gives at least one source row
        // when the bitmap is smaller than the target.
        for (int sy = y * bh / gh; sy < std::max(y * bh / gh + 1, (y + 1) * bh / gh); ++sy)
          for (int sx = x * bw / gw; sx < std::max(x * bw / gw + 1, (x + 1) * bw / gw); ++sx) {
            sum += bmp[sy * bw + sx];
            ++n;
          }
        // Ink from a mean coverage above 100 of 255, less than half, so that thin strokes survive
        // the shrinking.
        ink[(oy + y) * w + ox + x] = sum > n * 100;
      }
    stbtt_FreeBitmap(bmp, nullptr);
    out.push_back(std::move(ink));
  }
  return out;
}

std::vector<Mask> pick_full(const std::vector<unsigned char>& ttf) {
  // The box has 10 * 12 = 120 pixels, so 13 is just over a tenth of it.
  constexpr int w = 10, h = 12, minDistance = 13;
  std::vector<std::vector<uint8_t>> candidates;
  for (const Shape& s : geometric()) candidates.push_back(rasterise(w, h, s));
  for (auto& g : font_glyphs(ttf, w, h)) candidates.push_back(std::move(g));
  // Then the marks again with a dot or a bar added, for large charts.
  const size_t base = candidates.size();
  // Runs to the count taken before the loop, because the list grows inside it and variants must
  // not get variants of their own.
  for (size_t i = 0; i < base; ++i)
    for (int variant = 0; variant < 2; ++variant) {
      // A copy, as push_back may move the list. The flip turns ink into blank and blank into ink,
      // in a 4 x 4 block at the middle or in the top two inner rows of 8. Either changes 16
      // pixels, enough to pass the ink distance from its own base.
      std::vector<uint8_t> v = candidates[i];
      for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
          if (variant == 0 ? (y >= 4 && y <= 7 && x >= 3 && x <= 6) : (y == 1 || y == 2)) v[y * w + x] ^= 1;
      candidates.push_back(v);
    }
  std::vector<Mask> picked;
  for (const auto& ink : candidates) {
    // Marks with fewer than 6 ink pixels are passed over before any comparison.
    if (std::count(ink.begin(), ink.end(), 1) < 6) continue;
    const Mask m = with_halo(w, h, ink);
    // Both distances must hold against every symbol kept so far. The first candidate has nothing
    // to be compared with and is kept.
    const bool apart = std::all_of(picked.begin(), picked.end(), [&](const Mask& p) {
      return ink_distance(m, p) >= minDistance && halo_distance(m, p) >= minDistance;
    });
    if (apart) picked.push_back(m);
    if (picked.size() == kGlyphs) break;
  }
  return picked;
}

std::vector<Mask> pick_quarter() {
  constexpr int w = 5, h = 6;
  std::vector<std::pair<int, int>> order;  // (score, pattern) of 3 x 4 patterns
  // Each of the 12 bits is one pixel of the inner area, so this covers all patterns but the blank
  // one.
  for (int bits = 1; bits < 4096; ++bits) {
    const int n = __builtin_popcount(bits);
    if (n < 3 || n > 9) continue;
    // Patterns nearest to 6 ink pixels come first, then the smaller number. The factor 8192
    // exceeds any pattern, so the two never mix: 63 has six bits and scores 63, while 31 has five
    // and scores 8192 + 31 = 8223.
    order.push_back({std::abs(n - 6) * 8192 + bits, bits});
  }
  std::sort(order.begin(), order.end());
  std::vector<Mask> picked;
  for (auto [score, bits] : order) {
    // Bit i goes to column i % 3 and row i / 3 inside the border: bit 4 lands at index 2 * 5 + 2 =
    // 12.
    std::vector<uint8_t> ink(w * h, 0);
    for (int i = 0; i < 12; ++i)
      if (bits >> i & 1) ink[(1 + i / 3) * w + 1 + i % 3] = 1;
    const Mask m = with_halo(w, h, ink);
    const bool apart = std::all_of(picked.begin(), picked.end(), [&](const Mask& p) {
      return ink_distance(m, p) >= 3 && halo_distance(m, p) >= 3;
    });
    if (apart) picked.push_back(m);
    if (picked.size() == kGlyphs) break;
  }
  return picked;
}

// Repeats each pixel as an f x f block, so the halo also becomes f pixels wide.
Mask scaled(const Mask& m, int f) {
  Mask s{m.w * f, m.h * f, std::vector<uint8_t>(static_cast<size_t>(m.w) * m.h * f * f)};
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) s.px[y * s.w + x] = m.at(x / f, y / f);
  return s;
}

// The list must not be empty and its masks must share one size, since the first sets the width and
// height for all.
bool write_strip(const std::string& path, const std::vector<Mask>& frames) {
  const int w = frames[0].w, h = frames[0].h, n = static_cast<int>(frames.size());
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * n * h * 4, 0);
  for (int f = 0; f < n; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t v = frames[f].at(x, y);
        if (v == 0) continue;
        // The frames stand side by side, so a row spans all of them. With 120 frames 10 wide,
        // pixel (2, 1) of frame 3 starts at (1200 + 30 + 2) * 4 = 4928.
        uint8_t* p = &rgba[(static_cast<size_t>(y) * w * n + f * w + x) * 4];
        p[0] = p[1] = p[2] = v == 2 ? 0 : 255;
        p[3] = 255;
      }
  return stbi_write_png(path.c_str(), w * n, h, 4, rgba.data(), w * n * 4) != 0;
}

// A 10 x 10 sprite in four equal frames, white where the thread colour shows.
bool write_cell_sprite(const std::string& path, const std::function<int(int, int)>& grey) {
  constexpr int s = 10, frames = 4;
  std::vector<uint8_t> rgba(s * s * frames * 4, 0);
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) {
        const int g = grey(x, y);
        // A negative grey leaves the pixel transparent, as the buffer starts at zero.
        if (g < 0) continue;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * s * frames + f * s + x) * 4];
        p[0] = p[1] = p[2] = static_cast<uint8_t>(g);
        p[3] = 255;
      }
  return stbi_write_png(path.c_str(), s * frames, s, 4, rgba.data(), s * frames * 4) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chart_symbols_gen <font.ttf> <sprites folder>\n");
    return 2;
  }
  std::vector<unsigned char> ttf;
  if (FILE* f = std::fopen(argv[1], "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) ttf.insert(ttf.end(), buf, buf + n);
    std::fclose(f);
  }
  const std::vector<Mask> full = pick_full(ttf), quarter = pick_quarter();
  // Checked before the first write, so a shortage leaves the files in the sprites folder as they
  // were.
  if (full.size() != kGlyphs || quarter.size() != kGlyphs) {
    std::fprintf(stderr, "chart_symbols_gen: only %zu full and %zu quarter glyphs\n", full.size(), quarter.size());
    return 1;
  }
  const std::string dir = std::string(argv[2]) + "/";
  std::vector<Mask> big, tiny, dot;
  for (const Mask& m : full) big.push_back(scaled(m, 2));
  for (const Mask& m : quarter) {
    // All halo, with ink in the centre if the quarter glyph has ink in either middle pixel of its
    // centre column.
    Mask t{3, 3, std::vector<uint8_t>(9, 1)};
    t.px[4] = m.at(2, 3) == 2 || m.at(2, 2) == 2 ? 2 : 1;
    tiny.push_back(t);
    // One pixel has no room for a pattern, so every frame is plain ink.
    dot.push_back(Mask{1, 1, {2}});
  }
  // The first write that fails stops the ones after it, here and below, and main returns 1.
  bool ok = write_strip(dir + "symbols_16.png", full) && write_strip(dir + "symbols_8.png", quarter) &&
            write_strip(dir + "symbols_32.png", big) && write_strip(dir + "symbols_4.png", tiny) &&
            write_strip(dir + "symbols_2.png", dot);
  // Preview cells: the cell covers pixels 1-8 of the 10 x 10 sprite.
  const auto inside = [](int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  // The cell's second diagonal runs from (8, 1) to (1, 8), where x + y is 9.
  ok = ok && write_cell_sprite(dir + "stitch_whole.png", [&](int x, int y) {
         if (!inside(x, y, 1, 1, 8, 8)) return -1;
         return (x == y || x + y == 9) ? 215 : 255;  // the stitch's cross
       });
  ok = ok && write_cell_sprite(dir + "stitch_tile.png", [&](int x, int y) {
         if (!inside(x, y, 1, 1, 8, 8)) return -1;
         return ((x == 1 || x == 8) && (y == 1 || y == 8)) ? 225 : 255;  // the fabric's holes
       });
  // Top left pixels of the quarters; at 4 x 4 each they fill pixels 1 to 8 without overlap.
  const int quarters[4][2] = {{1, 1}, {5, 1}, {1, 5}, {5, 5}};
  const char* names[4] = {"stitch_quarter_tl.png", "stitch_quarter_tr.png", "stitch_quarter_bl.png",
                          "stitch_quarter_br.png"};
  for (int k = 0; k < 4 && ok; ++k) {
    const int qx = quarters[k][0], qy = quarters[k][1];
    ok = write_cell_sprite(dir + names[k], [&](int x, int y) {
      if (!inside(x, y, qx, qy, qx + 3, qy + 3)) return -1;
      // Measured from the quarter's own corner, so the line runs from top left to bottom right in
      // all four.
      return (x - qx == y - qy) ? 215 : 255;
    });
  }
  return ok ? 0 : 1;
}
