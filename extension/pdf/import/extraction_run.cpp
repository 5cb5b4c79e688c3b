/*
 * Writes a run's page images under consecutive numbers while holding the run to a byte total and a
 * disk reserve. Both bounds are tested before the file is written, and the counters move only
 * after a successful write. A refusal or a failed write sets failure, which makes stopped() true.
 */
#include "pdf/import/extraction_run.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fsops/fsops.hpp"
#include "pdf/writer/c_format.hpp"

namespace tavrin::ext::pdf {
namespace {

// Rounds up, so 1 byte counts as 1 MB; the free space in the message below is rounded down
// instead.
unsigned long long mib(uint64_t bytes) { return (bytes + (uint64_t{1} << 20) - 1) >> 20; }

}  // namespace

bool ExtractionRun::write_image(const RgbImage& image) {
  const std::string path = PageImageName(folder, image_index);
  const char* name = path.c_str() + folder.size() + 1;
  const uint64_t bytes = PageImageBytes(image.width, image.height);
  if (bytes_written + bytes > max_bytes) {
    failure = c_format("The page images of this PDF would take more than %llu MB; a PDF import takes at most %llu MB.",
                       mib(bytes_written + bytes), mib(max_bytes));
    return false;
  }
  uint64_t free_bytes = 0;
  // A nonzero return from free_space skips this bound instead of stopping the run.
  if (platform::fs::free_space(folder, free_bytes) == 0 && free_bytes < bytes + keep_free_bytes) {
    failure = c_format("Not enough free disk space: %s needs %llu MB in %s, where %llu MB are free and a PDF import "
                       "leaves at least %llu MB free.",
                       name, mib(bytes), folder.c_str(), static_cast<unsigned long long>(free_bytes >> 20),
                       mib(keep_free_bytes));
    return false;
  }
  // Cleared so that an error left by an earlier call is not reported as the cause of this one.
  errno = 0;
  if (!WriteRawRgbFile(path, image.rgb.data(), image.rgb.size(), image.width, image.height)) {
    const int error = errno;
    failure = c_format("%s could not be written in %s: %s.", name, folder.c_str(),
                       error != 0 ? std::strerror(error) : "unknown error");
    return false;
  }
  bytes_written += bytes;
  ++image_index;
  return true;
}

void ExtractionRun::remove_images() const {
  for (int32_t i = 0; i < image_index; ++i) ::unlink(PageImageName(folder, i).c_str());
}

}  // namespace tavrin::ext::pdf
