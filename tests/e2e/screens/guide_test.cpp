// The README's "Using Tavrin" walk, step by step as a new user takes it:
// open a picture, make it a chart of DMC threads, export the PDF, stitch it.
// With TAVRIN_E2E_SHOTS set it keeps the guide's pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/restart/journey_steps.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

using namespace journey;

// Buttons of the panels the guide opens.
constexpr Spot kResample{893, 86}, kResampleApply{1242, 516};
constexpr Spot kEditColors{634, 40}, kEditColorsApply{1242, 248};
constexpr Spot kExportChart{497, 86}, kExportColour{1264, 250}, kExportPage{1264, 310}, kExportChartGo{1218, 352};
constexpr Spot kPanelClose{1270, 140};
constexpr Spot kChartMiddle{735, 422};  // the middle stitch of the build tab's chart

// A red heart with a leaf on a sky of soft blues: a picture with shading,
// as a photograph would have.
void write_heart_png(const std::string& path, int w = 96, int h = 72) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x - w / 2.0) / (h * 0.38), v = (h * 0.45 - y) / (h * 0.38);
      const double heart = std::pow(u * u + v * v - 1, 3) - u * u * v * v * v;
      const double lu = (x - w * 0.78) / (w * 0.12), lv = (y - h * 0.25) / (h * 0.07);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      if (heart <= 0) {
        const double shade = 0.75 + 0.25 * std::max(-1.0, std::min(1.0, v - u * 0.5));
        p[0] = static_cast<uint8_t>(220 * shade), p[1] = static_cast<uint8_t>(30 * shade), p[2] = static_cast<uint8_t>(50 * shade);
      } else if (lu * lu + lv * lv <= 1) {
        p[0] = 40, p[1] = static_cast<uint8_t>(120 + 40 * lu), p[2] = 50;
      } else {
        p[0] = static_cast<uint8_t>(170 + y), p[1] = static_cast<uint8_t>(200 + y / 2), p[2] = 240;
      }
    }
  stbi_write_png(path.c_str(), w, h, 3, px.data(), w * 3);
}

WindowShot look(ProgramDriver& p) {
  p.move(1270, 710);
  return settled_shot(p);
}

TEST(Guide, OpenAPictureMakeAChartExportThePdfAndStitchIt) {
  TempDir dir;
  const std::string area = dir.file("area"), picture = dir.file("heart.png"), pdf = dir.file("heart chart.pdf");
  write_heart_png(picture);
  ProgramDriver p(area);
  p.frames(15);

  // 1. Open a picture: New Project, Open File, Continue.
  ASSERT_TRUE(open_into_new_tab(p, area, picture)) << p.stderr_text();
  const std::string project = area + "/Files/Edit/heart.tavr";
  ASSERT_TRUE(fs::exists(project));
  const WindowShot opened = look(p);

  // 2. Make a chart: Resample to fewer stitches, then Edit Colors to DMC.
  click_at(p, kResample, 30);
  click_at(p, kResampleApply, 30);
  click_at(p, kEditColors, 30);
  click_at(p, kEditColorsApply, 30);
  const WindowShot chart = look(p);
  keep_shot(chart, "guide-1-chart");
  EXPECT_GT(differing_below_strip(opened, chart), 10000) << "the picture did not become a chart";

  // 3. Export the PDF: Export Chart, colour symbols on pages, Export Chart.
  click_at(p, kExportChart, 30);
  click_at(p, kExportColour);
  click_at(p, kExportPage);
  keep_shot(look(p), "guide-2-export");
  p.answer_file(pdf);
  click_at(p, kExportChartGo);
  ASSERT_TRUE(p.run_until([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }, 1200)) << p.stderr_text();
  p.frames(20);
  EXPECT_EQ(read_text(pdf).substr(0, 5), "%PDF-");
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
  click_at(p, kPanelClose, 20);
  // The "PDF saved as" notice fades before the next step.
  p.move(1270, 710);
  EXPECT_TRUE(p.run_until(
      [&] {
        const WindowShot s = p.shot();
        return differing_pixels(s, opened, 520, 128, 1100, 152) == 0;
      },
      900, 30));

  // 4. Stitch it: Build, then click stitches as they are done.
  click_at(p, kImageBuild);
  const std::string build = area + "/Files/Build/heart.tavr";
  ASSERT_TRUE(p.run_until([&] { return fs::exists(build); }, 600)) << p.stderr_text();
  p.frames(20);
  const WindowShot unmarked = look(p);
  for (int dx = 0; dx < 3; ++dx) click_at(p, {kChartMiddle.x + 8 * dx, kChartMiddle.y});
  const WindowShot marked = look(p);
  keep_shot(marked, "guide-3-stitch");
  // The marks and the completed count at the top left change.
  EXPECT_GT(differing_pixels(unmarked, marked, 0, 30, 200, 100), 0) << "the count did not change";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test
