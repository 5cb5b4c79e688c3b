// TrueType files of arbitrary bytes: the structure checks must refuse every
// file stb_truetype could not read safely; accepted ones render a line.
#include <cstdint>
#include <string>

#include "text/truetype.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavrin::ext::text;
  TrueTypeFontEntry entry;
  if (!MakeTrueTypeFontEntry(std::string(reinterpret_cast<const char*>(data), size), entry)) return 0;
  const std::vector<uint32_t> text = DecodeUtf8Lenient("HIXMWa0? \xC3\xA9");
  for (int32_t height : {6, 24}) {
    TextStyle style;
    style.letterHeight = height;
    style.bold = height > 10;
    style.italic = height > 10;
    RenderTrueTypeLine(entry, text, style);
  }
  return 0;
}
