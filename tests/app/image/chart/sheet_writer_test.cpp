// The export's sheet writer: what a PNG it writes decodes to, whatever the
// number of workers, and what a failed write leaves behind.
#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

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

// RGBA of pixel (x, y) of the test sheets: repeated rows, flat runs, and a
// transparent and a half-covered pixel, which print over white paper. The
// first has under 256 colours (written as palette indices), the second more
// (written as RGB).
void paint(uint8_t* p, int x, int y, bool manyColours) {
  const int band = y / 3;  // three equal rows at a time
  p[0] = static_cast<uint8_t>(40 * band + (manyColours ? x : x / 4));
  p[1] = static_cast<uint8_t>(x < 20 ? 200 : 7 * x);
  p[2] = static_cast<uint8_t>(manyColours ? 255 - 9 * y - x : 255 - 9 * band);
  p[3] = 255;
  if (x == 3 && y == 4) p[3] = 0;
  if (x == 5 && y == 4) p[0] = 100, p[1] = 0, p[2] = 50, p[3] = 128;
}

// The PNG colour type in a file's header.
int colour_type(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[26] = {};
  in.read(header, sizeof header);
  return static_cast<uint8_t>(header[25]);
}

}  // namespace

// Whatever the number of workers, and whether a sheet is one band or cut
// into bands of a few rows (each primed with the rows before it and joined to
// the next), every sheet decodes to its pixels over white.
TEST_F(SheetWriterTest, SheetsDecodeToTheirPixelsOverWhiteWithAnyNumberOfWorkersAndBands) {
  constexpr int W = 37, H = 23;
  for (const bool many : {false, true}) {
    const rt::Surface s = rt::surface_create(W, H);
    const rt::SurfacePixels p = rt::surface_pixels(s);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) paint(p.data + (static_cast<size_t>(y) * W + x) * 4, x, y, many);
    for (unsigned workers : {1u, 3u, 8u})
      for (size_t bandBytes : {size_t{0}, size_t{100}}) {
        SCOPED_TRACE(std::to_string(workers) + " workers, bands of " + std::to_string(bandBytes) +
                     (many ? ", many colours" : ", few colours"));
        const std::string path = dir.file("sheet" + std::to_string(workers) + "-" + std::to_string(bandBytes) +
                                          (many ? "m" : "f") + ".png");
        {
          SheetWriter writer(workers, bandBytes);
          for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.add(s, path + std::to_string(i)));
          EXPECT_TRUE(writer.finish());
        }
        for (int i = 0; i < 3; ++i) {
          int w = 0, h = 0, channels = 0;
          unsigned char* rgb = stbi_load((path + std::to_string(i)).c_str(), &w, &h, &channels, 0);
          ASSERT_NE(rgb, nullptr);
          EXPECT_EQ(channels, 3);  // RGB or a palette of RGB, no alpha
          EXPECT_EQ(colour_type(path + std::to_string(i)), many ? 2 : 3);  // RGB, or palette indices
          ASSERT_EQ(w, W);
          ASSERT_EQ(h, H);
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
              uint8_t want[4];
              paint(want, x, y, many);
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
}

// Wide rows of few colours that differ from the row above in a few pixels
// only, on either side of every 64-run word of the scan's record (runs of
// four pixels, 256 pixels a word) and in the last pixels past the runs:
// every pixel decodes as painted, in one band or many.
TEST_F(SheetWriterTest, RowsChangedInAFewPixelsDecodeToTheirPixels) {
  constexpr int W = 4 * 64 * 2 + 4 * 3 + 3, H = 14;  // two full words, three runs more, three pixels past
  const int changed[] = {0, 3, 4, 255, 256, 259, 511, 512, 515, 520, 523, W - 3, W - 1};
  const uint32_t kColours[] = {0xF0F0F0, 0x102030, 0xC04010, 0x30A050};
  const auto colour = [&](int x, int y) {
    uint32_t c = kColours[0];
    for (size_t i = 0; i < std::size(changed); ++i)
      if (x == changed[i] && (y + static_cast<int>(i)) % 3 != 0) c = kColours[1 + (static_cast<size_t>(y) + i) % 3];
    if (y == 7) c = kColours[0];  // a row back to the ground
    return c;
  };
  const rt::Surface s = rt::surface_create(W, H);
  uint8_t* p = rt::surface_pixels(s).data;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x, p += 4) {
      const uint32_t c = colour(x, y);
      p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
      p[3] = 255;
    }
  for (unsigned workers : {1u, 3u})
    for (size_t bandBytes : {size_t{0}, size_t{1000}}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, bands of " + std::to_string(bandBytes));
      const std::string path = dir.file("wide" + std::to_string(workers) + "-" + std::to_string(bandBytes) + ".png");
      {
        SheetWriter writer(workers, bandBytes);
        ASSERT_TRUE(writer.add(s, path));
        EXPECT_TRUE(writer.finish());
      }
      EXPECT_EQ(colour_type(path), 3);  // palette indices
      int w = 0, h = 0, channels = 0;
      unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &channels, 3);
      ASSERT_NE(rgb, nullptr);
      ASSERT_EQ(w, W);
      ASSERT_EQ(h, H);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const unsigned char* q = rgb + (static_cast<size_t>(y) * W + x) * 3;
          ASSERT_EQ(uint32_t{q[0]} << 16 | uint32_t{q[1]} << 8 | q[2], colour(x, y)) << x << "," << y;
        }
      stbi_image_free(rgb);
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

// One writer's threads keep their state from sheet to sheet: a colour's
// palette index in one sheet must not leak into the next, where a darker
// colour added in front of the palette moves every index by one.
TEST_F(SheetWriterTest, EachSheetTakesItsOwnPaletteIndices) {
  constexpr int W = 24, H = 6;
  const uint32_t kColours[] = {0x3050D0, 0x20A040, 0xC08020, 0xFFFFFF};
  std::vector<rt::Surface> sheets;
  for (const bool withBlack : {false, true}) {
    const rt::Surface s = rt::surface_create(W, H);
    uint8_t* p = rt::surface_pixels(s).data;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x, p += 4) {
        const uint32_t c = withBlack && x == y ? 0 : kColours[(x / 3 + y) % 4];
        p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
        p[3] = 255;
      }
    sheets.push_back(s);
  }
  {
    SheetWriter writer(1);
    for (size_t i = 0; i < sheets.size(); ++i) ASSERT_TRUE(writer.add(sheets[i], dir.file("s" + std::to_string(i))));
    EXPECT_TRUE(writer.finish());
  }
  for (size_t i = 0; i < sheets.size(); ++i) {
    SCOPED_TRACE("sheet " + std::to_string(i));
    int w = 0, h = 0, channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> rgb(
        stbi_load(dir.file("s" + std::to_string(i)).c_str(), &w, &h, &channels, 3), stbi_image_free);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(w * h, W * H);
    EXPECT_EQ(colour_type(dir.file("s" + std::to_string(i))), 3);
    const uint8_t* want = rt::surface_pixels(sheets[i]).data;
    for (int k = 0; k < W * H; ++k)
      for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb.get()[k * 3 + c], want[k * 4 + c]) << "pixel " << k;
  }
  for (const rt::Surface s : sheets) rt::surface_free(s);
}
