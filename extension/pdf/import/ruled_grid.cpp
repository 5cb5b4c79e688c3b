#include "pdf/import/ruled_grid.hpp"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "grid/lines/rule_slope.hpp"
#include "pdf/import/page_analysis.hpp"

namespace tavrin::ext::pdf {
namespace {

using Paper = std::array<int32_t, 3>;

// 1: darker than both sides, 2: lighter than both sides, 0: neither; the
// sides 3 pixels away, or 5 for a thick or blurred rule (then 3 pixels away
// still by half as much: the middle of a cell 10 pixels wide is no rule).
inline uint8_t ridge(int32_t v, int32_t a3, int32_t b3, int32_t a5, int32_t b5) {
  const int32_t low3 = std::min(a3, b3), high3 = std::max(a3, b3);
  if (v + kRuleContrast <= low3 || (v + kRuleContrast <= std::min(a5, b5) && 2 * v + kRuleContrast <= 2 * low3))
    return 1;
  if (v >= high3 + kRuleContrast || (v >= std::max(a5, b5) + kRuleContrast && 2 * v >= 2 * high3 + kRuleContrast))
    return 2;
  return 0;
}

// ridge() for n pixels: out[i] = ridge(v[i], a3[i], b3[i], a5[i], b5[i]).
void ridge_row_scalar(const uint8_t* v, const uint8_t* a3, const uint8_t* b3, const uint8_t* a5, const uint8_t* b5,
                      uint8_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = ridge(v[i], a3[i], b3[i], a5[i], b5[i]);
}

[[gnu::target("avx2")]] inline __m256i load16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// a <= b as a lane mask.
[[gnu::target("avx2")]] inline __m256i at_most(__m256i a, __m256i b) {
  return _mm256_xor_si256(_mm256_cmpgt_epi16(a, b), _mm256_set1_epi16(-1));
}

// The same tests sixteen pixels a step in 16-bit lanes, where every sum
// above fits: the same results as ridge().
[[gnu::target("avx2")]] void ridge_row_avx2(const uint8_t* v, const uint8_t* a3, const uint8_t* b3, const uint8_t* a5,
                                            const uint8_t* b5, uint8_t* out, size_t n) {
  const __m256i contrast = _mm256_set1_epi16(kRuleContrast);
  const __m256i one = _mm256_set1_epi16(1), two = _mm256_set1_epi16(2);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i x = load16(v + i), p3 = load16(a3 + i), q3 = load16(b3 + i), p5 = load16(a5 + i),
                  q5 = load16(b5 + i);
    const __m256i low3 = _mm256_min_epi16(p3, q3), high3 = _mm256_max_epi16(p3, q3);
    const __m256i low5 = _mm256_min_epi16(p5, q5), high5 = _mm256_max_epi16(p5, q5);
    const __m256i xc = _mm256_add_epi16(x, contrast), x2 = _mm256_add_epi16(x, x);
    const __m256i dark = _mm256_or_si256(
        at_most(xc, low3),
        _mm256_and_si256(at_most(xc, low5), at_most(_mm256_add_epi16(x2, contrast), _mm256_add_epi16(low3, low3))));
    const __m256i light = _mm256_or_si256(
        at_most(_mm256_add_epi16(high3, contrast), x),
        _mm256_and_si256(at_most(_mm256_add_epi16(high5, contrast), x),
                         at_most(_mm256_add_epi16(_mm256_add_epi16(high3, high3), contrast), x2)));
    const __m256i kind =
        _mm256_or_si256(_mm256_and_si256(dark, one), _mm256_andnot_si256(dark, _mm256_and_si256(light, two)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm256_castsi256_si128(kind), _mm256_extracti128_si256(kind, 1)));
  }
  ridge_row_scalar(v + i, a3 + i, b3 + i, a5 + i, b5 + i, out + i, n - i);
}

std::vector<uint8_t> luma_of(const uint8_t* rgb, size_t pixels) {
  std::vector<uint8_t> l(pixels);
  for (size_t i = 0; i < pixels; ++i, rgb += 3)
    l[i] = static_cast<uint8_t>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000);
  return l;
}

// The page's paper: the middle value of each channel over its outer strips.
Paper paper_of(const uint8_t* rgb, int32_t width, int32_t height) {
  std::array<std::array<int64_t, 256>, 3> counts{};
  const int32_t band = std::max(1, std::min(width, height) / 50);
  int64_t n = 0;
  auto take = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; y += 2)
      for (int32_t x = x0; x < x1; x += 2) {
        const uint8_t* p = rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        for (size_t c = 0; c < 3; ++c) ++counts[c][p[c]];
        ++n;
      }
  };
  take(0, width, 0, band);
  take(0, width, height - band, height);
  take(0, band, band, height - band);
  take(width - band, width, band, height - band);
  Paper paper{255, 255, 255};
  for (size_t c = 0; c < 3; ++c) {
    int64_t seen = 0;
    for (size_t v = 0; v < 256; ++v)
      if ((seen += counts[c][v]) * 2 >= n) {
        paper[c] = static_cast<int32_t>(v);
        break;
      }
  }
  return paper;
}

// A pixel further than this from the paper in some channel is not paper.
constexpr int32_t kPaperDistance = 40;

inline bool is_paper(const uint8_t* p, const Paper& paper) {
  return std::abs(p[0] - paper[0]) <= kPaperDistance && std::abs(p[1] - paper[1]) <= kPaperDistance &&
         std::abs(p[2] - paper[2]) <= kPaperDistance;
}

// What the rows (horizontal rules) and columns (vertical rules) of a page
// hold: rule pixels in runs of kMinRuleRun along the line, dark and light
// apart.
struct Profiles {
  std::vector<int32_t> row_dark, row_light, column_dark, column_light;
  std::vector<grid::RulePoint> points;  // centres of horizontal rule pixels down every second column
};

Profiles profile(const std::vector<uint8_t>& l, int32_t width, int32_t height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  Profiles p;
  p.row_dark.assign(h, 0), p.row_light.assign(h, 0), p.column_dark.assign(w, 0), p.column_light.assign(w, 0);
  std::vector<uint8_t> across(w), along(w, 0);
  std::vector<int32_t> run(w, 0), point_start(w, -1);  // run: the column's run, dark > 0, light < 0
  auto end_column_run = [&](size_t x) {
    if (run[x] >= kMinRuleRun) p.column_dark[x] += run[x];
    if (-run[x] >= kMinRuleRun) p.column_light[x] -= run[x];
    run[x] = 0;
  };
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = l.data() + y * w;
    // Vertical rules: ridges across x, in runs of one kind down each column.
    if (w > 10) detail::ridge_row(row + 5, row + 2, row + 8, row, row + 10, along.data() + 5, w - 10);
    for (size_t x = 0; x < w; ++x) {
      if (along[x] == 1 && run[x] >= 0) {
        ++run[x];
      } else if (along[x] == 2 && run[x] <= 0) {
        --run[x];
      } else {
        end_column_run(x);
        run[x] = along[x] == 1 ? 1 : along[x] == 2 ? -1 : 0;
      }
    }
    // Horizontal rules: ridges across y, in runs of one kind along the row.
    std::fill(across.begin(), across.end(), 0);
    if (y >= 5 && y + 5 < h) {
      const uint8_t *a3 = row - 3 * w, *b3 = row + 3 * w, *a5 = row - 5 * w, *b5 = row + 5 * w;
      detail::ridge_row(row, a3, b3, a5, b5, across.data(), w);
      for (size_t x = 0; x < w;) {
        const uint8_t kind = across[x];
        if (kind == 0) {
          ++x;
          continue;
        }
        size_t end = x;
        while (end < w && across[end] == kind) ++end;
        const int32_t length = static_cast<int32_t>(end - x);
        if (length >= kMinRuleRun)
          (kind == 1 ? p.row_dark : p.row_light)[y] += length;
        else
          std::fill(across.begin() + static_cast<std::ptrdiff_t>(x), across.begin() + static_cast<std::ptrdiff_t>(end), 0);
        x = end;
      }
    }
    // Points for the slope: the middle of each thin run of horizontal rule
    // pixels down every second column.
    for (size_t x = 0; x < w; x += 2) {
      int32_t& start = point_start[x];
      if (across[x] != 0) {
        if (start < 0) start = static_cast<int32_t>(y);
      } else if (start >= 0) {
        if (static_cast<int32_t>(y) - start <= kMaxRuleThickness)
          p.points.push_back({static_cast<int32_t>(x), (start + static_cast<int32_t>(y) - 1) / 2});
        start = -1;
      }
    }
  }
  for (size_t x = 0; x < w; ++x) end_column_run(x);
  return p;
}

struct Line {
  int32_t start = 0, end = 0;  // first and last row (column)
  int32_t strength = 0;        // rule pixels of its strongest row
  double centre() const { return (start + end) / 2.0; }
};

// The lines of a profile: runs of rows holding kRuleStrength of the
// strongest row's rule pixels.
std::vector<Line> lines_of(const std::vector<int32_t>& profile) {
  int32_t strongest = 0;
  for (int32_t v : profile) strongest = std::max(strongest, v);
  const int32_t need = std::max(2 * kMinRuleRun, static_cast<int32_t>(kRuleStrength * strongest));
  std::vector<Line> lines;
  for (size_t i = 0; i < profile.size();) {
    if (profile[i] < need) {
      ++i;
      continue;
    }
    Line line;
    line.start = static_cast<int32_t>(i);
    while (i < profile.size() && profile[i] >= need) {
      line.strength = std::max(line.strength, profile[i]);
      line.end = static_cast<int32_t>(i++);
    }
    lines.push_back(line);
  }
  return lines;
}

// Where the lattice of a chain puts place k, and how far a rule may lie
// from it.
double tolerance_of(double pitch) { return std::max(2.5, 0.06 * pitch); }

// The line within tolerance of target nearest to it, after line `after`;
// lines.size() when none.
size_t line_near(const std::vector<Line>& lines, size_t after, double target, double tolerance) {
  size_t hit = lines.size();
  double error = tolerance;
  for (size_t m = after + 1; m < lines.size() && lines[m].centre() <= target + tolerance; ++m)
    if (std::fabs(lines[m].centre() - target) <= error) error = std::fabs(lines[m].centre() - target), hit = m;
  return hit;
}

// The rules of one axis: lines at one pitch.
struct Chain {
  std::vector<int32_t> members;  // indices into the lines, in order
  std::vector<int32_t> places;   // each member's place: 0 the first rule, cells the last
  int32_t cells = 0;
  double at = 0, pitch = 0;      // the lattice: centre = at + pitch * place
  int64_t strength = 0;          // places times the lower quartile of the members' strengths
};

// Walks from line `from` at `step`: the next rule is looked for where the
// lattice of the rules found so far (fitted by least squares, so that a
// chain cannot drift off it a little at a time) puts it; one may be missed.
Chain walk(const std::vector<Line>& lines, size_t from, double step) {
  Chain c;
  c.members.push_back(static_cast<int32_t>(from));
  c.places.push_back(0);
  size_t last = from;
  int32_t misses = 0;
  double n = 1, sk = 0, sc = lines[from].centre(), skk = 0, skc = 0;
  c.at = lines[from].centre(), c.pitch = step;
  for (;;) {
    const int32_t place = c.cells + misses + 1;
    const size_t hit = line_near(lines, last, c.at + c.pitch * place, tolerance_of(c.pitch));
    if (hit == lines.size()) {
      if (++misses > 1) break;
      continue;
    }
    misses = 0;
    c.cells = place;
    last = hit;
    c.members.push_back(static_cast<int32_t>(hit));
    c.places.push_back(place);
    const double x = place, y = lines[hit].centre();
    n += 1, sk += x, sc += y, skk += x * x, skc += x * y;
    c.pitch = (n * skc - sk * sc) / (n * skk - sk * sk);
    c.at = (sc - c.pitch * sk) / n;
  }
  std::vector<int32_t> s;
  for (int32_t m : c.members) s.push_back(lines[static_cast<size_t>(m)].strength);
  std::sort(s.begin(), s.end());
  c.strength = static_cast<int64_t>(c.cells + 1) * s[s.size() / 4];
  return c;
}

double middle(std::vector<int32_t> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : static_cast<double>(v[v.size() / 2]);
}

// Whether the members at every m-th place (m = 2 .. 4) are clearly stronger
// than the others: rules with the strokes of symbols between them, at a
// fraction of the pitch. (The heavier rules of every fifth or tenth cell
// take a minority of any four or more such places.)
bool alternates(const std::vector<Line>& lines, const Chain& c) {
  for (int32_t m = 2; m <= 4; ++m)
    for (int32_t residue = 0; residue < m; ++residue) {
      std::vector<int32_t> these, others;
      for (size_t i = 0; i < c.members.size(); ++i)
        (c.places[i] % m == residue ? these : others).push_back(lines[static_cast<size_t>(c.members[i])].strength);
      if (these.size() >= 4 && others.size() >= 3 && middle(others) < 0.6 * middle(these)) return true;
    }
  return false;
}

// Whether the members are clearly stronger than the other lines between the
// outer ones (symbol strokes, letters): rules are; lines of text that happen
// to fall at a pitch are not. The edges of a blurred rule beside it are part
// of it.
bool stands_out(const std::vector<Line>& lines, const Chain& c) {
  std::vector<int32_t> in, out;
  size_t next = 0;
  for (size_t i = static_cast<size_t>(c.members.front()); i <= static_cast<size_t>(c.members.back()); ++i) {
    if (next < c.members.size() && static_cast<size_t>(c.members[next]) == i) {
      in.push_back(lines[i].strength);
      ++next;
      continue;
    }
    const Line& before = lines[static_cast<size_t>(c.members[next - 1])];
    const bool beside = lines[i].start - before.end <= kMaxRuleThickness ||
                        (next < c.members.size() &&
                         lines[static_cast<size_t>(c.members[next])].start - lines[i].end <= kMaxRuleThickness);
    if (!beside) out.push_back(lines[i].strength);
  }
  return out.empty() || middle(in) >= 1.5 * middle(out);
}

// The regular chains of the lines: for each pitch (to the pixel) the
// strongest of at least kMinGridCells cells and more rules seen, at most a
// quarter of them missed. The chain of the most places times the strength
// of its weaker members is the strongest: a chain of every other rule has
// half the places, one of rules and symbol strokes between them weak
// members.
std::vector<Chain> chains_of(const std::vector<Line>& lines, int32_t extent) {
  std::vector<Chain> best;
  for (size_t i = 0; i < lines.size(); ++i)
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const double step = lines[j].centre() - lines[i].centre();
      if (step < kMinGridPitch) continue;
      if (step > kMaxGridPitch || step * kMinGridCells > extent) break;
      Chain c = walk(lines, i, step);
      const int32_t seen = static_cast<int32_t>(c.members.size());
      if (c.cells < kMinGridCells || c.pitch < kMinGridPitch || seen <= kMinGridCells || 4 * seen < 3 * (c.cells + 1))
        continue;
      if (alternates(lines, c) || !stands_out(lines, c)) continue;
      auto same = std::find_if(best.begin(), best.end(),
                               [&c](const Chain& b) { return std::lround(b.pitch) == std::lround(c.pitch); });
      if (same == best.end())
        best.push_back(std::move(c));
      else if (c.strength > same->strength)
        *same = std::move(c);
    }
  return best;
}

// Of the row and column chains, the pair at one pitch (square cells, within
// 2 %) strongest on both axes together, each chain's strength taken against
// the strongest of its axis (top_r, top_c); -1 when no pair is square.
double square_pair(const std::vector<Chain>& rows, const std::vector<Chain>& columns, int64_t top_r, int64_t top_c,
                   Chain& r, Chain& c) {
  double best = -1;
  for (const Chain& a : rows)
    for (const Chain& b : columns) {
      if (std::fabs(a.pitch - b.pitch) > std::max(1.0, 0.02 * std::max(a.pitch, b.pitch))) continue;
      const double score = static_cast<double>(a.strength) / top_r + static_cast<double>(b.strength) / top_c;
      if (score > best) best = score, r = a, c = b;
    }
  return best;
}

// The rule pixels of either kind (a rule on dark fabric is light beside the
// fabric and dark beside pale cells) at the places of the chain, each place
// counting at most the other chain's span.
double coverage(const std::vector<int32_t>& dark, const std::vector<int32_t>& light, const Chain& c, const Chain& other) {
  const double span = other.pitch * other.cells;
  const int64_t n = static_cast<int64_t>(dark.size());
  double sum = 0;
  for (int32_t k = 0; k <= c.cells; ++k) {
    const int64_t at = std::llround(c.at + c.pitch * k);
    int32_t most = 0;
    for (int64_t i = std::max<int64_t>(0, at - 1); i <= std::min(n - 1, at + 1); ++i)
      most = std::max(most, dark[static_cast<size_t>(i)] + light[static_cast<size_t>(i)]);
    sum += std::min(span, static_cast<double>(most));
  }
  return sum;
}

// One axis of the grid: its lattice and the places of its outer rules, each
// a line seen or hidden among cells.
struct Axis {
  double at = 0, pitch = 0;
  int32_t low = 0, high = 0;
  int32_t low_line = -1, high_line = -1;  // the line at each end; -1 hidden
  int32_t seen = 0;
  double centre(int32_t place) const { return at + pitch * place; }
};

Axis axis_of(const Chain& c) {
  Axis a;
  a.at = c.at, a.pitch = c.pitch;
  a.low = c.places.front(), a.high = c.places.back();
  a.low_line = c.members.front(), a.high_line = c.members.back();
  a.seen = static_cast<int32_t>(c.members.size());
  return a;
}

// The page as the grid's outer steps read it.
struct Page {
  const uint8_t* rgb;
  const std::vector<uint8_t>& l;
  int32_t width, height;
  Paper paper;
  bool light;  // the rules are lighter than the cells
};

// Takes the axis out past its outer rules, a cell at a time, while the next
// place holds a rule on the lattice or the band up to it holds cells that
// hide one (dark cells beside dark rules, cells of any colour against the
// paper beside light rules: on dark fabric the outer rules join the paper)
// at three quarters of the places along it. `along` is the other axis.
void take_out(const Page& pg, const std::vector<Line>& lines, bool horizontal, Axis& a, const Axis& along) {
  const int32_t extent = horizontal ? pg.height : pg.width;
  auto hides = [&](int32_t x, int32_t y) {
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(pg.width) + static_cast<size_t>(x);
    return pg.light ? !is_paper(pg.rgb + i * 3, pg.paper) : pg.l[i] < kHiddenRuleLuminance;
  };
  auto rule_at = [&](int32_t x, int32_t y) {
    const size_t w = static_cast<size_t>(pg.width), i = static_cast<size_t>(y) * w + static_cast<size_t>(x);
    if (horizontal)
      return y >= 5 && y + 5 < pg.height && ridge(pg.l[i], pg.l[i - 3 * w], pg.l[i + 3 * w], pg.l[i - 5 * w], pg.l[i + 5 * w]) != 0;
    return x >= 5 && x + 5 < pg.width && ridge(pg.l[i], pg.l[i - 3], pg.l[i + 3], pg.l[i - 5], pg.l[i + 5]) != 0;
  };
  // Whether at three quarters of the places along, the band from rule
  // `from` to rule `to` hides a rule, or a rule shows at `to`, or the rule
  // at `to` joins hiding cells beyond it (the edge of a block of dark cells).
  const int32_t s0 = std::max(0, static_cast<int32_t>(std::ceil(along.centre(along.low))));
  const int32_t s1 = std::min((horizontal ? pg.width : pg.height) - 1, static_cast<int32_t>(along.centre(along.high)));
  auto at = [&](int32_t s, int32_t d, auto&& test) { return horizontal ? test(s, d) : test(d, s); };
  auto band_hides = [&](int32_t s, double from, double to) {
    const int32_t a0 = std::max(0, static_cast<int32_t>(std::lround(std::min(from, to))) + 2);
    const int32_t a1 = std::min(extent - 1, static_cast<int32_t>(std::lround(std::max(from, to))) - 2);
    int32_t hidden = 0;
    for (int32_t d = a0; d <= a1; ++d) hidden += at(s, d, hides);
    return a1 >= a0 && 2 * hidden >= a1 - a0 + 1;
  };
  auto held = [&](double from, double to) {
    const int32_t next = static_cast<int32_t>(std::lround(to));
    const double beyond = to + (to - from);
    int32_t places = 0, holding = 0;
    for (int32_t s = s0; s <= s1; s += 2) {
      ++places;
      bool rule = false;
      for (int32_t d = next - 2; d <= next + 2 && !rule; ++d) rule = at(s, d, rule_at);
      holding += rule || band_hides(s, from, to) || (at(s, next, hides) && band_hides(s, to, beyond));
    }
    return places > 0 && 4 * holding >= 3 * places;
  };
  const double tolerance = tolerance_of(a.pitch);
  for (const int32_t sign : {-1, 1}) {
    int32_t& place = sign < 0 ? a.low : a.high;
    int32_t& line = sign < 0 ? a.low_line : a.high_line;
    int32_t hidden = 0;  // places taken in since the last rule seen
    for (;;) {
      const double next = a.centre(place + hidden * sign + sign);
      if (next < 3 || next > extent - 4) break;
      // A rule of the lattice seen there.
      size_t hit = lines.size();
      double error = tolerance;
      for (size_t m = 0; m < lines.size(); ++m)
        if (std::fabs(lines[m].centre() - next) <= error) error = std::fabs(lines[m].centre() - next), hit = m;
      if (hit < lines.size()) {
        place += (hidden + 1) * sign, line = static_cast<int32_t>(hit), ++a.seen, hidden = 0;
        continue;
      }
      if (!held(a.centre(place + hidden * sign), next)) break;
      ++hidden;
    }
    if (hidden > 0) place += hidden * sign, line = -1;
  }
}

// Where the lattice found is the middles of the cells rather than their
// rules (symbol strokes at every cell's middle outweigh faint rules): past
// both outer places of the axis the cells go on for about half a pitch before
// the paper, read at every second place along the other axis. The lattice
// then moves back half a pitch and takes in one more cell, both ends hidden.
void centre_on_rules(const Page& pg, bool horizontal, Axis& a, const Axis& along) {
  const int32_t extent = horizontal ? pg.height : pg.width;
  const int32_t s0 = std::max(0, static_cast<int32_t>(std::ceil(along.centre(along.low))));
  const int32_t s1 = std::min((horizontal ? pg.width : pg.height) - 1, static_cast<int32_t>(along.centre(along.high)));
  const int32_t reach = static_cast<int32_t>(a.pitch);
  // The middle distance from the place out to the first paper pixel; reach
  // when the cells go on past it or up to the page's edge.
  auto cells_past = [&](double centre, int32_t sign) {
    std::vector<int32_t> d;
    for (int32_t s = s0; s <= s1; s += 2) {
      int32_t k = 1;
      for (; k < reach; ++k) {
        const int32_t at = static_cast<int32_t>(std::lround(centre)) + sign * k;
        if (at < 0 || at >= extent) {
          k = reach;
          break;
        }
        const size_t i = horizontal ? static_cast<size_t>(at) * static_cast<size_t>(pg.width) + static_cast<size_t>(s)
                                    : static_cast<size_t>(s) * static_cast<size_t>(pg.width) + static_cast<size_t>(at);
        if (is_paper(pg.rgb + i * 3, pg.paper)) break;
      }
      d.push_back(k);
    }
    return middle(d);
  };
  auto half = [&](double d) { return d >= 0.3 * a.pitch && d <= 0.7 * a.pitch; };
  if (s1 <= s0 || !half(cells_past(a.centre(a.low), -1)) || !half(cells_past(a.centre(a.high), 1))) return;
  a.at -= a.pitch / 2;
  a.high += 1;
  a.low_line = -1, a.high_line = -1;
}

int32_t median_thickness(const std::vector<Line>& lines, const Chain& c) {
  std::vector<int32_t> t;
  for (int32_t m : c.members) t.push_back(lines[static_cast<size_t>(m)].end - lines[static_cast<size_t>(m)].start + 1);
  return std::max(1, static_cast<int32_t>(middle(t)));
}

}  // namespace

namespace detail {
void ridge_row(const uint8_t* v, const uint8_t* a3, const uint8_t* b3, const uint8_t* a5, const uint8_t* b5,
               uint8_t* out, size_t n, bool vector) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (vector && avx2) {
    ridge_row_avx2(v, a3, b3, a5, b5, out, n);
  } else {
    ridge_row_scalar(v, a3, b3, a5, b5, out, n);
  }
}
}  // namespace detail

double EstimatePageSkew(const uint8_t* rgb, int32_t width, int32_t height) {
  if (rgb == nullptr || width < 16 || height < 16) return 0;
  const Profiles p = profile(luma_of(rgb, static_cast<size_t>(width) * static_cast<size_t>(height)), width, height);
  return grid::SlopeOfRules(p.points, width, height, kMaxPageSkew);
}

RuledGrid FindRuledGrid(const uint8_t* rgb, int32_t width, int32_t height, bool level) {
  RuledGrid g;
  if (rgb == nullptr || width < 16 || height < 16) {
    g.reason = "page too small";
    return g;
  }
  const std::vector<uint8_t> l = luma_of(rgb, static_cast<size_t>(width) * static_cast<size_t>(height));
  const Profiles p = profile(l, width, height);
  g.skew = level ? 0 : grid::SlopeOfRules(p.points, width, height, kMaxPageSkew);
  if (std::fabs(g.skew) >= kMinPageSkew) {
    g.reason = "the rules are tilted";
    return g;
  }
  g.skew = 0;
  // Dark and light rules are looked for apart: a dark rule's edges beside
  // light paper, or the paper between dense symbols, are light lines.
  std::vector<Line> rows_of[2] = {lines_of(p.row_dark), lines_of(p.row_light)};
  std::vector<Line> columns_of[2] = {lines_of(p.column_dark), lines_of(p.column_light)};
  std::vector<Chain> row_chains[2], column_chains[2];
  int64_t top_r = 1, top_c = 1;
  for (int k = 0; k < 2; ++k) {
    row_chains[k] = chains_of(rows_of[k], height), column_chains[k] = chains_of(columns_of[k], width);
    for (const Chain& a : row_chains[k]) top_r = std::max(top_r, a.strength);
    for (const Chain& b : column_chains[k]) top_c = std::max(top_c, b.strength);
  }
  if ((row_chains[0].empty() || column_chains[0].empty()) && (row_chains[1].empty() || column_chains[1].empty())) {
    g.reason = "no regular rules";
    return g;
  }
  // Rules of a grid run across its box, lines of text or of a picture
  // that fall at a pitch do not.
  auto crosses = [](const std::vector<Line>& lines, const Chain& chain, const Chain& other) {
    std::vector<int32_t> s;
    for (int32_t m : chain.members) s.push_back(lines[static_cast<size_t>(m)].strength);
    return middle(s) >= kRuleCrossing * other.pitch * other.cells;
  };
  // The dark and the light pair, dark first unless the light one's places
  // hold kLightRulePreference times as many rule pixels (the paper between
  // dense symbols makes light lines too); the first whose rules cross its
  // grid.
  Chain pair_r[2], pair_c[2];
  double held[2] = {-1, -1};
  for (int k = 0; k < 2; ++k)
    if (square_pair(row_chains[k], column_chains[k], top_r, top_c, pair_r[k], pair_c[k]) >= 0)
      held[k] = coverage(p.row_dark, p.row_light, pair_r[k], pair_c[k]) +
                coverage(p.column_dark, p.column_light, pair_c[k], pair_r[k]);
  if (held[0] < 0 && held[1] < 0) {
    g.reason = "the cells are not square";
    return g;
  }
  const int first = held[1] > kLightRulePreference * held[0] ? 1 : 0;
  int chosen = -1;
  for (const int k : {first, 1 - first})
    if (held[k] >= 0 && crosses(rows_of[k], pair_r[k], pair_c[k]) && crosses(columns_of[k], pair_c[k], pair_r[k])) {
      chosen = k;
      break;
    }
  if (chosen < 0) {
    g.reason = "the rules do not cross the grid";
    return g;
  }
  g.light = chosen == 1;
  const Chain &r = pair_r[chosen], &c = pair_c[chosen];
  const std::vector<Line>& rows = rows_of[chosen];
  const std::vector<Line>& columns = columns_of[chosen];

  const Page page{rgb, l, width, height, paper_of(rgb, width, height), g.light};
  Axis y = axis_of(r), x = axis_of(c);
  take_out(page, rows, true, y, x);
  take_out(page, columns, false, x, y);
  take_out(page, rows, true, y, x);
  centre_on_rules(page, true, y, x);
  centre_on_rules(page, false, x, y);
  // The box: the outer edges of the outer rules; a hidden one is as thick as
  // the axis's rules in the middle.
  const int32_t ty = median_thickness(rows, r), tx = median_thickness(columns, c);
  auto low_edge = [](const Axis& a, const std::vector<Line>& lines, int32_t thickness) {
    return a.low_line >= 0 ? lines[static_cast<size_t>(a.low_line)].start
                           : static_cast<int32_t>(std::lround(a.centre(a.low))) - (thickness - 1) / 2;
  };
  auto high_edge = [](const Axis& a, const std::vector<Line>& lines, int32_t thickness) {
    return a.high_line >= 0 ? lines[static_cast<size_t>(a.high_line)].end
                            : static_cast<int32_t>(std::lround(a.centre(a.high))) + thickness / 2;
  };
  auto frame = [](const std::vector<Line>& lines, int32_t line) {
    return line >= 0 ? lines[static_cast<size_t>(line)].end - lines[static_cast<size_t>(line)].start + 1 : 0;
  };
  g.top = std::max(0, low_edge(y, rows, ty));
  g.bottom = std::min(height - 1, high_edge(y, rows, ty));
  g.left = std::max(0, low_edge(x, columns, tx));
  g.right = std::min(width - 1, high_edge(x, columns, tx));
  g.frame_top = frame(rows, y.low_line), g.frame_bottom = frame(rows, y.high_line);
  g.frame_left = frame(columns, x.low_line), g.frame_right = frame(columns, x.high_line);
  g.rows = y.high - y.low, g.columns = x.high - x.low;
  g.seen_rows = r.cells, g.seen_columns = c.cells;
  g.row_rules = y.seen, g.column_rules = x.seen;
  g.pitch_y = y.pitch, g.pitch_x = x.pitch;
  if (static_cast<double>(g.right - g.left + 1) / width < kMinChartBoxExtent ||
      static_cast<double>(g.bottom - g.top + 1) / height < kMinChartBoxExtent) {
    g.reason = "grid too small a fraction of the page";
    return g;
  }
  g.found = true;
  return g;
}

}  // namespace tavrin::ext::pdf
