/*
 * Decodes a byte block front to back, putting each length check ahead of the read it guards. The
 * result is built in a local and moved to out at the end, so a refused block leaves out untouched.
 */
#include "pdf/import/extract_request.hpp"

#include <cstring>

#include "api/pdf.h"
#include "core/args.hpp"

namespace tavrin::ext::pdf {

bool ParseExtractRequest(const uint8_t* data, size_t length, ExtractRequest& out) {
  if (data == nullptr) return false;
  const size_t scan = length < TAVRIN_PDF_REQUEST_MAX_PATH + 1 ? length : TAVRIN_PDF_REQUEST_MAX_PATH + 1;
  const void* nul = std::memchr(data, 0, scan);
  if (nul == nullptr) return false;
  const size_t l = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data);
  if (l == 0 || length - l - 1 < 4) return false;
  const int32_t n = block_get<int32_t>(data, l + 1);
  if (n < 0 || n > TAVRIN_PDF_REQUEST_MAX_FLAGS) return false;
  // Dividing avoids overflow, and the check for 4 bytes after the path keeps the subtraction from
  // wrapping. With l = 5 and length = 18, (18 - 5 - 5) / 4 leaves room for 2 flags.
  if ((length - l - 5) / 4 < static_cast<size_t>(n)) return false;
  ExtractRequest r;
  r.path.assign(reinterpret_cast<const char*>(data), l);
  for (int32_t i = 0; i < n; ++i)
    if (block_get<int32_t>(data, l + 5 + 4 * static_cast<size_t>(i)) != 0) r.pages.push_back(i + 1);
  const size_t cut = r.path.find_last_of("/\\");
  r.folder = cut == std::string::npos ? std::string(".") : r.path.substr(0, cut);
  out = std::move(r);
  return true;
}

}  // namespace tavrin::ext::pdf
