// The back-stitch vector file (.bs) beside a sheet image: where the sheet
// shows which stitches, and every back stitch of the chart, for the PDF
// writer's sharp lines. One export reuses one segment list.
#include <algorithm>
#include <cstring>

#include "api/backstitch.h"
#include "export/chart_export.hpp"
#include "rt/buffer.hpp"
#include "rt/files.hpp"

namespace tavrin {

bool image_export_chart_save_back_stitch_vectors(ImageTab& tab, ExportTab& e, const std::string& basePath,
                                                 double originX, double originY, double cellSize,
                                                 int firstColumn, int firstRow, int columns, int rows) {
  const std::string path = basePath + TAVRIN_BS_FILE_EXTENSION;
  if (rt::file_exists(path) && !rt::file_delete(path))
    return false;                                  // a stale file would pass for this sheet's
  if (tab.imageBackStitchWidth <= 0) return true;  // no back-stitch layer: no file
  // The list stays while the image is unchanged, so every sheet of one export
  // shares one extraction. A layer that cannot be read fails the export.
  if (!image_back_stitch_segments_current(tab, e)) return false;
  const int64_t count =
      std::min<int64_t>(static_cast<int64_t>(tab.imageCapturePreviewSegmentCount),
                        rt::buffer_get_size(tab.buffImageCapturePreviewSegments) / TAVRIN_BS_SEGMENT_SIZE);
  if (count <= 0) return true;  // no back stitches: no file
  if (count > TAVRIN_BS_FILE_MAX_RECORDS) return false;

  const int64_t size = TAVRIN_BS_FILE_HEADER_SIZE + TAVRIN_BS_SEGMENT_SIZE * count;
  const rt::Buffer file = rt::buffer_create(size, rt::buffer_fixed, 1);
  auto* out = static_cast<uint8_t*>(rt::buffer_get_address(file));
  const auto put32 = [&](int offset, int32_t v) { std::memcpy(out + offset, &v, 4); };
  const auto put64 = [&](int offset, double v) { std::memcpy(out + offset, &v, 8); };
  put32(TAVRIN_BS_FILE_VERSION, TAVRIN_BS_FILE_CURRENT_VERSION);
  put64(TAVRIN_BS_FILE_ORIGIN_X, originX);
  put64(TAVRIN_BS_FILE_ORIGIN_Y, originY);
  put64(TAVRIN_BS_FILE_CELL_SIZE, cellSize);
  put32(TAVRIN_BS_FILE_FIRST_COLUMN, firstColumn);
  put32(TAVRIN_BS_FILE_FIRST_ROW, firstRow);
  put32(TAVRIN_BS_FILE_COLUMNS, columns);
  put32(TAVRIN_BS_FILE_ROWS, rows);
  put64(TAVRIN_BS_FILE_LINE_WIDTH, 0.25);
  put32(TAVRIN_BS_FILE_COUNT, static_cast<int32_t>(count));
  std::memcpy(out + TAVRIN_BS_FILE_HEADER_SIZE, rt::buffer_get_address(tab.buffImageCapturePreviewSegments),
              static_cast<size_t>(TAVRIN_BS_SEGMENT_SIZE * count));
  rt::buffer_mark_written(file, 0, size);
  // Written beside the target and renamed: never a half-written file.
  const bool ok = rt::buffer_save(file, path);
  rt::buffer_delete(file);
  return ok;
}

}  // namespace tavrin
