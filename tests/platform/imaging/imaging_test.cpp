// Picture reading with embedded profiles, conversion to sRGB and PNG writing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "support/temp_dir.hpp"
#include "imaging/imaging.hpp"
#include "platform/imaging/fixtures.hpp"

namespace tavrin::test {
namespace {

namespace imaging = platform::imaging;
using imaging::Layout;
using imaging::PictureReader;

std::vector<uint8_t> decode(const std::string& path, Layout* layout = nullptr) {
  auto reader = PictureReader::open(path);
  if (reader == nullptr) return {};
  imaging::Frame frame;
  if (!reader->read_pixels(frame)) return {};
  if (layout != nullptr) *layout = frame.layout;
  return frame.pixels;
}

TEST(ImagingRead, PngKindsBecomeRgbaOrGreyAlpha) {
  TempDir dir;
  struct Case {
    const char* name;
    PngSpec spec;
    Layout layout;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"rgba", {2, 1, PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 4, 250, 251, 252, 253}, {}, {}, {}},
       Layout::Rgba8, {1, 2, 3, 4, 250, 251, 252, 253}},
      {"rgb gets opaque alpha", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}, {}, {}, {}},
       Layout::Rgba8, {1, 2, 3, 255, 4, 5, 6, 255}},
      {"16-bit rgb", {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}, {}, {}, {}},
       Layout::Rgba8, {255, 128, 0, 255}},
      {"palette with alpha", {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 0, 1}, {{9, 8, 7}, {200, 100, 50}}, {0}, {}},
       Layout::Rgba8, {200, 100, 50, 255, 9, 8, 7, 0, 200, 100, 50, 255}},
      {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {7, 200}, {}, {}, {}}, Layout::GrayAlpha8, {7, 255, 200, 255}},
      {"grey 1-bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0xA0}, {}, {}, {}}, Layout::GrayAlpha8,
       {255, 255, 0, 255, 255, 255}},
      {"grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {7, 9}, {}, {}, {}}, Layout::GrayAlpha8, {7, 9}},
      {"interlaced", {3, 3, PNG_COLOR_TYPE_RGB, 8, true,
                      {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0, 9}, {}, {}, {}},
       Layout::Rgba8, {0, 0, 1, 255, 0, 0, 2, 255, 0, 0, 3, 255, 0, 0, 4, 255, 0, 0, 5, 255, 0, 0, 6, 255,
                       0, 0, 7, 255, 0, 0, 8, 255, 0, 0, 9, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string(c.name) + ".png");
    write_png(path, c.spec);
    Layout layout = Layout::Rgba8;
    EXPECT_EQ(decode(path, &layout), c.pixels);
    EXPECT_EQ(layout, c.layout);
  }
}

TEST(ImagingRead, JpegRgbAndGrey) {
  TempDir dir;
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16 * 8; ++i) {
    rgb.insert(rgb.end(), {200, 120, 40});
  }
  write_jpeg(dir.file("rgb.jpg"), 16, 8, 3, rgb);
  Layout layout = Layout::GrayAlpha8;
  const auto pixels = decode(dir.file("rgb.jpg"), &layout);
  ASSERT_EQ(pixels.size(), 16u * 8 * 4);
  EXPECT_EQ(layout, Layout::Rgba8);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_NEAR(pixels[i], 200, 2);
    EXPECT_NEAR(pixels[i + 1], 120, 2);
    EXPECT_NEAR(pixels[i + 2], 40, 2);
    EXPECT_EQ(pixels[i + 3], 255);
  }

  write_jpeg(dir.file("grey.jpg"), 8, 8, 1, std::vector<uint8_t>(64, 90));
  const auto grey = decode(dir.file("grey.jpg"), &layout);
  EXPECT_EQ(layout, Layout::GrayAlpha8);
  ASSERT_EQ(grey.size(), 128u);
  EXPECT_NEAR(grey[0], 90, 1);
  EXPECT_EQ(grey[1], 255);
}

TEST(ImagingRead, EmbeddedProfilesComeBackWhole) {
  TempDir dir;
  const auto small = wide_rgb_profile();
  const auto large = wide_rgb_profile(L"Wide gamut test RGB", /*tabulated=*/true);
  ASSERT_GT(large.size(), 65519u);  // needs two APP2 segments
  const std::vector<uint8_t> pixels(4 * 4 * 4, 128);
  const std::vector<uint8_t> rgb(4 * 4 * 3, 128);

  write_rgba_png(dir.file("none.png"), 4, 4, pixels);
  write_rgba_png(dir.file("small.png"), 4, 4, pixels, small);
  write_rgba_png(dir.file("large.png"), 4, 4, pixels, large);
  write_jpeg(dir.file("none.jpg"), 4, 4, 3, rgb);
  write_jpeg(dir.file("small.jpg"), 4, 4, 3, rgb, small);
  write_jpeg(dir.file("large.jpg"), 4, 4, 3, rgb, large);
  struct Case {
    const char* file;
    const std::vector<uint8_t>* profile;
  } cases[] = {{"none.png", nullptr}, {"small.png", &small}, {"large.png", &large},
               {"none.jpg", nullptr}, {"small.jpg", &small}, {"large.jpg", &large}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto reader = PictureReader::open(dir.file(c.file));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->width(), 4u);
    EXPECT_EQ(reader->height(), 4u);
    EXPECT_EQ(reader->icc_profile(), c.profile != nullptr ? *c.profile : std::vector<uint8_t>{});
  }
}

TEST(ImagingRead, DamagedFilesAreRefused) {
  TempDir dir;
  std::mt19937 rng(1);
  std::vector<uint8_t> pixels(64 * 64 * 4);
  for (auto& b : pixels) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> rgb(64 * 64 * 3);
  for (auto& b : rgb) b = static_cast<uint8_t>(rng());
  write_rgba_png(dir.file("good.png"), 64, 64, pixels, wide_rgb_profile());
  write_jpeg(dir.file("good.jpg"), 64, 64, 3, rgb, wide_rgb_profile());
  const auto png = read_bytes(dir.file("good.png"));
  const auto jpeg = read_bytes(dir.file("good.jpg"));

  auto cut = [](std::vector<uint8_t> b, std::size_t keep) {
    b.resize(keep);
    return b;
  };
  auto flip = [](std::vector<uint8_t> b, std::size_t at) {
    b[at] ^= 0x5A;
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;  // header and profile readable; the pixels are not
  } cases[] = {
      {"empty", {}, false},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, false},
      {"png signature only", cut(png, 8), false},
      {"png header CRC", flip(png, 20), false},
      {"png cut in the pixel data", cut(png, png.size() - 300), true},
      {"png pixel data damaged", flip(png, png.size() - 300), true},
      {"jpeg markers only", cut(jpeg, 4), false},
      {"jpeg cut in the pixel data", cut(jpeg, jpeg.size() - 2000), true},
      {"jpeg without its end", cut(jpeg, jpeg.size() - 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("damaged");
    write_bytes(path, c.bytes);
    auto reader = PictureReader::open(path);
    ASSERT_EQ(reader != nullptr, c.opens);
    if (reader == nullptr) continue;
    imaging::Frame frame;
    EXPECT_FALSE(reader->read_pixels(frame));
    EXPECT_TRUE(frame.pixels.empty());
  }
  EXPECT_EQ(PictureReader::open(dir.file("missing.png")), nullptr);
  EXPECT_EQ(PictureReader::open(dir.path().string()), nullptr);  // a folder
}

TEST(ImagingTransform, ConvertsWithMatchingProfilesOnly) {
  imaging::Frame rgba{2, 1, Layout::Rgba8, {10, 128, 250, 0, 255, 255, 255, 77}};
  imaging::Frame grey{1, 1, Layout::GrayAlpha8, {128, 40}};
  std::vector<uint8_t> out;

  // sRGB to sRGB keeps the colours and copies alpha.
  ASSERT_TRUE(imaging::transform_to_srgb(srgb_profile(), rgba, out));
  ASSERT_EQ(out.size(), 8u);
  for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_NEAR(out[i], rgba.pixels[i], 1) << i;
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[7], 77);

  ASSERT_TRUE(imaging::transform_to_srgb(grey_profile(), grey, out));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[1], out[2]);
  EXPECT_NEAR(out[0], 128, 3);  // gamma 2.2 is close to the sRGB curve
  EXPECT_EQ(out[3], 40);

  std::vector<uint8_t> garbage(600, 0x41);
  std::vector<uint8_t> truncated = wide_rgb_profile();
  truncated.resize(truncated.size() / 2);
  struct Case {
    const char* name;
    std::vector<uint8_t> profile;
    const imaging::Frame* frame;
  } refused[] = {
      {"garbage", garbage, &rgba},   {"truncated", truncated, &rgba},     {"empty", {}, &rgba},
      {"grey for RGB", grey_profile(), &rgba}, {"RGB for grey", wide_rgb_profile(), &grey},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    out.assign(3, 1);
    EXPECT_FALSE(imaging::transform_to_srgb(c.profile, *c.frame, out));
    EXPECT_TRUE(out.empty());
  }
}

TEST(ImagingWrite, ReplacesTheTargetOnlyWhenComplete) {
  TempDir dir;
  const std::string path = dir.file("out.png");
  write_bytes(path, {'o', 'l', 'd'});
  const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(imaging::write_png_atomically(path, 3, 1, rgba));
  EXPECT_EQ(decode(path), rgba);

  EXPECT_FALSE(imaging::write_png_atomically(dir.file("no/such/folder.png"), 3, 1, rgba));
  EXPECT_FALSE(imaging::write_png_atomically(path, 2, 1, rgba));  // size mismatch
  EXPECT_FALSE(imaging::write_png_atomically(dir.path().string(), 3, 1, rgba));  // a folder
  EXPECT_EQ(decode(path), rgba);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace tavrin::test
