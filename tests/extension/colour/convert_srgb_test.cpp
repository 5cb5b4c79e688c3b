// Conversion of picture files with embedded profiles to sRGB PNG copies,
// through the library's C interface.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "api/colour.h"
#include "support/temp_dir.hpp"
#include "imaging/imaging.hpp"
#include "platform/imaging/fixtures.hpp"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

// Colours of the test picture, as stored in the source file.
const uint8_t kColours[][4] = {{200, 60, 30, 255}, {30, 160, 90, 128}, {90, 90, 220, 0},  {255, 255, 255, 255},
                               {0, 0, 0, 255},     {128, 128, 128, 9},  {0, 255, 0, 255}, {240, 20, 200, 255}};
// Four times two must equal the eight entries of kColours, because the writers get these sizes
// together with a buffer flattened from that table.
constexpr uint32_t kWidth = 4, kHeight = 2;

// Lays the colours out row by row, so pixel i starts at byte i * 4 and the whole picture is 32
// bytes. The value checks further down use the same index to find a pixel's source colour.
std::vector<uint8_t> picture_rgba() {
  std::vector<uint8_t> rgba;
  for (const auto& c : kColours) rgba.insert(rgba.end(), c, c + 4);
  return rgba;
}

// Drops the fourth byte of each colour, since a three-channel JPEG has no place for alpha. The
// buffer is 24 bytes.
std::vector<uint8_t> picture_rgb() {
  std::vector<uint8_t> rgb;
  for (const auto& c : kColours) rgb.insert(rgb.end(), c, c + 3);
  return rgb;
}

// The sRGB value of a colour of the wide test profile, from the published
// primaries: decode the 563/256 gamma, go through XYZ (D65) to linear sRGB,
// clip and encode with the sRGB curve.
std::array<double, 3> wide_to_srgb(const uint8_t* c) {
  // Rows are X, Y and Z, columns are red, green and blue. Each row adds up to that part of the
  // white point, about 0.9505, 1.0 and 1.0888, so white comes out as white.
  static constexpr double kToXyz[3][3] = {
      {0.5767309, 0.1855540, 0.1881852}, {0.2973769, 0.6273491, 0.0752741}, {0.0270343, 0.0706872, 0.9911085}};
  static constexpr double kToSrgb[3][3] = {
      {3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560}, {0.0556434, -0.2040259, 1.0572252}};
  double linear[3], xyz[3] = {0, 0, 0};
  // The exponent is 2.19921875, close to the sRGB curve but not equal to it. A grey of 128 decodes
  // to about 0.2196 here and encodes to about 129 below, so even neutral colours may move by a
  // step.
  for (int i = 0; i < 3; ++i) linear[i] = std::pow(c[i] / 255.0, 563.0 / 256.0);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) xyz[i] += kToXyz[i][j] * linear[j];
  }
  std::array<double, 3> out{};
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    for (int j = 0; j < 3; ++j) v += kToSrgb[i][j] * xyz[j];
    // Wide colours can leave the sRGB range: pure green (0, 255, 0) gives a linear red of about
    // -0.398. Without the clamp the expected red would be far below zero, which no stored byte can
    // match.
    v = std::clamp(v, 0.0, 1.0);
    v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    // The value stays unrounded, so the tolerance of the comparison is measured from the exact
    // result.
    out[i] = v * 255.0;
  }
  return out;
}

// Returns an empty vector when the file does not open, cannot be read or has another layout. The
// sizes are written only on success, so callers set them to 0 first and can tell a failure from
// the sizes alone.
std::vector<uint8_t> decode_png(const std::string& path, uint32_t* w, uint32_t* h) {
  auto reader = platform::imaging::PictureReader::open(path);
  if (reader == nullptr) return {};
  platform::imaging::Frame frame;
  // Callers step through the result four bytes at a time, so another layout counts as a failure
  // and is not passed on.
  if (!reader->read_pixels(frame) || frame.layout != platform::imaging::Layout::Rgba8) return {};
  *w = frame.width;
  *h = frame.height;
  return frame.pixels;
}

const std::vector<uint8_t> kGarbageProfile(700, 0x5C);

// One source file and the answer expected for it: 1 when a converted copy was written, 0 when no
// conversion was needed and -1 on failure. An output file may exist afterwards only for 1.
struct Case {
  const char* name;
  // Creates the source at the given path. It may also create nothing, which is how the missing
  // file is tested.
  std::function<void(const std::string& path)> make;
  double expected;
};

std::vector<Case> cases() {
  return {
      {"png without profile", [](const std::string& p) { write_rgba_png(p, kWidth, kHeight, picture_rgba()); }, 0},
      {"jpeg without profile", [](const std::string& p) { write_jpeg(p, kWidth, kHeight, 3, picture_rgb()); }, 0},
      {"jpeg with the sRGB profile",
       [](const std::string& p) { write_jpeg(p, kWidth, kHeight, 3, picture_rgb(), srgb_profile()); }, 0},
      {"png with the sRGB profile",
       [](const std::string& p) { write_rgba_png(p, kWidth, kHeight, picture_rgba(), srgb_profile()); }, 0},
      {"a wide profile whose name holds sRGB",
       [](const std::string& p) {
         // The profile differs from sRGB although its name contains the word, so a decision based
         // on the name would give 0 here and leave the colours wrong.
         write_rgba_png(p, kWidth, kHeight, picture_rgba(), wide_rgb_profile(L"Display sRGB variant"));
       },
       1},
      {"sRGB's content under another name",
       [](const std::string& p) {
         // The reverse case: sRGB primaries and curve under a name that does not say so must still
         // be recognised as needing no conversion.
         write_jpeg(p, kWidth, kHeight, 3, picture_rgb(), rgb_profile(kSrgbPrimaries, srgb_curve(true), L"Camera"));
       },
       0},
      {"cmyk jpeg with its profile",
       [](const std::string& p) { write_jpeg(p, kWidth, kHeight, 4, std::vector<uint8_t>(32, 90), cmyk_profile()); },
       1},
      {"png with the wide profile",
       [](const std::string& p) { write_rgba_png(p, kWidth, kHeight, picture_rgba(), wide_rgb_profile()); }, 1},
      {"jpeg with a two-segment wide profile",
       [](const std::string& p) {
         // A JPEG segment stores its length in 16 bits, so a larger profile is split over several
         // APP2 segments and has to be joined again before it can be read.
         write_jpeg(p, kWidth, kHeight, 3, picture_rgb(), wide_rgb_profile(L"Wide gamut test RGB", true));
       },
       1},
      {"jpeg with a profile that cannot be read",
       [](const std::string& p) { write_jpeg(p, kWidth, kHeight, 3, picture_rgb(), kGarbageProfile); }, -1},
      {"grey png with a grey profile",
       [](const std::string& p) { write_grey_png(p, {128, 255}, grey_profile()); },
       1},
      {"grey jpeg with an RGB profile",
       [](const std::string& p) { write_jpeg(p, 2, 2, 1, {1, 2, 3, 4}, wide_rgb_profile()); }, -1},
      {"truncated png with the wide profile",
       [](const std::string& p) {
         // The 64 x 64 picture supplies 16384 varied bytes, against 32 for the small one, so there
         // is far more pixel data for the cut to fall into.
         std::vector<uint8_t> noise(64 * 64 * 4);
         for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
         write_rgba_png(p, 64, 64, noise, wide_rgb_profile());
         auto bytes = read_bytes(p);
         // The file must be longer than 400 bytes, as the unsigned subtraction would otherwise
         // wrap to a huge size.
         bytes.resize(bytes.size() - 400);
         write_bytes(p, bytes);
       },
       -1},
      {"truncated jpeg with the wide profile",
       [](const std::string& p) {
         write_jpeg(p, kWidth, kHeight, 3, picture_rgb(), wide_rgb_profile());
         auto bytes = read_bytes(p);
         // The cut takes away the end-of-image marker and the data just before it.
         bytes.resize(bytes.size() - 40);
         write_bytes(p, bytes);
       },
       -1},
      {"not a picture", [](const std::string& p) { write_bytes(p, {'G', 'I', 'F', '8', '9', 'a', 0, 0}); }, -1},
      {"missing file", [](const std::string&) {}, -1},
  };
}

TEST(ColourSrgbConvert, ResultsAndTheOutputFile) {
  // The fixtures hold what each case is about.
  ASSERT_TRUE(contains(srgb_profile(), "sRGB", 4));
  const auto utf16Only = wide_rgb_profile(L"Display sRGB variant");
  ASSERT_FALSE(contains(utf16Only, "sRGB", 4));
  // The length is given explicitly because the literal starts with a zero byte, where a string
  // function would stop at once.
  ASSERT_TRUE(contains(utf16Only, "\0s\0R\0G\0B", 8));
  for (const auto& profile : {wide_rgb_profile(), wide_rgb_profile(L"Wide gamut test RGB", true), grey_profile(),
                              kGarbageProfile}) {
    // None of these profiles holds the word in either encoding, so their results cannot come from
    // finding it in the profile bytes.
    ASSERT_FALSE(contains(profile, "sRGB", 4) || contains(profile, "\0s\0R\0G\0B", 8));
  }

  TempDir dir;
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string source = dir.file("source");
    const std::string output = dir.file("converted.png");
    // The cases share one source path. Without this the missing-file case, which creates nothing,
    // would find the picture of the case before it. Removing a file that is not there is no error.
    fs::remove(source);
    c.make(source);
    const auto sourceBytes = read_bytes(source);
    write_bytes(output, {'s', 't', 'a', 'l', 'e'});  // left from an earlier call
    EXPECT_EQ(ConvertImageToSrgb(source.c_str(), output.c_str()), c.expected);
    // For 0 and -1 the stale file has to be gone too, so a caller cannot take an old copy for the
    // result of this call.
    EXPECT_EQ(fs::exists(output), c.expected == 1);
    EXPECT_EQ(read_bytes(source), sourceBytes);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    // A converted case leaves two files, a refused or unneeded one leaves just the source, and the
    // missing-file case leaves none.
    EXPECT_EQ(files, (fs::exists(source) ? 1u : 0u) + (c.expected == 1 ? 1u : 0u)) << "stray temporary file";
  }
}

TEST(ColourSrgbConvert, WideGamutColoursBecomeTheirSrgbValues) {
  TempDir dir;
  struct Source {
    const char* name;
    bool jpeg;
  } sources[] = {{"png", false}, {"jpeg", true}};
  for (const auto& s : sources) {
    SCOPED_TRACE(s.name);
    const std::string source = dir.file(std::string("wide.") + s.name);
    const std::string output = dir.file(std::string("out-") + s.name + ".png");
    if (s.jpeg) {
      write_jpeg(source, kWidth, kHeight, 3, picture_rgb(), wide_rgb_profile());
    } else {
      write_rgba_png(source, kWidth, kHeight, picture_rgba(), wide_rgb_profile());
    }
    ASSERT_EQ(ConvertImageToSrgb(source.c_str(), output.c_str()), 1);
    uint32_t w = 0, h = 0;
    const auto rgba = decode_png(output, &w, &h);
    // A failed decode leaves both sizes at 0, so these assertions end the test before the empty
    // pixel vector is indexed.
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    // The JPEG round trip itself moves colours by a step or two.
    const double tolerance = s.jpeg ? 5 : 2;
    for (std::size_t i = 0; i < std::size(kColours); ++i) {
      SCOPED_TRACE(i);
      const auto expected = wide_to_srgb(kColours[i]);
      // Colour is compared even where alpha is 0, as in the third colour, so the conversion may
      // neither clear nor premultiply hidden pixels.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgba[i * 4 + c], expected[c], tolerance) << "channel " << c;
      // PNG alpha must pass through unchanged, for example 128 stays 128, while a JPEG source
      // yields opaque pixels.
      EXPECT_EQ(rgba[i * 4 + 3], s.jpeg ? 255 : kColours[i][3]);
    }
  }

  // The copy is upright, as the picture is shown.
  JpegSpec turned;
  turned.width = kWidth;
  turned.height = kHeight;
  turned.pixels = picture_rgb();
  turned.profile = wide_rgb_profile();
  // Exif orientation 6 means the stored picture is shown after a quarter turn, so the 4 x 2 source
  // must give a 2 x 4 copy.
  turned.exif = exif_block(6);
  write_jpeg(dir.file("turned.jpg"), turned);
  ASSERT_EQ(ConvertImageToSrgb(dir.file("turned.jpg").c_str(), dir.file("turned.png").c_str()), 1);
  uint32_t tw = 0, th = 0;
  EXPECT_FALSE(decode_png(dir.file("turned.png"), &tw, &th).empty());
  EXPECT_EQ(tw, kHeight);
  EXPECT_EQ(th, kWidth);

  // A grey picture stays grey.
  const std::string grey = dir.file("grey.png");
  write_grey_png(grey, {0, 255}, grey_profile());
  ASSERT_EQ(ConvertImageToSrgb(grey.c_str(), dir.file("grey-out.png").c_str()), 1);
  uint32_t w = 0, h = 0;
  const auto rgba = decode_png(dir.file("grey-out.png"), &w, &h);
  // Two RGBA pixels make eight bytes. The assertion also guards the indexes used below, where 0 to
  // 2 are the black pixel's colour and 4 to 6 the white one's; 3 and 7 are alpha.
  ASSERT_EQ(rgba.size(), 8u);
  for (int i : {0, 1, 2}) EXPECT_LE(rgba[i], 1);
  for (int i : {4, 5, 6}) EXPECT_GE(rgba[i], 254);
}

TEST(ColourSrgbConvert, BadPathsFailAndRemoveTheOutput) {
  TempDir dir;
  const std::string source = dir.file("wide.png");
  write_rgba_png(source, kWidth, kHeight, picture_rgba(), wide_rgb_profile());
  const std::string output = dir.file("out.png");
  struct Case {
    const char* name;
    const char* source;
    const char* output;
    // Whether the stale output must disappear. It can only do so when the call is given its path,
    // so with a null or empty output path the file stays.
    bool outputRemoved;
  } cases[] = {
      {"null source", nullptr, output.c_str(), true},
      {"empty source", "", output.c_str(), true},
      {"null output", source.c_str(), nullptr, false},
      {"empty output", source.c_str(), "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(output, {'s', 't', 'a', 'l', 'e'});
    EXPECT_EQ(ConvertImageToSrgb(c.source, c.output), -1);
    EXPECT_EQ(fs::exists(output), !c.outputRemoved);
  }
  // The output's directory does not exist. The call must fail and must not create it.
  EXPECT_EQ(ConvertImageToSrgb(source.c_str(), dir.file("missing/out.png").c_str()), -1);
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace tavrin::test
