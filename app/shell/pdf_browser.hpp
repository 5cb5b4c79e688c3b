#pragma once
// The PDF page browser, a mode of the home screen's work area: follows the
// extension library's page extraction, loads the page image files, shows one
// page at a time with zoom and pan, and imports the page shown as an image
// tab.
#include <string>

#include "rt/handles.hpp"

namespace tavrin {

struct Controller;
struct HomeInput;

// Reads one page image file into a new buffer holding the whole file; none,
// with the reason in *error, for a file that does not fit its header.
rt::Buffer load_page_image_file(const std::string& path, std::string* error);
// Loads every "*.bin" page image file of the folder, in name order, into
// listExtractPdfImages; a file that does not fit is skipped with a debug line.
void load_pdf_pages(Controller& c, const std::string& folder);

// The extraction's poll, in every work-area call while the browser waits for
// its pages.
void pdf_browser_poll(Controller& c);
// The browser's work area: the page, its control panel, the information
// button with its explanation and the close box. False when an import failed
// and the call ends there.
bool pdf_browser_draw(Controller& c, HomeInput& in);
// The pointer over the browser: the hand over a control, else the grab hand.
void pdf_browser_cursor(Controller& c, const HomeInput& in);

inline constexpr const char* kPdfExtractFailed = "Failed to extract PDF images!";
inline constexpr const char* kPdfImportFailed = "Failed to import PDF image";
inline constexpr const char* kPdfImported = "Imported PDF image";
inline constexpr const char* kPdfNoImagesText = "            Failed to import PDF##No embedded images detected.####";
// Shown in the page's place when its size cannot be made into a surface,
// before the size's reason.
inline constexpr const char* kPdfPageTooLarge = "This page cannot be shown or imported.";
inline constexpr double kPdfMaxZoom = 1000;
inline constexpr double kPdfZoomStep = 1.1;
inline constexpr double kPdfFadeStep = 0.0625;

}  // namespace tavrin
