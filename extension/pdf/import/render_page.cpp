#include <cmath>
#include <new>

#include "core/args.hpp"
#include "pdf/import/extraction_run.hpp"

namespace tavrin::ext::pdf {

namespace {

enum class PageSize { ok, unloaded, no_points, no_pixels, too_large };

// The page's size in pixels at 300 dpi.
PageSize size_of(const platform::pdf::Document& doc, int page, int32_t& w, int32_t& h) {
  w = h = 0;
  double pw = 0, ph = 0;
  if (!doc.page_size(page - 1, pw, ph)) return PageSize::unloaded;
  if (!(pw > 0) || !(ph > 0)) return PageSize::no_points;
  // Halves round away from zero; sizes past the 32-bit range stay at its top
  // and are refused as a bitmap below.
  auto pixels = [](double points) {
    const double v = std::round(points * 300.0 / 72.0);
    return v >= 2147483647.0 ? int32_t{2147483647} : static_cast<int32_t>(v);
  };
  w = pixels(pw), h = pixels(ph);
  if (w < 1 || h < 1) return PageSize::no_pixels;
  // The library's bitmap refuses 2^31 bytes or more.
  if (int64_t{w} * h * 4 >= (int64_t{1} << 31)) return PageSize::too_large;
  return PageSize::ok;
}

}  // namespace

bool RenderedPageSize(const platform::pdf::Document& doc, int page, int32_t& width, int32_t& height) {
  return size_of(doc, page, width, height) == PageSize::ok;
}

bool RenderPageToRgb(const platform::pdf::Document& doc, int page, RgbImage& out, std::string& message) {
  out = RgbImage{};
  int32_t w = 0, h = 0;
  const PageSize size = size_of(doc, page, w, h);
  out.width = w;
  out.height = h;
  // Nothing is allocated for a page that cannot be rendered.
  switch (size) {
    case PageSize::ok: break;
    case PageSize::unloaded: message = "FPDF_LoadPage FAILED"; return false;
    case PageSize::no_points: message = "degenerate page size (points), skipped"; return false;
    case PageSize::no_pixels: message = "degenerate pixel size, skipped"; return false;
    case PageSize::too_large: message = "RenderPageToRgb FAILED"; return false;
  }
  try {
    out.rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  } catch (const std::bad_alloc&) {
    message = "RenderPageToRgb FAILED";
    return false;
  }
  const bool rendered = doc.render(page - 1, w, h, [&out, w](int y, const uint8_t* s) {
    uint8_t* d = out.rgb.data() + static_cast<size_t>(y) * w * 3;
    for (int32_t x = 0; x < w; ++x, s += 4, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
  });
  if (!rendered) {
    out.rgb = {};
    message = "RenderPageToRgb FAILED";
    return false;
  }
  return true;
}

}  // namespace tavrin::ext::pdf
