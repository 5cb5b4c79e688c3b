#pragma once
// The chart PDF's own PDF 1.3 writer: a document of numbered objects built in
// memory and written in one pass with its cross-reference table and trailer.
// Every operation that fails records a message and a negative code (a
// negated errno value) in the document and returns the code.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "pdf/writer/growable_text.hpp"
#include "pdf/writer/object_table.hpp"

namespace tavrin::ext::pdf {

enum ObjectKind : int32_t {
  kPlaceholder = 0,
  kInfo = 1,
  kContentStream = 2,
  kFont = 3,
  kPage = 6,
  kCatalog = 9,
  kPageTree = 10,
  kImage = 11,
  kKindCount = 13,
};

// Six NUL-terminated fields of 64 bytes; the creation date is a PDF date
// without its "D:" prefix.
struct DocumentInfo {
  char creator[64];
  char producer[64];
  char title[64];
  char author[64];
  char subject[64];
  char date[64];
};
static_assert(sizeof(DocumentInfo) == 384);

struct PdfWriterObject;
using ContentList = ObjectTable<PdfWriterObject*>;

struct PdfWriterObject {
  int32_t kind = kPlaceholder;
  int32_t number = 0;
  int64_t file_offset = 0;
  PdfWriterObject* previous = nullptr;
  PdfWriterObject* next = nullptr;
  // info
  std::unique_ptr<DocumentInfo> info;
  // content stream, image
  GrowableText text;
  PdfWriterObject* placed_on = nullptr;
  // font
  char font_name[64] = {};
  int32_t font_number = 0;
  // page
  float width = 0, height = 0;
  std::unique_ptr<ContentList> contents;
};

// Seconds since 1970: the clock behind the second document identifier and an
// empty creation date. Tests set their own.
using WriterClock = int64_t (*)();

struct PdfWriterDocument {
  char error_text[128] = {};
  int32_t error_code = 0;
  ObjectTable<PdfWriterObject*> objects;
  float page_width = 0, page_height = 0;
  PdfWriterObject* current_font = nullptr;
  PdfWriterObject* last_of_kind[kKindCount] = {};
  PdfWriterObject* first_of_kind[kKindCount] = {};
  WriterClock clock = nullptr;

  ~PdfWriterDocument();
};

// Records a failure (the message cut to 127 bytes) and returns code.
int record_error(PdfWriterDocument* doc, int code, const char* format, ...) __attribute__((format(printf, 3, 4)));

PdfWriterDocument* CreateDocument(float pageWidth, float pageHeight, const DocumentInfo* info,
                                  WriterClock clock = nullptr);
void DestroyDocument(PdfWriterDocument* doc);
PdfWriterObject* AddObject(PdfWriterDocument* doc, int32_t kind);
PdfWriterObject* AppendPage(PdfWriterDocument* doc);
int SetFont(PdfWriterDocument* doc, const char* fontName);
// Returns the stream's position in the page's content list, or a code.
int AddContentStream(PdfWriterDocument* doc, PdfWriterObject* page, const char* text);
int AddLine(PdfWriterDocument* doc, PdfWriterObject* page, float x1, float y1, float x2, float y2, float lineWidth,
            uint32_t colour);
int AddEllipse(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float xRadius, float yRadius,
               float lineWidth, uint32_t colour, uint32_t fillColour);
int WriteDocument(PdfWriterDocument* doc, std::FILE* file);
int SaveDocument(PdfWriterDocument* doc, const char* path);

// Image objects.
int PlaceImage(PdfWriterDocument* doc, PdfWriterObject* page, PdfWriterObject* image, float x, float y, float width,
               float height);
int AddImageData(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float displayWidth,
                 float displayHeight, const uint8_t* data, size_t length);
int AddImageFile(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float displayWidth,
                 float displayHeight, const char* path);

// Recognition of an image file in memory.
enum ImageFormat : int32_t { kPng = 0, kJpeg = 1, kPpm = 2, kBmp = 3, kUnknown = 4 };
struct ImageHeader {
  int32_t format = kUnknown;
  uint32_t width = 0, height = 0;
  uint8_t bit_depth = 0, colour_type = 0, compression = 0, filter = 0, interlace = 0;  // PNG
  int32_t components = 0;                                                             // JPEG
  int32_t ppm_colour_space = 0;  // 0 RGB ("P6"), 1 grey ("P5")
  uint64_t ppm_data_size = 0;
  size_t ppm_data_start = 0;
  // BMP: the 32 bytes after "BM"
  uint32_t bmp_file_size = 0, bmp_reserved = 0, bmp_offset = 0, bmp_info_size = 0;
  int32_t bmp_width = 0, bmp_height = 0;
  uint16_t bmp_planes = 0, bmp_bits = 0;
  uint32_t bmp_compression = 0;
};
// 0, or -22 with the message in doc's error text (the code is not stored).
int RecognizeImage(PdfWriterDocument* doc, const uint8_t* data, size_t length, ImageHeader& header);

// The 64-bit hash of the document identifiers.
uint64_t IdentifierHash(const uint8_t* bytes, size_t count, uint64_t h = 5381);

}  // namespace tavrin::ext::pdf
