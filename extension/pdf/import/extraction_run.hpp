#pragma once
// One run of the PDF page extraction job: what its steps share.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
  RgbImage crop;
};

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

  bool stopped() const { return stop != nullptr && stop->load(); }
  void set_progress(double p) const {
    if (progress) progress(p);
  }
  // Writes an image under the next index; advances the index on success.
  bool write_image(const RgbImage& image) {
    if (!WriteRawRgbFile(PageImageName(folder, image_index), image.rgb.data(), image.rgb.size(), image.width,
                         image.height))
      return false;
    ++image_index;
    return true;
  }
};

// Renders page (counted from 1) at 300 dpi. On failure message holds the
// reason; width and height the pixel size known so far (0 x 0 before it).
bool RenderPageToRgb(const platform::pdf::Document& doc, int page, RgbImage& out, std::string& message);

}  // namespace tavrin::ext::pdf
