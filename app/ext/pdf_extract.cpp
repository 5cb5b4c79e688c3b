#include "ext/pdf_extract.hpp"

namespace tavrin {

::rt::ExtFunction<double(void*)> ext_extract_pdf_images_async{"ext_extract_pdf_images_async", "ExtractPdfImages"};
TAVRIN_EXT_BIND(ext_extract_pdf_images_poll, ExtractPdfImagesPoll);

}  // namespace tavrin
