// Colour conversion to sRGB with Little CMS.
#include <lcms2.h>

#include "imaging/imaging.hpp"

namespace tavrin::platform::imaging {
namespace {

// Closes lcms handles when the conversion leaves, whichever way.
struct Handles {
  cmsHPROFILE source = nullptr;
  cmsHPROFILE srgb = nullptr;
  cmsHTRANSFORM transform = nullptr;
  // Null handles are skipped, so a return at any stage releases just what had been made by then.
  ~Handles() {
    if (transform != nullptr) cmsDeleteTransform(transform);
    if (srgb != nullptr) cmsCloseProfile(srgb);
    if (source != nullptr) cmsCloseProfile(source);
  }
};

}  // namespace

// Every false return comes before rgba is resized, so failure leaves it empty.
bool transform_to_srgb(const std::vector<uint8_t>& profile, const Frame& frame, std::vector<uint8_t>& rgba) {
  rgba.clear();
  // Layouts other than Rgba8 count as two bytes a pixel, so a full Rgba16 frame, with eight, fails
  // the size check below.
  const std::size_t channels = frame.layout == Layout::Rgba8 ? 4 : 2;
  const std::size_t pixelCount = std::size_t{frame.width} * frame.height;
  if (profile.empty() || pixelCount == 0 || frame.pixels.size() != pixelCount * channels) return false;

  Handles h;
  h.source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (h.source == nullptr) return false;
  const cmsColorSpaceSignature expected = frame.layout == Layout::Rgba8 ? cmsSigRgbData : cmsSigGrayData;
  // The input format fixes the channel count, so the profile's colour space has to agree with it.
  if (cmsGetColorSpace(h.source) != expected) return false;
  h.srgb = cmsCreate_sRGBProfile();
  if (h.srgb == nullptr) return false;
  const cmsUInt32Number inputFormat = frame.layout == Layout::Rgba8 ? TYPE_RGBA_8 : TYPE_GRAYA_8;
  // Without the copy flag Little CMS would leave alpha at the zeros that resize writes, making the
  // picture fully transparent.
  h.transform = cmsCreateTransform(h.source, inputFormat, h.srgb, TYPE_RGBA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
  if (h.transform == nullptr) return false;

  rgba.resize(pixelCount * 4);
  for (uint32_t y = 0; y < frame.height; ++y) {
    // Going row by row keeps the pixel count within the call's 32-bit argument.
    cmsDoTransform(h.transform, frame.pixels.data() + std::size_t{y} * frame.width * channels,
                   rgba.data() + std::size_t{y} * frame.width * 4, frame.width);
  }
  return true;
}

}  // namespace tavrin::platform::imaging
