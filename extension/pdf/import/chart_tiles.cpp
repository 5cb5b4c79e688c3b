#include "pdf/import/chart_tiles.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include <stb_image_resize.h>

#include "core/args.hpp"
#include "grid/cells/cells.hpp"
#include "pdf/import/page_analysis.hpp"
#include "pdf/import/page_reading.hpp"
#include "pdf/writer/c_format.hpp"

namespace tavrin::ext::pdf {
namespace {

constexpr int32_t kMargin = 25;
constexpr int32_t kPaperRing = 16;  // the page's outer ring read for its paper
constexpr int32_t kPaperNear = 16;  // a cell's middle this near the paper in every channel shows it

// The per-channel median of the page's outer ring, every other pixel of
// every other row; only the ring is visited.
grid::Rgb8 page_paper(const RgbImage& page) {
  std::vector<uint8_t> channel[3];
  auto take = [&](int32_t x, int32_t y) {
    for (int q = 0; q < 3; ++q)
      channel[q].push_back(page.rgb[(static_cast<size_t>(y) * page.width + x) * 3 + static_cast<size_t>(q)]);
  };
  // The even columns from the right ring's first, past the left ring's.
  const int32_t rightFrom = std::max(kPaperRing, (page.width - kPaperRing + 1) & ~1);
  for (int32_t y = 0; y < page.height; y += 2) {
    if (y < kPaperRing || y >= page.height - kPaperRing) {
      for (int32_t x = 0; x < page.width; x += 2) take(x, y);
      continue;
    }
    for (int32_t x = 0; x < std::min(kPaperRing, page.width); x += 2) take(x, y);
    for (int32_t x = rightFrom; x < page.width; x += 2) take(x, y);
  }
  if (channel[0].empty()) return {255, 255, 255};
  return {grid::ChannelMedian(channel[0]), grid::ChannelMedian(channel[1]), grid::ChannelMedian(channel[2])};
}

// The cells of the crop (pitch-square blocks from its corner) and those
// whose middle half has the paper's colour: fabric showing.
void count_paper_cells(const RgbImage& crop, double pitch, const grid::Rgb8& paper, int64_t& cells, int64_t& showing) {
  const int32_t columns = static_cast<int32_t>(crop.width / pitch), rows = static_cast<int32_t>(crop.height / pitch);
  const int32_t want[3] = {paper.r, paper.g, paper.b};
  cells = showing = 0;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t k = 0; k < columns; ++k) {
      const int32_t x0 = static_cast<int32_t>((k + 0.25) * pitch), x1 = static_cast<int32_t>((k + 0.75) * pitch);
      const int32_t y0 = static_cast<int32_t>((r + 0.25) * pitch), y1 = static_cast<int32_t>((r + 0.75) * pitch);
      int64_t sum[3] = {0, 0, 0}, n = 0;
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x, ++n)
          for (size_t q = 0; q < 3; ++q) sum[q] += crop.rgb[(static_cast<size_t>(y) * crop.width + x) * 3 + q];
      if (n == 0) continue;
      ++cells;
      bool near = true;
      for (size_t q = 0; q < 3; ++q) near = near && std::abs(static_cast<int32_t>(sum[q] / n) - want[q]) <= kPaperNear;
      showing += near;
    }
}

// A scan tints every colour by its paper; the grid estimate divides the tint
// out again by the chart's lightest cells where its fabric shows. The page's
// paper is read from its margin, which the tile no longer has, with the
// cells showing it.
void measure_paper_tint(const RgbImage& page, PageCrop& c) {
  if (c.pitch < 4) return;
  const grid::Rgb8 paper = page_paper(page);
  if (!grid::IsPaperTint(paper)) return;
  c.tinted = true;
  c.paper[0] = paper.r, c.paper[1] = paper.g, c.paper[2] = paper.b;
  count_paper_cells(c.crop, c.pitch, paper, c.cells, c.paper_cells);
}

struct Prepared {
  int32_t page;
  RgbImage crop;
  int32_t frame_right, frame_bottom;
  double pitch;
  bool own_trim;  // trimmed by its own frame, not the designed pages' middle one
  bool tinted;
  grid::Rgb8 paper;
  int64_t cells, paper_cells;
};

// The trim of the pages the ruling analysis cut: the middle of their frames.
// A page whose last column or row of cells is dark reads those cells as frame
// (three quarters of its cell or more: no rule is that thick); where the
// middle frame is such a one it would cut the other pages' last cells, so the
// middle of the other frames is taken, none where there are none.
int32_t designed_trim(int32_t smallest, const std::vector<int32_t>& frames, const std::vector<double>& pitches) {
  auto holds_cells = [&](size_t i) { return pitches[i] > 0 && frames[i] >= 0.75 * pitches[i]; };
  std::vector<size_t> order(frames.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return frames[a] < frames[b]; });
  if (order.empty() || !holds_cells(order[order.size() / 2])) return TrailingTrim(smallest, frames);
  std::vector<int32_t> rules;
  for (size_t i = 0; i < frames.size(); ++i)
    if (!holds_cells(i)) rules.push_back(frames[i]);
  return TrailingTrim(smallest, rules);
}

}  // namespace

std::vector<int32_t> SizeClassValues(const std::vector<int32_t>& values) {
  std::vector<int32_t> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::map<int32_t, int32_t> leader_of;
  int32_t leader = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const double v = sorted[i];
    if (i == 0 || v > leader + std::max(0.005 * leader, 12.0)) leader = sorted[i];
    leader_of[sorted[i]] = leader;
  }
  std::vector<int32_t> out;
  for (int32_t v : values) out.push_back(leader_of[v]);
  return out;
}

int32_t TrailingTrim(int32_t smallest, std::vector<int32_t> frames) {
  if (frames.empty()) return 0;
  std::sort(frames.begin(), frames.end());
  const int32_t t = std::min(static_cast<int32_t>(0.02 * smallest), frames[frames.size() / 2]);
  return t < 1 ? 0 : t;
}

TileCut NormalizedCut(int32_t width, int32_t height, int32_t classWidth, int32_t classHeight, int32_t trimX,
                      int32_t trimY) {
  const int32_t cw = std::min(width, classWidth), ch = std::min(height, classHeight);
  TileCut c{(width - cw) / 2, (height - ch) / 2, cw - trimX, ch - trimY};
  if (c.width < 1 || c.height < 1 || c.x + c.width > width || c.y + c.height > height) return {0, 0, width, height};
  return c;
}

RgbImage CopyArea(const RgbImage& src, int32_t x, int32_t y, int32_t w, int32_t h) {
  RgbImage out;
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (int32_t r = 0; r < h; ++r)
    std::memcpy(out.rgb.data() + static_cast<size_t>(r) * w * 3,
                src.rgb.data() + (static_cast<size_t>(y + r) * src.width + x) * 3, static_cast<size_t>(w) * 3);
  return out;
}

PageCrop CropChartPage(const RgbImage& image, const ChartPageReading& reading) {
  PageCrop c;
  c.width = image.width, c.height = image.height;
  // A page that a second reading decided is cut by that reading, on the
  // page turned straight when it was tilted.
  const bool second = reading.classification.chart && !reading.pass.empty();
  const PageLineAnalysis& a = second ? reading.analysis : reading.designed;
  const RgbImage& source = second ? reading.picture(image) : image;
  c.second = second;
  c.w = image.width, c.h = image.height;
  if (a.has_box(image.width, image.height)) {
    c.x = a.box_left, c.y = a.box_top, c.w = a.box_right - a.box_left + 1, c.h = a.box_bottom - a.box_top + 1;
    c.frame_right = a.frame_right, c.frame_bottom = a.frame_bottom;
  } else {
    c.no_box = true;
  }
  if (reading.grid.found) c.pitch = (reading.grid.pitch_x + reading.grid.pitch_y) / 2;
  c.ok = c.w > 0 && c.h > 0 && c.x + c.w <= image.width && c.y + c.h <= image.height;
  if (c.ok) {
    c.crop = CopyArea(source, c.x, c.y, c.w, c.h);
    measure_paper_tint(image, c);
  }
  return c;
}

std::vector<ChartTile> PrepareChartTiles(ExtractionRun& run, const std::vector<int32_t>& pagesIn, double low,
                                         double high) {
  std::vector<int32_t> pages(pagesIn);
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  const size_t n = pages.size();
  std::vector<Prepared> kept;
  for (size_t k = 0; k < n; ++k) {
    if (run.stopped()) return {};
    run.set_progress(low + static_cast<double>(k + 1) / static_cast<double>(std::max<size_t>(1, n)) * (high - low));
    const int32_t page = pages[k];
    if (page < 1 || page > run.page_count) {
      run.log->page_line(page, 0, 0, "OUT OF RANGE, skipped");
      continue;
    }
    PageCrop cut;
    if (auto kept_crop = run.crops.find(page); kept_crop != run.crops.end()) {
      cut = std::move(kept_crop->second);
      run.crops.erase(kept_crop);
    } else {
      RgbImage image;
      std::string message;
      if (!RenderPageToRgb(*run.document, page, image, message)) {
        run.log->page_line(page, image.width, image.height, message);
        continue;
      }
      cut = CropChartPage(image, ReadChartPage(image));
    }
    if (cut.no_box) run.log->page_line(page, cut.width, cut.height, "no bbox detected -- using full page as the tile");
    if (!cut.ok) {
      run.log->page_line(page, cut.width, cut.height, cut.w, cut.h, "degenerate crop rect, page skipped");
      continue;
    }
    run.log->page_line(page, cut.width, cut.height, cut.w, cut.h,
                       c_format("measured at (%d,%d), frame r%d b%d", cut.x, cut.y, cut.frame_right, cut.frame_bottom));
    Prepared p{page,       std::move(cut.crop),
               cut.frame_right, cut.frame_bottom,
               cut.pitch,  cut.second,
               cut.tinted, {cut.paper[0], cut.paper[1], cut.paper[2]},
               cut.cells,  cut.paper_cells};
    kept.push_back(std::move(p));
  }
  if (kept.empty()) return {};
  // Where the fabric shows among no tenth of the chart's cells (dark fabric
  // covered by stitches), the grid estimate finds no paper among them: each
  // scanned page's tint is divided out of its tile here.
  int64_t cells = 0, paper_cells = 0;
  for (const Prepared& p : kept) cells += p.cells, paper_cells += p.paper_cells;
  if (cells > 0 && paper_cells * 10 < cells)
    for (Prepared& p : kept) {
      if (!p.tinted) continue;
      grid::DividePaperTintRgb(p.crop.rgb.data(), static_cast<int64_t>(p.crop.width) * p.crop.height, p.paper);
      run.log->page_line(p.page, 0, 0, c_format("paper tint rgb(%d,%d,%d) divided out: no fabric shows among the cells",
                                                p.paper.r, p.paper.g, p.paper.b));
    }
  std::vector<int32_t> widths, heights, frames_r, frames_b;
  std::vector<double> pitches;
  for (const Prepared& p : kept) {
    widths.push_back(p.crop.width);
    heights.push_back(p.crop.height);
    if (p.own_trim) continue;
    frames_r.push_back(p.frame_right);
    frames_b.push_back(p.frame_bottom);
    pitches.push_back(p.pitch);
  }
  const std::vector<int32_t> class_w = SizeClassValues(widths), class_h = SizeClassValues(heights);
  const int32_t smallest_w = *std::min_element(widths.begin(), widths.end());
  const int32_t smallest_h = *std::min_element(heights.begin(), heights.end());
  const int32_t designed_x = designed_trim(smallest_w, frames_r, pitches);
  const int32_t designed_y = designed_trim(smallest_h, frames_b, pitches);
  std::vector<ChartTile> tiles;
  for (size_t i = 0; i < kept.size(); ++i) {
    const RgbImage& crop = kept[i].crop;
    // The pages the ruling analysis cut share the middle of their frames. A
    // page cut by a second reading loses its own frame line, none where it
    // shows none: on scans the frames differ from page to page, and another
    // page's frame cut part of a row or column at each seam.
    const bool own = kept[i].own_trim;
    const int32_t trim_x = own ? TrailingTrim(smallest_w, {kept[i].frame_right}) : designed_x;
    const int32_t trim_y = own ? TrailingTrim(smallest_h, {kept[i].frame_bottom}) : designed_y;
    const TileCut c = NormalizedCut(crop.width, crop.height, class_w[i], class_h[i], trim_x, trim_y);
    ChartTile tile((c.width == crop.width && c.height == crop.height) ? std::move(kept[i].crop)
                                                                      : CopyArea(crop, c.x, c.y, c.width, c.height),
                   kept[i].pitch);
    run.log->page_line(kept[i].page, crop.width, crop.height, tile.width, tile.height,
                       c_format("normalized to size class (trailing-edge trim x%d y%dpx)", trim_x, trim_y));
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

bool StitchChartTiles(ExtractionRun& run, const std::vector<ChartTile>& tiles, const std::vector<int32_t>& order,
                      int32_t rows, int32_t columns) {
  if (rows < 1 || columns < 1 || order.size() != static_cast<size_t>(rows) * static_cast<size_t>(columns)) return false;
  std::vector<int64_t> col_w(static_cast<size_t>(columns), 0), row_h(static_cast<size_t>(rows), 0);
  for (size_t k = 0; k < order.size(); ++k) {
    const ChartTile& t = tiles[static_cast<size_t>(order[k])];
    col_w[k % columns] = std::max<int64_t>(col_w[k % columns], t.width);
    row_h[k / columns] = std::max<int64_t>(row_h[k / columns], t.height);
  }
  int64_t W = 0, H = 0;
  for (int64_t v : col_w) W += v;
  for (int64_t v : row_h) H += v;
  if (W <= 0 || H <= 0) return false;
  if (!picture_size_ok(W, H)) {
    run.log->page_line(0, 0, 0, c_format("assembled %dx%d canvas of %lldx%lldpx is too large, skipped", rows, columns,
                                         static_cast<long long>(W), static_cast<long long>(H)));
    return false;
  }
  // The canvas's inked region (rows and columns with at least 1 % of dark
  // pixels, at least 3) from the dark counts of the tiles where they lie, so
  // the canvas is only put together where it is needed.
  std::vector<int32_t> row_dark(static_cast<size_t>(H), 0), column_dark(static_cast<size_t>(W), 0);
  std::vector<int64_t> lefts(order.size()), tops(order.size());
  {
    int64_t top = 0;
    for (int32_t r = 0; r < rows; ++r) {
      int64_t left = 0;
      for (int32_t c = 0; c < columns; ++c) {
        const size_t k = static_cast<size_t>(r) * columns + c;
        const ChartTile& t = tiles[static_cast<size_t>(order[k])];
        lefts[k] = left, tops[k] = top;
        for (int32_t y = 0; y < t.height; ++y) {
          const uint8_t* p = t.rgb.data() + static_cast<size_t>(y) * t.width * 3;
          int32_t n = 0;
          for (int32_t x = 0; x < t.width; ++x, p += 3)
            if (is_dark(p)) ++n, ++column_dark[static_cast<size_t>(left + x)];
          row_dark[static_cast<size_t>(top + y)] += n;
        }
        left += col_w[static_cast<size_t>(c)];
      }
      top += row_h[static_cast<size_t>(r)];
    }
  }
  const int32_t row_need = std::max(3, static_cast<int32_t>(0.01 * static_cast<double>(W)));
  const int32_t column_need = std::max(3, static_cast<int32_t>(0.01 * static_cast<double>(H)));
  auto first_last = [](const std::vector<int32_t>& counts, int32_t need, int64_t& first, int64_t& last) {
    first = -1, last = -1;
    for (size_t i = 0; i < counts.size(); ++i)
      if (counts[i] >= need) {
        if (first < 0) first = static_cast<int64_t>(i);
        last = static_cast<int64_t>(i);
      }
  };
  int64_t x0 = 0, y0 = 0, x1 = W - 1, y1 = H - 1;
  {
    int64_t it, ib, il, ir;
    first_last(row_dark, row_need, it, ib);
    first_last(column_dark, column_need, il, ir);
    if (it >= 0 && il >= 0 && (ir - il + 1 < W || ib - it + 1 < H)) {
      run.log->page_line(0, static_cast<int32_t>(W), static_cast<int32_t>(H), static_cast<int32_t>(ir - il + 1),
                         static_cast<int32_t>(ib - it + 1),
                         c_format("assembled %dx%d canvas trimmed to ink at (%d,%d)", rows, columns,
                                  static_cast<int32_t>(il), static_cast<int32_t>(it)));
      x0 = il, y0 = it, x1 = ir, y1 = ib;
    }
  }
  // The tiles' pixels inside the region, onto a white picture at (dx, dy).
  auto compose = [&](RgbImage& out, int64_t dx, int64_t dy) {
    for (size_t k = 0; k < order.size(); ++k) {
      const ChartTile& t = tiles[static_cast<size_t>(order[k])];
      const int64_t ax = std::max(lefts[k], x0), bx = std::min(lefts[k] + t.width - 1, x1);
      const int64_t ay = std::max(tops[k], y0), by = std::min(tops[k] + t.height - 1, y1);
      for (int64_t y = ay; y <= by && ax <= bx; ++y)
        std::memcpy(out.rgb.data() + (static_cast<size_t>(y - y0 + dy) * out.width + (ax - x0 + dx)) * 3,
                    t.rgb.data() + (static_cast<size_t>(y - tops[k]) * t.width + (ax - lefts[k])) * 3,
                    static_cast<size_t>(bx - ax + 1) * 3);
    }
  };
  const int32_t cw = static_cast<int32_t>(x1 - x0 + 1), ch = static_cast<int32_t>(y1 - y0 + 1);
  RgbImage canvas;
  const int64_t dx = kMargin, dy = kMargin;
  RgbImage framed;
  if (cw > run.max_side || ch > run.max_side) {
    canvas.width = cw;
    canvas.height = ch;
    canvas.rgb.assign(static_cast<size_t>(cw) * static_cast<size_t>(ch) * 3, 255);
    compose(canvas, 0, 0);
    const double scale = std::min(static_cast<double>(run.max_side) / canvas.width,
                                  static_cast<double>(run.max_side) / canvas.height);
    RgbImage small;
    small.width = std::max(1, static_cast<int32_t>(canvas.width * scale));
    small.height = std::max(1, static_cast<int32_t>(canvas.height * scale));
    small.rgb.resize(static_cast<size_t>(small.width) * small.height * 3);
    if (stbir_resize_uint8_srgb(canvas.rgb.data(), canvas.width, canvas.height, 0, small.rgb.data(), small.width,
                                small.height, 0, 3, STBIR_ALPHA_CHANNEL_NONE, 0) == 0) {
      run.log->page_line(0, canvas.width, canvas.height, small.width, small.height, "resize FAILED, image not written");
      return false;
    }
    canvas = std::move(small);
  }
  const int32_t iw = canvas.rgb.empty() ? cw : canvas.width, ih = canvas.rgb.empty() ? ch : canvas.height;
  framed.width = iw + 2 * kMargin;
  framed.height = ih + 2 * kMargin;
  framed.rgb.assign(static_cast<size_t>(framed.width) * framed.height * 3, 255);
  if (canvas.rgb.empty()) {
    compose(framed, dx, dy);
  } else {
    for (int32_t y = 0; y < ih; ++y)
      std::memcpy(framed.rgb.data() + (static_cast<size_t>(y + kMargin) * framed.width + kMargin) * 3,
                  canvas.rgb.data() + static_cast<size_t>(y) * iw * 3, static_cast<size_t>(iw) * 3);
  }
  auto black = [&framed](int32_t x, int32_t y) {
    std::memset(framed.rgb.data() + (static_cast<size_t>(y) * framed.width + x) * 3, 0, 3);
  };
  const int32_t fx1 = kMargin - 1, fx2 = iw + kMargin, fy1 = kMargin - 1, fy2 = ih + kMargin;
  for (int32_t x = fx1; x <= fx2; ++x) black(x, fy1), black(x, fy2);
  for (int32_t y = fy1; y <= fy2; ++y) black(fx1, y), black(fx2, y);
  return run.write_image(framed);
}

}  // namespace tavrin::ext::pdf
