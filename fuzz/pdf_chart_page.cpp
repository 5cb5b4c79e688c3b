// The PDF import's reading of rendered chart pages on drawn pages (ruled
// grids on tinted paper, tilted, with lost rules, blurred and noisy): each
// page is read, cut to its chart and, one to three pages together, brought
// to common tile sizes with the paper tint divided out. Every cut lies inside
// its page, every tile holds the pixels its size says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pdf/import/chart_tiles.hpp"
#include "pdf/import/extract_log.hpp"
#include "pdf/import/page_reading.hpp"
#include "ruled_page.hpp"

using namespace tavrin::ext::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const int32_t pages = 1 + in.byte() % 3;
  ExtractLog log;  // not opened: writes nothing
  ExtractionRun run;
  run.log = &log;
  run.page_count = pages;
  std::vector<int32_t> order;
  for (int32_t page = 1; page <= pages; ++page) {
    RuledPage drawn = DrawRuledPage(in, 3, 24, 200);
    RgbImage image;
    image.width = drawn.width, image.height = drawn.height;
    image.rgb = std::move(drawn.pixels);
    const ChartPageReading reading = ReadChartPage(image);
    PageCrop cut = CropChartPage(image, reading);
    if (cut.ok) {
      const bool inside = cut.x >= 0 && cut.y >= 0 && cut.w > 0 && cut.h > 0 && cut.x + cut.w <= image.width &&
                          cut.y + cut.h <= image.height;
      if (!inside || cut.crop.width != cut.w || cut.crop.height != cut.h ||
          cut.crop.rgb.size() != std::size_t(cut.w) * cut.h * 3 || cut.paper_cells > cut.cells)
        std::abort();
      if (cut.tinted && (cut.paper[0] == 0 || cut.paper[1] == 0 || cut.paper[2] == 0)) std::abort();
    }
    run.crops[page] = std::move(cut);
    order.push_back(page);
  }
  const std::vector<ChartTile> tiles = PrepareChartTiles(run, order, 0, 1);
  if (tiles.size() > order.size()) std::abort();
  for (const ChartTile& t : tiles)
    if (t.width < 1 || t.height < 1 || t.rgb.size() != std::size_t(t.width) * t.height * 3) std::abort();
  return 0;
}
