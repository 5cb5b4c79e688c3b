// The PDF writer's image recognition and builders on arbitrary bytes: every
// input is either refused with a message or becomes an image placed on the
// page, and the document still writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pdf/writer/document.hpp"

using namespace tavrin::ext::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PdfWriterDocument* doc = CreateDocument(612, 792, nullptr);
  if (doc == nullptr || AppendPage(doc) == nullptr) std::abort();
  const float width = size > 0 && (data[0] & 1) ? -1.0f : 100.0f;
  const int r = AddImageData(doc, nullptr, 1, 2, width, 50, data, size);
  if (r < 0 && doc->error_text[0] == '\0') std::abort();
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink != nullptr) {
    if (WriteDocument(doc, sink) != 0) std::abort();
    std::fclose(sink);
  }
  DestroyDocument(doc);
  return 0;
}
