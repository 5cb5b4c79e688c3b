// TrueType fonts (stb_truetype), the glyph cache, text layout and drawing.
#include <stb_truetype.h>
#include <array>
#include <fstream>
#include <limits>
#include <string>
#include <unordered_map>

#include "gfx_internal.hpp"
#include "rt/files.hpp"
#include "rt/gfx_text.hpp"

namespace rt::gfx::detail {
namespace {

// One rendered character. xoff and yoff lead from the pen position on the baseline to the bitmap's
// top left corner, so yoff is usually negative; advance stays unrounded.
struct Glyph {
  std::vector<uint32_t> px;  // white, coverage in alpha
  int w = 0, h = 0, xoff = 0, yoff = 0;
  float advance = 0;
};

// A loaded font with its caches. info points into file, so file must not be resized or freed while
// info is in use.
struct FontRec {
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
  float scale = 0;
  int ascent = 0;       // pixels from the line top to the baseline
  int line_height = 0;  // pixels
  std::map<int, Glyph> glyphs;
  // Lookups already made: the glyphs of ASCII code points (map nodes stay
  // put), and kerning in font units, per pair of ASCII code points (kNoKern
  // where not yet asked) and per other pair.
  std::array<const Glyph*, 128> ascii{};
  std::vector<int> kern_ascii;
  std::unordered_map<uint64_t, int> kern_other;
  // The widths of unwrapped texts already measured: labels are measured
  // every frame, and a font's metrics never change.
  std::unordered_map<std::string, int> widths;
  bool alive = false;
};

// Bounds the memory taken by changing texts such as counters; string_width_ext empties the table
// once it is this full.
constexpr std::size_t kMaxKeptWidths = 4096;

// Zero cannot mark an unasked pair, as it is the usual answer for pairs without kerning.
constexpr int kNoKern = std::numeric_limits<int>::min();

// Kerning between code points a and b in pixels, as stb_truetype gives it.
float kern(FontRec& f, int a, int b) {
  int k;
  if (a >= 0 && a < 128 && b >= 0 && b < 128) {
    // The 16384 entries are set up on the first ASCII pair, so a font that is never asked does not
    // pay for them.
    if (f.kern_ascii.empty()) f.kern_ascii.assign(128 * 128, kNoKern);
    // One row of 128 per first character: "AV" is at 65 * 128 + 86 = 8406.
    int& slot = f.kern_ascii[static_cast<size_t>(a * 128 + b)];
    if (slot == kNoKern) slot = stbtt_GetCodepointKernAdvance(&f.info, a, b);
    k = slot;
  } else {
    // Both go through uint32_t first, or a negative b would be sign-extended over the half that
    // holds a.
    uint64_t key = (uint64_t{static_cast<uint32_t>(a)} << 32) | static_cast<uint32_t>(b);
    auto it = f.kern_other.find(key);
    if (it == f.kern_other.end())
      it = f.kern_other.emplace(key, stbtt_GetCodepointKernAdvance(&f.info, a, b)).first;
    k = it->second;
  }
  return f.scale * static_cast<float>(k);
}

// The font list and the text settings. A font's id is its index in recs; the fallback is kept
// apart and has no id, so it cannot be selected or deleted by handle.
struct Fonts {
  std::vector<std::unique_ptr<FontRec>> recs;
  NameMap<Font> names;
  std::unique_ptr<FontRec> fallback;
  bool fallback_tried = false;
  Font current;
  int halign = fa_left, valign = fa_top;
};
Fonts& fonts() {
  static Fonts f;
  return f;
}

// Returns null for anything that cannot be used as a font. The size is in points: 12 becomes 12 *
// 96 / 72 = 16 pixels to the em.
std::unique_ptr<FontRec> load_font(const std::string& path, double size) {
  // The negated comparison refuses NaN along with zero and negative sizes.
  if (!(size > 0) || size > 1000) return nullptr;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  // Font files are a few megabytes at most; anything far larger is not one.
  auto bytes = static_cast<std::streamoff>(in.tellg());
  // The lower bound also catches the -1 that tellg gives on failure.
  if (bytes < 12 || bytes > (std::streamoff{64} << 20)) return nullptr;
  in.seekg(0);
  auto rec = std::make_unique<FontRec>();
  // One read: a character at a time costs seconds under the sanitizers.
  rec->file.resize(static_cast<size_t>(bytes));
  if (!in.read(reinterpret_cast<char*>(rec->file.data()), bytes)) return nullptr;
  int offset = stbtt_GetFontOffsetForIndex(rec->file.data(), 0);
  // stb_truetype keeps the data pointer rather than a copy, so the file is read in full before
  // this call.
  if (offset < 0 || !stbtt_InitFont(&rec->info, rec->file.data(), offset)) return nullptr;
  // Points at 96 pixels per inch.
  rec->scale = stbtt_ScaleForMappingEmToPixels(&rec->info, static_cast<float>(size * 96.0 / 72.0));
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&rec->info, &asc, &desc, &gap);
  rec->ascent = static_cast<int>(std::lround(asc * rec->scale));
  // desc is normally negative, so subtracting it adds the part below the baseline: asc 1900, desc
  // -500, gap 0 at scale 0.01 give 24 pixels, with an ascent of 19.
  rec->line_height = static_cast<int>(std::lround((asc - desc + gap) * rec->scale));
  rec->alive = true;
  return rec;
}

FontRec* font_rec(Font f) {
  auto& r = fonts().recs;
  // font_delete leaves a null slot, which counts as no font just like an id out of range.
  if (f.id < 0 || static_cast<size_t>(f.id) >= r.size() || !r[static_cast<size_t>(f.id)]) return nullptr;
  return r[static_cast<size_t>(f.id)]->alive ? r[static_cast<size_t>(f.id)].get() : nullptr;
}

// The default face: DejaVu Sans 12 from the install folder's fonts/, the
// current folder's fonts/, or the system's copy.
FontRec* active_font() {
  auto& fs = fonts();
  if (FontRec* f = font_rec(fs.current)) return f;
  if (!fs.fallback_tried) {
    // Set before the search, so the files are tried once only, even if none loads; after that the
    // result is null until reset_fonts.
    fs.fallback_tried = true;
    std::vector<std::string> places{working_directory() + "fonts/DejaVuSans.ttf"};
    places.push_back("fonts/DejaVuSans.ttf");
    places.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    for (const auto& p : places)
      if ((fs.fallback = load_font(p, 12))) break;
  }
  return fs.fallback.get();
}

// Renders a character on first use and keeps it. The reference stays good as long as the font
// does, since map nodes do not move when others are added.
const Glyph& glyph(FontRec& f, int cp) {
  const bool ascii = cp >= 0 && cp < 128;
  if (ascii && f.ascii[static_cast<size_t>(cp)] != nullptr) return *f.ascii[static_cast<size_t>(cp)];
  auto it = f.glyphs.find(cp);
  if (it != f.glyphs.end()) {
    // The ASCII shortcut is filled on the second lookup, once the glyph sits in its map node.
    if (ascii) f.ascii[static_cast<size_t>(cp)] = &it->second;
    return it->second;
  }
  Glyph g;
  int adv = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&f.info, cp, &adv, &lsb);
  g.advance = adv * f.scale;
  unsigned char* bm = stbtt_GetCodepointBitmap(&f.info, 0, f.scale, cp, &g.w, &g.h, &g.xoff, &g.yoff);
  if (bm) {
    g.px.resize(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
    // White pixels let the tint alone decide the colour; a coverage of 128 becomes 0x80FFFFFF.
    for (size_t i = 0; i < g.px.size(); ++i) g.px[i] = 0xFFFFFFu | (uint32_t{bm[i]} << 24);
    stbtt_FreeBitmap(bm, nullptr);
  } else {
    // Characters with no outline, such as the space, have no bitmap. text() skips them by their
    // zero size but still moves the pen by their advance.
    g.w = g.h = 0;
  }
  return f.glyphs.emplace(cp, std::move(g)).first->second;
}

// UTF-8 to code points; a malformed byte stands for itself.
std::vector<int> decode(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The leading bits give the sequence length; 0 means the byte cannot start a sequence.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
      out.push_back(b);
      ++i;
      continue;
    }
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. For C3 A9 this is 3, and the loop makes it 3 * 64 + 41 = 233.
    int cp = len == 1 ? b : b & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c >> 6) != 2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      // Only the lead byte is consumed, so a valid character right after it is still decoded.
      out.push_back(b);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

// The width of line[from, to), with kerning only between glyphs inside the range, not towards the
// one after it.
double advance_of(FontRec& f, const std::vector<int>& line, size_t from, size_t to) {
  double w = 0;
  for (size_t i = from; i < to; ++i) {
    w += glyph(f, line[i]).advance;
    if (i + 1 < to) w += kern(f, line[i], line[i + 1]);
  }
  return w;
}

struct Line {
  std::vector<int> cps;
  double width = 0;
};

// Splits at "\n" (dropping "\r") and wraps at spaces to `wrap` pixels when
// wrap >= 0; a word wider than the wrap width keeps a line of its own.
std::vector<Line> layout(FontRec& f, const std::string& text, double wrap) {
  std::vector<Line> lines;
  std::vector<int> cps = decode(text);
  // Starts with one line, so even empty text yields a line and callers may rely on size() - 1 not
  // wrapping round.
  std::vector<std::vector<int>> hard(1);
  for (int cp : cps) {
    if (cp == '\n')
      hard.emplace_back();
    else if (cp != '\r')
      hard.back().push_back(cp);
  }
  for (auto& h : hard) {
    if (wrap < 0) {
      lines.push_back({h, advance_of(f, h, 0, h.size())});
      continue;
    }
    // P[i]: the pen position after glyph i - 1, its kerning with glyph i included.
    std::vector<double> P(h.size() + 1, 0.0), K(h.size() + 1, 0.0);
    // Running sums make the width of any stretch a subtraction, so trying many break points does
    // not add up the glyphs again.
    for (size_t i = 0; i < h.size(); ++i) {
      if (i + 1 < h.size()) K[i] = kern(f, h[i], h[i + 1]);
      P[i + 1] = P[i] + glyph(f, h[i]).advance + K[i];
    }
    // The last glyph's kerning towards the next one is taken back out. With three advances of 10
    // and kerning of -1, P is 0, 9, 18, 28 and width(0, 2) is 18 - 0 + 1 = 19.
    auto width = [&](size_t from, size_t to) { return to > from ? P[to] - P[from] - K[to - 1] : 0.0; };
    size_t start = 0;
    while (true) {
      size_t end = h.size();
      // With glyphs 10 wide, no kerning and wrap 50, "aa bbbb cc" first breaks at index 2, since
      // index 7 would need 70. The rest, also 70 wide, breaks at 7, which leaves "cc" for the
      // third line.
      if (width(start, end) > wrap) {
        // The last space that keeps the line within the width, else the first space.
        size_t best = std::string::npos, any = std::string::npos;
        for (size_t i = start; i < h.size(); ++i) {
          if (h[i] != ' ') continue;
          // A space at the very start does not count, as breaking there would only give an empty
          // line.
          if (any == std::string::npos && i > start) any = i;
          if (width(start, i) <= wrap)
            best = i;
          else
            break;
        }
        // No usable space fits, so the overlong word runs on to the first space after it, or to
        // the end of the text if there is none.
        if (best == std::string::npos || best == start) best = any;
        if (best != std::string::npos) end = best;
      }
      lines.push_back({std::vector<int>(h.begin() + static_cast<std::ptrdiff_t>(start),
                                        h.begin() + static_cast<std::ptrdiff_t>(end)),
                       width(start, end)});
      if (end >= h.size()) break;
      // Only one space is dropped; further ones open the next line. As end is below h.size(),
      // start is at most h.size(), and a break at a final space gives an empty last line.
      start = end + 1;  // the space at the break is dropped
    }
  }
  return lines;
}

// A negative sep means the font's own line height; otherwise sep is rounded to whole pixels, so
// 17.5 becomes 18.
int line_step(const FontRec& f, double sep) {
  return sep < 0 ? f.line_height : to_int(std::floor(sep + 0.5));
}

int rounded(double w) { return to_int(std::floor(w + 0.5)); }

// Lays the text out in unscaled pixels around the origin, then places each glyph through one
// shared transform, so scale and angle do not affect where lines break.
void text(double x, double y, const std::string& s, double sep, double wrap, double xscale, double yscale,
          double angle, const CornerTint& colours, double alpha) {
  FontRec* f = active_font();
  if (!f) return;
  std::vector<Line> lines = layout(*f, s, wrap);
  int step = line_step(*f, sep);
  // The last line counts with the font's line height, not the step: three lines at step 20 and
  // line height 16 are 56 high.
  int height = step * static_cast<int>(lines.size() - 1) + f->line_height;
  int widest = 0;
  for (const auto& l : lines) widest = std::max(widest, rounded(l.width));
  auto& fs = fonts();
  int top = fs.valign == fa_middle ? -(height / 2) : fs.valign == fa_bottom ? -height : 0;
  Affine to_draw = placement(x, y, 0, 0, xscale, yscale, angle);
  // The colour box spans the whole text block.
  int box_left = fs.halign == fa_center ? -(widest / 2) : fs.halign == fa_right ? -widest : 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    int lw = rounded(l.width);
    // Each line is aligned by its own width, unlike the colour box, which uses the widest.
    int left = fs.halign == fa_center ? -(lw / 2) : fs.halign == fa_right ? -lw : 0;
    int baseline = top + static_cast<int>(li) * step + f->ascent;
    double pen = 0;
    for (size_t i = 0; i < l.cps.size(); ++i) {
      const Glyph& g = glyph(*f, l.cps[i]);
      if (g.w > 0 && g.h > 0) {
        // Only the drawn position is rounded; pen keeps its fraction so that rounding errors do
        // not add up along the line.
        double gx = left + std::floor(pen + 0.5) + g.xoff, gy = baseline + g.yoff;
        Affine local = Affine{1, 0, 0, 1, gx, gy}.then(to_draw);
        CornerTint t = colours;
        // The box is given relative to the glyph's own corner: with box_left at -50 and gx at -20
        // it begins at -30. This makes the corner colours run across the block instead of starting
        // afresh in each glyph.
        t.bx = box_left - gx;
        t.by = top - gy;
        // Keeps the box at least one pixel wide when no line has any width.
        t.bw = std::max(widest, 1);
        t.bh = std::max(height, 1);
        draw_texture_tinted({g.px.data(), g.w, g.h}, 0, 0, g.w, g.h, local, t, alpha);
      }
      pen += g.advance;
      // The same kerning rule as in advance_of, so that drawn and measured widths agree.
      if (i + 1 < l.cps.size()) pen += kern(*f, l.cps[i], l.cps[i + 1]);
    }
  }
}

// What a text call reads of its font: whether the font set exists (else the
// default face draws).
uint64_t font_source() { return font_rec(fonts().current) ? 1 : 0; }

CornerTint tint4(Colour c1, Colour c2, Colour c3, Colour c4) {
  CornerTint t;
  t.c[0] = c1, t.c[1] = c2, t.c[2] = c3, t.c[3] = c4;
  return t;
}
CornerTint tint1() {
  Colour c = state().colour;
  return tint4(c, c, c, c);
}

}  // namespace

// Frees every font and glyph, and also forgets the fallback, so the next use searches for it
// again.
void reset_fonts() { fonts() = Fonts(); }
void name_font(const std::string& name, Font f) { fonts().names[name] = f; }

}  // namespace rt::gfx::detail

namespace rt {

using namespace gfx::detail;

Font font_add(const std::string& path, double size, bool /*bold*/, bool /*italic*/, int first, int last) {
  std::unique_ptr<FontRec> rec = load_font(path, size);
  if (!rec) return Font();
  // Renders up to 256 characters ahead, counted from first; 32 to 127 makes 96. Others are still
  // available and are rendered when first needed.
  for (int cp = std::max(first, 0); cp <= std::min(last, 0xFFFF) && cp - first < 256; ++cp) glyph(*rec, cp);
  fonts().recs.push_back(std::move(rec));
  return Font(static_cast<int32_t>(fonts().recs.size() - 1));
}

void font_set_metrics(Font f, int line_height, int baseline_offset) {
  FontRec* rec = font_rec(f);
  if (rec == nullptr) return;
  if (line_height > 0) rec->line_height = line_height;
  // Added to the current value, so repeated calls accumulate, while line_height replaces and is
  // ignored unless positive.
  rec->ascent += baseline_offset;
}

void font_delete(Font f) {
  auto& r = fonts().recs;
  if (!font_rec(f)) return;
  touch_resources();
  // The slot stays, so the ids of other fonts do not shift. If this font was the current one, text
  // falls back to the default face.
  r[static_cast<size_t>(f.id)].reset();
}
bool font_exists(Font f) { return font_rec(f) != nullptr; }
Font font_find(std::string_view name) {
  auto& n = fonts().names;
  auto it = n.find(name);
  return it == n.end() ? Font() : it->second;
}

// Any handle is accepted here; whether the font exists is looked up when text is drawn or
// measured.
void draw_set_font(Font f) { fonts().current = f; }
Font draw_get_font() { return fonts().current; }
// The clamp relies on the fa_ values being in order from left to right; a value outside lands on
// the nearer end.
void draw_set_halign(int halign) { fonts().halign = std::clamp(halign, fa_left, fa_right); }
void draw_set_valign(int valign) { fonts().valign = std::clamp(valign, fa_top, fa_bottom); }
int draw_get_halign() { return fonts().halign; }
int draw_get_valign() { return fonts().valign; }

// The closure holds its own copy of the string, but reads the current colour and alpha only when
// it runs. The colour variants below carry theirs as arguments.
void draw_text(double x, double y, const std::string& s) {
  draw_call("draw_text", {x, y}, s, font_source(),
            [=] { text(x, y, s, -1, -1, 1, 1, 0, tint1(), state().alpha); });
}
void draw_text_colour(double x, double y, const std::string& s, Colour c1, Colour c2, Colour c3, Colour c4,
                      double alpha) {
  draw_call("draw_text_colour", {x, y, num(c1), num(c2), num(c3), num(c4), alpha}, s, font_source(),
            [=] { text(x, y, s, -1, -1, 1, 1, 0, tint4(c1, c2, c3, c4), alpha); });
}
// A negative sep uses the font's line height and a negative width turns wrapping off.
void draw_text_ext(double x, double y, const std::string& s, double sep, double width) {
  draw_call("draw_text_ext", {x, y, sep, width}, s, font_source(),
            [=] { text(x, y, s, sep, width, 1, 1, 0, tint1(), state().alpha); });
}
void draw_text_ext_colour(double x, double y, const std::string& s, double sep, double width, Colour c1,
                          Colour c2, Colour c3, Colour c4, double alpha) {
  draw_call("draw_text_ext_colour", {x, y, sep, width, num(c1), num(c2), num(c3), num(c4), alpha}, s,
            font_source(), [=] { text(x, y, s, sep, width, 1, 1, 0, tint4(c1, c2, c3, c4), alpha); });
}
void draw_text_transformed(double x, double y, const std::string& s, double xscale, double yscale,
                           double angle) {
  draw_call("draw_text_transformed", {x, y, xscale, yscale, angle}, s, font_source(),
            [=] { text(x, y, s, -1, -1, xscale, yscale, angle, tint1(), state().alpha); });
}
void draw_text_transformed_colour(double x, double y, const std::string& s, double xscale, double yscale,
                                  double angle, Colour c1, Colour c2, Colour c3, Colour c4, double alpha) {
  draw_call("draw_text_transformed_colour",
            {x, y, xscale, yscale, angle, num(c1), num(c2), num(c3), num(c4), alpha}, s, font_source(),
            [=] { text(x, y, s, -1, -1, xscale, yscale, angle, tint4(c1, c2, c3, c4), alpha); });
}
double string_width_ext(const std::string& s, double sep, double width) {
  (void)sep;
  FontRec* f = active_font();
  if (!f) return 0;
  const bool unwrapped = width < 0;
  // Only unwrapped widths are kept, because the text alone is the key and a wrapped result depends
  // on width as well.
  if (unwrapped)
    if (auto it = f->widths.find(s); it != f->widths.end()) return it->second;
  int widest = 0;
  for (const auto& l : layout(*f, s, width)) widest = std::max(widest, rounded(l.width));
  if (unwrapped) {
    // The whole table is dropped at the limit; texts still in use are simply measured again.
    if (f->widths.size() >= kMaxKeptWidths) f->widths.clear();
    f->widths.emplace(s, widest);
  }
  return widest;
}
double string_height_ext(const std::string& s, double sep, double width) {
  FontRec* f = active_font();
  if (!f) return 0;
  auto n = static_cast<int>(layout(*f, s, width).size());
  // The same sum as in text(), so the height matches what is drawn; empty text is one line high.
  return line_step(*f, sep) * (n - 1) + f->line_height;
}
double string_width(const std::string& s) { return string_width_ext(s, -1, -1); }
double string_height(const std::string& s) { return string_height_ext(s, -1, -1); }

}  // namespace rt
