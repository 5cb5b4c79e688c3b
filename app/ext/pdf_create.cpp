/*
 * Ties the PDF writer's script-side name to its library export.
 */
#include "ext/pdf_create.hpp"

namespace tavrin {

TAVRIN_EXT_BIND(ext_create_pdf, CreatePdf);

}  // namespace tavrin
