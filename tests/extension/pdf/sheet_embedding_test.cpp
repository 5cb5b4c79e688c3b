// Sheets CreatePdf embeds as they are (8-bit RGB and indexed PNGs, checked
// whole) and the ones it converts first, and the PDFs made of them.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "api/pdf.h"
#include "extension/pdf/pdf_helpers.hpp"
#include "pdf/assembly/sheets.hpp"
#include "support/temp_dir.hpp"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;
using namespace tavrin::ext::pdf;
using pdf::quoted;
using pdf::run_command;
using pdf::write_file;

// A w x h PNG of `channels` channels: colour (r, g, b) with a darker band in
// the middle rows.
std::string png_bytes(int w, int h, int channels, uint8_t r, uint8_t g, uint8_t b) {
  // The size is widened to size_t before multiplying, so the product isn't computed in int. Pixels
  // lie row after row without padding, which is why the stride given to the encoder below is w *
  // channels.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * channels;
      const uint8_t c[4] = {r, g, b, 255};
      // The band takes the rows strictly between h / 3 and 2 * h / 3, so 4 and 5 for a height of
      // 9, and 54 to 105 for 160. Only the first three channels are halved; a fourth stays 255, so
      // an RGBA sheet is opaque. With one channel just r is used, as the grey value.
      for (int k = 0; k < channels; ++k) p[k] = y > h / 3 && y < 2 * h / 3 && k < 3 ? c[k] / 2 : c[k];
    }
  std::string out;
  // The encoder hands its output to the callback, which appends to the string behind the context
  // pointer. Appending by size keeps the zero bytes a PNG contains.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
      &out, w, h, channels, px.data(), w * channels);
  return out;
}

// Reads four bytes at `at` as a big-endian number, the order PNG uses for lengths. Each char
// passes through uint8_t first, since a negative char would spread its sign over the higher bytes.
// The caller makes sure that at + 3 is inside the string.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t{static_cast<uint8_t>(s[at])} << 24) | (uint32_t{static_cast<uint8_t>(s[at + 1])} << 16) |
         (uint32_t{static_cast<uint8_t>(s[at + 2])} << 8) | static_cast<uint8_t>(s[at + 3]);
}

// A chunk with its length and CRC.
std::string chunk(const char* type, const std::string& data) {
  // The four length bytes come first and count the data only, neither type nor CRC: 13 bytes of
  // IHDR data give 00 00 00 0D.
  std::string c(4, '\0');
  const uint32_t n = static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) c[i] = static_cast<char>(n >> (24 - 8 * i));
  c += std::string(type, 4) + data;
  // The CRC covers type and data but not the length, so it starts four bytes in and runs over 4 +
  // data.size() bytes.
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), static_cast<uInt>(4 + data.size())));
  for (int i = 0; i < 4; ++i) c += static_cast<char>(crc >> (24 - 8 * i));
  return c;
}

// The picture of png_bytes as an 8-bit indexed PNG of two palette entries;
// the palette left out, or put after the data, for the broken cases.
std::string indexed_png(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool palette = true,
                        bool paletteLast = false) {
  std::string rows;
  for (int y = 0; y < h; ++y) {
    // Every PNG row begins with a filter byte, so the unpacked data has h * (w + 1) bytes, 117 for
    // a 12 x 9 picture. The pixels after it are palette indices: 1 inside the band, 0 elsewhere.
    rows += '\0';  // no filter
    rows += std::string(static_cast<size_t>(w), y > h / 3 && y < 2 * h / 3 ? '\1' : '\0');
  }
  std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
  // compress() takes the room available in n and leaves the packed length there; the string must
  // then be cut to n, or filler bytes would end up in IDAT.
  uLongf n = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &n, reinterpret_cast<const Bytef*>(rows.data()),
           static_cast<uLong>(rows.size()));
  packed.resize(n);
  // IHDR is width, height, bit depth, colour type, then compression, filter and interlace. The
  // last three stay zero from the fill, which means no interlacing.
  std::string header(13, '\0');
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<char>(w >> (24 - 8 * i));
    header[4 + i] = static_cast<char>(h >> (24 - 8 * i));
  }
  header[8] = 8;  // bits per index
  header[9] = 3;  // indexed
  const std::string entries = {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b),
                               static_cast<char>(r / 2), static_cast<char>(g / 2), static_cast<char>(b / 2)};
  const std::string plte = palette ? chunk("PLTE", entries) : "";
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + (paletteLast ? "" : plte) + chunk("IDAT", packed) +
         (paletteLast ? plte : "") + chunk("IEND", "");
}

// The IDAT payloads of a PNG, joined.
std::string idat_of(const std::string& png) {
  std::string out;
  // The walk starts behind the 8-byte signature. A chunk takes 12 bytes besides its data (length,
  // type and CRC), so the loop condition also guarantees that be32 and the type comparison stay
  // within the string.
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t n = be32(png, at);
    if (png.compare(at + 4, 4, "IDAT") == 0) out += png.substr(at + 8, n);
    at += 12 + n;
  }
  return out;
}

}  // namespace

TEST(EmbeddableRgbPng, OnlyWholeEightBitRgbPngsWithoutInterlaceOrTransparency) {
  TempDir dir;
  const std::string rgb = png_bytes(12, 9, 3, 200, 100, 50);
  // The header data begins at 16, after the signature, length and type, and ends at 29, where its
  // CRC starts. The next chunk therefore begins at ihdrCrc + 4, or 33.
  const size_t ihdrCrc = 8 + 8 + 13;  // the header chunk's CRC
  // IHDR with one byte changed and its CRC made to match.
  const auto header_with = [&](size_t offset, char value) {
    // Offsets count within the 13 header bytes: 3 is the low byte of the width, 8 the bit depth
    // and 12 the interlace method. A width of 12 has only its low byte set, so clearing offset 3
    // makes it 0. As chunk() computes a matching CRC, the changed field is the only thing that can
    // cause the refusal.
    std::string data = rgb.substr(16, 13);
    data[offset] = value;
    return rgb.substr(0, 8) + chunk("IHDR", data) + rgb.substr(ihdrCrc + 4);
  };
  std::string badCrc = rgb;
  // Skips the header's CRC and the next chunk's length and type to reach its third data byte. The
  // stored CRC is left as it was and no longer matches.
  badCrc[ihdrCrc + 4 + 8 + 2] ^= 0x40;  // a byte of the first IDAT
  const std::string withTrns = rgb.substr(0, ihdrCrc + 4) + chunk("tRNS", std::string(6, '\0')) + rgb.substr(ihdrCrc + 4);
  // Each refused case departs from an accepted picture in one respect, so a failure names the
  // check concerned. Cutting 12 bytes removes exactly the IEND chunk, which has no data.
  const struct Case {
    const char* what;
    std::string bytes;
    bool embeddable;
  } cases[] = {
      {"8-bit RGB", rgb, true},
      {"8-bit indexed", indexed_png(12, 9, 200, 100, 50), true},
      {"indexed without its palette", indexed_png(12, 9, 200, 100, 50, false), false},
      {"palette after the data", indexed_png(12, 9, 200, 100, 50, true, true), false},
      {"RGBA", png_bytes(12, 9, 4, 200, 100, 50), false},
      {"grey", png_bytes(12, 9, 1, 200, 100, 50), false},
      {"16 bits", header_with(8, 16), false},
      {"interlaced", header_with(12, 1), false},
      {"no width", header_with(3, 0), false},
      {"damaged data", badCrc, false},
      {"cut before its end", rgb.substr(0, rgb.size() - 12), false},
      {"bytes after its end", rgb + "x", false},
      {"colour key", withTrns, false},
      {"not a PNG", "P6 1 1 255\n\0\0\0", false},
  };
  for (const Case& k : cases) {
    const std::string path = dir.file(std::string(k.what) + ".png");
    write_file(path, k.bytes);
    EXPECT_EQ(IsEmbeddablePng(path), k.embeddable) << k.what;
  }
  EXPECT_FALSE(IsEmbeddablePng(dir.file("missing.png")));
}

TEST(EmbeddableRgbPng, CreatePdfEmbedsRgbSheetsAsTheyAreAndConvertsTheRest) {
  // Both guards must exist before CreatePdf runs: one moves its temporary folder and logs to a
  // private place, the other catches message boxes that the test then expects not to have
  // appeared.
  pdf::PrivateTempFolder privateTemp;
  pdf::BoxRecorder boxes;
  TempDir pages, out;
  const std::string cover = png_bytes(120, 160, 3, 250, 20, 20), chart = png_bytes(120, 160, 3, 20, 20, 250);
  write_file(pages.file("dmc information_0.png"), cover);
  const std::string indexed = indexed_png(120, 160, 250, 250, 20);
  write_file(pages.file("chart_ 1.png"), chart);
  write_file(pages.file("chart_ 2.png"), indexed);
  write_file(pages.file("symbol key_0.png"), png_bytes(120, 160, 4, 20, 250, 20));  // RGBA: converted
  ASSERT_EQ(CreatePdf(pages.path().c_str(), out.path().c_str(), "chart"), 1.0);
  EXPECT_TRUE(pdf::BoxRecorder::boxes().empty());
  // A scratch file beside a sheet is the sign that it was converted. The RGB and indexed sheets
  // must have none, while the RGBA sheet must have left one.
  EXPECT_FALSE(fs::exists(pages.file("dmc information_0.png" TAVRIN_PDF_SCRATCH_SUFFIX)));
  EXPECT_FALSE(fs::exists(pages.file("chart_ 1.png" TAVRIN_PDF_SCRATCH_SUFFIX)));
  EXPECT_FALSE(fs::exists(pages.file("chart_ 2.png" TAVRIN_PDF_SCRATCH_SUFFIX)));
  EXPECT_TRUE(fs::exists(pages.file("symbol key_0.png" TAVRIN_PDF_SCRATCH_SUFFIX)));

  const std::string pdfPath = out.file("chart.pdf");
  const std::string pdf = read_text(pdfPath);
  EXPECT_NE(pdf.find(idat_of(cover)), std::string::npos);  // the sheet's own compressed rows
  EXPECT_NE(pdf.find(idat_of(chart)), std::string::npos);
  EXPECT_NE(pdf.find(idat_of(indexed)), std::string::npos);
  // The status comes from pclose, so 0 means a normal exit with code 0. qpdf exits with another
  // code for warnings as well as errors, so either fails here.
  const auto check = run_command("qpdf --check " + quoted(pdfPath));
  EXPECT_EQ(check.status, 0) << check.output;
  // Low resolution keeps the pictures small. The two tools write under different prefixes, p- and
  // m-, so their pages can stand side by side in one folder.
  ASSERT_EQ(run_command("pdftoppm -r 18 " + quoted(pdfPath) + " " + quoted(out.file("p"))).status, 0);
  ASSERT_EQ(run_command("mutool draw -q -r 18 -o " + quoted(out.file("m-%d.ppm")) + " " + quoted(pdfPath)).status, 0);
  // Page centre (the darker band) and near the top, in each sheet's colour,
  // as poppler and mupdf render them.
  const struct {
    const char* file;
    int r, g, b;
  } expected[] = {{"p-1.ppm", 250, 20, 20},  {"p-2.ppm", 20, 20, 250}, {"p-3.ppm", 250, 250, 20},
                  {"p-4.ppm", 20, 250, 20},  {"m-1.ppm", 250, 20, 20}, {"m-2.ppm", 20, 20, 250},
                  {"m-3.ppm", 250, 250, 20}, {"m-4.ppm", 20, 250, 20}};
  for (const auto& e : expected) {
    const pdf::Rgb img = pdf::read_ppm(out.file(e.file));
    // read_ppm gives an empty picture when a page is missing or cut short; stopping here keeps
    // at() from pointing into an empty buffer.
    ASSERT_GT(img.width, 0) << e.file;
    // A quarter of the way down the page, above the band. The tolerance of 6 leaves room for
    // resampling and rounding, yet is far smaller than the step from 250 to the band's 125.
    const uint8_t* top = img.at(img.width / 2, img.height / 2 - img.height / 4);
    const uint8_t* band = img.at(img.width / 2, img.height / 2);
    EXPECT_NEAR(top[0], e.r, 6) << e.file;
    EXPECT_NEAR(top[1], e.g, 6) << e.file;
    EXPECT_NEAR(top[2], e.b, 6) << e.file;
    EXPECT_NEAR(band[0], e.r / 2, 6) << e.file;
    EXPECT_NEAR(band[2], e.b / 2, 6) << e.file;
  }
}

}  // namespace tavrin::test
