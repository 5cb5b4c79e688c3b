#pragma once
// Releasing what an image tab holds when it closes, and the home screen's PDF
// page images.
namespace tavrin {

struct CaptureTab;
struct ExportTab;
struct HomeState;
struct ImageTab;
struct PaletteTab;

// Frees every surface, buffer, list and map of an image tab, those of its
// palette, chart capture and chart export records included.
void image_clear_tab_resources(ImageTab& tab, PaletteTab& palette, ExportTab& exports, CaptureTab& capture);
// Frees the PDF page browser's page images and its page surface.
void image_clear_pdf_pages(HomeState& home);

}  // namespace tavrin
