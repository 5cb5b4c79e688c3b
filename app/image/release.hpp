#pragma once
// Releasing what an image tab holds when it closes, and the home screen's PDF
// page images.
namespace tavrin {

struct Controller;

// Frees every surface, buffer, list and map of the image tab in tabIndex,
// chart capture's and chart export's included.
void image_clear_tab_resources(Controller& c);
// Frees the PDF page browser's page images and its page surface.
void image_clear_pdf_pages(Controller& c);

}  // namespace tavrin
