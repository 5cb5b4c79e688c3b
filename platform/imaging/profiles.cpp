// Which profiles are sRGB already, and where the standard CMYK profile is.
#include "imaging/profiles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "imaging/imaging.hpp"

namespace tavrin::platform::imaging {
namespace detail {
namespace {

// A colorant may differ from sRGB's by this much in each of X, Y and Z (the
// tags are stored with 1/65536 steps; profiles of sRGB from different makers
// differ by a few 1/10000).
constexpr double kColorantTolerance = 0.001;
// A tone curve may move no 8-bit level by more than half a step.
constexpr double kCurveTolerance = 0.5 / 255;

// The sRGB transfer curve from linear light to the stored value, both 0 to 1: a straight segment
// near black, then a power curve. 0.001 gives 0.01292 and 0.5 gives about 0.735.
double srgb_encode(double linear) {
  if (linear <= 0.0031308) return 12.92 * linear;
  return 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// The profile's curve turns stored values into linear light, so encoding its result as sRGB must
// lead back to the start. A pure 2.2 gamma fails: 0.5 becomes 0.2176, which encodes to about
// 0.504, and that difference exceeds the tolerance of 0.00196.
bool curve_is_srgb(cmsHPROFILE profile, cmsTagSignature tag) {
  const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag));
  if (curve == nullptr) return false;
  for (int i = 0; i <= 1024; ++i) {
    const double v = i / 1024.0;
    const double linear = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(v));
    if (std::fabs(srgb_encode(std::max(0.0, linear)) - v) > kCurveTolerance) return false;
  }
  return true;
}

// Compares one primary with the reference profile's; a missing tag on either side counts as
// different. The tag data belongs to the profiles and is not freed here.
bool colorant_is(cmsHPROFILE profile, cmsHPROFILE srgb, cmsTagSignature tag) {
  const auto* a = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tag));
  const auto* b = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb, tag));
  return a != nullptr && b != nullptr && std::fabs(a->X - b->X) <= kColorantTolerance &&
         std::fabs(a->Y - b->Y) <= kColorantTolerance && std::fabs(a->Z - b->Z) <= kColorantTolerance;
}

}  // namespace

cmsHPROFILE open_profile(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  return cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
}

bool plain_matrix_shaper(cmsHPROFILE profile) {
  // A lookup table, where there is one, is what a conversion uses.
  return !cmsIsCLUT(profile, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT) && cmsIsMatrixShaper(profile);
}

// Any doubt gives false, so the profile is then not taken for sRGB. Lookup tables are ruled out
// first, because matching colorants and curves would say nothing about a conversion that uses the
// table.
bool describes_srgb(cmsHPROFILE profile) {
  if (!plain_matrix_shaper(profile)) return false;
  const cmsColorSpaceSignature space = cmsGetColorSpace(profile);
  // Grey profiles have no colorants, so the tone curve alone decides.
  if (space == cmsSigGrayData) return curve_is_srgb(profile, cmsSigGrayTRCTag);
  if (space != cmsSigRgbData) return false;
  Profile srgb(cmsCreate_sRGBProfile());
  if (srgb.handle == nullptr) return false;
  for (cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
    if (!colorant_is(profile, srgb.handle, tag)) return false;
  }
  for (cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    if (!curve_is_srgb(profile, tag)) return false;
  }
  return true;
}

}  // namespace detail

std::string find_cmyk_profile(const std::vector<std::string>& dataFolders) {
  static constexpr const char* kNames[] = {"color/icc/ghostscript/default_cmyk.icc",
                                           "ghostscript/iccprofiles/default_cmyk.icc"};
  constexpr std::streamoff kMaxBytes = 64 << 20;
  for (const std::string& folder : dataFolders) {
    for (const char* name : kNames) {
      const std::string path = folder + "/" + name;
      std::ifstream in(path, std::ios::binary | std::ios::ate);
      // Opened at the end, the stream's position is the file size: empty files and those above 64
      // MiB are skipped before anything is read.
      if (!in || in.tellg() <= 0 || in.tellg() > kMaxBytes) continue;
      in.seekg(0);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      detail::Profile p(detail::open_profile(bytes));
      // A file that opens but is not CMYK, or cannot serve as the source of a perceptual
      // conversion, is passed over and the search goes on. Both names are tried in one folder
      // before the next folder.
      if (p.handle != nullptr && cmsGetColorSpace(p.handle) == cmsSigCmykData &&
          cmsIsIntentSupported(p.handle, INTENT_PERCEPTUAL, LCMS_USED_AS_INPUT)) {
        return path;
      }
    }
  }
  return "";
}

std::vector<std::string> data_folders() {
  std::vector<std::string> folders;
  // Relative paths are ignored, as the XDG base directory rules ask; a relative XDG_DATA_HOME
  // therefore falls back to HOME.
  auto absolute = [](const std::string& f) { return !f.empty() && f.front() == '/'; };
  const char* home = std::getenv("XDG_DATA_HOME");
  const char* user = std::getenv("HOME");
  if (home != nullptr && absolute(home)) {
    folders.emplace_back(home);
  } else if (user != nullptr && absolute(user)) {
    folders.push_back(std::string(user) + "/.local/share");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
  std::size_t from = 0;
  while (from <= list.size()) {
    // The last piece has no colon, so the list's end stands in for it. For "/a:/b" the pieces end
    // at 2 and 5; `from` then becomes 6, past the size of 5, and the loop stops. Empty pieces fail
    // the absolute test.
    const std::size_t colon = std::min(list.find(':', from), list.size());
    const std::string f = list.substr(from, colon - from);
    if (absolute(f)) folders.push_back(f);
    from = colon + 1;
  }
  return folders;
}

}  // namespace tavrin::platform::imaging
