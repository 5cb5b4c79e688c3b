/*
 * Reads a sheet's back stitch file into a header record and a list of segments. The reader loads
 * the header, adds the segment bytes only when the file is long enough for the announced count,
 * and hands what it has to the parser. The parser judges the contents, so bytes from a file and
 * bytes in memory meet the same checks.
 */
#include "pdf/assembly/vector_file.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "api/backstitch.h"
#include "core/args.hpp"

namespace tavrin::ext::pdf {

bool ParseBackStitchVectorFile(const uint8_t* data, size_t length, VectorRecord& record,
                               std::vector<BackStitchSegment>& segments) {
  if (data == nullptr || length < TAVRIN_BS_FILE_HEADER_SIZE) return false;
  VectorRecord r;
  const int32_t version = block_get<int32_t>(data, TAVRIN_BS_FILE_VERSION);
  r.origin_x = block_get<double>(data, TAVRIN_BS_FILE_ORIGIN_X);
  r.origin_y = block_get<double>(data, TAVRIN_BS_FILE_ORIGIN_Y);
  r.cell_size = block_get<double>(data, TAVRIN_BS_FILE_CELL_SIZE);
  r.first_column = block_get<int32_t>(data, TAVRIN_BS_FILE_FIRST_COLUMN);
  r.first_row = block_get<int32_t>(data, TAVRIN_BS_FILE_FIRST_ROW);
  r.columns = block_get<int32_t>(data, TAVRIN_BS_FILE_COLUMNS);
  r.rows = block_get<int32_t>(data, TAVRIN_BS_FILE_ROWS);
  r.line_width = block_get<double>(data, TAVRIN_BS_FILE_LINE_WIDTH);
  r.count = block_get<int32_t>(data, TAVRIN_BS_FILE_COUNT);
  if (version != TAVRIN_BS_FILE_CURRENT_VERSION) return false;
  // The cast turns a negative count into a very large one, -1 into 4294967295, so one comparison
  // covers both ends.
  if (static_cast<uint32_t>(r.count) > TAVRIN_BS_FILE_MAX_RECORDS) return false;
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(r.cell_size > 0) || !std::isfinite(r.cell_size)) return false;
  // A NaN or infinite position would end up as text the PDF readers refuse.
  if (!std::isfinite(r.origin_x) || !std::isfinite(r.origin_y) || !std::isfinite(r.line_width)) return false;
  // Refusals above leave both outputs untouched; a failure below leaves the header in record and
  // segments empty.
  record = r;
  const size_t count = static_cast<uint32_t>(r.count);
  // Dividing the bytes at hand avoids an overflow from multiplying the count. Bytes after the last
  // segment are ignored.
  if ((length - TAVRIN_BS_FILE_HEADER_SIZE) / TAVRIN_BS_SEGMENT_SIZE < count) {
    segments.clear();
    return false;
  }
  segments.resize(count);
  const uint8_t* p = data + TAVRIN_BS_FILE_HEADER_SIZE;
  for (size_t i = 0; i < count; ++i, p += TAVRIN_BS_SEGMENT_SIZE) {
    segments[i] = {block_get<int32_t>(p, TAVRIN_BS_SEGMENT_X1), block_get<int32_t>(p, TAVRIN_BS_SEGMENT_Y1),
                   block_get<int32_t>(p, TAVRIN_BS_SEGMENT_X2), block_get<int32_t>(p, TAVRIN_BS_SEGMENT_Y2),
                   block_get<uint32_t>(p, TAVRIN_BS_SEGMENT_COLOUR)};
  }
  return true;
}

bool ReadBackStitchVectorFile(const std::string& path, VectorRecord& record,
                              std::vector<BackStitchSegment>& segments) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // The header first, so an announced count is checked against the file
  // before anything is allocated for it.
  uint8_t header[TAVRIN_BS_FILE_HEADER_SIZE];
  if (std::fread(header, 1, sizeof header, f) != sizeof header) {
    std::fclose(f);
    return false;
  }
  const uint32_t count = block_get<uint32_t>(header, TAVRIN_BS_FILE_COUNT);
  std::vector<uint8_t> bytes(header, header + sizeof header);
  // With too large a count only the header is passed on, and the parser refuses it.
  if (count <= TAVRIN_BS_FILE_MAX_RECORDS) {
    const size_t body = size_t{count} * TAVRIN_BS_SEGMENT_SIZE;
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long end = std::ftell(f);
      if (end >= 0 && static_cast<size_t>(end) >= sizeof header + body &&
          std::fseek(f, static_cast<long>(sizeof header), SEEK_SET) == 0) {
        bytes.resize(sizeof header + body);
        // After a short read the header alone remains, and the parser then finds too few bytes for
        // the count.
        if (std::fread(bytes.data() + sizeof header, 1, body, f) != body) bytes.resize(sizeof header);
      }
    }
  }
  std::fclose(f);
  return ParseBackStitchVectorFile(bytes.data(), bytes.size(), record, segments);
}

}  // namespace tavrin::ext::pdf
