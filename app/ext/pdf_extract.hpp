#pragma once
// Script-side name of the PDF page extraction, started when a PDF is opened.
// The binding passes the request's address as void*, the export takes it as
// const void*: the same in the calling convention.
#include "api/pdf.h"
#include "ext/binding.hpp"

namespace tavrin {

extern ::rt::ExtFunction<double(void*)> ext_extract_pdf_images_async;
// The extraction's progress: 1 done, -1 failed, anything else running.
TAVRIN_EXT_DECLARE(ext_extract_pdf_images_poll, ExtractPdfImagesPoll);

}  // namespace tavrin
