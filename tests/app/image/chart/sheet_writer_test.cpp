// The export's sheet writer: what a PNG it writes decodes to, whatever the
// number of workers, and what a failed write leaves behind.
#include <stb_image.h>

#include <filesystem>

#include "app/lib/game_fixture.hpp"
#include "image/tab/export_chart/sheet_writer.hpp"
#include "rt/gfx_surface.hpp"
#include "support/temp_dir.hpp"

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

class SheetWriterTest : public HeadlessGame {
 protected:
  tavrin::test::TempDir dir;
};

// RGBA of pixel (x, y) of the test sheet: repeated rows, flat runs, and a
// transparent and a half-covered pixel, which print over white paper.
void paint(uint8_t* p, int x, int y) {
  const int band = y / 3;  // three equal rows at a time
  p[0] = static_cast<uint8_t>(40 * band + x);
  p[1] = static_cast<uint8_t>(x < 20 ? 200 : 7 * x);
  p[2] = static_cast<uint8_t>(255 - 9 * band);
  p[3] = 255;
  if (x == 3 && y == 4) p[3] = 0;
  if (x == 5 && y == 4) p[0] = 100, p[1] = 0, p[2] = 50, p[3] = 128;
}

}  // namespace

TEST_F(SheetWriterTest, SheetsDecodeToTheirPixelsOverWhiteWithAnyNumberOfWorkers) {
  constexpr int W = 37, H = 13;
  const rt::Surface s = rt::surface_create(W, H);
  const rt::SurfacePixels p = rt::surface_pixels(s);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) paint(p.data + (static_cast<size_t>(y) * W + x) * 4, x, y);
  for (unsigned workers : {1u, 3u, 8u}) {
    SCOPED_TRACE(workers);
    const std::string path = dir.file("sheet" + std::to_string(workers) + ".png");
    {
      SheetWriter writer(workers);
      for (int i = 0; i < 5; ++i) ASSERT_TRUE(writer.add(s, path + std::to_string(i)));
      EXPECT_TRUE(writer.finish());
    }
    for (int i = 0; i < 5; ++i) {
      int w = 0, h = 0, channels = 0;
      unsigned char* rgb = stbi_load((path + std::to_string(i)).c_str(), &w, &h, &channels, 0);
      ASSERT_NE(rgb, nullptr);
      EXPECT_EQ(channels, 3);  // RGB, no alpha
      ASSERT_EQ(w, W);
      ASSERT_EQ(h, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          uint8_t want[4];
          paint(want, x, y);
          for (int k = 0; k < 3; ++k) {
            const int expected = (want[k] * want[3] + 255 * (255 - want[3]) + 127) / 255;
            ASSERT_EQ(rgb[(y * W + x) * 3 + k], expected) << x << "," << y << " channel " << k;
          }
        }
      stbi_image_free(rgb);
    }
  }
  rt::surface_free(s);
}

TEST_F(SheetWriterTest, AFailedWriteIsReportedAndLeavesNoFile) {
  const rt::Surface s = rt::surface_create(8, 8);
  for (unsigned workers : {1u, 4u}) {
    SheetWriter writer(workers);
    EXPECT_TRUE(writer.add(s, dir.file("fine.png")));
    EXPECT_TRUE(writer.add(s, dir.file("missing/sheet.png")));
    EXPECT_FALSE(writer.finish());
    EXPECT_FALSE(writer.add(rt::Surface::none(), dir.file("none.png")));
  }
  rt::surface_free(s);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"fine.png"});
}
