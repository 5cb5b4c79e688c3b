/*
 * Ties the PDF extraction's starter and poll to their exports.
 */
#include "ext/pdf_extract.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_extract_pdf_images_async, ExtractPdfImages);
TAVRIN_EXT_BIND(ext_extract_pdf_images_poll, ExtractPdfImagesPoll);

}  // namespace tavrin
