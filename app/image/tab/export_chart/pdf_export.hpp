#pragma once
// The PDF export of the Export Chart panel: every sheet of the chart written
// into the page folder, then joined into one PDF by the library's writer.
#include <optional>
#include <string>

namespace tavrin {

struct ExportRecords;
struct UiState;

// The page folder below the save area.
inline constexpr const char* kPageFolder = "Temp/Create Pdf/";
inline constexpr const char* kPdfFilter = "PDF|*.pdf";
// Largest charts whose sheets fit a surface side of 16384 pixels: the chart
// preview sheet (8 pixels per stitch and 384) and the full sheet (16 pixels
// per stitch, 2 and 192).
inline constexpr int kMaxPreviewSheetStitches = 2000;
inline constexpr int kMaxFullSheetStitches = 1011;

// Where the PDF goes: the folder without its trailing separator and the file
// name without a final ".pdf" (any case).
struct PdfTarget {
  std::string folder, base;
};
// Splits a save-dialog answer on "/" and "\"; none when it names no file.
std::optional<PdfTarget> pdf_target_of(const std::string& answer);

// Sheet file stems: fixed, so no project name reaches the file system or the
// writer's order of sheets. Page p (from 1) of n: "chart_" and the number
// right-aligned in two characters, or in the digits of n past 99 pages.
inline constexpr const char* kFullSheetStem = "chart01";
std::string page_sheet_stem(int page, int pages);

// Why an export did not reach the writer, or what the writer answered.
enum class PdfExportResult { Cancelled, Refused, WriterFailed, Saved };
// Where one export's time went: wall seconds on the calling thread per stage,
// and the CPU seconds the sheet encoders spent on their own threads.
struct PdfExportTimes {
  double pages = 0;    // chart pages or full image (when not already made)
  double legend = 0;   // legend pages (when not already made)
  double preview = 0;  // the chart preview sheet's drawing
  double keys = 0;     // symbol key sheets' drawing
  double sheets = 0;   // cover and chart sheets' drawing (margins, texts)
  double vectors = 0;  // .bs files, the back-stitch extraction included
  double encodeWait = 0, encodeCpu = 0;  // waiting for the encoders; their CPU
  double writer = 0;                     // the PDF writer
};
// The export to a save-dialog answer ("" is a cancelled dialog). Refusals
// show a message and leave any earlier PDF as it was; the toast "PDF saved as
// ..." follows only a PDF the writer reports written. times, when given,
// gets the time of each stage added.
PdfExportResult image_export_chart_to_pdf(const ExportRecords& r, UiState& ui, const std::string& answer,
                                          PdfExportTimes* times = nullptr);
// The "Export Chart" button: asks for the file, then exports.
void image_export_chart_pdf(const ExportRecords& r, UiState& ui);

}  // namespace tavrin
