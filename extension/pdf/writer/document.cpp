/*
 * Builds a PDF in memory as a table of numbered objects and serialises it together with the
 * offsets its cross-reference table needs. CreateDocument adds the fixed objects, later calls add
 * pages, fonts and content streams through AddObject, and SaveDocument opens a file for
 * WriteDocument. The table owns the objects, while a linked list per kind lets the writers find
 * pages, fonts and images. An object's number is its index in the table, so the order of creation
 * fixes the references between objects.
 */
#include "pdf/writer/document.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

#include "pdf/writer/c_format.hpp"

namespace tavrin::ext::pdf {
namespace {

int64_t system_clock_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

const char* const kStandardFonts[] = {
    "Times-Roman",  "Times-Bold",   "Times-Italic",          "Times-BoldItalic",
    "Helvetica",    "Helvetica-Bold", "Helvetica-Oblique",   "Helvetica-BoldOblique",
    "Courier",      "Courier-Bold", "Courier-Oblique",       "Courier-BoldOblique",
    "Symbol",       "ZapfDingbats",
};

// Folds A to Z by hand, so the result does not depend on the process locale as tolower would. The
// terminator takes part in the comparison, so a string that is a prefix of the other is unequal.
bool equal_ignoring_ascii_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (ca == '\0') return true;
  }
}

// A null page stands for the page added last. The result is null when the document has no page yet
// or the object is of another kind, which AddContentStream turns into -EINVAL.
PdfWriterObject* resolve_page(PdfWriterDocument* doc, PdfWriterObject* page) {
  if (page == nullptr) page = doc->last_of_kind[kPage];
  if (page == nullptr || page->kind != kPage) return nullptr;
  return page;
}

// The output of WriteDocument: counts its own position and remembers the
// first failed write.
class Out {
 public:
  explicit Out(std::FILE* file) : file_(file) {}
  void put(const void* bytes, size_t count) {
    if (count == 0) return;
    // Later failures do not overwrite the first error. Writing goes on after a failure, and
    // WriteDocument asks for error() once at the end.
    if (std::fwrite(bytes, 1, count, file_) != count && error_ == 0) error_ = errno != 0 ? errno : EIO;
    position_ += static_cast<int64_t>(count);
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void putf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // The same string serves every call, so its storage can be reused for the many short pieces of
    // a document.
    buffer_.clear();
    va_list args;
    va_start(args, format);
    c_vappend(buffer_, format, args);
    va_end(args);
    put(buffer_.data(), buffer_.size());
  }
  int64_t position() const { return position_; }
  int error() const { return error_; }

 private:
  std::FILE* file_;
  int64_t position_ = 0;
  int error_ = 0;
  std::string buffer_;
};

// Decodes UTF-8; false when the bytes are not well-formed.
bool utf8_to_utf16be(const std::string& text, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t cp = 0;
    int extra = 0;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, extra = 3;
    else return false;
    // The last continuation byte has to lie inside the text. For a three-byte sequence at i = 4,
    // extra is 2, so the text needs at least 7 bytes.
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values past U+10FFFF. The bytes C0 80 decode to 0,
    // which is below the minimum of 0x80 for two bytes, so they fail here.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
    auto unit = [&out](uint32_t u) {
      out.push_back(static_cast<char>(u >> 8));
      out.push_back(static_cast<char>(u & 0xFF));
    };
    // Values past 16 bits become a surrogate pair. U+1F600 less 0x10000 is 0xF600, which gives
    // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return true;
}

// A text string of the info dictionary: ASCII (or bytes that are not UTF-8)
// as a literal with (, ) and \ escaped; other UTF-8 text as UTF-16BE with its
// byte-order mark, which every reader shows as the intended characters.
void put_text_string(Out& out, const char* field) {
  const std::string text(field);
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  std::string utf16;
  // The bytes C3 A9 decode to U+00E9 and are written as <FEFF00E9>. When decoding fails, control
  // falls through to the literal form below.
  if (!ascii && utf8_to_utf16be(text, utf16)) {
    out.put("<FEFF");
    for (unsigned char c : utf16) out.putf("%02X", c);
    out.put(">");
    return;
  }
  out.put("(");
  for (char c : text) {
    // A bare parenthesis or backslash could change where a PDF reader ends the literal or how it
    // reads the next character.
    if (c == '(' || c == ')' || c == '\\') out.put("\\", 1);
    out.put(&c, 1);
  }
  out.put(")");
}

// Reads the fields as C strings and so relies on the NUL that CreateDocument forces into each of
// them. Empty fields are left out together with their keys.
void write_info(Out& out, const DocumentInfo& info) {
  out.put("<<\r\n");
  const struct {
    const char* key;
    const char* value;
  } fields[] = {{"  /Creator ", info.creator},
                {"  /Producer ", info.producer},
                {"  /Title ", info.title},
                {"  /Author ", info.author},
                {"  /Subject ", info.subject}};
  for (const auto& f : fields) {
    if (f.value[0] == '\0') continue;
    out.put(f.key);
    put_text_string(out, f.value);
    out.put("\r\n");
  }
  if (info.date[0] != '\0') {
    out.put("  /CreationDate (D:");
    for (const char* c = info.date; *c != '\0'; ++c) {
      if (*c == '(' || *c == ')' || *c == '\\') out.put("\\", 1);
      out.put(c, 1);
    }
    out.put(")\r\n");
  }
  out.put(">>\r\n");
}

// Each page lists all fonts of the document as /F plus font_number, but just the images placed on
// it, as /Image plus the object number. PlaceImage writes the same image name into the content
// stream, so the two spellings must stay equal.
void write_page(Out& out, const PdfWriterDocument* doc, const PdfWriterObject* page) {
  const PdfWriterObject* tree = doc->first_of_kind[kPageTree];
  out.putf("<<\r\n  /Type /Page\r\n  /Parent %d 0 R\r\n", tree != nullptr ? tree->number : 0);
  out.putf("  /MediaBox [0 0 %f %f]\r\n", static_cast<double>(page->width), static_cast<double>(page->height));
  out.put("  /Resources <<\r\n    /Font <<\r\n");
  for (const PdfWriterObject* f = doc->first_of_kind[kFont]; f != nullptr; f = f->next)
    out.putf("      /F%d %d 0 R\r\n", f->font_number, f->number);
  out.put("    >>\r\n    /ExtGState <<\r\n");
  // Sixteen fill opacities, from /GS0 at 15/15 = 1 down to /GS15 at 0; /GS3, for example, is 12/15
  // = 0.8.
  for (int n = 0; n < 16; ++n)
    out.putf("      /GS%d <</ca %f>>\r\n", n, static_cast<double>(static_cast<float>(15 - n) / 15.0f));
  out.put("    >>\r\n");
  // The /XObject dictionary is opened at the first image that belongs to this page, so a page
  // without images gets none.
  bool any_image = false;
  for (const PdfWriterObject* im = doc->first_of_kind[kImage]; im != nullptr; im = im->next) {
    if (im->placed_on != page) continue;
    if (!any_image) out.put("    /XObject <<");
    any_image = true;
    out.putf("      /Image%d %d 0 R ", im->number, im->number);
  }
  if (any_image) out.put("    >>\r\n");
  out.put("  >>\r\n  /Contents [\r\n");
  // A reader treats the listed streams as one sequence, so the order of the content list is the
  // order of painting.
  if (page->contents)
    for (int64_t i = 0; i < page->contents->count(); ++i) out.putf("%d 0 R\r\n", (*page->contents)[i]->number);
  out.put("]\r\n>>\r\n");
}

// Writes what stands between obj and endobj. Pages, catalog and page tree are composed at this
// moment from the kind lists, so a page added long after the page tree object still appears in
// /Kids.
void write_body(Out& out, const PdfWriterDocument* doc, const PdfWriterObject* o) {
  switch (o->kind) {
    case kInfo:
      write_info(out, *o->info);
      break;
    case kPage:
      write_page(out, doc, o);
      break;
    case kFont:
      out.putf("<<\r\n  /Type /Font\r\n  /Subtype /Type1\r\n  /BaseFont /%s\r\n  /Encoding /WinAnsiEncoding\r\n>>\r\n",
               o->font_name);
      break;
    case kCatalog: {
      const PdfWriterObject* tree = doc->first_of_kind[kPageTree];
      out.put("<<\r\n  /Type /Catalog\r\n");
      out.putf("  /Pages %d 0 R\r\n>>\r\n", tree != nullptr ? tree->number : 0);
      break;
    }
    case kPageTree: {
      out.put("<<\r\n  /Type /Pages\r\n  /Kids [ ");
      int pages = 0;
      for (const PdfWriterObject* p = doc->first_of_kind[kPage]; p != nullptr; p = p->next, ++pages)
        out.putf("%d 0 R ", p->number);
      out.put("]\r\n");
      out.putf("  /Count %d\r\n", pages);
      out.put(">>\r\n");
      break;
    }
    // Content streams and images already hold their dictionary, data and endstream in text, so the
    // bytes go out unchanged. The size is passed because image data may contain NUL bytes.
    default:
      out.put(o->text.data(), o->text.size());
      break;
  }
}

}  // namespace

// The kind lists, placed_on and the content lists of pages point at these same objects, so
// deleting through them as well would free an object twice.
PdfWriterDocument::~PdfWriterDocument() {
  for (int64_t i = 0; i < objects.count(); ++i) delete objects[i];
}

int record_error(PdfWriterDocument* doc, int code, const char* format, ...) {
  std::string message;
  va_list args;
  va_start(args, format);
  const bool ok = c_vappend(message, format, args);
  va_end(args);
  if (!ok) {
    doc->error_text[0] = '\0';
    return code;
  }
  const size_t n = message.size() < sizeof doc->error_text - 1 ? message.size() : sizeof doc->error_text - 1;
  std::memcpy(doc->error_text, message.data(), n);
  doc->error_text[n] = '\0';
  doc->error_code = code;
  return code;
}

// Each step computes h * 33 + byte in unsigned arithmetic, with masks that hold both summands to
// 63 bits. From 5381 a byte of 1 gives 172192 + 5381 + 1 = 177574. Passing an earlier result as h
// continues the hash over a further block, as WriteDocument does.
uint64_t IdentifierHash(const uint8_t* bytes, size_t count, uint64_t h) {
  for (size_t i = 0; i < count; ++i)
    h = ((h & 0x03FFFFFFFFFFFFFFull) << 5) + (h & 0x7FFFFFFFFFFFFFFFull) + bytes[i];
  return h;
}

// Returns null when the table is full or memory runs out, with the error recorded so that callers
// can hand on doc->error_code. The returned object stays owned by the document and must not be
// deleted by the caller.
PdfWriterObject* AddObject(PdfWriterDocument* doc, int32_t kind) {
  const int64_t ordinal = doc->objects.count() + 1;
  if (doc->objects.count() >= ObjectTable<PdfWriterObject*>::kCapacity) {
    record_error(doc, -EINVAL, "Object table is full (%lld objects)", static_cast<long long>(doc->objects.count()));
    return nullptr;
  }
  auto* o = new (std::nothrow) PdfWriterObject();
  if (o == nullptr) {
    record_error(doc, -ENOMEM, "Unable to allocate object %lld of type %d: %s", static_cast<long long>(ordinal), kind,
                 std::strerror(ENOMEM));
    return nullptr;
  }
  o->kind = kind;
  // Taken before the append, the count equals the index the object is about to get.
  o->number = static_cast<int32_t>(doc->objects.count());
  // Pages get their content list up front, so AddContentStream can use contents without a check
  // once resolve_page has accepted the page.
  if (kind == kPage) {
    o->contents.reset(new (std::nothrow) ContentList());
    if (!o->contents) {
      delete o;
      record_error(doc, -ENOMEM, "Unable to allocate object %lld of type %d: %s", static_cast<long long>(ordinal),
                   kind, std::strerror(ENOMEM));
      return nullptr;
    }
  }
  // The append comes before the linking below, so a failed append can delete the object while no
  // list points at it.
  if (doc->objects.append(o) != ContentList::Append::ok) {
    delete o;
    record_error(doc, -ENOMEM, "Unable to allocate object %lld of type %d: %s", static_cast<long long>(ordinal), kind,
                 std::strerror(ENOMEM));
    return nullptr;
  }
  // An object of a kind outside this range is stored in the table but joins no list, because the
  // list arrays have kKindCount slots.
  if (kind >= 0 && kind < kKindCount) {
    o->previous = doc->last_of_kind[kind];
    if (o->previous != nullptr) o->previous->next = o;
    doc->last_of_kind[kind] = o;
    if (doc->first_of_kind[kind] == nullptr) doc->first_of_kind[kind] = o;
  }
  return o;
}

// Creates placeholder 0, info 1, page tree 2 and catalog 3, in that order. A failure destroys the
// half-built document, so null is all the caller learns. A null info leaves the text fields empty,
// and a null clock selects the system time.
PdfWriterDocument* CreateDocument(float pageWidth, float pageHeight, const DocumentInfo* info, WriterClock clock) {
  auto* doc = new (std::nothrow) PdfWriterDocument();
  if (doc == nullptr) return nullptr;
  doc->page_width = pageWidth;
  doc->page_height = pageHeight;
  doc->clock = clock != nullptr ? clock : system_clock_seconds;
  if (AddObject(doc, kPlaceholder) == nullptr) return DestroyDocument(doc), nullptr;
  PdfWriterObject* o = AddObject(doc, kInfo);
  if (o == nullptr) return DestroyDocument(doc), nullptr;
  o->info.reset(new (std::nothrow) DocumentInfo());
  if (!o->info) return DestroyDocument(doc), nullptr;
  if (info != nullptr) *o->info = *info;
  DocumentInfo& copy = *o->info;
  for (char* field : {copy.creator, copy.producer, copy.title, copy.author, copy.subject, copy.date}) {
    // Ends each field by force and then zeroes what follows the text. WriteDocument hashes all 384
    // bytes of the record, so leftovers behind a NUL would give equal texts different identifiers.
    field[63] = '\0';
    const size_t len = std::strlen(field);
    std::memset(field + len, 0, 64 - len);
  }
  // An empty date is filled from the clock in UTC, hence the closing Z. With a four-digit year
  // this makes 15 characters.
  if (copy.date[0] == '\0') {
    const std::time_t now = static_cast<std::time_t>(doc->clock());
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(copy.date, sizeof copy.date, "%Y%m%d%H%M%SZ", &utc);
  }
  if (AddObject(doc, kPageTree) == nullptr || AddObject(doc, kCatalog) == nullptr) return DestroyDocument(doc), nullptr;
  return doc;
}

void DestroyDocument(PdfWriterDocument* doc) { delete doc; }

PdfWriterObject* AppendPage(PdfWriterDocument* doc) {
  PdfWriterObject* page = AddObject(doc, kPage);
  if (page != nullptr) {
    // The size is copied, so changing the document's page size later affects new pages and not
    // this one.
    page->width = doc->page_width;
    page->height = doc->page_height;
  }
  return page;
}

// Selects one of the fourteen standard fonts and adds a font object on its first use. The table's
// own spelling is stored, so "helvetica" and "HELVETICA" share one object and /BaseFont carries
// the exact name.
int SetFont(PdfWriterDocument* doc, const char* fontName) {
  const char* spelling = nullptr;
  for (const char* name : kStandardFonts)
    if (fontName != nullptr && equal_ignoring_ascii_case(name, fontName)) spelling = name;
  if (spelling == nullptr) return record_error(doc, -EINVAL, "Invalid font name '%s'", fontName != nullptr ? fontName : "");
  for (PdfWriterObject* f = doc->first_of_kind[kFont]; f != nullptr; f = f->next) {
    if (std::strcmp(f->font_name, spelling) == 0) {
      doc->current_font = f;
      return 0;
    }
  }
  // Has to be read before AddObject, which makes the new font the last of its kind. Read
  // afterwards, it would yield the new font's own 0, and every font would be numbered 1.
  const PdfWriterObject* last = doc->last_of_kind[kFont];
  PdfWriterObject* f = AddObject(doc, kFont);
  if (f == nullptr) return doc->error_code;
  std::strncpy(f->font_name, spelling, sizeof f->font_name - 1);
  f->font_number = last != nullptr ? last->font_number + 1 : 1;
  doc->current_font = f;
  return 0;
}

// A result of 0 is a success, the first stream of the page; failures are negative. A null page
// selects the page added last.
int AddContentStream(PdfWriterDocument* doc, PdfWriterObject* page, const char* text) {
  page = resolve_page(doc, page);
  if (page == nullptr) return record_error(doc, -EINVAL, "Invalid pdf page");
  // Trailing CR and LF bytes are dropped because a line end is added before endstream, and /Length
  // does not count that one. The 7 bytes of "h f" with two CR LF pairs give /Length 3.
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) --length;
  PdfWriterObject* o = AddObject(doc, kContentStream);
  if (o == nullptr) return doc->error_code;
  if (!o->text.appendf("<< /Length %zu >>stream\r\n", length) || !o->text.append(text, length) ||
      !o->text.append("\r\nendstream\r\n"))
    return record_error(doc, -ENOMEM, "Unable to allocate %zu bytes for a content stream", length + 64);
  const int64_t position = page->contents->count();
  switch (page->contents->append(o)) {
    case ContentList::Append::ok:
      return static_cast<int>(position);
    case ContentList::Append::full:
      return record_error(doc, -EINVAL, "Page content list is full (%lld streams)", static_cast<long long>(position));
    case ContentList::Append::no_memory:
      break;
  }
  return record_error(doc, -ENOMEM, "Unable to allocate page content entry %lld", static_cast<long long>(position + 1));
}

int AddLine(PdfWriterDocument* doc, PdfWriterObject* page, float x1, float y1, float x2, float y2, float lineWidth,
            uint32_t colour) {
  // The colour is read as 0xRRGGBB and its top byte is ignored. 0xFF8000 gives 1, 128/255 =
  // 0.501961 and 0.
  const float r = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(colour & 0xFF) / 255.0f;
  const std::string text = c_format("%f w\r\n%f %f m\r\n/DeviceRGB CS\r\n%f %f %f RG\r\n%f %f l S\r\n",
                                    double{lineWidth}, double{x1}, double{y1}, double{r}, double{g}, double{b},
                                    double{x2}, double{y2});
  return AddContentStream(doc, page, text.c_str());
}

// Approximates the ellipse around the centre (x, y) by four cubic Bezier quarters. They start at
// the right end and pass through (x, y - yRadius), the left end and (x, y + yRadius) back to the
// start. The pieces are gathered in one string and become a single content stream.
int AddEllipse(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float xRadius, float yRadius,
               float lineWidth, uint32_t colour, uint32_t fillColour) {
  // Distance of the control points from the end points of a quarter, using the customary factor
  // for circular arcs. A radius of 100 puts them 55.22848 away.
  const float lx = xRadius * 0.5522848f;
  const float ly = yRadius * 0.5522848f;
  auto channel = [](uint32_t c, int shift) { return double{static_cast<float>((c >> shift) & 0xFF) / 255.0f}; };
  std::string text;
  // A top byte of 0xFF means no fill: 0xFF000000 draws the outline alone, while 0x00FF0000 fills
  // with red. The same flag picks the final operator, B to fill and stroke or S to stroke.
  const bool filled = (fillColour >> 24) != 0xFF;
  if (filled)
    c_append(text, "/DeviceRGB CS\r\n%f %f %f rg\r\n", channel(fillColour, 16), channel(fillColour, 8),
             channel(fillColour, 0));
  c_append(text, "/DeviceRGB CS\r\n%f %f %f RG\r\n", channel(colour, 16), channel(colour, 8), channel(colour, 0));
  c_append(text, "%f w ", double{lineWidth});
  c_append(text, "%.2f %.2f m ", double{x + xRadius}, double{y});
  const float curves[4][6] = {
      {x + xRadius, y - ly, x + lx, y - yRadius, x, y - yRadius},
      {x - lx, y - yRadius, x - xRadius, y - ly, x - xRadius, y},
      {x - xRadius, y + ly, x - lx, y + yRadius, x, y + yRadius},
      {x + lx, y + yRadius, x + xRadius, y + ly, x + xRadius, y},
  };
  for (const auto& c : curves)
    c_append(text, "%.2f %.2f %.2f %.2f %.2f %.2f c ", double{c[0]}, double{c[1]}, double{c[2]}, double{c[3]},
             double{c[4]}, double{c[5]});
  text += filled ? "B " : "S ";
  return AddContentStream(doc, page, text.c_str());
}

// Offsets count from the first byte written here, so file has to stand at its beginning for the
// table to fit. A failed write comes back as a negated errno value without being recorded in doc;
// SaveDocument does the recording.
int WriteDocument(PdfWriterDocument* doc, std::FILE* file) {
  Out out(file);
  out.put("%PDF-1.3\r\n");
  const unsigned char binary[] = {0x25, 0xC7, 0xEC, 0x8F, 0xA2, '\r', '\n'};
  out.put(binary, sizeof binary);
  int32_t written = 0;
  for (int64_t i = 0; i < doc->objects.count(); ++i) {
    PdfWriterObject* o = doc->objects[i];
    if (o->kind == kPlaceholder) continue;
    // Must be taken right before the object's first byte, because the cross-reference table below
    // prints this offset.
    o->file_offset = out.position();
    out.putf("%d 0 obj\r\n", o->number);
    write_body(out, doc, o);
    out.put("endobj\r\n");
    ++written;
  }
  const int64_t xref = out.position();
  out.put("xref\r\n");
  // The free entry 0 is counted too. With info, page tree, catalog and one page, written is 4 and
  // both this line and /Size say 5.
  out.putf("0 %d\r\n", written + 1);
  // Entry 0 stands for the placeholder skipped above. Every entry takes 20 bytes with its CR LF,
  // 10 + 1 + 5 + 1 + 1 + 2, since readers find entries by position. The rows match the object
  // numbers as long as the placeholder at index 0 is the only one.
  out.put("0000000000 65535 f\r\n");
  for (int64_t i = 0; i < doc->objects.count(); ++i) {
    const PdfWriterObject* o = doc->objects[i];
    if (o->kind != kPlaceholder) out.putf("%10.10lld 00000 n\r\n", static_cast<long long>(o->file_offset));
  }
  const PdfWriterObject* catalog = doc->first_of_kind[kCatalog];
  const PdfWriterObject* info = doc->first_of_kind[kInfo];
  uint8_t count_bytes[4];
  // The first identifier covers the info record and the object count, the second the clock alone.
  // A fixed clock therefore makes the output repeatable for the same content. The integers are
  // hashed in the machine's own byte order.
  std::memcpy(count_bytes, &written, 4);
  uint64_t id1 = 5381;
  if (info != nullptr && info->info)
    id1 = IdentifierHash(reinterpret_cast<const uint8_t*>(info->info.get()), sizeof(DocumentInfo), id1);
  id1 = IdentifierHash(count_bytes, 4, id1);
  const int64_t now = doc->clock != nullptr ? doc->clock() : system_clock_seconds();
  uint8_t time_bytes[8];
  std::memcpy(time_bytes, &now, 8);
  const uint64_t id2 = IdentifierHash(time_bytes, 8);
  out.putf("trailer\r\n<<\r\n/Size %d\r\n", written + 1);
  out.putf("/Root %d 0 R\r\n", catalog != nullptr ? catalog->number : 0);
  out.putf("/Info %d 0 R\r\n", info != nullptr ? info->number : 0);
  out.putf("/ID [<%016llx> <%016llx>]\r\n", static_cast<unsigned long long>(id1), static_cast<unsigned long long>(id2));
  out.put(">>\r\nstartxref\r\n");
  out.putf("%lld\r\n", static_cast<long long>(xref));
  // put does no formatting, so both percent signs reach the file, as the end marker of a PDF
  // needs.
  out.put("%%EOF\r\n");
  return out.error() == 0 ? 0 : -out.error();
}

int SaveDocument(PdfWriterDocument* doc, const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    // Copied at once, because later library calls may change errno.
    const int e = errno;
    return record_error(doc, -e, "Unable to open '%s': %s", path, std::strerror(e));
  }
  const int written = WriteDocument(doc, file);
  if (written != 0) {
    std::fclose(file);
    return record_error(doc, written, "Unable to write '%s': %s", path, std::strerror(-written));
  }
  // fclose flushes what is still buffered, so a full disk may show up only at this point.
  if (std::fclose(file) != 0) {
    const int e = errno;
    return record_error(doc, -e, "Unable to close '%s': %s", path, std::strerror(e));
  }
  return 0;
}

}  // namespace tavrin::ext::pdf
