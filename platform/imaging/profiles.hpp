#pragma once
// Little CMS handles and the decisions made on profiles' content.
#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace tavrin::platform::imaging::detail {

// Closes a profile when it leaves scope.
struct Profile {
  cmsHPROFILE handle = nullptr;
  explicit Profile(cmsHPROFILE h = nullptr) : handle(h) {}
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;
  ~Profile() {
    if (handle != nullptr) cmsCloseProfile(handle);
  }
};

// A profile that Little CMS reads from the bytes, or none.
cmsHPROFILE open_profile(const std::vector<uint8_t>& bytes);

// An RGB or grey profile whose tone curves (and, for RGB, colorant matrix)
// are what a conversion uses: no lookup table for the perceptual intent.
bool plain_matrix_shaper(cmsHPROFILE profile);

// True when converting with the profile would give the colours it holds:
// an RGB or grey matrix-shaper profile without lookup tables whose colorants
// (RGB) are sRGB's and whose tone curves are the sRGB curve.
bool describes_srgb(cmsHPROFILE profile);

}  // namespace tavrin::platform::imaging::detail
