// Image objects: what each format must look like to be accepted, every
// refusal message, the stored text of each builder and placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdf/writer/document.hpp"

namespace tavrin::test {
namespace {

using namespace tavrin::ext::pdf;
using Bytes = std::string;

// Most significant byte first, the order PNG uses for chunk lengths and sizes: 13 becomes 00 00 00
// 0D.
void put_be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
}
// Least significant byte first, as BMP headers store numbers. Negative sizes are cast to unsigned
// by the caller, so -2 is written as FE FF FF FF.
void put_le32(Bytes& b, uint32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
}
void put_le16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}

// The length field counts only the data, not the four letters of the type or the four closing
// bytes, so a chunk takes 12 bytes more than its data.
void chunk(Bytes& b, const char* type, const Bytes& data) {
  put_be32(b, static_cast<uint32_t>(data.size()));
  b += type;
  b += data;
  put_be32(b, 0);  // the CRC is not checked
}

// A PNG with the given IHDR fields and chunks after it.
Bytes png(uint32_t w, uint32_t h, int depth, int type, int interlace, const std::vector<std::pair<const char*, Bytes>>& chunks,
          int compression = 0) {
  // The signature is 8 bytes and the IHDR chunk 12 + 13, so the chunks passed in start at offset
  // 33. The cases that cut a file with substr depend on this.
  Bytes b("\x89PNG\r\n\x1a\n", 8);
  Bytes ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  ihdr += static_cast<char>(depth);
  ihdr += static_cast<char>(type);
  ihdr += static_cast<char>(compression);
  ihdr += '\0';
  ihdr += static_cast<char>(interlace);
  chunk(b, "IHDR", ihdr);
  for (const auto& [t, d] : chunks) chunk(b, t, d);
  return b;
}

// The explicit count keeps the zero bytes, at which a plain literal would end. The same 9 shows up
// as /Length 9 in the stored image object.
const Bytes kIdat("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);

// Builds a BMP with a 54-byte header. The extra arguments falsify single header fields while the
// real layout stays the same, so a case trips just the check it is named after.
Bytes bmp(int32_t w, int32_t h, int bits, uint32_t compression = 0, int fileSizeDelta = 0, uint32_t infoSize = 40) {
  // Rows are padded to a multiple of four bytes: 2 pixels of 24 bits take 6 bytes and are stored
  // as 8, 3 pixels take 9 and are stored as 12. A negative width gives empty rows.
  const uint32_t stride = (static_cast<uint32_t>(w < 0 ? 0 : w) * (bits / 8) + 3) & ~3u;
  // INT32_MIN is singled out because its negation does not fit an int32_t. Such a file gets no
  // pixel rows, only the header.
  const uint32_t rows = h == INT32_MIN ? 0 : static_cast<uint32_t>(h < 0 ? -h : h);
  Bytes pixels;
  // Each byte tells its row and column, so row 1 starts 10 11 12 in hex. The test comparing
  // bottom-up and top-down files relies on these values.
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < stride; ++c) pixels += static_cast<char>(r * 16 + c);
  Bytes b("BM");
  put_le32(b, static_cast<uint32_t>(54 + pixels.size() + fileSizeDelta));
  put_le32(b, 0);
  put_le32(b, 54);
  put_le32(b, infoSize);
  put_le32(b, static_cast<uint32_t>(w));
  put_le32(b, static_cast<uint32_t>(h));
  put_le16(b, 1);
  put_le16(b, static_cast<uint16_t>(bits));
  put_le32(b, compression);
  // The fields written so far take 34 bytes; the remaining 20 of the header are zero.
  b.resize(54, '\0');
  return b + pixels;
}

// A code of 0 means the data must be accepted, and then the message is the empty string. Otherwise
// the code is the exact return value expected.
struct Case {
  const char* name;
  Bytes data;
  int code;
  const char* message;
};

class ImageObjects : public testing::TestWithParam<Case> {};

// A new document for each case keeps one case's error text from reaching the next. The text is
// compared after success too, so accepting an image must leave it empty.
TEST_P(ImageObjects, AcceptOrRefuseWithTheirMessage) {
  const Case& c = GetParam();
  PdfWriterDocument* doc = CreateDocument(612, 792, nullptr);
  AppendPage(doc);
  const int r = AddImageData(doc, nullptr, 0, 0, 10, 10, reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size());
  if (c.code == 0) EXPECT_GE(r, 0) << doc->error_text;
  else EXPECT_EQ(r, c.code);
  EXPECT_STREQ(doc->error_text, c.message);
  DestroyDocument(doc);
}

// Without the frame the data ends after APP0. The length argument changes only the frame's length
// field, never the bytes that follow it.
Bytes jpeg(bool frame, int length = 17) {
  Bytes b("\xff\xd8\xff\xe0", 4);
  b += Bytes("\x00\x04\x00\x00", 4);  // APP0 of length 4
  if (frame) {
    // The doubled FF is a fill byte, which JPEG allows before a marker; the reader has to skip it
    // to find the frame.
    b += Bytes("\xff\xff\xc0", 3);
    b += static_cast<char>(length >> 8);
    b += static_cast<char>(length & 0xFF);
    // These 15 bytes and the two of the length field make the default length of 17. With 200 the
    // frame claims more than the data holds.
    b += Bytes("\x08\x00\x02\x00\x03\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 15);
  }
  return b;
}

// Many refused files are wrong in more than one way, so the messages also fix the order of the
// checks: PngDeflate has no IDAT, yet the header is refused first. In ChunkPastEnd, 48 bytes less
// 33 and the chunk's 8 leave 7; without the 4 closing bytes that is 3, hence "9 vs 3".
// PpmShortData needs 2 x 1 x 3 = 6 bytes and has 3. GoogleTest builds test names from the case
// names, so these must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageObjects,
    testing::Values(
        Case{"Rgb", png(1, 1, 8, 2, 0, {{"IDAT", kIdat}, {"IEND", ""}}), 0, ""},
        Case{"GreyWithRgbPalette", png(1, 1, 8, 2, 0, {{"PLTE", "abc"}, {"IDAT", kIdat}, {"IEND", ""}}), 0, ""},
        Case{"Indexed", png(1, 1, 8, 3, 0, {{"PLTE", "abcdef"}, {"IDAT", kIdat}, {"IEND", ""}}), 0, ""},
        Case{"SevenBytesBm", Bytes("BM\0\0\0\0\0", 7), -22, "File is too short"},
        Case{"PngTooShort", Bytes("\x89PNG\r\n\x1a\n\0\0\0\0", 12), -22, "PNG file too short"},
        Case{"PngNoIhdr", Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDX\0\0\0\0\0\0\0\0\0\0\0\0\0", 29), -22,
             "Failed to read PNG file header"},
        Case{"PngIhdrCut", png(1, 1, 8, 2, 0, {}).substr(0, 28), -22, "PNG file too short"},
        Case{"PngDeflate", png(1, 1, 8, 2, 0, {}, 1), -22, "Deflate wrong in PNG header"},
        Case{"PngZeroDepth", png(1, 1, 0, 2, 0, {}), -22, "PNG file has zero bit depth"},
        Case{"Rgba", png(1, 1, 8, 6, 0, {{"IDAT", kIdat}, {"IEND", ""}}), -22, "PNG has unsupported color type: 6"},
        Case{"GreyAlpha", png(1, 1, 8, 4, 0, {{"IDAT", kIdat}, {"IEND", ""}}), -22, "PNG has unsupported color type: 4"},
        Case{"Interlaced", png(1, 1, 8, 2, 1, {{"IDAT", kIdat}, {"IEND", ""}}), -22,
             "Interlaced PNG files are not supported"},
        Case{"EmptyIdat", png(1, 1, 8, 2, 0, {{"IDAT", ""}, {"IEND", ""}}), -22, "PNG file has zero length"},
        Case{"NoIdat", png(1, 1, 8, 2, 0, {{"IEND", ""}}), -22, "PNG file has zero length"},
        Case{"NoIend", png(1, 1, 8, 2, 0, {{"IDAT", kIdat}}), -22, "PNG file too short"},
        Case{"ChunkPastEnd", png(1, 1, 8, 2, 0, {{"IDAT", kIdat}}).substr(0, 48), -22, "PNG chunk exceeds file: 9 vs 3"},
        Case{"GreyPalette", png(1, 1, 8, 0, 0, {{"PLTE", "abc"}, {"IDAT", kIdat}, {"IEND", ""}}), -22,
             "Unexpected palette chunk for color type 0"},
        Case{"TwoPalettes", png(1, 1, 8, 3, 0, {{"PLTE", "abc"}, {"PLTE", "abc"}, {"IEND", ""}}), -22,
             "PNG contains multiple palette chunks"},
        Case{"PaletteNotTriples", png(1, 1, 8, 3, 0, {{"PLTE", "abcd"}, {"IEND", ""}}), -22,
             "PNG format error: palette chunk length is not divisbly by 3!"},
        Case{"PaletteEmpty", png(1, 1, 8, 3, 0, {{"PLTE", ""}, {"IEND", ""}}), -22, "PNG palette length invalid: 0"},
        Case{"IndexedNoPalette", png(1, 1, 8, 3, 0, {{"IDAT", kIdat}, {"IEND", ""}}), -22,
             "Indexed PNG contains no palette"},
        Case{"OneByte", Bytes("B"), -22, "Unknown file format"},
        Case{"Gif", Bytes("GIF89a"), -22, "Unknown file format"},
        Case{"Bmp24", bmp(3, 2, 24), 0, ""},
        Case{"Bmp32TopDown", bmp(3, -2, 32), 0, ""},
        Case{"BmpNegativeWidth", bmp(-3, 2, 24), -22, "BMP has negative width"},
        Case{"BmpHeightOverflow", bmp(3, INT32_MIN, 24).substr(0, 54), -22, "BMP height overflow"},
        Case{"BmpWrongLength", bmp(3, 2, 24, 0, 1), -22, "BMP file seems to have wrong length"},
        Case{"BmpInfoSize", bmp(3, 2, 24, 0, 0, 108), -22, "Wrong BMP header: biSize"},
        Case{"BmpRle", bmp(3, 2, 24, 1), -22, "Wrong BMP compression value: 1"},
        Case{"BmpWide", bmp(16385, 1, 24), -22, "BMP has invalid width: 16385"},
        Case{"BmpZeroHeight", bmp(3, 0, 24), -22, "BMP has invalid height: 0"},
        Case{"Bmp8", bmp(4, 2, 8), -22, "Unsupported BMP bitdepth: 8"},
        Case{"JpegFrame", jpeg(true), 0, ""},
        Case{"JpegNoFrame", jpeg(false), -22, "Error parsing JPEG header"},
        Case{"JpegShortFrame", jpeg(true, 8), -22, "Error parsing JPEG header"},
        Case{"JpegFrameBeyondData", jpeg(true, 200), -22, "Error parsing JPEG header"},
        Case{"PpmWithComments", Bytes("P6\n# one\n# two\n1 1\n255\nabc"), 0, ""},
        Case{"PpmMaxValueUnchecked", Bytes("P5\n1 1\nnonsense\nx"), 0, ""},
        Case{"PpmNoSize", Bytes("P6\nfoo\n"), -22, "Unable to find PPM size"},
        Case{"PpmTooWide", Bytes("P6\n16385 1\n255\n"), -22, "Invalid width/height: 16385x1"},
        Case{"PpmOnlyComments", Bytes("P6\n# c\n"), -22, "Unable to find PPM header"},
        Case{"PpmHighByte", Bytes("P6\n\xc3\xa4 1\n"), -22, "Unable to find PPM header"},
        Case{"PpmNoMaxValue", Bytes("P6\n1 1\n"), -22, "No byte-size line in PPM file"},
        Case{"PpmShortData", Bytes("P6\n2 1\n255\nabc"), -22, "Insufficient image data available"}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Owns a document with one page for the length of a test, so a failed ASSERT that leaves the test
// early still destroys it.
struct ImageDoc {
  PdfWriterDocument* d = CreateDocument(612, 792, nullptr);
  ImageDoc() { AppendPage(d); }
  ~ImageDoc() { DestroyDocument(d); }
  // The fixed position 5, 6 comes back as the last two numbers of the placement matrix.
  int add(const Bytes& b, float w = 10, float h = 10) {
    return AddImageData(d, nullptr, 5, 6, w, h, reinterpret_cast<const uint8_t*>(b.data()), b.size());
  }
  // Built from pointer and size because stored streams may contain zero bytes.
  std::string text(int n) const { return std::string(d->objects[n]->text.data(), d->objects[n]->text.size()); }
};

TEST(ImageObjectText, PngIsEmbeddedWithItsPredictorAndIdat) {
  ImageDoc doc;
  ASSERT_EQ(doc.add(png(1, 1, 8, 2, 0, {{"IDAT", kIdat}, {"IEND", ""}})), 0);
  // The first image becomes object 5, which also gives it the name /Image5, and its placement goes
  // into object 6. The IDAT bytes must appear unchanged.
  EXPECT_EQ(doc.text(5), "<<\r\n  /Type /XObject\r\n  /Name /Image5\r\n  /Subtype /Image\r\n  /ColorSpace /DeviceRGB\r\n"
                         "  /Width 1\r\n  /Height 1\r\n  /Interpolate true\r\n  /BitsPerComponent 8\r\n"
                         "  /Filter /FlateDecode\r\n  /DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 "
                         "/Columns 1 >>\r\n  /Length 9\r\n>>stream\r\n" + kIdat + "\r\nendstream\r\n");
  // The matrix holds width, height, x and y. The 59 counts the characters from "q" to "Q" without
  // the line break after them.
  EXPECT_EQ(doc.text(6), "<< /Length 59 >>stream\r\nq 10.000000 0 0 10.000000 5.000000 6.000000 cm /Image5 Do Q"
                         "\r\nendstream\r\n");
}

TEST(ImageObjectText, IndexedPaletteIsListedInHex) {
  ImageDoc doc;
  ASSERT_GE(doc.add(png(1, 1, 8, 3, 0, {{"PLTE", "\x01\x02\x03\xff\xfe\xfd"}, {"IDAT", kIdat}, {"IEND", ""}})), 0);
  // Six palette bytes are two colours, so the highest index, listed before the colours, is 6 / 3 -
  // 1 = 1.
  EXPECT_NE(doc.text(5).find("/ColorSpace [ /Indexed\r\n  /DeviceRGB\r\n  1\r\n  <010203 FFFEFD >\r\n]\r\n"),
            std::string::npos);
}

TEST(ImageObjectText, RawSamplesKeepTheirClosingByteInTheLength) {
  ImageDoc doc;
  ASSERT_GE(doc.add(Bytes("P6\n1 1\n255\nabc")), 0);
  // Three sample bytes and the closing ">" give the length of 4.
  EXPECT_EQ(doc.text(5), "<<\r\n  /Type /XObject\r\n  /Name /Image5\r\n  /Subtype /Image\r\n  /ColorSpace /DeviceRGB\r\n"
                         "  /Height 1\r\n  /Width 1\r\n  /BitsPerComponent 8\r\n  /Length 4\r\n>>stream\r\nabc>\r\n"
                         "endstream\r\n");
}

TEST(ImageObjectText, BottomUpAndTopDownBmpGiveTheSameSamples) {
  ImageDoc a, b;
  // The builder writes the same pixel bytes for either sign of the height, so the two files differ
  // only in that field until the rows are swapped. Each row is 8 bytes, at offsets 54 and 62.
  Bytes up = bmp(2, 2, 24), down = bmp(2, -2, 24);
  // Same picture: the rows of the top-down file in the opposite order.
  std::memcpy(down.data() + 54, up.data() + 54 + 8, 8);
  std::memcpy(down.data() + 62, up.data() + 54, 8);
  ASSERT_GE(a.add(up), 0);
  ASSERT_GE(b.add(down), 0);
  EXPECT_EQ(a.text(5), b.text(5));
  const std::string t = a.text(5);
  // Row 0 of the picture is the file's last row; blue, green, red become RGB.
  EXPECT_EQ(t.substr(t.find("stream\r\n") + 8, 3), "\x12\x11\x10");
}

TEST(ImageObjectText, DisplaySizeRuleAndPlacement) {
  ImageDoc doc;
  const Bytes wide("P5\n200 100\n255\n" + Bytes(20000, 'x'));
  // A negative display width is worked out from the picture's proportions: 200 / 100 x 100 = 200.
  ASSERT_GE(doc.add(wide, -1, 100), 0);
  EXPECT_NE(doc.text(6).find("q 200.000000 0 0 100.000000 "), std::string::npos);
  EXPECT_EQ(doc.add(wide, -1, -1), -22);
  EXPECT_STREQ(doc.d->error_text,
               "Unable to determine image display dimensions, display_width and display_height are both < 0");
  EXPECT_EQ(doc.add(Bytes("P5\n0 3\n255\n")), -22);
  EXPECT_STREQ(doc.d->error_text, "Invalid image dimensions received, the loaded image appears to be empty.");
  // Still the image of the first add; the two refused calls in between have not replaced it.
  PdfWriterObject* placed = doc.d->objects[5];
  EXPECT_EQ(PlaceImage(doc.d, nullptr, placed, 0, 0, 1, 1), -17);
  EXPECT_STREQ(doc.d->error_text, "image already on a page");
  EXPECT_EQ(PlaceImage(doc.d, nullptr, doc.d->objects[1], 0, 0, 1, 1), -22);
  EXPECT_STREQ(doc.d->error_text, "adding an image, but wrong object type 1");
  // The page's resources name every image placed on it.
  char path[] = "/tmp/tavrin-image-XXXXXX";
  // mkstemp replaces the X characters in place, so the path has to be a writable array. Only the
  // name is needed, as SaveDocument is given the path.
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(SaveDocument(doc.d, path), 0);
  std::FILE* f = std::fopen(path, "rb");
  // 64 KiB leaves room for the 20000 sample bytes and the rest of the document; the string is then
  // cut to what was read.
  std::string file(1 << 16, '\0');
  file.resize(std::fread(file.data(), 1, file.size(), f));
  std::fclose(f);
  ::unlink(path);
  // The closing brackets right after /Image5 show that the refused images left no entry in the
  // page's resources.
  EXPECT_NE(file.find("    /XObject <<      /Image5 5 0 R     >>\r\n"), std::string::npos);
}

TEST(ImageObjectFile, MissingFileIsReported) {
  ImageDoc doc;
  // The error text must carry both the path and the system's reason.
  EXPECT_EQ(AddImageFile(doc.d, nullptr, 0, 0, 1, 1, "/nonexistent/x.png"), -2);
  EXPECT_STREQ(doc.d->error_text, "Unable to open /nonexistent/x.png: No such file or directory");
}

}  // namespace
}  // namespace tavrin::test
