// The "Page" preview's kept page pictures and what it leaves out of sight.
#include <random>

#include "chart_fixture.hpp"
#include "export/chart_export.hpp"
#include "image/tab/export_chart/preview_layout.hpp"
#include "rt/gfx_draw.hpp"

using namespace tavrin;

namespace {

// A page picture of random stitch-like blocks and a few lone pixels.
rt::Surface page_picture(int w, int h) {
  const rt::Surface s = rt::surface_create(w, h);
  const rt::SurfacePixels p = rt::surface_pixels(s);
  std::mt19937 rng(3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t block = static_cast<uint32_t>((x / 4) * 7919 + (y / 4) * 104729);
      uint32_t c = (block * 2654435761u) & 0xFFFFFFu;
      if (rng() % 17 == 0) c = static_cast<uint32_t>(rng()) & 0xFFFFFFu;
      std::memcpy(p.data + (static_cast<size_t>(y) * w + x) * 4, &c, 3);
      p.data[(static_cast<size_t>(y) * w + x) * 4 + 3] = 255;
    }
  return s;
}

// A page record of its own picture, 6 x 8 stitches (98 x 130 pixels).
std::vector<uint8_t> drawn_into(rt::Surface target, PageRecord& r, double x, double y, double s, bool keep) {
  ExportTab e;
  rt::surface_set_target(target);
  rt::draw_clear_alpha(rt::Colour{0x406080}, 1);
  draw_page_picture(e, chart_page_box(6, 8, r), r, x, y, s, keep);
  rt::surface_reset_target();
  const rt::SurfacePixels p = rt::surface_pixels(target);
  return std::vector<uint8_t>(p.data, p.data + p.size_bytes());
}

// The largest difference of one channel between two pictures of one size:
// the kept picture's sampling points can differ from the scaled draw's in the
// last bit, which moves a filter weight by one step of 256 on each axis, so a
// channel by at most 2.
int largest_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

}  // namespace

class PagePreviewTest : public ChartTest {};

TEST_F(PagePreviewTest, AKeptPagePictureGivesTheScaledDrawsPixelsAndIsRemadeOnlyWhenItMustBe) {
  PageRecord r;
  r.surface = page_picture(98, 130);
  const rt::Surface target = rt::surface_create(160, 180);
  const struct Case {
    double x, y, s;
  } cases[] = {{10, 7, 0.125}, {10.3, 7.6, 0.25}, {3.75, 2.5, 0.5}, {0.2, 0.9, 0.9}, {-20.5, -30.25, 0.75}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << ", " << k.y << " at " << k.s);
    const std::vector<uint8_t> direct = drawn_into(target, r, k.x, k.y, k.s, false);
    EXPECT_TRUE(r.shown.is_none());
    EXPECT_LE(largest_difference(drawn_into(target, r, k.x, k.y, k.s, true), direct), 2);
    const rt::Surface kept = r.shown;
    ASSERT_TRUE(rt::surface_exists(kept));
    // Moved by whole pixels: the same picture, drawn where the page now is.
    EXPECT_LE(largest_difference(drawn_into(target, r, k.x + 3, k.y - 2, k.s, true),
                                 drawn_into(target, r, k.x + 3, k.y - 2, k.s, false)),
              2);
    EXPECT_FALSE(rt::surface_exists(kept));  // let go by the draw without keep
    drawn_into(target, r, k.x + 3, k.y - 2, k.s, true);
    const rt::Surface again = r.shown;
    drawn_into(target, r, k.x + 5, k.y + 1, k.s, true);
    EXPECT_EQ(r.shown.get(), again);
    drawn_into(target, r, k.x + 0.5, k.y, k.s, true);  // another fraction of a pixel
    EXPECT_NE(r.shown.get(), again);
    drawn_into(target, r, k.x, k.y, k.s * 0.5, true);  // another scale
    EXPECT_LE(largest_difference(drawn_into(target, r, k.x, k.y, k.s * 0.5, true),
                                 drawn_into(target, r, k.x, k.y, k.s * 0.5, false)),
              2);
  }
  // At full size or above nothing is kept.
  drawn_into(target, r, 4.5, 4.5, 1, true);
  EXPECT_TRUE(r.shown.is_none());
  rt::surface_free(target);
}

TEST_F(PagePreviewTest, PagesOutOfSightKeepTheirBadgesButDrawNoRulersOrKeptPictures) {
  // 5 x 5 pages, four slots to a row. At zoom 1 the work area (x 300-1200,
  // y 124-640) shows slots 1-3 of the first two slot rows: pages 2-4 and 6-8.
  make_chart(300, 400);
  use_threads(3);
  tab().imageToggleExportChart = true;
  exp().imageExportChartPageRadioButton = {false, true};
  frame();
  frame();
  ASSERT_TRUE(exp().imageExportChartStitchPages.has_value());
  const std::vector<std::string> t = texts();
  const auto has = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
  for (int p = 1; p <= 25; ++p) EXPECT_TRUE(has(std::to_string(p))) << "badge " << p;
  EXPECT_TRUE(has("10") && has("150") && has("160"));  // row numbers of the pages in sight
  // Row numbers past 300 belong to pages out of sight only (columns end at 300).
  for (const char* row : {"310", "320", "330", "400"}) EXPECT_FALSE(has(row)) << row;
  const std::vector<PageRecord>& pages = *exp().imageExportChartStitchPages;
  for (size_t p = 0; p < pages.size(); ++p)
    EXPECT_EQ(rt::surface_exists(pages[p].shown), p % 4 != 0 && p < 8) << "page " << p + 1;
}
