#pragma once
// The back-stitch vector file (".bs") that chart export writes beside a sheet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::ext::pdf {

struct BackStitchSegment {
  int32_t x1, y1, x2, y2;  // half-stitch units of the chart
  uint32_t colour;         // bytes in file order: red, green, blue, unused
};

struct VectorRecord {
  double origin_x = 0, origin_y = 0;  // sheet pixels of the first stitch's corner
  double cell_size = 0;               // sheet pixels per stitch
  int32_t first_column = 0, first_row = 0, columns = 0, rows = 0;
  double line_width = 0.25;  // fraction of a stitch
  int32_t count = 0;         // records the header announces
};

// Parses a whole file. Refuses (leaving segments unchanged) a short header, a
// version other than 1, a count above 10,000,000, a cell size not above 0 and
// positions or sizes that are not finite; a body shorter than the count
// announces empties segments and fails.
bool ParseBackStitchVectorFile(const uint8_t* data, size_t length, VectorRecord& record,
                               std::vector<BackStitchSegment>& segments);

// Reads and parses the file at path.
bool ReadBackStitchVectorFile(const std::string& path, VectorRecord& record, std::vector<BackStitchSegment>& segments);

}  // namespace tavrin::ext::pdf
