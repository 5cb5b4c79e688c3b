#pragma once
// One run of the PDF page extraction job: what its steps share.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/pdf.h"
#include "pdf/common/page_image_file.hpp"
#include "pdf/import/extract_log.hpp"
#include "pdf/pdf_library.hpp"

namespace tavrin::ext::pdf {

// Stitched images are scaled down to at most this many pixels a side.
inline constexpr int32_t kMaxStitchedSide = 16000;

// A chart page cut to its tile, kept from the classifying pass so the
// stitching pass need not render it again. Without ok the page is skipped.
struct PageCrop {
  bool ok = false, no_box = false;
  int32_t width = 0, height = 0;  // the rendered page
  int32_t x = 0, y = 0, w = 0, h = 0, frame_right = 0, frame_bottom = 0;
  double pitch = 0;  // of the cells, when the page's ruled grid was read
  bool second = false;  // cut by a second reading, its frame measured on the page's own rules
  // A scanned page's paper tint (its margin's colour, near white but not
  // white) and the crop's cells, with those of that colour (fabric showing).
  bool tinted = false;
  uint8_t paper[3] = {255, 255, 255};
  int64_t cells = 0, paper_cells = 0;
  RgbImage crop;
};

// The bytes of the page image file of a width x height image.
inline uint64_t PageImageBytes(int32_t width, int32_t height) {
  return TAVRIN_PDF_PAGE_FILE_HEADER_SIZE + uint64_t(width > 0 ? width : 0) * uint64_t(height > 0 ? height : 0) *
                                                TAVRIN_PDF_PAGE_FILE_PIXEL_SIZE;
}

struct ExtractionRun {
  const platform::pdf::Document* document = nullptr;
  int32_t page_count = 0;
  std::string folder;     // where page images go
  ExtractLog* log = nullptr;
  int32_t image_index = 0;  // next page image number; advanced by each write
  const std::atomic<bool>* stop = nullptr;
  std::function<void(double)> progress;
  int32_t max_side = kMaxStitchedSide;
  std::map<int32_t, PageCrop> crops;  // chart pages cut while classifying, by page
  // The page images of one run take at most max_bytes and leave
  // keep_free_bytes free on the disk.
  uint64_t max_bytes = uint64_t{TAVRIN_PDF_IMPORT_MAX_MIB} << 20;
  uint64_t keep_free_bytes = uint64_t{TAVRIN_PDF_IMPORT_FREE_MIB} << 20;
  uint64_t bytes_written = 0;
  // Why the run stopped: a page image that could not be written, or one
  // that would pass a bound. Empty while the run goes on.
  std::string failure;

  bool stopped() const { return (stop != nullptr && stop->load()) || !failure.empty(); }
  void set_progress(double p) const {
    if (progress) progress(p);
  }
  // Writes an image under the next index and advances the index. An image
  // that would take the run past max_bytes or the disk below keep_free_bytes
  // is not written, nor one that fails; failure then says why and the run
  // stops.
  bool write_image(const RgbImage& image);
  // Removes the page images the run wrote.
  void remove_images() const;
};

// The size in pixels of page (counted from 1) rendered at 300 dpi; false when
// it cannot be rendered (not loaded, degenerate, a bitmap of 2^31 bytes or
// more).
bool RenderedPageSize(const platform::pdf::Document& doc, int page, int32_t& width, int32_t& height);

// Renders page (counted from 1) at 300 dpi. On failure message holds the
// reason; width and height the pixel size known so far (0 x 0 before it).
bool RenderPageToRgb(const platform::pdf::Document& doc, int page, RgbImage& out, std::string& message);

}  // namespace tavrin::ext::pdf
