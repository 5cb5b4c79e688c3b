/* PDF services: the chart PDF of an export and the import of PDF charts as
 * page images. */
#ifndef TAVRIN_EXTENSION_API_PDF_H
#define TAVRIN_EXTENSION_API_PDF_H

#include "api/common.h"

TAVRIN_API_BEGIN

/* Writes the sheets of pageFolder into outputFolder/baseName.pdf: 1.0 when the
 * PDF was written, 0.0 otherwise (every failure is shown in a message box). */
double CreatePdf(const char* pageFolder, const char* outputFolder, const char* baseName);

/* Starts the page extraction job for an ExtractPdfImagesRequest: 1.0 when the
 * worker started, 0.0 for a null or refused request or while a job runs. */
double ExtractPdfImages(const void* request);
/* The extraction progress: 0.01 .. 1.0 while and after a job, -1.0 failed. */
double ExtractPdfImagesPoll(void);
/* The number of page images the last mode-1 run wrote. */
double ExtractPdfImagesCount(void);

TAVRIN_API_END

/* Chart PDF: one US Letter page per sheet, in points. */
#define TAVRIN_PDF_PAGE_WIDTH 612
#define TAVRIN_PDF_PAGE_HEIGHT 792
#define TAVRIN_PDF_CREATE_LOG "Tavrin_CreatePdf_debug.log"
/* The 8-bit RGB copy made beside each sheet; such files are never sheets. */
#define TAVRIN_PDF_SCRATCH_SUFFIX ".rgb.png"

/* ExtractPdfImagesRequest: the PDF path with its 0 byte, then s32 N and N s32
 * page flags (nonzero = selected), unaligned, little-endian. */
#define TAVRIN_PDF_REQUEST_MAX_PATH 4096   /* bytes, without the 0 byte */
#define TAVRIN_PDF_REQUEST_MAX_FLAGS 1000000

/* PdfPageImageFile: s32 width, s32 height, s32 bytes per pixel (4), then
 * width x height RGBA pixels (alpha 255), rows top to bottom. */
#define TAVRIN_PDF_PAGE_FILE_WIDTH 0
#define TAVRIN_PDF_PAGE_FILE_HEIGHT 4
#define TAVRIN_PDF_PAGE_FILE_BYTES_PER_PIXEL 8
#define TAVRIN_PDF_PAGE_FILE_PIXELS 12
#define TAVRIN_PDF_PAGE_FILE_HEADER_SIZE 12
#define TAVRIN_PDF_PAGE_FILE_PIXEL_SIZE 4
#define TAVRIN_PDF_PAGE_FILE_PREFIX "PDF"
#define TAVRIN_PDF_PAGE_FILE_EXTENSION ".bin"
#define TAVRIN_PDF_EXTRACT_LOG "Tavrin_PdfExtract_Debug.log"

/* What one PDF import may take: at most this many pages, at most this many
 * MB (2^20 bytes) of page images, and it leaves this many MB free on the disk
 * of the page images. */
#define TAVRIN_PDF_IMPORT_MAX_PAGES 300
#define TAVRIN_PDF_IMPORT_MAX_MIB 4096
#define TAVRIN_PDF_IMPORT_FREE_MIB 256

TAVRIN_API_ASSERT(TAVRIN_PDF_PAGE_FILE_BYTES_PER_PIXEL + 4 == TAVRIN_PDF_PAGE_FILE_HEADER_SIZE,
                  "the page image header is three s32 values");

#endif
