#pragma once
// Chart tiles: chart pages cut to their ruled content and brought to common
// sizes, and tiles laid out in a grid stitched into one page image.
#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/import/extraction_run.hpp"

namespace tavrin::ext::pdf {

// A chart page cut to its ruled content, with the pitch of its cells in
// pixels when its grid was read (0: not known).
struct ChartTile : RgbImage {
  double pitch = 0;
  ChartTile() = default;
  ChartTile(RgbImage image, double cellPitch = 0) : RgbImage(std::move(image)), pitch(cellPitch) {}
};

// The class value (its smallest member) of each value: sorted distinct values
// are cut where one exceeds its class leader by more than max(0.5 %, 12).
std::vector<int32_t> SizeClassValues(const std::vector<int32_t>& values);

// min(trunc(0.02 x smallest), middle of the sorted frames); 0 below 1.
int32_t TrailingTrim(int32_t smallest, std::vector<int32_t> frames);

// The tile of a rendered page as its reading cuts it (the whole page without
// a box).
struct ChartPageReading;
PageCrop CropChartPage(const RgbImage& image, const ChartPageReading& reading);

// Renders, crops and normalises the pages (any order, repeats allowed; pages
// in run.crops are taken from there, not rendered again); empty when no page
// gave a tile. Sets the progress from low to high.
std::vector<ChartTile> PrepareChartTiles(ExtractionRun& run, const std::vector<int32_t>& pages, double low,
                                         double high);

// Writes the tiles at order (row by row) as one image: the canvas trimmed to
// ink, scaled to run.max_side, with a 25-pixel margin and a black frame line.
bool StitchChartTiles(ExtractionRun& run, const std::vector<ChartTile>& tiles, const std::vector<int32_t>& order,
                      int32_t rows, int32_t columns);

// The cut of a w x h crop to its class size less the trims: offsets and size.
struct TileCut {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
TileCut NormalizedCut(int32_t width, int32_t height, int32_t classWidth, int32_t classHeight, int32_t trimX,
                      int32_t trimY);

// Copies the w x h area at (x, y) of an RGB image.
RgbImage CopyArea(const RgbImage& src, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace tavrin::ext::pdf
