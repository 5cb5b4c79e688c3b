// CreatePdf: the sheets of one chart export as one PDF, a Letter page per
// sheet with the chart's back stitches drawn over it as vector lines.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <stb_image.h>

#include "api/backstitch.h"
#include "api/pdf.h"
#include "core/debug_log.hpp"
#include "core/export.hpp"
#include "core/parallel.hpp"
#include "msgbox/msgbox.hpp"
#include "pdf/assembly/sheets.hpp"
#include "pdf/assembly/vector_file.hpp"
#include "pdf/writer/c_format.hpp"
#include "pdf/writer/document.hpp"

using namespace tavrin::ext;
using namespace tavrin::ext::pdf;

namespace {

constexpr const char* kCaption = "CreatePdf";
// The author name setting: left empty, so no /Author entry is written.
constexpr const char* kAuthorName = "";
// A constant instead of the clock, so the date entry does not differ between runs.
constexpr const char* kCreationDate = "20260624";

void box(const char* caption, const std::string& text) {
  tavrin::platform::show_message_box(caption, text, tavrin::platform::MessageIcon::error);
}

// Copies text into a 64-byte info field, cut to 63 bytes at the start of a
// UTF-8 character so no character is left half.
void put_field(char (&field)[64], const std::string& text) {
  // At most 63 bytes, which leaves room for the closing zero.
  size_t n = std::min<size_t>(text.size(), 63);
  // Steps back while the first byte left out is a continuation byte. With a two-byte character at
  // bytes 62 and 63, n goes from 63 to 62 and the whole character is dropped.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  // The zero fill also ends the string, since the copy below never reaches the last byte.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), n);
}

// The debug log of one CreatePdf call. Opening truncates the file, so it holds the latest run
// only.
class Log {
 public:
  Log() { log_.open_truncate(TAVRIN_PDF_CREATE_LOG, "=== CreatePdf debug ==="); }
  template <class... Args>
  void line(const char* format, Args... args) {
    // Without an open log the formatting work is skipped as well.
    if (!log_.is_open()) return;
    const std::string text = c_format(format, args...);
    // The finished text goes through "%s" because a path in it may hold a percent sign, which must
    // not be read as a format again.
    log_.line("%s", text.c_str());
  }

 private:
  OperationDebugLog log_;
};

// Destroys the document on each way out of create_pdf, the early returns and exceptions included.
// The document pointer must not be used after this guard has gone.
struct DocumentGuard {
  PdfWriterDocument* doc;
  ~DocumentGuard() { DestroyDocument(doc); }
};

// Prefers the text the writer recorded in the document; the fallback serves when it recorded none.
std::string doc_message(const PdfWriterDocument* doc, const char* fallback) {
  return doc->error_text[0] != '\0' ? std::string(doc->error_text) : std::string(fallback);
}

// Draws the back stitches of one sheet; false (with the document's message)
// when the writer refused one.
struct SheetGeometry {
  // Where the scaled sheet lies on the page: x0 and y0 are its lower left corner and H its height,
  // all in points; s is points per image pixel.
  double x0, y0, H, s;
};

// Clips each segment to the stitches this sheet shows, maps the visible part from stitches to
// image pixels to page points, and draws it as a line with round ends. Segments wholly off the
// sheet are skipped and not counted.
bool draw_back_stitches(PdfWriterDocument* doc, PdfWriterObject* page, const VectorRecord& v,
                        const std::vector<BackStitchSegment>& segments, const SheetGeometry& g, int& drawn) {
  const double left = v.first_column, top = v.first_row;
  // The sum is made in double, so a large first column plus a large count cannot overflow an int.
  const double right = static_cast<double>(v.first_column) + v.columns;
  const double bottom = static_cast<double>(v.first_row) + v.rows;
  // The width is a fraction of a stitch, scaled to points and held at 0.5 or more so that thin
  // lines stay visible. A width of 0.1 with 20 px cells at scale 0.2 gives 0.4 and is raised to
  // 0.5.
  const float lw = static_cast<float>(std::max(v.line_width * v.cell_size * g.s, 0.5));
  const float r = lw * 0.5f;
  // With first column 10, grid origin 100 px, 20 px cells, scale 0.25 and x0 0, stitch position
  // 12.5 lands at (100 + 2.5 * 20) * 0.25 = 37.5 points.
  auto map_x = [&](double sx) { return g.x0 + (v.origin_x + (sx - v.first_column) * v.cell_size) * g.s; };
  // Image rows run downwards while PDF y runs upwards, so the distance is taken off the sheet's
  // top edge, y0 + H.
  auto map_y = [&](double sy) { return g.y0 + g.H - (v.origin_y + (sy - v.first_row) * v.cell_size) * g.s; };
  for (const BackStitchSegment& seg : segments) {
    // Segment ends are stored in half stitches: 5 means 2.5, the middle of a stitch.
    const double sx1 = seg.x1 / 2.0, sy1 = seg.y1 / 2.0, sx2 = seg.x2 / 2.0, sy2 = seg.y2 / 2.0;
    const Clip c = ClipSegmentToSheet(sx1, sy1, sx2, sy2, left, top, right, bottom);
    if (!c.visible) continue;
    const float ax = static_cast<float>(map_x(sx1 + c.t0 * (sx2 - sx1)));
    const float ay = static_cast<float>(map_y(sy1 + c.t0 * (sy2 - sy1)));
    const float bx = static_cast<float>(map_x(sx1 + c.t1 * (sx2 - sx1)));
    const float by = static_cast<float>(map_y(sy1 + c.t1 * (sy2 - sy1)));
    // Swaps the lowest and third bytes for the writer and drops the top one: 0x00332211 becomes
    // 0x112233.
    const uint32_t colour = ((seg.colour & 0xFF) << 16) | (seg.colour & 0xFF00) | ((seg.colour >> 16) & 0xFF);
    if (AddLine(doc, page, ax, ay, bx, by, lw, colour) < 0) return false;
    ++drawn;
    // A round cap goes only on a real end of the stitch. Where the sheet edge cut the segment, t0
    // is above 0 or t1 below 1, and the line stops flat there. The exact comparison works because
    // the clipper leaves 0 and 1 untouched unless it cuts.
    if (c.t0 == 0 && AddEllipse(doc, page, ax, ay, r, r, 0, colour, colour) < 0) return false;
    if (c.t1 == 1 && AddEllipse(doc, page, bx, by, r, r, 0, colour, colour) < 0) return false;
  }
  return true;
}

// Writes the document under a temporary name beside path and renames it into
// place, so a failed save keeps an older PDF of that name.
int save_in_place(PdfWriterDocument* doc, const std::string& path) {
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  // Fills in the six X characters of temp in place and creates the file readable by its owner
  // only, hence the mode change below.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    // errno is copied first, before another call can change it.
    const int e = errno;
    return record_error(doc, -e, "Unable to open '%s': %s", path.c_str(), std::strerror(e));
  }
  ::fchmod(fd, 0644);
  ::close(fd);
  int result = SaveDocument(doc, temp.c_str());
  if (result == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
    const int e = errno;
    result = record_error(doc, -e, "Unable to rename '%s': %s", path.c_str(), std::strerror(e));
  }
  // After either failure the partial file is removed; an older PDF at path has not been touched.
  if (result != 0) ::unlink(temp.c_str());
  return result;
}

// Returns 1 once the PDF is in place. The failures handled here each show a message box and return
// 0, and nothing is written at the output path until all pages have been built.
double create_pdf(const char* pageFolder, const char* outputFolder, const char* baseName) {
  const std::string folder = pageFolder != nullptr ? pageFolder : "";
  const std::string output_folder = outputFolder != nullptr ? outputFolder : "";
  const std::string base = baseName != nullptr ? baseName : "";
  const std::string output = output_folder + "/" + base + ".pdf";

  Log log;
  log.line("png folder : %s", folder.c_str());
  log.line("output     : %s", output.c_str());

  const std::vector<std::string> listed = ListSheetFiles(folder);
  if (listed.empty()) {
    box(kCaption, "No PNG files found.");
    return 0.0;
  }
  const std::vector<std::string> sheets = OrderSheets(listed);
  if (sheets.empty()) {
    box(kCaption, "Expected DMC ledger page 0 (dmc information_0.png) was not found.");
    return 0.0;
  }

  DocumentInfo info{};
  put_field(info.creator, "Tavrin");
  put_field(info.producer, "Tavrin");
  put_field(info.title, base);
  put_field(info.author, kAuthorName);
  put_field(info.subject, "Cross Stitch Pattern");
  put_field(info.date, kCreationDate);
  DocumentGuard guard{CreateDocument(TAVRIN_PDF_PAGE_WIDTH, TAVRIN_PDF_PAGE_HEIGHT, &info)};
  PdfWriterDocument* doc = guard.doc;
  if (doc == nullptr || SetFont(doc, "Times-Roman") != 0) {
    box(kCaption, "Failed to create PDF.");
    return 0.0;
  }

  // Every sheet is checked up front, in parallel: one the writer can embed as
  // it is stays as it is, any other is converted to a scratch copy. The pages
  // are then built in order and the first sheet that failed is the one
  // reported.
  std::vector<ConvertResult> converted(sheets.size(), ConvertResult::decode_failed);
  // Bytes and not vector<bool>: the workers write neighbouring entries at the same time, and
  // packed bits would share memory between them.
  std::vector<char> done(sheets.size(), 0), as_is(sheets.size(), 0);
  // Touches only the entries of its own index, so the workers need no lock. The done flag is set
  // last, after the result is stored.
  auto convert = [&](uint64_t i) {
    if (IsEmbeddablePng(sheets[i])) {
      as_is[i] = 1;
      converted[i] = ConvertResult::ok;
    } else {
      converted[i] = ConvertPngToRgb(sheets[i], sheets[i] + TAVRIN_PDF_SCRATCH_SUFFIX);
    }
    done[i] = 1;
  };
  ParallelFor(static_cast<uint64_t>(sheets.size()), [&](uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i) convert(i);
  });
  // Blocks whose thread could not start run here.
  for (uint64_t i = 0; i < sheets.size(); ++i)
    if (!done[i]) convert(i);

  for (size_t n = 0; n < sheets.size(); ++n) {
    const std::string& sheet = sheets[n];
    // The image to embed may be the scratch copy, but the vector file and the log go by the
    // original sheet's name.
    const std::string image = as_is[n] ? sheet : sheet + TAVRIN_PDF_SCRATCH_SUFFIX;
    if (converted[n] != ConvertResult::ok) {
      // A decoding failure shows two boxes, the cause and then the sheet; a failed write shows
      // only the sheet.
      if (converted[n] == ConvertResult::decode_failed) box("ConvertPngToRgb", "stbi_load failed");
      box("Failed PNG Conversion", sheet);
      return 0.0;
    }
    int w = 0, h = 0, comp = 0;
    if (stbi_info(image.c_str(), &w, &h, &comp) == 0 || w <= 0 || h <= 0) {
      box(kCaption, "Failed to read image dimensions.");
      return 0.0;
    }
    // The smaller ratio makes the whole sheet fit without distortion. On a 612 x 792 page a 1224 x
    // 1224 px sheet gets scale 0.5 and size 612 x 612, and centring puts it at x 0, y 90.
    const double s = std::min(double{TAVRIN_PDF_PAGE_WIDTH} / w, double{TAVRIN_PDF_PAGE_HEIGHT} / h);
    const double W = w * s, H = h * s;
    const double x0 = (TAVRIN_PDF_PAGE_WIDTH - W) * 0.5, y0 = (TAVRIN_PDF_PAGE_HEIGHT - H) * 0.5;
    PdfWriterObject* page = AppendPage(doc);
    if (page == nullptr || AddImageFile(doc, page, static_cast<float>(x0), static_cast<float>(y0),
                                        static_cast<float>(W), static_cast<float>(H), image.c_str()) < 0) {
      box(kCaption, doc_message(doc, "Failed to add image."));
      return 0.0;
    }

    // Cutting four characters relies on ListSheetFiles, which lets through only names ending in
    // ".png" in some letter case.
    const std::string vectors = sheet.substr(0, sheet.size() - 4) + TAVRIN_BS_FILE_EXTENSION;
    struct stat st {};
    const bool exists = ::stat(vectors.c_str(), &st) == 0;
    VectorRecord v;
    std::vector<BackStitchSegment> segments;
    // A missing or refused vector file does not stop the export: the page keeps its image without
    // drawn lines, and the log tells which case it was.
    const bool loaded = exists && ReadBackStitchVectorFile(vectors, v, segments);
    int drawn = 0;
    if (loaded && !segments.empty() && !draw_back_stitches(doc, page, v, segments, {x0, y0, H, s}, drawn)) {
      box(kCaption, doc_message(doc, "Failed to add a back stitch."));
      return 0.0;
    }

    log.line("%s", "");
    log.line("--- page %zu ---", n + 1);
    log.line("png        : %s", sheet.c_str());
    log.line("image      : %d x %d px", w, h);
    log.line("placed at  : x %g  y %g  size %g x %g pt  (scale %g)", x0, y0, W, H, s);
    log.line(".bs file   : %s", vectors.c_str());
    log.line(".bs exists : %s", exists ? "yes" : "no");
    if (exists) {
      log.line(".bs loaded : %s", loaded ? "yes" : "NO");
      log.line("segments   : %zu", segments.size());
      // A file cut short after a sound header still logs its own grid here, because the reader
      // fills v before it checks the segments.
      log.line("grid       : %g, %g  cell %g px", v.origin_x, v.origin_y, v.cell_size);
      log.line("stitches   : first %d, %d  count %d x %d", v.first_column, v.first_row, v.columns, v.rows);
      log.line("line width : %g of a stitch", v.line_width);
      log.line("lines drawn: %d", drawn);
      if (!segments.empty())
        log.line("first seg  : (%d, %d) -> (%d, %d)  colour %u", segments[0].x1, segments[0].y1, segments[0].x2,
                 segments[0].y2, segments[0].colour);
    }
  }

  if (save_in_place(doc, output) != 0) {
    box(kCaption, doc_message(doc, "Failed to save PDF."));
    return 0.0;
  }
  log.line("%s", "");
  log.line("PDF saved: %s", output.c_str());
  return 1.0;
}

}  // namespace

TAVRIN_EXPORT double CreatePdf(const char* pageFolder, const char* outputFolder, const char* baseName) {
  return guarded(0.0, [&]() -> double { return create_pdf(pageFolder, outputFolder, baseName); });
}
