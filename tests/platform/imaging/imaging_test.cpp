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

// Opens the file and reads its pixels in one go. An empty result stands for both a refused file
// and a failed read, and `layout` is written only after a successful read, so on failure it keeps
// what the caller put there.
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
    // The cases fill this by position, in the order of PngSpec's fields: width, height, colour
    // type, bit depth, interlacing, rows, palette, palette alpha, profile, EXIF. Reordering those
    // fields would change what the cases mean.
    PngSpec spec;
    Layout layout;
    // Expected bytes, worked out by hand. The 16-bit sample 0x8000 becomes 128. The 1-bit row 0xA0
    // is 1010 0000 in binary, and its first three bits 1, 0, 1 give grey 255, 0, 255. The palette
    // case has one alpha value, 0, which belongs to entry 0; entry 1 has none and so is opaque.
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"rgba", {2, 1, PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 4, 250, 251, 252, 253}, {}, {}, {}, {}},
       Layout::Rgba8, {1, 2, 3, 4, 250, 251, 252, 253}},
      {"rgb gets opaque alpha", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}, {}, {}, {}, {}},
       Layout::Rgba8, {1, 2, 3, 255, 4, 5, 6, 255}},
      {"16-bit rgb", {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}, {}, {}, {}, {}},
       Layout::Rgba8, {255, 128, 0, 255}},
      {"palette with alpha", {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {1, 0, 1}, {{9, 8, 7}, {200, 100, 50}}, {0}, {}, {}},
       Layout::Rgba8, {200, 100, 50, 255, 9, 8, 7, 0, 200, 100, 50, 255}},
      {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {7, 200}, {}, {}, {}, {}}, Layout::GrayAlpha8, {7, 255, 200, 255}},
      {"grey 1-bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0xA0}, {}, {}, {}, {}}, Layout::GrayAlpha8,
       {255, 255, 0, 255, 255, 255}},
      {"grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {7, 9}, {}, {}, {}, {}}, Layout::GrayAlpha8, {7, 9}},
      {"interlaced", {3, 3, PNG_COLOR_TYPE_RGB, 8, true,
                      {0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0, 7, 0, 0, 8, 0, 0, 9}, {}, {}, {}, {}},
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
  // One flat colour over 16 x 8 pixels leaves no detail for JPEG to lose, so the small tolerances
  // below need to cover little more than rounding in the colour conversion and the transform.
  for (int i = 0; i < 16 * 8; ++i) {
    rgb.insert(rgb.end(), {200, 120, 40});
  }
  write_jpeg(dir.file("rgb.jpg"), 16, 8, 3, rgb);
  // Starts at the layout that is not expected, so the check below passes only if decode() really
  // sets it.
  Layout layout = Layout::GrayAlpha8;
  const auto pixels = decode(dir.file("rgb.jpg"), &layout);
  // Must stop the test on a wrong size: the loop below reads four bytes at a time and relies on
  // whole pixels.
  ASSERT_EQ(pixels.size(), 16u * 8 * 4);
  EXPECT_EQ(layout, Layout::Rgba8);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_NEAR(pixels[i], 200, 2);
    EXPECT_NEAR(pixels[i + 1], 120, 2);
    EXPECT_NEAR(pixels[i + 2], 40, 2);
    EXPECT_EQ(pixels[i + 3], 255);
  }

  write_jpeg(dir.file("grey.jpg"), 8, 8, 1, std::vector<uint8_t>(64, 90));
  // `layout` still holds Rgba8 from the colour picture, so this call too has to change it for the
  // next check to pass.
  const auto grey = decode(dir.file("grey.jpg"), &layout);
  EXPECT_EQ(layout, Layout::GrayAlpha8);
  // 8 x 8 pixels of two bytes, grey and alpha.
  ASSERT_EQ(grey.size(), 128u);
  EXPECT_NEAR(grey[0], 90, 1);
  EXPECT_EQ(grey[1], 255);
}

TEST(ImagingRead, EmbeddedProfilesComeBackWhole) {
  TempDir dir;
  const auto small = wide_rgb_profile();
  const auto large = wide_rgb_profile(L"Wide gamut test RGB", /*tabulated=*/true);
  // A JPEG segment's 16-bit length counts its own two bytes, leaving 65533. The ICC_PROFILE label
  // with its zero byte takes 12 and the piece number and count take 2, so 65519 profile bytes fit.
  // The tabulated profile has three curves of 12000 two-byte entries, 72000 bytes in all, and
  // therefore has to be split.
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
    // Null when the file carries no profile; the reader must then return an empty one.
    const std::vector<uint8_t>* profile;
  } cases[] = {{"none.png", nullptr}, {"small.png", &small}, {"large.png", &large},
               {"none.jpg", nullptr}, {"small.jpg", &small}, {"large.jpg", &large}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto reader = PictureReader::open(dir.file(c.file));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->width(), 4u);
    EXPECT_EQ(reader->height(), 4u);
    // Compares the whole profile byte for byte, so a missing piece, or pieces joined in the wrong
    // order, would show in large.jpg.
    EXPECT_EQ(reader->icc_profile(), c.profile != nullptr ? *c.profile : std::vector<uint8_t>{});
  }
}

TEST(ImagingRead, DamagedFilesAreRefused) {
  TempDir dir;
  // The fixed seed gives the same pictures on each run. Noise hardly compresses, which keeps the
  // pixel data long enough for the cuts and flips counted from the end of the file to land inside
  // it.
  std::mt19937 rng(1);
  std::vector<uint8_t> pixels(64 * 64 * 4);
  for (auto& b : pixels) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> rgb(64 * 64 * 3);
  for (auto& b : rgb) b = static_cast<uint8_t>(rng());
  write_rgba_png(dir.file("good.png"), 64, 64, pixels, wide_rgb_profile());
  write_jpeg(dir.file("good.jpg"), 64, 64, 3, rgb, wide_rgb_profile());
  const auto png = read_bytes(dir.file("good.png"));
  const auto jpeg = read_bytes(dir.file("good.jpg"));

  // Takes its bytes by value, as does `flip`, so the good files stay intact for the other cases.
  auto cut = [](std::vector<uint8_t> b, std::size_t keep) {
    b.resize(keep);
    return b;
  };
  auto flip = [](std::vector<uint8_t> b, std::size_t at) {
    // XOR with a nonzero value is sure to change the byte. At 20 in the PNG, after the 8-byte
    // signature, chunk length, chunk type and width, that is the top byte of the height, so the
    // header chunk no longer matches its CRC.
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
    // The same name serves all cases and has no extension, so nothing but the content can tell the
    // reader which format it has.
    const std::string path = dir.file("damaged");
    write_bytes(path, c.bytes);
    auto reader = PictureReader::open(path);
    ASSERT_EQ(reader != nullptr, c.opens);
    if (reader == nullptr) continue;
    imaging::Frame frame;
    EXPECT_FALSE(reader->read_pixels(frame));
    // A failed read must not hand out the rows decoded before the damage.
    EXPECT_TRUE(frame.pixels.empty());
  }
  EXPECT_EQ(PictureReader::open(dir.file("missing.png")), nullptr);
  EXPECT_EQ(PictureReader::open(dir.path().string()), nullptr);  // a folder
}

// Which pictures are converted, decided by what their profiles hold.
TEST(ImagingShown, ColourPathByProfileContent) {
  TempDir dir;
  TempDir noData;  // no standard CMYK profile to be found
  ::setenv("XDG_DATA_DIRS", noData.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", noData.path().c_str(), 1);
  // Half a profile still states its full size in the header, which the bytes left no longer reach.
  std::vector<uint8_t> truncated = wide_rgb_profile();
  truncated.resize(truncated.size() / 2);
  cmsToneCurve* grey = srgb_curve();
  cmsHPROFILE srgbGrey = cmsCreateGrayProfile(cmsD50_xyY(), grey);
  // The curve belongs to the caller and the profile keeps its own copy, so it is freed here, while
  // profile_bytes() closes the profile.
  cmsFreeToneCurve(grey);
  const auto srgbGreyBytes = profile_bytes(srgbGrey);
  using imaging::ColourPath;
  struct Case {
    const char* name;
    int components;  // 1 grey, 3 RGB, 4 CMYK (JPEG)
    std::vector<uint8_t> profile;
    // The names in the cases mislead on purpose: a 2.2 gamma called "sRGB" is converted, while
    // sRGB primaries and curve under "Camera RGB" are shown as stored. A profile whose colour
    // space does not fit the samples counts as bad, except that CMYK falls back to an
    // approximation.
    ColourPath path;
  } cases[] = {
      {"no profile", 3, {}, ColourPath::AsStored},
      {"Little CMS's sRGB", 3, srgb_profile(), ColourPath::AsStored},
      {"an sRGB of another name with a tabulated curve", 3,
       rgb_profile(kSrgbPrimaries, srgb_curve(true), L"Camera RGB"), ColourPath::AsStored},
      {"sRGB primaries with a 2.2 gamma, named sRGB", 3,
       rgb_profile(kSrgbPrimaries, cmsBuildGamma(nullptr, 2.2), L"sRGB"), ColourPath::Converted},
      {"a wide profile named e-sRGB", 3, rgb_profile(kWidePrimaries, srgb_curve(), L"e-sRGB"), ColourPath::Converted},
      {"grey with the sRGB curve", 1, srgbGreyBytes, ColourPath::AsStored},
      {"grey with a 2.2 gamma", 1, grey_profile(), ColourPath::Converted},
      {"garbage", 3, std::vector<uint8_t>(600, 0x41), ColourPath::BadProfile},
      {"truncated", 3, truncated, ColourPath::BadProfile},
      {"grey profile for RGB", 3, grey_profile(), ColourPath::BadProfile},
      {"RGB profile for grey", 1, wide_rgb_profile(), ColourPath::BadProfile},
      {"cmyk with its profile", 4, cmyk_profile(), ColourPath::Converted},
      {"cmyk with an RGB profile and no standard one", 4, wide_rgb_profile(), ColourPath::ApproximateCmyk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("picture.jpg");
    write_jpeg(path, 4, 4, c.components, std::vector<uint8_t>(16 * c.components, 100), c.profile);
    auto shown = imaging::ShownPicture::open(path);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->colour_path(), c.path);
    // Four bytes a pixel whatever the file's component count, since grey and CMYK pictures are
    // read as RGBA as well. Reading must succeed even when the profile is bad.
    std::vector<uint8_t> rgba(4 * 4 * 4);
    EXPECT_TRUE(shown->read(rgba.data()));
  }
  ::unsetenv("XDG_DATA_DIRS");
  ::unsetenv("XDG_DATA_HOME");
}

TEST(ImagingShown, ExifOrientationIsReadSafely) {
  TempDir dir;
  // Overwrites one byte of the block. In the big-endian form 9 is the low byte of the TIFF number
  // 42, 13 that of the IFD offset, 15 that of the entry count, 17 that of the tag and 19 that of
  // the type.
  auto with = [](std::vector<uint8_t> b, std::size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  auto cut = [](std::vector<uint8_t> b, std::size_t keep) {
    b.resize(keep);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> exif;
    // Anything unreadable counts as 1, upright. For example, an IFD offset of 200 points past the
    // 26 bytes of TIFF data, and nine entries of 12 bytes would need 108. That case also changes
    // the first tag, so that a search has to go on to the entries that are not there. The cut at
    // 22 falls inside the entry's value count.
    int orientation;
  } cases[] = {
      {"none", {}, 1},
      {"big-endian 6", exif_block(6, true), 6},
      {"little-endian 8", exif_block(8, false), 8},
      {"value out of range", exif_block(9), 1},
      {"value 0", exif_block(0), 1},
      {"not a SHORT", with(exif_block(6), 19, 4), 1},
      {"IFD beyond the block", with(exif_block(6), 13, 200), 1},
      {"entries beyond the block", with(with(exif_block(6), 15, 9), 17, 0x13), 1},
      {"cut in the entry", cut(exif_block(6), 22), 1},
      {"not TIFF", with(exif_block(6), 9, 43), 1},
      {"another tag only", with(exif_block(6), 17, 0x13), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JpegSpec spec;
    spec.width = 3;
    spec.height = 2;
    // 3 x 2 pixels of three samples. The unequal sides make a quarter turn visible in the width.
    spec.pixels.assign(18, 50);
    spec.exif = c.exif;
    const std::string path = dir.file("oriented.jpg");
    write_jpeg(path, spec);
    auto reader = PictureReader::open(path);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->orientation(), c.orientation);
    auto shown = imaging::ShownPicture::open(path);
    // Orientations 5 to 8 swap the sides, so 6 and 8 show the picture 2 wide; the reader itself
    // reports just the tag.
    EXPECT_EQ(shown->width(), c.orientation >= 5 ? 2u : 3u);
  }
}

TEST(ImagingShown, StandardCmykProfileIsTheFirstUsableOne) {
  TempDir a, b, c;
  const std::string name = "/color/icc/ghostscript/default_cmyk.icc";
  // The folders have to exist first, because write_bytes() does not create them.
  std::filesystem::create_directories(std::filesystem::path(a.path().string() + name).parent_path());
  std::filesystem::create_directories(std::filesystem::path(b.path().string() + name).parent_path());
  write_bytes(a.path().string() + name, std::vector<uint8_t>(900, 7));  // not a profile
  write_bytes(b.path().string() + name, cmyk_profile());
  // The first folder has no such file and the second holds bytes that are no profile, so the
  // search must pass over both and go on to the third.
  EXPECT_EQ(imaging::find_cmyk_profile({c.path().string(), a.path().string(), b.path().string()}),
            b.path().string() + name);
  write_bytes(b.path().string() + name, wide_rgb_profile());  // not CMYK
  EXPECT_EQ(imaging::find_cmyk_profile({a.path().string(), b.path().string()}), "");

  const char* home = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may not survive the change to HOME below.
  const std::string savedHome = home != nullptr ? home : "";
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("XDG_DATA_DIRS", "/one::relative:/two", 1);
  ::setenv("HOME", "/home/someone", 1);
  // Relative entries are dropped. With XDG_DATA_HOME relative, the folder under HOME takes its
  // place, and of the three entries in XDG_DATA_DIRS the middle one goes.
  EXPECT_EQ(imaging::data_folders(), (std::vector<std::string>{"/home/someone/.local/share", "/one", "/two"}));
  ::unsetenv("XDG_DATA_DIRS");
  ::unsetenv("XDG_DATA_HOME");
  // With both variables unset, the standard defaults apply.
  EXPECT_EQ(imaging::data_folders(),
            (std::vector<std::string>{"/home/someone/.local/share", "/usr/local/share", "/usr/share"}));
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(ImagingWrite, ReplacesTheTargetOnlyWhenComplete) {
  TempDir dir;
  const std::string path = dir.file("out.png");
  write_bytes(path, {'o', 'l', 'd'});
  const std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(imaging::write_png_atomically(path, 3, 1, rgba));
  EXPECT_EQ(decode(path), rgba);

  EXPECT_FALSE(imaging::write_png_atomically(dir.file("no/such/folder.png"), 3, 1, rgba));
  // 2 x 1 pixels need 8 bytes, but 12 are given.
  EXPECT_FALSE(imaging::write_png_atomically(path, 2, 1, rgba));  // size mismatch
  EXPECT_FALSE(imaging::write_png_atomically(dir.path().string(), 3, 1, rgba));  // a folder
  // None of the refused calls may have touched the picture written earlier.
  EXPECT_EQ(decode(path), rgba);
  std::size_t files = 0;
  // Folders are counted too, so this would also notice a "no" folder created by the refused call
  // above; out.png must be the sole entry.
  for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace tavrin::test
