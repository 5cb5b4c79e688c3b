/*
 * Writes the text log of one extraction run: a header with the settings in force, then free and
 * per-page lines, then closing totals. The log must be opened first, since text sent while log_ is
 * closed is dropped. The header and totals go through line(), while page_line() builds its own
 * text and writes to log_ directly.
 */
#include "pdf/import/extract_log.hpp"

#include <cstdarg>

#include "api/pdf.h"
#include "pdf/import/page_analysis.hpp"
#include "pdf/writer/c_format.hpp"

namespace tavrin::ext::pdf {

void ExtractLog::open(const std::string& outputFolder, int mode) {
  log_.open_truncate(TAVRIN_PDF_EXTRACT_LOG, "=== Tavrin -- PDF extract debug log ===");
  // Any mode other than 1 is logged as 2.
  line("mode          : %s", mode == 1 ? "1 (extract all + classify charts)" : "2 (stitch user-selected pages)");
  line("output folder : %s", outputFolder.c_str());
  line("--- classification thresholds ---");
  line("kDarkLuminanceThreshold  : %d (a pixel is dark below this luminance)", kDarkLuminanceThreshold);
  line("kLineRunFraction         : %g (a line's dark run against the longest run)", kLineRunFraction);
  line("kMinRuledExtent          : %g (the longest run against the page extent)", kMinRuledExtent);
  line("kMinChartQualifyingLines : %d (qualifying rows and columns for a chart)", kMinChartQualifyingLines);
  line("kMinChartLineGroups      : %d (separate line groups on each axis)", kMinChartLineGroups);
  line("kMaxFrameThicknessFraction: %g (frame thickness against the box's shorter side)", kMaxFrameThicknessFraction);
  line("kMinChartBoxExtent       : %g (content box against the page width and height)", kMinChartBoxExtent);
  line("----------------------------------");
}

void ExtractLog::line(const char* format, ...) {
  if (!log_.is_open()) return;
  std::string text;
  va_list args;
  va_start(args, format);
  c_vappend(text, format, args);
  va_end(args);
  // Passed as an argument, not as the format, so a percent sign in a path or message is not
  // expanded again.
  log_.line("%s", text.c_str());
}

void ExtractLog::page_line(int page, int width, int height, int cropWidth, int cropHeight,
                           const std::string& message) {
  if (!log_.is_open()) return;
  std::string text = c_format("page %d | %dx%dpx", page, width, height);
  // One positive size is enough; 0 and 0 leave the part out, giving "page 3 | 800x600px |
  // message".
  if (cropWidth > 0 || cropHeight > 0) c_append(text, " | crop %dx%d", cropWidth, cropHeight);
  text += " | " + message;
  log_.line("%s", text.c_str());
}

// Leaves the log open for the caller to close. An extract-all run that sees a stop request returns
// without this call, so its log lacks the end line.
void ExtractLog::summary(int pages, int standalone, int chartPages, int stitched) {
  line("--- summary ---");
  line("pages in PDF          : %d", pages);
  line("standalone images     : %d", standalone);
  line("chart pages used      : %d", chartPages);
  line("stitched candidates   : %d", stitched);
  line("=== end ===");
}

}  // namespace tavrin::ext::pdf
