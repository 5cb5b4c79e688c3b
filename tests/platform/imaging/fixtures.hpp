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
  std::vector<uint8_t> exif;         // eXIf (a TIFF block) when not empty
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
  if (!spec.exif.empty()) png_set_eXIf_1(png, info, static_cast<png_uint_32>(spec.exif.size()), const_cast<png_bytep>(spec.exif.data()));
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

// A JPEG as libjpeg writes it. CMYK samples (4 components) get libjpeg's
// Adobe marker unless `adobeMarker` is false; readers then take them as
// inverted (0 = full ink), as Photoshop stores them.
struct JpegSpec {
  uint32_t width = 0, height = 0;
  int components = 3;           // 1 grey, 3 RGB, 4 CMYK
  std::vector<uint8_t> pixels;  // packed samples, rows top to bottom
  std::vector<uint8_t> profile; // APP2 ICC_PROFILE when not empty
  std::vector<uint8_t> exif;    // APP1 body when not empty
  int quality = 100;
  bool fullChroma = true;       // false: libjpeg's own sampling, as a camera gives
  bool arithmetic = false;
  bool adobeMarker = true;
};

inline bool write_jpeg(const std::string& path, const JpegSpec& spec) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = spec.width;
  info.image_height = spec.height;
  info.input_components = spec.components;
  info.in_color_space = spec.components == 4 ? JCS_CMYK : spec.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, spec.quality, TRUE);
  if (spec.fullChroma)
    for (int c = 0; c < info.num_components; ++c) {
      info.comp_info[c].h_samp_factor = 1;
      info.comp_info[c].v_samp_factor = 1;
    }
  info.arith_code = spec.arithmetic ? TRUE : FALSE;
  if (spec.components == 4) info.write_Adobe_marker = spec.adobeMarker ? TRUE : FALSE;
  jpeg_start_compress(&info, TRUE);
  if (!spec.exif.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, spec.exif.data(), static_cast<unsigned>(spec.exif.size()));
  }
  if (!spec.profile.empty()) {
    jpeg_write_icc_profile(&info, spec.profile.data(), static_cast<unsigned>(spec.profile.size()));
  }
  while (info.next_scanline < spec.height) {
    JSAMPROW row = const_cast<JSAMPROW>(spec.pixels.data() +
                                        std::size_t{info.next_scanline} * spec.width * spec.components);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

// A baseline JPEG of 1 or 3 components: by default quality 100 without
// chroma subsampling; with `fullChroma` false, libjpeg's own sampling, as a
// camera or a lossy save gives. False when the file cannot be written.
inline bool write_jpeg(const std::string& path, uint32_t w, uint32_t h, int components,
                       const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& profile = {}, int quality = 100,
                       bool fullChroma = true) {
  JpegSpec spec;
  spec.width = w;
  spec.height = h;
  spec.components = components;
  spec.pixels = pixels;
  spec.profile = profile;
  spec.quality = quality;
  spec.fullChroma = fullChroma;
  return write_jpeg(path, spec);
}

// libjpeg-turbo's own decoding of a JPEG: the samples as stored (grey, RGB,
// or CMYK as in the file), with the file's component count.
struct DecodedJpeg {
  uint32_t width = 0, height = 0;
  int components = 0;
  bool adobe = false;
  std::vector<uint8_t> samples;
};
inline DecodedJpeg decode_jpeg(const std::string& path) {
  DecodedJpeg out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  jpeg_decompress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  if (info.num_components == 4) info.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&info);
  out.width = info.output_width;
  out.height = info.output_height;
  out.components = info.output_components;
  out.adobe = info.saw_Adobe_marker != 0;
  out.samples.resize(std::size_t{out.width} * out.height * out.components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.samples.data() + std::size_t{info.output_scanline} * out.width * out.components;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return out;
}

// An EXIF block (APP1 body) holding IFD0 with only the Orientation tag, in
// big- or little-endian TIFF byte order.
inline std::vector<uint8_t> exif_block(int orientation, bool bigEndian = true) {
  const uint8_t o = static_cast<uint8_t>(orientation);
  if (bigEndian) return {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0, 0, 0, 0, 0};
  return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, o, 0, 0, 0, 0, 0, 0, 0};
}

// An RGB matrix-shaper profile of the given primaries (D65 white) and one
// tone curve for all three channels (taken over).
inline std::vector<uint8_t> rgb_profile(const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve,
                                        const wchar_t* description) {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  set_description(profile, description);
  return profile_bytes(profile);
}
inline constexpr cmsCIExyYTRIPLE kSrgbPrimaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
inline constexpr cmsCIExyYTRIPLE kWidePrimaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};

// The sRGB tone curve as Little CMS builds it (parametric), or as a table of
// 1024 entries as many cameras' sRGB profiles carry it.
inline cmsToneCurve* srgb_curve(bool table = false) {
  const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* parametric = cmsBuildParametricToneCurve(nullptr, 4, params);
  if (!table) return parametric;
  std::vector<cmsFloat32Number> values(1024);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = cmsEvalToneCurveFloat(parametric, static_cast<cmsFloat32Number>(i / 1023.0));
  }
  cmsFreeToneCurve(parametric);
  return cmsBuildTabulatedToneCurveFloat(nullptr, static_cast<cmsUInt32Number>(values.size()), values.data());
}

// A CMYK input profile (PCS Lab) whose table maps ink to colour by the
// simple ink formula with a dot gain of exponent 0.8 and a slightly warm
// paper, so that it differs from any standard printing profile.
inline std::vector<uint8_t> cmyk_profile() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
    double ink[4];
    for (int i = 0; i < 4; ++i) ink[i] = std::pow(in[i] / 65535.0, 0.8);
    const double paper[3] = {1.0, 0.98, 0.94};
    double rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = paper[c] * (1 - ink[c]) * (1 - ink[3]);
    cmsCIELab colour;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, &colour, 1);
    cmsFloat2LabEncodedV2(out, &colour);
    return 1;
  };
  cmsStageSampleCLut16bit(clut, sample, toLab, 0);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
  cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.1);
  cmsSetDeviceClass(profile, cmsSigInputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  set_description(profile, L"Test CMYK");
  cmsPipelineFree(pipeline);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return profile_bytes(profile);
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
