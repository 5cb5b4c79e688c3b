// tavrin-import-accuracy: the PDF import and the chart capture measured on the
// corpus of tools/pdf-corpus/make_corpus.py.
//   tavrin-import-accuracy [-v] [--pages] <corpus folder> [category or case ...]
// Each PDF goes through the import job; the first stitched image is then read
// by the capture flow with its own steps (EstimateBorders at tolerance 5, the
// stitch count of that rectangle, EstimateGridImage with that count). The
// true chart pages go straight to the capture flow as well: scan page
// pictures as they are, vector chart pages rendered as the import renders
// them (300 dpi). Printed per category: chart pages found of the true ones
// (and pages taken for charts wrongly), the right arrangement written first,
// stitch counts exact, cells right (as voted, and with the paper's tint divided
// out: a scan tints every colour by it); then the same flow on the true pages.
// --pages leaves the import out and measures the true pages alone.
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../grid-accuracy/runner.hpp"
#include "api/pdf.h"
#include "core/debug_log.hpp"
#include "pdf/common/page_image_file.hpp"
#include "pdf/import/extraction_run.hpp"
#include "pdf/pdf_library.hpp"

namespace fs = std::filesystem;
using tavrin::gridaccuracy::nearest;
using tavrin::gridaccuracy::run_grid;
using tavrin::gridcorpus::Image;
using tavrin::gridcorpus::Rgb;

namespace {

// A true chart page: a scan's page picture, or page `page` of a vector PDF.
struct Picture {
  // File name inside the corpus folder, or just a "page N" label for the verbose output when the
  // page is rendered from the PDF.
  std::string file;
  // Stays 0 for a picture file; a positive number makes measure_pictures render that PDF page
  // instead of loading a file.
  int page = 0;
  // Where this page's cells start in the whole chart, and how many columns and rows it shows.
  int col0 = 0, row0 = 0, cols = 0, rows = 0;
  // Left, top, right and bottom of the true grid in picture pixels, compared edge by edge with the
  // captured rectangle.
  double rect[4] = {};
  // Cell size in pixels, which sets how far a captured edge may be off.
  double cell = 0;
};

// The known answers for one PDF, filled by read_truth and used as the reference by the measuring
// functions.
struct Truth {
  std::string name, category, layout;
  // When false, cell colours are left out of both the right counts and the totals, so such a case
  // doesn't lower the colour shares.
  bool fills = true;
  int columns = 0, rows = 0, pageRows = 0, pageColumns = 0, pages = 0;
  std::vector<int> chartPages;
  // Column count first, row count second, in the order in which the pages fill an arrangement row
  // by row.
  std::vector<std::pair<int, int>> tiles;  // cells of each chart page
  std::vector<Rgb> palette;
  // Palette indices, row by row across the whole chart rather than page by page.
  std::vector<int> cells;
  std::vector<Picture> pictures;
  std::map<int, std::array<double, 4>> boxes;  // each chart page's grid, in points
};

// Each line is a key followed by its values, and the order of lines doesn't matter because
// consistency is checked at the end. Unknown keys are ignored. A file that can't be opened leaves
// the size at zero and so fails the same final check.
bool read_truth(const fs::path& path, Truth& t) {
  std::ifstream in(path);
  std::string line;
  t.name = path.stem().string();
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "category") s >> t.category;
    else if (key == "layout") s >> t.layout;
    else if (key == "fills") { int f = 1; s >> f; t.fills = f != 0; }
    else if (key == "size") s >> t.columns >> t.rows;
    else if (key == "page_grid") s >> t.pageRows >> t.pageColumns;
    else if (key == "pages") s >> t.pages;
    else if (key == "chart_pages") {
      int n = 0;
      s >> n;
      t.chartPages.resize(std::size_t(n));
      for (int& p : t.chartPages) s >> p;
    } else if (key == "tiles") {
      int c, r;
      while (s >> c >> r) t.tiles.push_back({c, r});
    } else if (key == "palette") {
      int n = 0;
      s >> n;
      for (int i = 0; i < n; ++i) {
        int r, g, b;
        s >> r >> g >> b;
        t.palette.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
      }
    } else if (key == "cells") {
      int v;
      while (s >> v) t.cells.push_back(v);
    } else if (key == "box") {
      int page = 0;
      std::array<double, 4> b{};
      s >> page >> b[0] >> b[1] >> b[2] >> b[3];
      t.boxes[page] = b;
    } else if (key == "picture" || key == "page") {
      Picture p;
      if (key == "picture") s >> p.file;
      else s >> p.page, p.file = "page " + std::to_string(p.page);
      s >> p.col0 >> p.row0 >> p.cols >> p.rows >> p.rect[0] >> p.rect[1] >> p.rect[2] >> p.rect[3] >> p.cell;
      t.pictures.push_back(p);
    }
  }
  // The cell count has to match the size, since cells_right finds a cell by row * columns +
  // column. For a 100x80 chart that means exactly 8000 values.
  return t.columns > 0 && t.rows > 0 && int(t.cells.size()) == t.columns * t.rows;
}

// The capture flow on a picture: rectangle, count, cells.
struct Capture {
  // Both ends are inclusive, so a width is right - left + 1.
  int left = 0, top = 0, right = 0, bottom = 0;
  // These stay 0 when no count was obtained, which can't match a chart size accepted by
  // read_truth.
  int columns = 0, rows = 0;
  std::vector<uint8_t> cells;  // RGBA per cell with the estimated count
};

// Starts with the whole picture as the rectangle, so when the border estimate fails the stitch
// count is still tried on the full image. Arguments and results share one byte block per call,
// addressed by the offset constants.
Capture capture(const Image& im) {
  Capture c;
  c.right = im.width - 1, c.bottom = im.height - 1;
  {
    unsigned char block[TAVRIN_GRID_BORDERS_SIZE] = {};
    tavrin::ext::Block b(block);
    // The block holds the pixel address as an integer, not the pixels, so the image must stay
    // alive and keep its buffer during the call.
    b.set_u64(TAVRIN_GRID_BORDERS_IMAGE_PIXELS, uint64_t(reinterpret_cast<uintptr_t>(im.rgba.data())));
    b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_WIDTH, im.width);
    b.set_i32(TAVRIN_GRID_BORDERS_IMAGE_HEIGHT, im.height);
    if (EstimateBorders(block, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_BORDERS_SIZE, 5) == 1.0) {
      c.left = b.i32(TAVRIN_GRID_BORDERS_LEFT), c.top = b.i32(TAVRIN_GRID_BORDERS_TOP);
      c.right = b.i32(TAVRIN_GRID_BORDERS_RIGHT), c.bottom = b.i32(TAVRIN_GRID_BORDERS_BOTTOM);
    }
  }
  const int cw = c.right - c.left + 1, ch = c.bottom - c.top + 1;
  // A rectangle thinner than two pixels is not counted; the caller gets the rectangle with a 0x0
  // count.
  if (cw < 2 || ch < 2) return c;
  unsigned char block[TAVRIN_GRID_STITCH_SIZE] = {};
  tavrin::ext::Block b(block);
  b.set_u64(TAVRIN_GRID_STITCH_IMAGE_PIXELS, uint64_t(reinterpret_cast<uintptr_t>(im.rgba.data())));
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_WIDTH, im.width);
  b.set_i32(TAVRIN_GRID_STITCH_IMAGE_HEIGHT, im.height);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_X, c.left);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_Y, c.top);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_WIDTH, cw);
  b.set_i32(TAVRIN_GRID_STITCH_CROP_HEIGHT, ch);
  if (EstimateStitchCount(block, TAVRIN_GRID_BLOCK_MODE, TAVRIN_GRID_STITCH_SIZE) == 1.0) {
    // The count comes back in a nested block that begins at the result offset, so its width and
    // height offsets are relative to that place.
    c.columns = tavrin::ext::Block(block + TAVRIN_GRID_STITCH_RESULT).i32(TAVRIN_GRID_STITCH_RESULT_WIDTH);
    c.rows = tavrin::ext::Block(block + TAVRIN_GRID_STITCH_RESULT).i32(TAVRIN_GRID_STITCH_RESULT_HEIGHT);
  }
  return c;
}

// The paper's colour: the median of each channel over the picture's outer
// ring of 16 pixels (a scan tints every colour by it).
std::array<double, 3> paper_of(const Image& im) {
  std::vector<int> channel[3];
  // Stepping by two in both directions samples about a quarter of the ring, enough for a median at
  // less cost.
  for (int y = 0; y < im.height; y += 2)
    for (int x = 0; x < im.width; x += 2)
      if (x < 16 || y < 16 || x >= im.width - 16 || y >= im.height - 16)
        for (int q = 0; q < 3; ++q) channel[q].push_back(im.px(x, y)[q]);
  // White is the fallback for a picture without pixels; dividing by it leaves colours unchanged.
  std::array<double, 3> paper{255, 255, 255};
  for (int q = 0; q < 3; ++q)
    if (!channel[q].empty()) {
      // Only the middle element has to be in place, so a partial ordering does instead of a full
      // sort. For an even number of samples this is the upper of the two middle values.
      std::nth_element(channel[q].begin(), channel[q].begin() + channel[q].size() / 2, channel[q].end());
      // A floor of 1 keeps the later division by the paper colour from dividing by zero.
      paper[q] = std::max(1, channel[q][channel[q].size() / 2]);
    }
  return paper;
}

// Cells voted nearest their true palette colour, with the capture's own
// rectangle and count (none when the count is wrong): as voted, and with
// the paper's tint divided out.
struct CellsRight {
  // Numbers of matching cells, not shares; the caller adds the number of true cells to the tally
  // itself.
  int voted = 0, balanced = 0;
};

// With a wrong count the voted cells don't line up with the true ones, so nothing is compared and
// both results stay 0. The offsets col0 and row0 place a single page inside the whole chart; the
// stitched image uses 0 and 0.
CellsRight cells_right(const Image& im, const Capture& c, const Truth& t, int col0, int row0, int cols, int rows) {
  CellsRight right;
  if (c.columns != cols || c.rows != rows) return right;
  const int cw = c.right - c.left + 1, ch = c.bottom - c.top + 1;
  Image crop(cw, ch, {0, 0, 0});
  // Rows are copied one at a time because the crop and the picture have different row lengths in
  // memory.
  for (int y = 0; y < ch; ++y) std::memcpy(crop.px(0, y), im.px(c.left, c.top + y), std::size_t(cw) * 4);
  const auto run = run_grid(crop, cols, rows);
  if (!run.ok) return right;
  // Measured on the full picture, not on the crop, because the paper margin lies outside the chart
  // rectangle.
  const std::array<double, 3> paper = paper_of(im);
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k) {
      const uint8_t* p = run.dst.data() + (std::size_t(r) * cols + k) * 4;
      // A cell with zero alpha has no colour to compare. It counts as not right, since the
      // caller's total still includes it.
      if (p[3] == 0) continue;
      // The page-local cell is moved to its place in the whole chart. With 100 columns, row0 50,
      // col0 40, r 2 and k 3 the index is 52 * 100 + 43 = 5243.
      const int want = t.cells[std::size_t(row0 + r) * t.columns + col0 + k];
      uint8_t white[4] = {0, 0, 0, p[3]};
      // Scales each channel so that the paper becomes 255. On paper of 240 a value of 120 gives
      // 127.5 and rounds to 128; a value brighter than the paper is capped at 255.
      for (int q = 0; q < 3; ++q) white[q] = uint8_t(std::min(255.0, std::round(p[q] * 255.0 / paper[std::size_t(q)])));
      right.voted += nearest(t.palette, p) == want;
      right.balanced += nearest(t.palette, white) == want;
    }
  return right;
}

// Sums for one category. The page, arrangement, count and cell figures come from the import in
// measure_pdf; those for pictures come from measure_picture, so the two tables have separate
// totals.
struct Tally {
  int cases = 0, truePages = 0, foundPages = 0, falsePages = 0, arrangementRight = 0, countExact = 0;
  long long cells = 0, cellsRight = 0, cellsBalanced = 0;
  int pictures = 0, rectRight = 0, pictureCounts = 0;
  long long pictureCells = 0, pictureCellsRight = 0, pictureCellsBalanced = 0;
};

// The arrangement the first stitched image has: of the grids the chart pages
// can make, the one whose shape (in cells, at the image's aspect) is nearest.
std::pair<int, int> arrangement_of(const Truth& t, int width, int height) {
  // The number of true chart pages limits the candidates to its divisors: four tiles can form 1x4,
  // 2x2 or 4x1. Without tiles the result stays 0x0.
  const int n = int(t.tiles.size());
  std::pair<int, int> best{0, 0};
  double bestError = 1e9;
  for (int r = 1; r <= n; ++r) {
    if (n % r != 0) continue;
    const int c = n / r;
    // Tiles are laid out row by row. A column is as wide as its widest tile and a row as high as
    // its tallest, because pages at the chart's edge may hold fewer cells.
    std::vector<int> colW(std::size_t(c), 0), rowH(std::size_t(r), 0);
    for (int k = 0; k < n; ++k) {
      colW[std::size_t(k % c)] = std::max(colW[std::size_t(k % c)], t.tiles[std::size_t(k)].first);
      rowH[std::size_t(k / c)] = std::max(rowH[std::size_t(k / c)], t.tiles[std::size_t(k)].second);
    }
    double W = 0, H = 0;
    for (int v : colW) W += v;
    for (int v : rowH) H += v;
    // The logarithm makes being twice too wide as bad as being twice too narrow. Four tiles of
    // 50x70 cells give aspects of 2.86 for 1x4, 0.71 for 2x2 and 0.18 for 4x1, so an image of
    // 1000x1400 picks 2x2 with an error of 0.
    const double error = std::fabs(std::log((W / H) / (double(width) / height)));
    // A strict comparison keeps the earlier candidate on a tie, which is the one with fewer rows.
    if (error < bestError) bestError = error, best = {r, c};
  }
  return best;
}

// On failure the output image is left untouched; on success the pixel buffer is moved into it, not
// copied.
bool load_page_image(const fs::path& path, Image& out) {
  tavrin::ext::pdf::PageImage image;
  std::string error;
  if (!tavrin::ext::pdf::ReadPageImageFile(path.string(), image, &error)) return false;
  out.width = image.width, out.height = image.height;
  out.rgba = std::move(image.rgba);
  return true;
}

// Runs the import on a private copy of the PDF, takes the page classification from its log, then
// feeds the first stitched image to capture and cells_right. A failed import isn't treated apart:
// missing pages, arrangement or count simply score as wrong.
void measure_pdf(const fs::path& corpus, const Truth& t, Tally& tally, bool verbose) {
  ++tally.cases;
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char pattern[] = "/tmp/tavrin-import-accuracy-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  const fs::path folder = pattern;
  // The import's pictures are looked up in this folder later, so the PDF is copied here and the
  // corpus folder stays free of output.
  const fs::path copy = folder / (t.name + ".pdf");
  std::error_code ec;
  fs::copy_file(corpus / (t.name + ".pdf"), copy, ec);
  const std::string text = copy.string();
  // The request is a mutable byte buffer: the path, its terminating zero, and four more zero
  // bytes.
  std::vector<char> request(text.begin(), text.end());
  request.push_back('\0');
  request.insert(request.end(), 4, '\0');
  double progress = 0;
  // Polling goes on until 1.0 or -1.0, sleeping 10 ms between calls. The log is read only after
  // that, when the job has ended.
  if (ExtractPdfImages(request.data()) == 1.0)
    while ((progress = ExtractPdfImagesPoll()) != 1.0 && progress != -1.0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<int> charts;
  // Number of non-chart pages written as pictures of their own. They come before the stitched
  // images in the numbering, so this count is also the index of the first stitched one.
  int standalone = 0;
  {
    std::ifstream log(tavrin::ext::OperationDebugLog::path_for(TAVRIN_PDF_EXTRACT_LOG));
    std::string line;
    while (std::getline(log, line)) {
      // The page number follows the five characters of "page ", hence the offset of 5 in the
      // conversion below.
      const std::size_t at = line.find("page ");
      if (line.find("classified CHART") != std::string::npos && at != std::string::npos)
        charts.push_back(std::atoi(line.c_str() + at + 5));
      if (line.find("classified non-chart -- written as sequential image") != std::string::npos) ++standalone;
      // "page N | WxHpx | crop CWxCH | measured at (X,Y), ...": the chart
      // page's tile against its true grid at 300 dpi.
      int page = 0, w = 0, h = 0, cw = 0, ch = 0, x = 0, y = 0;
      // Diagnosis for verbose runs only; it prints tiles that are off and changes no tally. Lines
      // that don't yield all seven numbers are passed over.
      if (verbose && line.find("measured at") != std::string::npos &&
          std::sscanf(line.c_str(), "page %d | %dx%dpx | crop %dx%d | measured at (%d,%d)", &page, &w, &h, &cw, &ch, &x,
                      &y) == 7) {
        const auto box = t.boxes.find(page);
        if (box == t.boxes.end()) continue;
        // The true boxes are in points, 72 to the inch, so 36 points become 150 pixels at 300 dpi.
        const double k = 300.0 / 72.0, tx = box->second[0] * k, ty = box->second[1] * k;
        const double tw = (box->second[2] - box->second[0]) * k, th = (box->second[3] - box->second[1]) * k;
        // Position may be off by 4 pixels and size by 8, which leaves room for two opposite edges
        // each being off by 4.
        if (std::fabs(x - tx) > 4 || std::fabs(y - ty) > 4 || std::fabs(cw - tw) > 8 || std::fabs(ch - th) > 8)
          std::printf("    page %d tile %dx%d at (%d,%d), true %.0fx%.0f at (%.0f,%.0f)\n", page, cw, ch, x, y, tw, th, tx,
                      ty);
      }
    }
  }
  tally.truePages += int(t.chartPages.size());
  for (int p : charts) {
    if (std::find(t.chartPages.begin(), t.chartPages.end(), p) != t.chartPages.end()) ++tally.foundPages;
    else ++tally.falsePages;
  }
  Image first;
  // With two standalone pictures, numbers 0 and 1 are taken and number 2 is loaded here.
  const bool stitched = load_page_image(tavrin::ext::pdf::PageImageName(folder.string(), standalone), first);
  bool arrangement = false;
  // Without a stitched image the count stays 0x0, and the case is scored as an inexact count with
  // no cells right.
  Capture cap;
  CellsRight right;
  if (stitched) {
    const auto a = arrangement_of(t, first.width - 50, first.height - 50);
    // The shape is worked out from the true tiles, so it says something only when the import found
    // exactly the true pages in the true order; both are required.
    arrangement = charts == t.chartPages && a.first == t.pageRows && a.second == t.pageColumns;
    cap = capture(first);
    if (t.fills) right = cells_right(first, cap, t, 0, 0, t.columns, t.rows);
  }
  const bool exact = cap.columns == t.columns && cap.rows == t.rows;
  tally.arrangementRight += arrangement;
  tally.countExact += exact;
  // The total grows by the full chart even when the count was wrong, so such a case pulls the
  // share down instead of dropping out of it.
  if (t.fills)
    tally.cells += int64_t(t.columns) * t.rows, tally.cellsRight += right.voted, tally.cellsBalanced += right.balanced;
  if (verbose && charts != t.chartPages) {
    std::string found, truth;
    for (int c : charts) found += std::string(1, ' ').append(std::to_string(c));
    for (int c : t.chartPages) truth += std::string(1, ' ').append(std::to_string(c));
    std::printf("    chart pages found:%s, true:%s\n", found.c_str(), truth.c_str());
  }
  if (verbose)
    std::printf("  %-22s charts %zu/%zu arrangement %s count %dx%d (true %dx%d) rect %d,%d-%d,%d of %dx%d cells %d (%d)\n",
                t.name.c_str(), charts.size(), t.chartPages.size(), arrangement ? "right" : "WRONG", cap.columns,
                cap.rows, t.columns, t.rows, cap.left, cap.top, cap.right, cap.bottom, first.width, first.height,
                right.voted, right.balanced);
  // The error code version doesn't throw, so a folder that can't be removed doesn't stop the run.
  fs::remove_all(folder, ec);
}

// Scores one true chart page without the import. Rectangle and count are judged independently, so
// a count can be exact although an edge is outside the tolerance.
void measure_picture(const Image& im, const Picture& p, const Truth& t, Tally& tally, bool verbose) {
  ++tally.pictures;
  const Capture cap = capture(im);
  // A third of a cell, but at least 2 pixels: cells of 30 pixels allow 10, while cells of 5 would
  // give 1.67 and get 2.
  const double tol = std::max(2.0, p.cell / 3);
  const bool rect = std::fabs(cap.left - p.rect[0]) <= tol && std::fabs(cap.top - p.rect[1]) <= tol &&
                    std::fabs(cap.right - p.rect[2]) <= tol && std::fabs(cap.bottom - p.rect[3]) <= tol;
  tally.rectRight += rect;
  const bool exact = cap.columns == p.cols && cap.rows == p.rows;
  tally.pictureCounts += exact;
  CellsRight right;
  if (t.fills) {
    right = cells_right(im, cap, t, p.col0, p.row0, p.cols, p.rows);
    tally.pictureCells += int64_t(p.cols) * p.rows, tally.pictureCellsRight += right.voted;
    tally.pictureCellsBalanced += right.balanced;
  }
  if (verbose)
    std::printf("  %-22s %-8s rect %s (%d,%d-%d,%d, true %.0f,%.0f-%.0f,%.0f) count %dx%d (true %dx%d) cells %d (%d)\n",
                t.name.c_str(), p.file.c_str(), rect ? "right" : "WRONG", cap.left, cap.top, cap.right, cap.bottom,
                p.rect[0], p.rect[1], p.rect[2], p.rect[3], cap.columns, cap.rows, p.cols, p.rows, right.voted,
                right.balanced);
}

void measure_pictures(const fs::path& corpus, const Truth& t, Tally& tally, bool verbose) {
  // Opened at the first page that needs rendering and reused for the rest, so a truth that lists
  // only picture files never opens the PDF here.
  std::unique_ptr<tavrin::platform::pdf::Document> document;
  for (const Picture& p : t.pictures) {
    Image im;
    if (p.page > 0) {
      if (document == nullptr) {
        int error = 0;
        tavrin::platform::pdf::initialise_library();
        document = tavrin::platform::pdf::Document::open((corpus / (t.name + ".pdf")).string(), error);
        // An unopenable PDF ends the whole case, whereas a page that fails to render or a picture
        // that fails to load is skipped alone. Skipped pictures aren't counted in the tally.
        if (document == nullptr) return;
      }
      tavrin::ext::pdf::RgbImage rgb;
      std::string message;
      if (!tavrin::ext::pdf::RenderPageToRgb(*document, p.page, rgb, message)) continue;
      // The renderer delivers three bytes per pixel and the capture flow takes four, so each pixel
      // is widened and made opaque.
      im = Image(rgb.width, rgb.height, {0, 0, 0});
      for (std::size_t i = 0; i < std::size_t(rgb.width) * rgb.height; ++i)
        std::memcpy(&im.rgba[i * 4], &rgb.rgb[i * 3], 3), im.rgba[i * 4 + 3] = 255;
    } else {
      int w = 0, h = 0, n = 0;
      // The final 4 forces RGBA output whatever the file holds; n receives the file's own channel
      // count and isn't needed.
      stbi_uc* data = stbi_load((corpus / p.file).string().c_str(), &w, &h, &n, 4);
      if (data == nullptr) continue;
      im.width = w, im.height = h;
      // The pixels are copied into the image's vector, after which the decoder's buffer can be
      // released.
      im.rgba.assign(data, data + std::size_t(w) * h * 4);
      stbi_image_free(data);
    }
    measure_picture(im, p, t, tally, verbose);
  }
}

// Formats a of b as a percentage, so 7 of 8 gives 87.5 %. A zero total prints dashes of about the
// same width, which tells "not measured" from 0 %.
std::string share(long long a, long long b) {
  char s[32];
  if (b == 0) return "   --  ";
  std::snprintf(s, sizeof s, "%6.1f %%", 100.0 * double(a) / double(b));
  return s;
}

}  // namespace

// Options are recognised in a fixed order, -v before --pages, and both before the folder. The exit
// status is 2 for wrong usage and 1 when the log folder can't be made; otherwise it is 0 whatever
// the accuracy, so results have to be read from the tables.
int main(int argc, char** argv) {
  bool verbose = false;
  int at = 1;
  bool pagesOnly = false;
  if (at < argc && std::strcmp(argv[at], "-v") == 0) verbose = true, ++at;
  if (at < argc && std::strcmp(argv[at], "--pages") == 0) pagesOnly = true, ++at;
  if (at >= argc) {
    std::fprintf(stderr, "usage: tavrin-import-accuracy [-v] [--pages] <corpus folder> [category or case ...]\n");
    return 2;
  }
  const fs::path corpus = argv[at++];
  // Left empty, it selects the whole corpus; otherwise a case runs when its category or its name
  // is listed.
  const std::vector<std::string> only(argv + at, argv + argc);
  // The import's log, read back for each case, goes to a folder of this run's
  // own: another run at the same time would otherwise truncate it or write
  // its pages into it.
  char logs[] = "/tmp/tavrin-import-accuracy-logs-XXXXXX";
  if (mkdtemp(logs) == nullptr) {
    std::fprintf(stderr, "tavrin-import-accuracy: no folder for the import's log\n");
    return 1;
  }
  // Has to be set before the first import starts, so that the log is written and read back under
  // the new folder.
  setenv("XDG_RUNTIME_DIR", logs, 1);
  std::vector<fs::path> truths;
  std::error_code ec;
  // With the error code an unreadable folder gives an empty list instead of an exception, and the
  // tables come out without rows.
  for (const auto& e : fs::directory_iterator(corpus, ec))
    if (e.path().extension() == ".truth") truths.push_back(e.path());
  // Directory order is unspecified; sorting keeps the verbose output in the same order from run to
  // run.
  std::sort(truths.begin(), truths.end());
  std::map<std::string, Tally> tallies;
  for (const fs::path& path : truths) {
    Truth t;
    if (!read_truth(path, t)) {
      std::fprintf(stderr, "%s: unreadable truth\n", path.c_str());
      continue;
    }
    if (!only.empty() && std::find(only.begin(), only.end(), t.category) == only.end() &&
        std::find(only.begin(), only.end(), t.name) == only.end())
      continue;
    // Creates the category's entry at its first case. The map is ordered by name, which fixes the
    // order of the table rows.
    Tally& tally = tallies[t.category];
    if (!pagesOnly) measure_pdf(corpus, t, tally, verbose);
    measure_pictures(corpus, t, tally, verbose);
  }
  std::printf("PDF import, then the capture flow on the first stitched image\n");
  std::printf("| category | cases | chart pages found / true | not charts taken | arrangement first | count exact | cells right | paper balanced |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  // This table is printed with --pages as well; its counts are then 0 and its shares are dashes.
  for (const auto& [name, t] : tallies)
    std::printf("| %-14s | %3d | %4d / %-4d | %3d | %s | %s | %s | %s |\n", name.c_str(), t.cases, t.foundPages,
                t.truePages, t.falsePages, share(t.arrangementRight, t.cases).c_str(), share(t.countExact, t.cases).c_str(),
                share(t.cellsRight, t.cells).c_str(), share(t.cellsBalanced, t.cells).c_str());
  // The second table is left out unless at least one picture was actually measured.
  bool pictures = false;
  for (const auto& [name, t] : tallies) pictures = pictures || t.pictures > 0;
  if (pictures) {
    std::printf("\nThe true chart pages as pictures (scanned, or rendered at 300 dpi), the capture flow alone\n");
    std::printf("| category | pages | rectangle right | count exact | cells right | paper balanced |\n"
                "|---|---|---|---|---|---|\n");
    for (const auto& [name, t] : tallies)
      if (t.pictures > 0)
        std::printf("| %-14s | %3d | %s | %s | %s | %s |\n", name.c_str(), t.pictures,
                    share(t.rectRight, t.pictures).c_str(), share(t.pictureCounts, t.pictures).c_str(),
                    share(t.pictureCellsRight, t.pictureCells).c_str(),
                    share(t.pictureCellsBalanced, t.pictureCells).c_str());
  }
  fs::remove_all(logs, ec);
  return 0;
}
