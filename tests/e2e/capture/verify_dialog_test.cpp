// The Capture Chart wizard's border check in the real program: its example
// pictures stay clear of the dialog's buttons.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pdf/journey_steps.hpp"
#include "support/program_driver.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test::journey {
namespace {

namespace fs = std::filesystem;

// The example stitches' blue, near enough.
bool example_blue(uint32_t c) {
  const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
  return r > 100 && r < 140 && g > 150 && g < 190 && b > 200;
}
int example_pixels(const WindowShot& s, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < s.w; ++x) n += example_blue(s.rgb(x, y));
  return n;
}

TEST(CaptureVerifyDialog, ExamplePicturesStayClearOfTheButtons) {
  TempDir dir;
  const std::string area = dir.file("area"), picture = dir.file("bands.png");
  // 60 x 40 pixels in three bands of thread colours.
  std::vector<uint8_t> px(60 * 40 * 3);
  for (int i = 0; i < 60 * 40; ++i) {
    static const uint8_t kBands[3][3] = {{227, 29, 66}, {17, 65, 109}, {253, 237, 84}};
    const uint8_t* c = kBands[(i % 60) / 20];
    std::copy(c, c + 3, &px[static_cast<size_t>(i) * 3]);
  }
  ASSERT_NE(stbi_write_png(picture.c_str(), 60, 40, 3, px.data(), 60 * 3), 0);
  ProgramDriver p(area);
  p.frames(15);
  ASSERT_TRUE(open_into_tab(p, picture, (fs::path(area) / "Files/Edit/bands.tavr").string())) << p.stderr_text();
  p.frames(20);
  capture_chart_to_border_check(p);
  p.move(1270, 710);
  p.frames(10);
  const WindowShot shown = p.shot();
  // The dialog's Continue and Cancel labels lie on the row of y 536.
  EXPECT_GT(example_pixels(shown, 380, 522), 1000) << "no example of the stitch count";
  EXPECT_EQ(example_pixels(shown, 522, 552), 0) << "the example runs into the buttons";
  EXPECT_EQ(p.quit(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace tavrin::test::journey
