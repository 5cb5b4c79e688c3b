// Writes an sRGB copy of a picture file whose colours need converting, as
// PNG, upright as the picture is shown. 1 converted (an embedded profile that
// is not sRGB's, or CMYK); 0 nothing to convert (no profile, or one whose
// content is sRGB's); -1 failed (an embedded profile that cannot be used, a
// picture that cannot be decoded, a file that cannot be written). On 0 and
// -1 no file is left at the output path.
#include <unistd.h>

#include "api/colour.h"
#include "core/export.hpp"
#include "imaging/imaging.hpp"

using namespace tavrin::ext;
namespace imaging = tavrin::platform::imaging;

namespace {

double convert(const char* sourcePath, const char* outputPath) {
  const auto picture = imaging::ShownPicture::open(sourcePath);
  if (picture == nullptr) return -1;
  switch (picture->colour_path()) {
    case imaging::ColourPath::AsStored:
      return 0;
    case imaging::ColourPath::BadProfile:
      return -1;
    case imaging::ColourPath::Converted:
    case imaging::ColourPath::ApproximateCmyk:
      break;
  }
  std::vector<uint8_t> rgba(std::size_t{picture->width()} * picture->height() * 4);
  if (!picture->read(rgba.data())) return -1;
  return imaging::write_png_atomically(outputPath, picture->width(), picture->height(), rgba) ? 1 : -1;
}

}  // namespace

TAVRIN_EXPORT double ConvertImageToSrgb(const char* sourcePath, const char* outputPath) {
  const bool haveOutput = outputPath != nullptr && outputPath[0] != '\0';
  const bool haveSource = sourcePath != nullptr && sourcePath[0] != '\0';
  const double result = haveSource && haveOutput ? guarded(-1, [&] { return convert(sourcePath, outputPath); }) : -1;
  if (result != 1 && haveOutput) ::unlink(outputPath);
  return result;
}
