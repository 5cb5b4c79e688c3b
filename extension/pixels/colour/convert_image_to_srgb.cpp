// Writes an sRGB copy of a picture file that carries an embedded colour
// profile, as PNG. 1 converted; 0 nothing to convert (no profile, an empty
// one, or one that names itself sRGB); -1 failed. On 0 and -1 no file is left
// at the output path.
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "api/colour.h"
#include "core/export.hpp"
#include "imaging/imaging.hpp"

using namespace tavrin::ext;
namespace imaging = tavrin::platform::imaging;

namespace {

// A profile counts as sRGB when the word "sRGB" occurs anywhere in it, in
// ASCII or in UTF-16 big-endian: its description tag then names it so.
bool names_srgb(const std::vector<uint8_t>& profile) {
  const std::string_view bytes(reinterpret_cast<const char*>(profile.data()), profile.size());
  static constexpr char kUtf16[] = {0, 's', 0, 'R', 0, 'G', 0, 'B'};
  return bytes.find("sRGB") != std::string_view::npos ||
         bytes.find(std::string_view(kUtf16, sizeof kUtf16)) != std::string_view::npos;
}

double convert(const char* sourcePath, const char* outputPath) {
  const auto reader = imaging::PictureReader::open(sourcePath);
  if (reader == nullptr) return -1;
  const std::vector<uint8_t>& profile = reader->icc_profile();
  if (profile.empty() || names_srgb(profile)) return 0;
  imaging::Frame frame;
  if (!reader->read_pixels(frame)) return -1;
  std::vector<uint8_t> rgba;
  if (!imaging::transform_to_srgb(profile, frame, rgba)) return -1;
  return imaging::write_png_atomically(outputPath, frame.width, frame.height, rgba) ? 1 : -1;
}

}  // namespace

TAVRIN_EXPORT double ConvertImageToSrgb(const char* sourcePath, const char* outputPath) {
  const bool haveOutput = outputPath != nullptr && outputPath[0] != '\0';
  const bool haveSource = sourcePath != nullptr && sourcePath[0] != '\0';
  const double result = haveSource && haveOutput ? guarded(-1, [&] { return convert(sourcePath, outputPath); }) : -1;
  if (result != 1 && haveOutput) ::unlink(outputPath);
  return result;
}
