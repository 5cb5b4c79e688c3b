// The ".lines" reader on arbitrary files, and the stroke renderer on whatever
// it accepts: no crash, no read outside the file, coordinates in range.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/line_font.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavrin::ext::text;
  LineFont font;
  if (!ParseLineFont(std::string_view(reinterpret_cast<const char*>(data), size), font)) return 0;
  for (bool italic : {false, true}) {
    TextStyle style;
    style.letterHeight = 12;
    style.italic = italic;
    style.alignment = italic ? 1 : 2;
    const LineTextResult r = RenderLineFontText(font, "Hello, World?\n\nAb\xC3\xA9", style);
    for (const TextSegment& s : r.segments) {
      if (s.x1 < 0 || s.y1 < 0 || s.x2 < 0 || s.y2 < 0) std::abort();
      if (s.x1 > 2 * r.width || s.x2 > 2 * r.width || s.y1 > 2 * r.height || s.y2 > 2 * r.height) std::abort();
    }
  }
  return 0;
}
