#pragma once
// Script-side name of the PDF writer: (page folder, output folder, base
// name) -> 1 when output folder + "/" + base name + ".pdf" was written; on
// failure the library shows its own message box and returns 0.
#include "api/pdf.h"
#include "ext/binding.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_create_pdf, CreatePdf);

}  // namespace tavrin
