#pragma once
// Picture files and ICC profiles made on the spot for the imaging tests:
// profiles built with Little CMS, PNG and JPEG files written with libpng and
// libjpeg (their default error handling aborts, which is fine for fixtures).
#include <lcms2.h>
#include <png.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace tavrin::test {

inline std::vector<uint8_t> profile_bytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

inline void set_description(cmsHPROFILE profile, const wchar_t* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetWide(mlu, "en", "US", text);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
}

// An RGB profile with the primaries and white point of Adobe RGB (1998) and a
// 563/256 gamma, version 4 (its texts are UTF-16 only). With `tabulated`, the
// curves are long tables, making the profile larger than one JPEG segment.
inline std::vector<uint8_t> wide_rgb_profile(const wchar_t* description = L"Wide gamut test RGB",
                                             bool tabulated = false) {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  const double gamma = 563.0 / 256.0;
  cmsToneCurve* curves[3] = {};
  for (int c = 0; c < 3; ++c) {
    if (tabulated) {
      // Each channel its own table (a shared one would be stored once).
      std::vector<cmsUInt16Number> table(12000);
      for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<cmsUInt16Number>(65535.0 * std::pow(double(i) / (table.size() - 1), gamma) + 0.5);
      }
      table[1] = static_cast<cmsUInt16Number>(c);
      curves[c] = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
    } else {
      curves[c] = cmsBuildGamma(nullptr, gamma);
    }
  }
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  for (cmsToneCurve* curve : curves) cmsFreeToneCurve(curve);
  set_description(profile, description);
  return profile_bytes(profile);
}

// Little CMS's own sRGB profile written as version 2, whose description
// holds the ASCII text "sRGB built-in".
inline std::vector<uint8_t> srgb_profile() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsSetProfileVersion(profile, 2.1);
  return profile_bytes(profile);
}

// A grey profile: D65 white, gamma 2.2.
inline std::vector<uint8_t> grey_profile() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  set_description(profile, L"Grey gamma 2.2");
  return profile_bytes(profile);
}

inline bool contains(const std::vector<uint8_t>& bytes, const void* needle, std::size_t length) {
  if (bytes.size() < length) return false;
  for (std::size_t i = 0; i + length <= bytes.size(); ++i) {
    if (std::memcmp(bytes.data() + i, needle, length) == 0) return true;
  }
  return false;
}

struct PngSpec {
  uint32_t width = 0, height = 0;
  int colourType = PNG_COLOR_TYPE_RGBA;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> rows;         // packed rows as libpng takes them
  std::vector<png_color> palette;    // PNG_COLOR_TYPE_PALETTE
  std::vector<png_byte> paletteAlpha;
  std::vector<uint8_t> profile;      // iCCP when not empty
};

inline void write_png(const std::string& path, const PngSpec& spec) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
  if (!spec.paletteAlpha.empty()) {
    png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
  }
  if (!spec.profile.empty()) {
    png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE, spec.profile.data(),
                 static_cast<png_uint_32>(spec.profile.size()));
  }
  png_write_info(png, info);
  const std::size_t stride = spec.rows.size() / spec.height;
  std::vector<png_bytep> rows(spec.height);
  for (uint32_t y = 0; y < spec.height; ++y) rows[y] = const_cast<png_bytep>(spec.rows.data() + y * stride);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// An 8-bit RGBA PNG from packed RGBA pixels.
inline void write_rgba_png(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba,
                           const std::vector<uint8_t>& profile = {}) {
  PngSpec spec;
  spec.width = w;
  spec.height = h;
  spec.rows = rgba;
  spec.profile = profile;
  write_png(path, spec);
}

// An 8-bit grey PNG of one row.
inline void write_grey_png(const std::string& path, const std::vector<uint8_t>& row,
                           const std::vector<uint8_t>& profile) {
  PngSpec spec;
  spec.width = static_cast<uint32_t>(row.size());
  spec.height = 1;
  spec.colourType = PNG_COLOR_TYPE_GRAY;
  spec.rows = row;
  spec.profile = profile;
  write_png(path, spec);
}

// A baseline JPEG of 1 or 3 components: by default quality 100 without
// chroma subsampling; with `fullChroma` false, libjpeg's own sampling, as a
// camera or a lossy save gives. False when the file cannot be written.
inline bool write_jpeg(const std::string& path, uint32_t w, uint32_t h, int components,
                       const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& profile = {}, int quality = 100,
                       bool fullChroma = true) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = w;
  info.image_height = h;
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (fullChroma)
    for (int c = 0; c < info.num_components; ++c) {
      info.comp_info[c].h_samp_factor = 1;
      info.comp_info[c].v_samp_factor = 1;
    }
  jpeg_start_compress(&info, TRUE);
  if (!profile.empty()) jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned>(profile.size()));
  while (info.next_scanline < h) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t{info.next_scanline} * w * components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tavrin::test
