// The PDF export: the preview, cover, symbol key and chart sheets in the page
// folder, each rendered once and encoded on worker threads, then the writer.
#include "image/tab/export_chart/pdf_export.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "export/chart_export.hpp"
#include "export/symbols.hpp"
#include "ext/pdf_create.hpp"
#include "image/tab/art.hpp"
#include "image/tab/export_chart/art.hpp"
#include "image/tab/export_chart/sheet_writer.hpp"
#include "lib/spinner.hpp"
#include "lib/text.hpp"
#include "rt/dialogs.hpp"
#include "rt/files.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "project/project_state.hpp"
#include "ui/ui_state.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

constexpr rt::Colour kFooterGrey{8421504};
constexpr double kSavedToastTime = 360;

bool is_separator(char ch) { return ch == '/' || ch == '\\'; }

bool ends_with_pdf(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return tail == ".pdf";
}

bool alive(rt::Surface s) { return !s.is_none() && rt::surface_exists(s); }

// White sheets as the draw target, all on one surface: the writer is done
// with a sheet's pixels when it returns, so the next sheet is only cleared
// to white, never made (and zero-filled in fresh memory) anew; a sheet of
// another size resizes the surface, which keeps its memory while that has
// room (in the benchmark's journey the preview sheet, drawn first, holds
// every later one). Where the caller then covers a box of the sheet with an opaque
// picture (a chart page), only the sheet around the box is cleared.
class SheetSurfaces {
 public:
  SheetSurfaces() = default;
  SheetSurfaces(const SheetSurfaces&) = delete;
  SheetSurfaces& operator=(const SheetSurfaces&) = delete;
  ~SheetSurfaces() {
    if (!sheet_.is_none()) rt::surface_free(sheet_);
  }
  rt::Surface begin(int w, int h) { return begin(w, h, 0, 0, 0, 0); }
  rt::Surface begin(int w, int h, int coveredX, int coveredY, int coveredW, int coveredH) {
    if (sheet_.is_none() || !rt::surface_exists(sheet_))
      sheet_ = rt::surface_create(w, h);
    else if (rt::surface_get_width(sheet_) != w || rt::surface_get_height(sheet_) != h)
      rt::surface_resize(sheet_, w, h);
    const rt::Surface s = sheet_;
    rt::surface_set_target(s);
    if (coveredW <= 0 || coveredH <= 0) {
      rt::draw_clear_alpha(rt::c_white, 1);
      return s;
    }
    const int x1 = coveredX + coveredW, y1 = coveredY + coveredH;
    const int bands[4][4] = {{0, 0, w, coveredY}, {0, y1, w, h}, {0, coveredY, coveredX, y1}, {x1, coveredY, w, y1}};
    for (const auto& b : bands) {
      if (b[2] <= b[0] || b[3] <= b[1]) continue;
      rt::draw_clip_push(b[0], b[1], b[2], b[3]);
      rt::draw_clear_alpha(rt::c_white, 1);
      rt::draw_clip_pop();
    }
    return s;
  }

 private:
  rt::Surface sheet_ = rt::Surface::none();
};

void text(const char* font, int halign, int valign, double x, double y, const std::string& s, rt::Colour colour) {
  rt::draw_set_font(rt::font_find(font));
  rt::draw_set_halign(halign);
  rt::draw_set_valign(valign);
  rt::draw_text_colour(x, y, s, colour, colour, colour, colour, 1);
}

void reset_text() {
  rt::draw_set_halign(rt::fa_left);
  rt::draw_set_valign(rt::fa_top);
  rt::draw_set_font(rt::font_find(kUiFont));
}

// Column and row numbers every ten stitches after the sheet's first, at 16
// pixels per stitch from the margin.
void sheet_rulers(int c0, int columns, int r0, int rows) {
  for (int i = c0 + 1; i <= c0 + columns; ++i)
    if (i % 10 == 0)
      text(kSheetRulerFont, rt::fa_right, rt::fa_bottom, kSheetMargin + kChartCellSize * (i - c0), kSheetMargin - 5,
           std::to_string(i), rt::c_black);
  for (int i = r0 + 1; i <= r0 + rows; ++i)
    if (i % 10 == 0)
      text(kSheetRulerFont, rt::fa_right, rt::fa_bottom, kSheetMargin - 5, kSheetMargin + kChartCellSize * (i - r0),
           std::to_string(i), rt::c_black);
}

// The sheets written so far stay in the page folder until the next export
// empties it; the writer is never called after a refusal.
bool refuse(const std::string& message) {
  rt::show_message(message);
  return false;
}

// Adds the seconds since the last lap to a stage.
class Laps {
 public:
  void to(double& stage) {
    const auto now = std::chrono::steady_clock::now();
    stage += std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

bool write_sheets(const ExportRecords& r, const std::string& folder, PdfExportTimes& times) {
  const ImageTab& t = r.image;
  ExportTab& e = r.tab;
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  const std::string& title = r.project.targetFileName;
  const bool pages = e.imageExportChartPageRadioButton.size() > 1 && e.imageExportChartPageRadioButton[1];
  ExportPictureTimes made;
  const bool pictures = export_chart_ensure_pictures(r, &made);
  times.pages += made.chart;
  times.legend += made.legend;
  if (!pictures) return refuse("The chart could not be rendered for export.");

  Laps lap;
  SheetWriter writer;
  SheetSurfaces surfaces;
  const auto begin_sheet = [&](int w, int h) { return surfaces.begin(w, h); };
  bool ok = true;
  const auto save = [&](rt::Surface s, const std::string& stem) {
    rt::surface_reset_target();
    ok = writer.add(s, folder + stem + ".png") && ok;
  };
  const auto vectors = [&](const std::string& stem, double origin, double cell, int c0, int r0, int columns,
                           int rows) {
    lap.to(times.sheets);
    ok = image_export_chart_save_back_stitch_vectors(r.image, r.tab, folder + stem, origin, origin, cell, c0, r0, columns, rows) &&
         ok;
    lap.to(times.vectors);
  };

  // The chart preview sheet, 8 pixels per stitch: the cells whiten the rows
  // they reach as they are drawn, the sheet's clear leaves those rows alone.
  {
    const int w = 2 * kPreviewSheetOrigin + kPreviewCellSize * W, h = 2 * kPreviewSheetOrigin + kPreviewCellSize * H;
    const PixelRows cellRows = preview_cells_rows(kPreviewSheetOrigin, H);
    const rt::Surface s = surfaces.begin(w, h, 0, cellRows.first, w, cellRows.count);
    image_export_chart_draw_preview_cells(r.image, r.tab, kPreviewSheetOrigin, kPreviewSheetOrigin, true);
    rt::draw_rectangle_colour(kPreviewSheetOrigin - 1, kPreviewSheetOrigin - 1, kPreviewSheetOrigin + 8 * W,
                              kPreviewSheetOrigin + 8 * H, rt::c_black, rt::c_black, rt::c_black, rt::c_black, true);
    save(s, "preview");
    lap.to(times.preview);
    vectors("preview", kPreviewSheetOrigin, kPreviewCellSize, 0, 0, W, H);
  }

  // The cover sheets with the thread legend: as many as the legend has pages
  // (the colour count of the panel can disagree with the legend's map).
  const int covers = legend_page_count(t.mapImageColorsToIndices, t.mapImageColorsToTotalCounts);
  for (int i = 0; i < covers; ++i) {
    const rt::Surface cover = static_cast<size_t>(i) < e.surfDmcLedgerStitch.size() ? rt::Surface(e.surfDmcLedgerStitch[i])
                                                                                    : rt::Surface::none();
    if (!alive(cover)) return refuse("The thread legend could not be rendered for export.");
    const int w = rt::surface_get_width(cover), h = rt::surface_get_height(cover);
    const rt::Surface s = begin_sheet(w + 2 * kSheetMargin, h);
    rt::draw_surface(cover, kSheetMargin, 0);
    save(s, "dmc information_" + std::to_string(i));
  }
  lap.to(times.sheets);

  const bool keys = image_export_chart_save_symbol_key(
      r.image, r.catalogue, r.project.targetFileName, folder,
      [&](rt::Surface s, const std::string& path) { return writer.add(s, path); }, begin_sheet);
  lap.to(times.keys);
  if (!keys) return refuse("The symbol key could not be written.");

  if (!pages) {
    const rt::Surface chart = e.surfImageExportChartStitch;
    const int w = rt::surface_get_width(chart), h = rt::surface_get_height(chart);
    const rt::Surface s = begin_sheet(2 * kSheetMargin + w, 2 * kSheetMargin + h);
    rt::draw_surface(chart, kSheetMargin, kSheetMargin);
    text(kSheetTitleFont, rt::fa_center, rt::fa_middle, kSheetMargin + w / 2.0, kSheetMargin / 2.0, title,
         rt::c_black);
    sheet_rulers(0, W, 0, H);
    text(kSheetFooterFont, rt::fa_center, rt::fa_top, kSheetMargin + w / 2.0, kSheetMargin + h + 43, kProducedUsing,
         kFooterGrey);
    reset_text();
    save(s, kFullSheetStem);
    vectors(kFullSheetStem, kSheetMargin, kChartCellSize, 0, 0, W, H);
  } else {
    const std::vector<PageRecord>& records = *e.imageExportChartStitchPages;
    const int n = static_cast<int>(records.size());
    for (int p = 0; p < n; ++p) {
      const PageBox box = chart_page_box(W, H, records[static_cast<size_t>(p)]);
      const int c0 = box.c0, r0 = box.r0, columns = box.columns, rows = box.rows;
      // Pages are opaque: everything on them is drawn over white.
      const rt::Surface s = surfaces.begin(kSheetWidth, kSheetHeight, kSheetMargin, kSheetMargin, box.width, box.height);
      draw_chart_page(e, box, records[static_cast<size_t>(p)], kSheetMargin, kSheetMargin);
      text(kSheetTitleFont, rt::fa_center, rt::fa_middle, kSheetWidth / 2.0, kSheetMargin / 2.0, title, rt::c_black);
      sheet_rulers(c0, columns, r0, rows);
      const double below = kSheetMargin + kChartCellSize * rows;
      text(kSheetTitleFont, rt::fa_right, rt::fa_top, kSheetWidth - kSheetMargin, below + 38,
           std::to_string(p + 1) + "/" + std::to_string(n), rt::c_black);
      text(kSheetFooterFont, rt::fa_center, rt::fa_top, kSheetWidth / 2.0, below + 43, kProducedUsing, kFooterGrey);
      reset_text();
      const std::string stem = page_sheet_stem(p + 1, n);
      save(s, stem);
      vectors(stem, kSheetMargin, kChartCellSize, c0, r0, columns, rows);
    }
  }
  ok = writer.finish() && ok;
  lap.to(times.encodeWait);
  times.encodeCpu += writer.encode_seconds();
  return ok || refuse("The chart sheets could not be written.");
}

}  // namespace

std::optional<PdfTarget> pdf_target_of(const std::string& answer) {
  size_t cut = std::string::npos;
  for (size_t i = answer.size(); i-- > 0;)
    if (is_separator(answer[i])) {
      cut = i;
      break;
    }
  PdfTarget out;
  std::string name = cut == std::string::npos ? answer : answer.substr(cut + 1);
  out.folder = cut == std::string::npos ? "." : answer.substr(0, cut);
  if (cut == 0) out.folder = answer.substr(0, 1);  // a file in the root folder
  if (ends_with_pdf(name)) name.resize(name.size() - 4);
  if (name.empty()) return std::nullopt;
  out.base = name;
  return out;
}

std::string page_sheet_stem(int page, int pages) {
  const size_t width = std::max<size_t>(2, std::to_string(std::max(pages, 1)).size());
  std::string number = std::to_string(page);
  if (number.size() < width) number.insert(0, width - number.size(), ' ');
  return "chart_" + number;
}

PdfExportResult image_export_chart_to_pdf(const ExportRecords& r, UiState& ui, const std::string& answer,
                                          PdfExportTimes* times) {
  PdfExportTimes ignored;
  PdfExportTimes& split = times != nullptr ? *times : ignored;
  if (answer.empty()) return PdfExportResult::Cancelled;
  const std::optional<PdfTarget> target = pdf_target_of(answer);
  if (!target) {
    rt::show_message("Please choose a file name for the PDF.");
    return PdfExportResult::Refused;
  }
  if (!rt::directory_exists(target->folder)) {
    rt::show_message("The folder \"" + target->folder + "\" does not exist.");
    return PdfExportResult::Refused;
  }
  const ImageTab& t = r.image;
  const ExportTab& e = r.tab;
  const int W = t.imageMainStitchWidth, H = t.imageMainStitchHeight;
  const bool pages = e.imageExportChartPageRadioButton.size() > 1 && e.imageExportChartPageRadioButton[1];
  if (W < 1 || H < 1) {
    rt::show_message("The chart is empty.");
    return PdfExportResult::Refused;
  }
  if (W > kMaxPreviewSheetStitches || H > kMaxPreviewSheetStitches) {
    rt::show_message("Charts over " + std::to_string(kMaxPreviewSheetStitches) +
                     " stitches across or down cannot be exported.");
    return PdfExportResult::Refused;
  }
  if (!pages && (W > kMaxFullSheetStitches || H > kMaxFullSheetStitches)) {
    rt::show_message("Charts over " + std::to_string(kMaxFullSheetStitches) +
                     " stitches across or down cannot be exported as one sheet: choose Page.");
    return PdfExportResult::Refused;
  }

  double written = 0;
  {
    LoadingWheelScope wheel(r.lib);
    const std::string folder = rt::game_save_id() + kPageFolder;
    clear_subfolder(folder);
    if (!write_sheets(r, folder, split)) return PdfExportResult::Refused;
    Laps lap;
    if (ext_create_pdf.bound()) written = ext_create_pdf(folder.c_str(), target->folder.c_str(), target->base.c_str());
    lap.to(split.writer);
  }
  if (written != 1) return PdfExportResult::WriterFailed;
  std::string shown = target->folder;
  if (!shown.empty() && !is_separator(shown.back())) shown += "/";
  display_toast_message(ui, "PDF saved as \"" + shown + target->base + ".pdf\"", kSavedToastTime);
  return PdfExportResult::Saved;
}

void image_export_chart_pdf(const ExportRecords& r, UiState& ui) {
  image_export_chart_to_pdf(r, ui, rt::get_save_filename(kPdfFilter, r.project.targetFileName));
}

}  // namespace tavrin
