// Pictures open into a tab as an image viewer shows them. Each picture is
// made here, opened through the program's opener, and its tab's stitch layer
// compared with the picture computed by libjpeg-turbo and Little CMS
// directly: within one level per channel, and for colour-managed cases
// within CIEDE2000 0.5.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "image/layer_buffers.hpp"
#include "platform/imaging/fixtures.hpp"
#include "project/open_file.hpp"
#include "project_fixture.hpp"
#include "shell/openers.hpp"

using namespace tavrin;
using namespace tavrin::test;
namespace fs = std::filesystem;

namespace {

// Four bytes a pixel, row by row from the top left. A width and height of 0 mean that no picture
// was opened.
struct Picture {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgba;  // straight alpha
};

// The profile Debian's libgs-common installs, which CMYK pictures without
// one of their own are shown with.
const char* kStandardCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// Little CMS from `format` samples in `profile` to 8-bit sRGB RGBA; alpha is
// copied where the format has it, else opaque.
std::vector<uint8_t> lcms_to_srgb(const std::vector<uint8_t>& profile, cmsUInt32Number format, const void* samples,
                                  std::size_t pixels) {
  cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // T_EXTRA reads the number of extra channels out of the format word: one for TYPE_RGBA_8, none
  // for TYPE_CMYK_8 or TYPE_RGB_16. Little CMS leaves extra channels alone unless told to copy
  // them.
  const bool alpha = T_EXTRA(format) != 0;
  cmsHTRANSFORM t = cmsCreateTransform(source, format, srgb, TYPE_RGBA_8, INTENT_PERCEPTUAL,
                                       alpha ? cmsFLAGS_COPY_ALPHA : 0);
  // Starts as opaque white at full size, so callers can still index the result when no transform
  // could be made. The failure is reported below.
  std::vector<uint8_t> out(pixels * 4, 255);
  if (t != nullptr) cmsDoTransform(t, samples, out.data(), static_cast<cmsUInt32Number>(pixels));
  if (t != nullptr) cmsDeleteTransform(t);
  cmsCloseProfile(srgb);
  cmsCloseProfile(source);
  if (t == nullptr) ADD_FAILURE() << "Little CMS made no transform";
  if (!alpha)
    for (std::size_t i = 0; i < pixels; ++i) out[4 * i + 3] = 255;
  return out;
}

// A decoded JPEG's RGB or grey samples as RGBA.
Picture as_rgba(const DecodedJpeg& d) {
  Picture p{d.width, d.height, {}};
  for (std::size_t i = 0; i < std::size_t{d.width} * d.height; ++i) {
    const uint8_t* s = &d.samples[i * d.components];
    // Grey repeats its one sample in all three channels. The function fits one or three
    // components; four-component ink has to go through lcms_to_srgb instead.
    p.rgba.insert(p.rgba.end(), {s[0], s[d.components == 1 ? 0 : 1], s[d.components == 1 ? 0 : 2], 255});
  }
  return p;
}

// Fully transparent pixels are empty cells, whatever colour the file gives them.
Picture empty_transparent(Picture p) {
  // Looks at alpha 0 alone: a pixel of alpha 1 keeps its colour. It must run after any colour
  // conversion, which would otherwise turn the zeros into something else or work on colours
  // already lost.
  for (std::size_t i = 0; i < p.rgba.size(); i += 4)
    if (p.rgba[i + 3] == 0) p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = 0;
  return p;
}

// Red rises to the right and green falls downwards, while blue jumps by 37 from one column to the
// next. A picture that is turned, mirrored or shifted therefore differs clearly from the right
// one.
std::vector<uint8_t> gradient_rgb(uint32_t w, uint32_t h) {
  std::vector<uint8_t> rgb;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      rgb.insert(rgb.end(), {static_cast<uint8_t>(20 + x * 200 / w), static_cast<uint8_t>(230 - y * 200 / h),
                             static_cast<uint8_t>((x * 37 + y * 11) % 256)});
  return rgb;
}

// Straight-alpha colours: every alpha from 0 to 255 (soft clip-art edges)
// under colours that are not black.
std::vector<uint8_t> alpha_gradient(uint32_t w, uint32_t h) {
  // At 200 x 4 the rows start at alpha 0, 64, 128 and 192 and wrap after 255, so together they
  // reach every value. Fully transparent pixels fall at x = 0, 192, 128 and 64 of the four rows.
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      rgba.insert(rgba.end(), {static_cast<uint8_t>(250 - x), static_cast<uint8_t>(60 + 20 * y),
                               static_cast<uint8_t>(30 + x / 2), static_cast<uint8_t>((x + 64 * y) % 256)});
  return rgba;
}

// Sets size and samples and leaves the other fields at JpegSpec's defaults, which callers then
// change one by one. The samples must hold w * h * components bytes.
JpegSpec jpeg(uint32_t w, uint32_t h, int components, std::vector<uint8_t> samples) {
  JpegSpec spec;
  spec.width = w;
  spec.height = h;
  spec.components = components;
  spec.pixels = std::move(samples);
  return spec;
}

// CMYK ink from 0 (paper) to 255 (full ink) in all combinations of a few steps.
std::vector<uint8_t> cmyk_ink(uint32_t w, uint32_t h) {
  // Cyan grows across and magenta down, yellow steps through 0, 85, 170 and 255, and black through
  // 0, 60 and 120. Both sides must be at least 2, because the steps divide by w - 1 and h - 1.
  std::vector<uint8_t> ink;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      ink.insert(ink.end(), {static_cast<uint8_t>(x * 255 / (w - 1)), static_cast<uint8_t>(y * 255 / (h - 1)),
                             static_cast<uint8_t>((x + y) % 4 * 85), static_cast<uint8_t>(x % 3 * 60)});
  return ink;
}

// A CMYK JPEG of `ink`; Photoshop's files (with the Adobe marker) store the
// ink inverted. Returns the ink as libjpeg-turbo decodes it back.
std::vector<uint8_t> write_cmyk(const std::string& path, uint32_t w, uint32_t h, bool adobe,
                                const std::vector<uint8_t>& profile) {
  JpegSpec spec = jpeg(w, h, 4, cmyk_ink(w, h));
  spec.profile = profile;
  spec.adobeMarker = adobe;
  // Turns ink into what such a file stores: full ink 255 becomes 0. The same step after decoding
  // undoes it, so callers get 255 as full ink for both kinds of file.
  if (adobe)
    for (auto& v : spec.pixels) v = static_cast<uint8_t>(255 - v);
  write_jpeg(path, spec);
  // JPEG is lossy, so the ink read back differs a little from cmyk_ink. Expectations built on it
  // leave the coding loss out of the comparison.
  std::vector<uint8_t> ink = decode_jpeg(path).samples;
  if (adobe)
    for (auto& v : ink) v = static_cast<uint8_t>(255 - v);
  return ink;
}

// Where stored pixel (x, y) of a w x h picture is seen, by the EXIF
// Orientation tag's definition: which side of the upright picture the stored
// first row and first column run along.
void upright_position(int orientation, uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t& ux, uint32_t& uy) {
  enum Side { top, bottom, left, right };
  // Indexed by the tag's value, 1 to 8; entry 0 only fills the place. For 6 the first row runs
  // along the right side and the first column along the top. In a stored 3 x 2 picture, pixel (0,
  // 1) then goes to ux = 2 - 1 - 1 = 0 and uy = 0, the top left corner.
  static constexpr Side kRow0[9] = {top, top, top, bottom, bottom, left, right, right, left};
  static constexpr Side kCol0[9] = {left, left, right, right, left, top, top, bottom, bottom};
  // When the first row runs along the left or right side, the upright picture has its width and
  // height swapped.
  const bool sideways = kRow0[orientation] == left || kRow0[orientation] == right;
  const uint32_t uw = sideways ? h : w, uh = sideways ? w : h;
  switch (kRow0[orientation]) {
    case top: uy = y; break;
    case bottom: uy = uh - 1 - y; break;
    case left: ux = y; break;
    case right: ux = uw - 1 - y; break;
  }
  // Each pair of sides has one horizontal and one vertical edge, so this switch sets whichever of
  // ux and uy the first one left.
  switch (kCol0[orientation]) {
    case left: ux = x; break;
    case right: ux = uw - 1 - x; break;
    case top: uy = x; break;
    case bottom: uy = uh - 1 - x; break;
  }
}

// The name does more than label the case: the test takes the file ending from whether it contains
// "png". icc adds the CIEDE2000 limit to the comparison.
struct Case {
  std::string name;
  std::function<Picture(const std::string& path)> make;  // writes the file, gives what must be seen
  bool icc = false;
};

// Only collects the cases; no file is written until the test calls make. The lambdas therefore
// capture loop variables such as adobe and o by value, since the loops are over by then.
std::vector<Case> cases() {
  std::vector<Case> all;
  all.push_back({"straight-alpha gradient png", [](const std::string& p) {
                   const auto rgba = alpha_gradient(200, 4);
                   // PNG is lossless, so the written colours themselves are the expectation. JPEG
                   // cases have to decode their file again first.
                   write_rgba_png(p, 200, 4, rgba);
                   return empty_transparent({200, 4, rgba});
                 },
                 false});
  all.push_back({"straight-alpha gradient png with a wide profile", [](const std::string& p) {
                   const auto rgba = alpha_gradient(200, 4);
                   const auto profile = wide_rgb_profile();
                   write_rgba_png(p, 200, 4, rgba, profile);
                   // The 800 is the pixel count, 200 x 4, not a byte count. Alpha passes through
                   // the conversion unchanged.
                   return empty_transparent({200, 4, lcms_to_srgb(profile, TYPE_RGBA_8, rgba.data(), 800)});
                 },
                 true});
  for (bool adobe : {true, false}) {
    const std::string kind = adobe ? "Adobe-inverted cmyk jpeg" : "plain cmyk jpeg";
    if (adobe) {
      all.push_back({kind + " with its profile", [](const std::string& p) {
                       const auto profile = cmyk_profile();
                       const auto ink = write_cmyk(p, 24, 16, true, profile);
                       return Picture{24, 16, lcms_to_srgb(profile, TYPE_CMYK_8, ink.data(), 24 * 16)};
                     },
                     true});
    }
    all.push_back({kind + " without a profile", [adobe](const std::string& p) {
                     // Nothing in the file names a profile, so the expectation uses the system's
                     // standard one; the test first asserts that it exists.
                     const auto standard = read_bytes(kStandardCmyk);
                     const auto ink = write_cmyk(p, 24, 16, adobe, {});
                     return Picture{24, 16, lcms_to_srgb(standard, TYPE_CMYK_8, ink.data(), 24 * 16)};
                   },
                   true});
  }
  for (int o = 1; o <= 8; ++o) {
    all.push_back({"jpeg with exif orientation " + std::to_string(o), [o](const std::string& p) {
                     // Taller than the 16 rows a turn holds, and not a multiple of them.
                     const uint32_t w = 24, h = 37;
                     JpegSpec spec = jpeg(w, h, 3, gradient_rgb(w, h));
                     spec.exif = exif_block(o, o % 2 == 0);
                     write_jpeg(p, spec);
                     // The stored pixels are read as w x h, before any turning. The loop below
                     // does the turning itself, so the expectation does not depend on the opener's
                     // handling of the tag.
                     const Picture stored = as_rgba(decode_jpeg(p));
                     // Orientations 5 to 8 lie on their side: the stored 24 x 37 is seen as 37 x
                     // 24.
                     Picture seen{o >= 5 ? h : w, o >= 5 ? w : h, std::vector<uint8_t>(w * h * 4)};
                     for (uint32_t y = 0; y < h; ++y)
                       for (uint32_t x = 0; x < w; ++x) {
                         uint32_t ux = 0, uy = 0;
                         upright_position(o, w, h, x, y, ux, uy);
                         // Copies one whole pixel. The target row is as long as the upright
                         // picture is wide, the source row as long as the stored one.
                         std::memcpy(&seen.rgba[(uy * seen.w + ux) * 4], &stored.rgba[(y * w + x) * 4], 4);
                       }
                     return seen;
                   },
                   false});
  }
  all.push_back({"png with exif orientation 6", [](const std::string& p) {
                   PngSpec spec;
                   spec.width = 3;
                   spec.height = 2;
                   spec.rows = {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255, 5, 5, 5, 255, 6, 6, 6, 255};
                   const auto exif = exif_block(6);
                   // A JPEG's EXIF segment begins with a six-byte identifier that PNG's eXIf chunk
                   // does not carry, so it is skipped.
                   spec.exif.assign(exif.begin() + 6, exif.end());
                   write_png(p, spec);
                   // Turned a quarter clockwise: the stored bottom row is the left column.
                   return Picture{2, 3, {4, 4, 4, 255, 1, 1, 1, 255, 5, 5, 5, 255, 2, 2, 2, 255, 6, 6, 6, 255, 3, 3, 3, 255}};
                 },
                 false});
  all.push_back({"camera jpeg with subsampled chroma", [](const std::string& p) {
                   JpegSpec spec = jpeg(64, 32, 3, gradient_rgb(64, 32));
                   spec.quality = 90;
                   // Colour is stored at lower resolution than brightness, so the opener has to
                   // scale it up as libjpeg-turbo does to stay within one level.
                   spec.fullChroma = false;
                   write_jpeg(p, spec);
                   return as_rgba(decode_jpeg(p));
                 },
                 false});
  all.push_back({"arithmetic-coded jpeg", [](const std::string& p) {
                   JpegSpec spec = jpeg(64, 32, 3, gradient_rgb(64, 32));
                   spec.quality = 90;
                   spec.fullChroma = false;
                   spec.arithmetic = true;
                   write_jpeg(p, spec);
                   return as_rgba(decode_jpeg(p));
                 },
                 false});
  all.push_back({"16-bit png with a linear profile", [](const std::string& p) {
                   // Deep shadows, where 8 bits of linear light hold next to nothing.
                   const uint32_t w = 64;
                   std::vector<uint16_t> rgb;
                   // Red ends at 63 * 40 = 2520 of 65535. Cut to 8 bits, its 64 steps would fall
                   // onto about ten levels, so the conversion has to work on all 16. Blue leaves
                   // the shadows at x = 32, jumping from 155 to 32000.
                   for (uint32_t x = 0; x < w; ++x)
                     rgb.insert(rgb.end(), {static_cast<uint16_t>(x * 40), static_cast<uint16_t>(x * 17 + 3),
                                            static_cast<uint16_t>(x < 32 ? x * 5 : x * 1000)});
                   PngSpec spec;
                   spec.width = w;
                   spec.height = 1;
                   spec.colourType = PNG_COLOR_TYPE_RGB;
                   spec.bitDepth = 16;
                   // PNG stores 16-bit samples high byte first, while Little CMS is given the same
                   // values as native 16-bit words from rgb.
                   for (uint16_t v : rgb) spec.rows.insert(spec.rows.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
                   spec.profile = rgb_profile(kSrgbPrimaries, cmsBuildGamma(nullptr, 1.0), L"Linear RGB");
                   write_png(p, spec);
                   return Picture{w, 1, lcms_to_srgb(spec.profile, TYPE_RGB_16, rgb.data(), w)};
                 },
                 true});
  all.push_back({"jpeg with a wide profile named e-sRGB", [](const std::string& p) {
                   // The name suggests sRGB but the primaries are wide ones, so an opener that
                   // went by the name would show the wrong colours. The profile's contents have to
                   // decide.
                   const auto profile = rgb_profile(kWidePrimaries, cmsBuildGamma(nullptr, 2.2), L"e-sRGB");
                   write_jpeg(p, 24, 16, 3, gradient_rgb(24, 16), profile);
                   const auto samples = decode_jpeg(p).samples;
                   return Picture{24, 16, lcms_to_srgb(profile, TYPE_RGB_8, samples.data(), 24 * 16)};
                 },
                 true});
  all.push_back({"jpeg with a wide profile of tabulated curves", [](const std::string& p) {
                   // 29 wide: the converter's eight-pixel steps leave a tail on each row.
                   const auto profile = wide_rgb_profile(L"Wide tabulated", true);
                   write_jpeg(p, 29, 16, 3, gradient_rgb(29, 16), profile);
                   const auto samples = decode_jpeg(p).samples;
                   return Picture{29, 16, lcms_to_srgb(profile, TYPE_RGB_8, samples.data(), 29 * 16)};
                 },
                 true});
  all.push_back({"jpeg with a camera's sRGB profile of another name", [](const std::string& p) {
                   // The reverse of the e-sRGB case: true sRGB primaries and curve under an
                   // unfamiliar name. The decoded samples are expected as they are.
                   const auto profile = rgb_profile(kSrgbPrimaries, srgb_curve(true), L"Camera RGB");
                   write_jpeg(p, 24, 16, 3, gradient_rgb(24, 16), profile);
                   return as_rgba(decode_jpeg(p));
                 },
                 false});
  return all;
}

// CIEDE2000 between two 8-bit sRGB colours.
double delta_e(const uint8_t* a, const uint8_t* b) {
  // Made on the first call and kept for later ones, because the test compares pixel by pixel.
  // Little CMS lets the profiles be closed once the transform exists.
  static cmsHTRANSFORM toLab = [] {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    return t;
  }();
  cmsCIELab la, lb;
  // The input format is three bytes a pixel, so the alpha byte after them is not read and RGBA
  // pointers can be passed as they are.
  cmsDoTransform(toLab, a, &la, 1);
  cmsDoTransform(toLab, b, &lb, 1);
  return cmsCIE2000DeltaE(&la, &lb, 1, 1, 1);
}

// Adds to the project fixture a way to open a picture by path and read back its cells for
// comparison.
class Pictures : public ProjectTest {
 protected:
  // The stitch layer of the tab that opening path made, or nothing.
  Picture open(const std::string& path) {
    // Success is judged by the tab list growing by exactly one. Otherwise an empty Picture is
    // returned, which the caller meets as a size of 0 x 0.
    const int64_t before = rt::ds_list_size(control.projectState.listTabs);
    open_file_path(control, path);
    if (rt::ds_list_size(control.projectState.listTabs) != before + 1) return {};
    // Reads tabIndex only after opening, when it names the new tab.
    ImageTab& t = control.image[control.projectState.tabIndex];
    Picture p{static_cast<uint32_t>(t.imageMainStitchWidth), static_cast<uint32_t>(t.imageMainStitchHeight), {}};
    // The full-stitch layer the tab opened with (its surface is made when
    // the tab is drawn).
    const auto* cells = static_cast<const uint32_t*>(rt::buffer_get_address(image_get_current_buffers(t)[kLayerMain]));
    for (uint32_t y = 0; y < p.h; ++y)
      for (uint32_t x = 0; x < p.w; ++x) {
        // A cell keeps red in its lowest byte and alpha in its highest, so the shifts give R, G,
        // B, A in order.
        const uint32_t v = cells[size_t{y} * p.w + x];
        p.rgba.insert(p.rgba.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                     static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
      }
    return p;
  }
};

}  // namespace

TEST_F(Pictures, OpenAsAViewerShowsThem) {
  ASSERT_TRUE(fs::exists(kStandardCmyk)) << "the standard CMYK profile comes with libgs-common (scripts/install-deps)";
  int n = 0;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    // The counter gives each case a file of its own in the test's folder, such as picture0.png.
    const std::string path = dir.file("picture" + std::to_string(n++) + (c.name.find("png") != std::string::npos ? ".png" : ".jpg"));
    // make must run before open, since it is what writes the file.
    const Picture expected = c.make(path);
    const Picture seen = open(path);
    // Also catches a picture that did not open, seen as 0 x 0. Going on to the next case keeps one
    // failure from hiding the others, and the pixel loop needs equal sizes to index both pictures.
    if (seen.w != expected.w || seen.h != expected.h) {
      ADD_FAILURE() << "opened as " << seen.w << " x " << seen.h << ", shown as " << expected.w << " x " << expected.h;
      continue;
    }
    int worstLevel = 0;
    double worstDe = 0;
    for (std::size_t i = 0; i < seen.rgba.size(); i += 4) {
      const uint8_t* a = &seen.rgba[i];
      const uint8_t* b = &expected.rgba[i];
      // Alpha is compared for each pixel, colour only where the expected pixel is not fully
      // transparent.
      worstLevel = std::max(worstLevel, std::abs(a[3] - b[3]));
      if (b[3] == 0) continue;
      for (int ch = 0; ch < 3; ++ch) worstLevel = std::max(worstLevel, std::abs(a[ch] - b[ch]));
      worstDe = std::max(worstDe, delta_e(a, b));
    }
    std::printf("  %-52s worst %d level(s), CIEDE2000 %.3f\n", c.name.c_str(), worstLevel, worstDe);
    EXPECT_LE(worstLevel, 1);
    // The one-level limit above holds for colour-managed cases too; this one comes on top of it.
    if (c.icc) {
      EXPECT_LE(worstDe, 0.5);
    }
  }
}

TEST_F(Pictures, CmykWithoutAnyProfileOpensByTheInkFormula) {
  // Both XDG data paths are pointed at this empty folder, so the search for an installed CMYK
  // profile finds nothing there.
  TempDir empty;
  ::setenv("XDG_DATA_DIRS", empty.path().c_str(), 1);
  ::setenv("XDG_DATA_HOME", empty.path().c_str(), 1);
  const std::string path = dir.file("cmyk.jpg");
  const auto ink = write_cmyk(path, 24, 16, true, {});
  const Picture seen = open(path);
  ::unsetenv("XDG_DATA_DIRS");
  ::unsetenv("XDG_DATA_HOME");
  // The variables are unset before this ASSERT, which leaves the test at once when it fails and
  // would otherwise carry them into later tests. The sizes match because ink and RGBA both take
  // four bytes a pixel.
  ASSERT_EQ(seen.rgba.size(), ink.size());
  for (std::size_t i = 0; i < ink.size(); i += 4) {
    for (int ch = 0; ch < 3; ++ch) {
      // Each channel is the light left by its own ink times the light left by black. Ink 85 with
      // black 60 gives 170 * 195 / 255 = 130.
      const double paper = (255 - ink[i + ch]) * (255 - ink[i + 3]) / 255.0;
      EXPECT_NEAR(seen.rgba[i + ch], paper, 1) << i / 4;
    }
    EXPECT_EQ(seen.rgba[i + 3], 255);
  }
  // The fallback must also leave a debug message. find() == 0 asks that the message begin with
  // these words; the fixture's hook collected it.
  EXPECT_NE(std::find_if(debug.begin(), debug.end(),
                         [](const std::string& m) { return m.find("No CMYK colour profile found") == 0; }),
            debug.end());
}
