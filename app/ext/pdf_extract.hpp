#pragma once
// Script-side name of the PDF page extraction, started when a PDF is opened.
#include "api/pdf.h"
#include "ext/binding.hpp"

namespace tavrin {

TAVRIN_EXT_DECLARE(ext_extract_pdf_images_async, ExtractPdfImages);
// The extraction's progress: 1 done, -1 failed, anything else running.
TAVRIN_EXT_DECLARE(ext_extract_pdf_images_poll, ExtractPdfImagesPoll);

}  // namespace tavrin
