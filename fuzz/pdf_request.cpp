// The ExtractPdfImagesRequest reader on arbitrary bytes: it refuses what does
// not fit, and what it accepts stays inside the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "api/pdf.h"
#include "pdf/import/extract_request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrin::ext::pdf::ExtractRequest r;
  if (!tavrin::ext::pdf::ParseExtractRequest(data, size, r)) return 0;
  if (r.path.empty() || r.path.size() > TAVRIN_PDF_REQUEST_MAX_PATH || r.path.size() + 5 > size) std::abort();
  if (r.pages.size() > TAVRIN_PDF_REQUEST_MAX_FLAGS || r.pages.size() * 4 > size - r.path.size() - 5) std::abort();
  for (size_t i = 1; i < r.pages.size(); ++i)
    if (r.pages[i] <= r.pages[i - 1]) std::abort();
  return 0;
}
