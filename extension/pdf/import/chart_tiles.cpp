#include "pdf/import/chart_tiles.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include <stb_image_resize.h>

#include "core/args.hpp"
#include "pdf/import/page_analysis.hpp"
#include "pdf/writer/c_format.hpp"

namespace tavrin::ext::pdf {
namespace {

constexpr int32_t kMargin = 25;

struct Prepared {
  int32_t page;
  RgbImage crop;
  int32_t frame_right, frame_bottom;
};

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
    RgbImage image;
    std::string message;
    if (!RenderPageToRgb(*run.document, page, image, message)) {
      run.log->page_line(page, image.width, image.height, message);
      continue;
    }
    const PageLineAnalysis a = AnalyzePageLines(image.rgb.data(), image.width, image.height);
    int32_t x = 0, y = 0, w = image.width, h = image.height, fr = 0, fb = 0;
    if (a.has_box(image.width, image.height)) {
      x = a.box_left, y = a.box_top, w = a.box_right - a.box_left + 1, h = a.box_bottom - a.box_top + 1;
      fr = a.frame_right, fb = a.frame_bottom;
    } else {
      run.log->page_line(page, image.width, image.height, "no bbox detected -- using full page as the tile");
    }
    if (w <= 0 || h <= 0 || x + w > image.width || y + h > image.height) {
      run.log->page_line(page, image.width, image.height, w, h, "degenerate crop rect, page skipped");
      continue;
    }
    Prepared p{page, CopyArea(image, x, y, w, h), fr, fb};
    run.log->page_line(page, image.width, image.height, w, h,
                       c_format("measured at (%d,%d), frame r%d b%d", x, y, fr, fb));
    kept.push_back(std::move(p));
  }
  if (kept.empty()) return {};
  std::vector<int32_t> widths, heights, frames_r, frames_b;
  for (const Prepared& p : kept) {
    widths.push_back(p.crop.width);
    heights.push_back(p.crop.height);
    frames_r.push_back(p.frame_right);
    frames_b.push_back(p.frame_bottom);
  }
  const std::vector<int32_t> class_w = SizeClassValues(widths), class_h = SizeClassValues(heights);
  const int32_t trim_x = TrailingTrim(*std::min_element(widths.begin(), widths.end()), frames_r);
  const int32_t trim_y = TrailingTrim(*std::min_element(heights.begin(), heights.end()), frames_b);
  std::vector<ChartTile> tiles;
  for (size_t i = 0; i < kept.size(); ++i) {
    const RgbImage& crop = kept[i].crop;
    const TileCut c = NormalizedCut(crop.width, crop.height, class_w[i], class_h[i], trim_x, trim_y);
    ChartTile tile = (c.width == crop.width && c.height == crop.height) ? std::move(kept[i].crop)
                                                                      : CopyArea(crop, c.x, c.y, c.width, c.height);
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
  RgbImage canvas;
  canvas.width = static_cast<int32_t>(W);
  canvas.height = static_cast<int32_t>(H);
  canvas.rgb.assign(static_cast<size_t>(W) * static_cast<size_t>(H) * 3, 255);
  int64_t top = 0;
  for (int32_t r = 0; r < rows; ++r) {
    int64_t left = 0;
    for (int32_t c = 0; c < columns; ++c) {
      const ChartTile& t = tiles[static_cast<size_t>(order[static_cast<size_t>(r) * columns + c])];
      const int64_t w = std::min<int64_t>(t.width, W - left);
      for (int64_t y = 0; y < t.height && top + y < H; ++y)
        std::memcpy(canvas.rgb.data() + (static_cast<size_t>(top + y) * W + left) * 3,
                    t.rgb.data() + static_cast<size_t>(y) * t.width * 3, static_cast<size_t>(w) * 3);
      left += col_w[static_cast<size_t>(c)];
    }
    top += row_h[static_cast<size_t>(r)];
  }
  const PageLineAnalysis a = AnalyzePageLines(canvas.rgb.data(), canvas.width, canvas.height);
  if (a.ink_left >= 0 && a.ink_top >= 0) {
    const int32_t iw = a.ink_right - a.ink_left + 1, ih = a.ink_bottom - a.ink_top + 1;
    if (iw < canvas.width || ih < canvas.height) {
      run.log->page_line(0, canvas.width, canvas.height, iw, ih,
                         c_format("assembled %dx%d canvas trimmed to ink at (%d,%d)", rows, columns, a.ink_left,
                                  a.ink_top));
      canvas = CopyArea(canvas, a.ink_left, a.ink_top, iw, ih);
    }
  }
  if (canvas.width > run.max_side || canvas.height > run.max_side) {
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
  RgbImage framed;
  framed.width = canvas.width + 2 * kMargin;
  framed.height = canvas.height + 2 * kMargin;
  framed.rgb.assign(static_cast<size_t>(framed.width) * framed.height * 3, 255);
  for (int32_t y = 0; y < canvas.height; ++y)
    std::memcpy(framed.rgb.data() + (static_cast<size_t>(y + kMargin) * framed.width + kMargin) * 3,
                canvas.rgb.data() + static_cast<size_t>(y) * canvas.width * 3, static_cast<size_t>(canvas.width) * 3);
  auto black = [&framed](int32_t x, int32_t y) {
    std::memset(framed.rgb.data() + (static_cast<size_t>(y) * framed.width + x) * 3, 0, 3);
  };
  const int32_t x1 = kMargin - 1, x2 = canvas.width + kMargin, y1 = kMargin - 1, y2 = canvas.height + kMargin;
  for (int32_t x = x1; x <= x2; ++x) black(x, y1), black(x, y2);
  for (int32_t y = y1; y <= y2; ++y) black(x1, y), black(x2, y);
  return run.write_image(framed);
}

}  // namespace tavrin::ext::pdf
