// The back-stitch vector file reader on arbitrary bytes: an accepted file has
// a usable header and exactly the records it announces.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "api/backstitch.h"
#include "pdf/assembly/vector_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavrin::ext::pdf::VectorRecord r;
  std::vector<tavrin::ext::pdf::BackStitchSegment> segments;
  if (!tavrin::ext::pdf::ParseBackStitchVectorFile(data, size, r, segments)) return 0;
  if (!(r.cell_size > 0) || !std::isfinite(r.origin_x) || segments.size() != static_cast<uint32_t>(r.count) ||
      segments.size() > TAVRIN_BS_FILE_MAX_RECORDS ||
      TAVRIN_BS_FILE_HEADER_SIZE + segments.size() * TAVRIN_BS_SEGMENT_SIZE > size)
    std::abort();
  return 0;
}
