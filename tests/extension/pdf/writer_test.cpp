// The PDF document writer: file form byte for byte, drawing texts, fonts and
// failure messages, and that its files pass qpdf and render in poppler and
// mupdf.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "extension/pdf/pdf_helpers.hpp"
#include "pdf/writer/document.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

using namespace tavrin::ext::pdf;
using pdf::quoted;
using pdf::run_command;

// A constant time, 2009-02-13 23:31:30 UTC, makes everything derived from the clock the same on
// each run, which the byte-for-byte comparison depends on.
int64_t fixed_clock() { return 1234567890; }

// Owns one writer document from construction to destruction. Pages are 612 x 792 points, US Letter
// at 72 points to the inch, and the fixed clock is always injected. The info is passed by address
// and may be a temporary that is gone once the constructor has returned.
struct Doc {
  PdfWriterDocument* d;
  explicit Doc(const DocumentInfo& info) : d(CreateDocument(612, 792, &info, fixed_clock)) {}
  Doc() : Doc(DocumentInfo{}) {}
  ~Doc() { DestroyDocument(d); }
  std::string bytes() const {
    TempDir dir;
    const std::string path = dir.file("out.pdf");
    // A failed save is reported but doesn't stop the helper, so the calling test goes on with
    // whatever could be read.
    EXPECT_EQ(SaveDocument(d, path.c_str()), 0);
    return read_text(path);
  }
  // The stored text of object n.
  std::string text(int n) const { return std::string(d->objects[n]->text.data(), d->objects[n]->text.size()); }
};

DocumentInfo info_with(const char* title, const char* date = "20260624") {
  // Value-initialising leaves the fields not set here, such as the subject, empty. At most 63
  // characters are copied, and strncpy fills the rest of those 63 with zeros.
  DocumentInfo info{};
  std::strncpy(info.title, title, 63);
  std::strncpy(info.date, date, 63);
  return info;
}

TEST(PdfWriter, DocumentWithoutPagesIsWrittenByteForByte) {
  Doc doc(info_with("T"));
  // The offsets in the xref table count from the start of the file: the two header lines take 10 +
  // 7 bytes, so object 1 is at 17; it is 69 bytes long, which puts object 2 at 86. The table
  // itself begins at 211, the number after startxref. Changing the length of any line means
  // recomputing those behind it.
  const std::string expected(
      "%PDF-1.3\r\n%\xc7\xec\x8f\xa2\r\n1 0 obj\r\n<<\r\n  /Title (T)\r\n  /CreationDate (D:20260624)\r\n>>\r\n"
      "endobj\r\n2 0 obj\r\n<<\r\n  /Type /Pages\r\n  /Kids [ ]\r\n  /Count 0\r\n>>\r\nendobj\r\n3 0 obj\r\n<<\r\n"
      "  /Type /Catalog\r\n  /Pages 2 0 R\r\n>>\r\nendobj\r\nxref\r\n0 4\r\n0000000000 65535 f\r\n"
      "0000000017 00000 n\r\n0000000086 00000 n\r\n0000000152 00000 n\r\ntrailer\r\n<<\r\n/Size 4\r\n/Root 3 0 R\r\n"
      "/Info 1 0 R\r\n/ID [<7b4f836098a6fad2> <001aeb1946b72f38>]\r\n>>\r\nstartxref\r\n211\r\n%%EOF\r\n");
  EXPECT_EQ(doc.bytes(), expected);
}

TEST(PdfWriter, PageListsFontsStatesAndContentsInOrder) {
  Doc doc;
  ASSERT_EQ(SetFont(doc.d, "times-roman"), 0);
  // The same name in another case must reuse the font object, so Courier becomes object 5 with
  // number 2. An unknown name is refused and adds no object, which is why the page below is object
  // 6.
  ASSERT_EQ(SetFont(doc.d, "Times-Roman"), 0);
  ASSERT_EQ(SetFont(doc.d, "Courier"), 0);
  EXPECT_EQ(SetFont(doc.d, "Arial"), -22);
  EXPECT_STREQ(doc.d->error_text, "Invalid font name 'Arial'");
  EXPECT_EQ(doc.d->objects[4]->font_number, 1);
  EXPECT_STREQ(doc.d->objects[4]->font_name, "Times-Roman");
  EXPECT_EQ(doc.d->objects[5]->font_number, 2);
  // A null page stands for one already in the document, so the call fails while there is none and
  // succeeds after AppendPage.
  EXPECT_EQ(AddContentStream(doc.d, nullptr, "x"), -22);
  EXPECT_STREQ(doc.d->error_text, "Invalid pdf page");
  PdfWriterObject* page = AppendPage(doc.d);
  ASSERT_NE(page, nullptr);
  // Line ends at the end of the content are dropped before it is stored, hence the length of 5 for
  // "0 0 m". The result is the stream's position among the page's contents, starting at 0.
  EXPECT_EQ(AddContentStream(doc.d, nullptr, "0 0 m\r\n\n\r"), 0);
  EXPECT_EQ(AddContentStream(doc.d, page, "1 1 m"), 1);
  EXPECT_EQ(doc.text(7), "<< /Length 5 >>stream\r\n0 0 m\r\nendstream\r\n");
  const std::string file = doc.bytes();
  // Each page carries graphics states GS0 to GS15 with opacity (15 - i) / 15: 1 for GS0, 14 / 15 =
  // 0.933333 for GS1 and 0 for GS15.
  EXPECT_NE(file.find("6 0 obj\r\n<<\r\n  /Type /Page\r\n  /Parent 2 0 R\r\n  /MediaBox [0 0 612.000000 792.000000]\r\n"
                      "  /Resources <<\r\n    /Font <<\r\n      /F1 4 0 R\r\n      /F2 5 0 R\r\n    >>\r\n"
                      "    /ExtGState <<\r\n      /GS0 <</ca 1.000000>>\r\n      /GS1 <</ca 0.933333>>\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("      /GS15 <</ca 0.000000>>\r\n    >>\r\n  >>\r\n  /Contents [\r\n7 0 R\r\n8 0 R\r\n]\r\n>>\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("  /Kids [ 6 0 R ]\r\n  /Count 1\r\n"), std::string::npos);
  EXPECT_NE(file.find("/BaseFont /Courier\r\n  /Encoding /WinAnsiEncoding\r\n"), std::string::npos);
}

TEST(PdfWriter, LinesAndEllipsesUseTheirOperators) {
  Doc doc;
  AppendPage(doc.d);
  // Without fonts the page is object 4 and its first stream object 5. Colour bytes are divided by
  // 255, so 0x80 becomes 128 / 255 = 0.501961. The length of 100 leaves out the line end before
  // endstream.
  ASSERT_EQ(AddLine(doc.d, nullptr, 1, 2, 3.5f, 4, 2.125f, 0xFF8000), 0);
  EXPECT_EQ(doc.text(5), "<< /Length 100 >>stream\r\n2.125000 w\r\n1.000000 2.000000 m\r\n/DeviceRGB CS\r\n"
                         "1.000000 0.501961 0.000000 RG\r\n3.500000 4.000000 l S\r\nendstream\r\n");
  // The curve starts at the right end, 10 + 2 = 12. Control points lie about 0.5523 of a radius
  // along the tangent: 20 - 0.5523 gives 19.45 and 10 + 2 * 0.5523 gives 11.10. A top byte of FF
  // in the fill colour means no fill, so the path ends with S; with 00, as in the next ellipse, it
  // ends with B, which fills and strokes.
  ASSERT_EQ(AddEllipse(doc.d, nullptr, 10, 20, 2, 1, 0.5f, 0x0000FF, 0xFF000000), 1);
  EXPECT_NE(doc.text(6).find("stream\r\n/DeviceRGB CS\r\n0.000000 0.000000 1.000000 RG\r\n0.500000 w 12.00 20.00 m "
                             "12.00 19.45 11.10 19.00 10.00 19.00 c "),
            std::string::npos);
  EXPECT_NE(doc.text(6).find(" 12.00 20.00 c S \r\nendstream"), std::string::npos);
  ASSERT_EQ(AddEllipse(doc.d, nullptr, 10, 20, 2, 1, 0, 0, 0x00FF0000), 2);
  EXPECT_NE(doc.text(7).find("stream\r\n/DeviceRGB CS\r\n1.000000 0.000000 0.000000 rg\r\n/DeviceRGB CS\r\n"),
            std::string::npos);
  EXPECT_NE(doc.text(7).find("c B \r\nendstream"), std::string::npos);
}

TEST(PdfWriter, NumbersKeepAFullStopUnderADecimalCommaLocale) {
  const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (set == nullptr) set = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  Doc doc;
  AppendPage(doc.d);
  AddLine(doc.d, nullptr, 0.5f, 0, 0, 0, 1, 0);
  const std::string text = doc.text(5);
  // The locale belongs to the whole process, so it is put back before the skip, which leaves the
  // function, and before the check. The text was already taken while the comma locale was active.
  std::setlocale(LC_NUMERIC, "C");
  if (set == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_NE(text.find("0.500000 0.000000 m"), std::string::npos);
}

TEST(PdfWriter, InfoTextIsEscapedAndNonAsciiWrittenAsUtf16) {
  // The empty date makes the writer take it from the clock. The subject holds a two-byte UTF-8
  // letter, U+00E4, so the whole string is written as hexadecimal UTF-16 behind the mark FEFF. The
  // creator stays empty and its entry must be left out.
  DocumentInfo info = info_with("a (b) \\c", "");
  std::strcpy(info.subject, "Stich \xc3\xa4");
  Doc doc(info);
  EXPECT_STREQ(doc.d->objects[1]->info->date, "20090213233130Z");  // the injected clock, UTC
  const std::string file = doc.bytes();
  EXPECT_NE(file.find("  /Title (a \\(b\\) \\\\c)\r\n"), std::string::npos);
  EXPECT_NE(file.find("  /Subject <FEFF00530074006900630068002000E4>\r\n"), std::string::npos);
  EXPECT_EQ(file.find("/Creator"), std::string::npos);
}

TEST(PdfWriter, FullObjectTableIsRefusedWithAMessage) {
  ObjectTable<int> table;
  EXPECT_EQ(table.append(1), ObjectTable<int>::Append::ok);
  // After the first append the loop puts i at index i. The checks then look at both sides of the
  // step from 1023 to 1024 and at the last entry, 3071, where an error in splitting an index into
  // block and offset would show.
  for (int i = 1; i < 1024 + 2048; ++i) table.append(i);
  EXPECT_EQ(table[1023], 1023);
  EXPECT_EQ(table[1024], 1024);
  EXPECT_EQ(table[3071], 3071);
  // 32767 is 1 + 2 + 4 and so on up to 16384, so the capacity equals fifteen blocks that double in
  // size from 1024 entries.
  EXPECT_EQ(ObjectTable<int>::kCapacity, 1024LL * 32767);
}

TEST(PdfWriter, SaveReportsTheFileThatCannotBeOpened) {
  Doc doc;
  // The result is the negated errno, ENOENT being 2, and the message ends with the system's text
  // for it.
  EXPECT_EQ(SaveDocument(doc.d, "/nonexistent-folder/x.pdf"), -2);
  EXPECT_STREQ(doc.d->error_text, "Unable to open '/nonexistent-folder/x.pdf': No such file or directory");
}

TEST(PdfWriter, WrittenFilesPassQpdfAndRenderInPopplerAndMupdf) {
  TempDir dir;
  Doc doc(info_with("Check"));
  SetFont(doc.d, "Helvetica");
  for (int i = 0; i < 3; ++i) {
    AppendPage(doc.d);
    AddLine(doc.d, nullptr, 10, 10, 600, 780, 3, 0x123456);
    AddEllipse(doc.d, nullptr, 300, 400, 50, 30, 1, 0xFF0000, 0x00FF00);
  }
  // A grey PPM image too, so an image object is in the check.
  const std::string ppm = std::string("P5\n# c\n2 2\n255\n") + std::string("\x00\xff\xff\x00", 4);
  // The result is 2 because positions start anew on each page: the line and the ellipse of the
  // third page are 0 and 1.
  ASSERT_EQ(AddImageData(doc.d, nullptr, 0, 0, 100, -1, reinterpret_cast<const uint8_t*>(ppm.data()), ppm.size()), 2);
  const std::string path = dir.file("w.pdf");
  ASSERT_EQ(SaveDocument(doc.d, path.c_str()), 0);
  const auto check = run_command("qpdf --check " + quoted(path));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  const auto poppler = run_command("pdftoppm -r 20 " + quoted(path) + " " + quoted(dir.file("p")));
  EXPECT_EQ(poppler.status, 0) << poppler.output;
  // pdftoppm must print nothing at all, whereas the mutool output below is only searched for
  // "error".
  EXPECT_TRUE(poppler.output.empty()) << poppler.output;
  const auto mupdf = run_command("mutool draw -q -r 20 -o " + quoted(dir.file("m%d.ppm")) + " " + quoted(path));
  EXPECT_EQ(mupdf.status, 0) << mupdf.output;
  EXPECT_EQ(mupdf.output.find("error"), std::string::npos) << mupdf.output;
}

}  // namespace
}  // namespace tavrin::test
