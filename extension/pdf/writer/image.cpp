// Image objects: recognition of PNG, JPEG, binary PPM and uncompressed BMP
// files, their builders and the placement on a page.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pdf/writer/c_format.hpp"
#include "pdf/writer/document.hpp"

namespace tavrin::ext::pdf {
namespace {

// Upper limit for the sides of PPM and BMP images. It keeps the largest sample buffer at 16384 *
// 16384 * 3 = 805306368 bytes, which fits in 32 bits.
constexpr uint32_t kMaxSide = 16384;

// A recognition failure writes the message only; the code field stays.
int recognition_error(PdfWriterDocument* doc, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Unlike record_error it leaves doc->error_code alone, so after a failed recognition the returned
// value is the one to go by. Text that cannot be formatted leaves an empty message.
int recognition_error(PdfWriterDocument* doc, const char* format, ...) {
  std::string message;
  va_list args;
  va_start(args, format);
  const bool ok = c_vappend(message, format, args);
  va_end(args);
  if (!ok) message.clear();
  const size_t n = message.size() < sizeof doc->error_text - 1 ? message.size() : sizeof doc->error_text - 1;
  std::memcpy(doc->error_text, message.data(), n);
  doc->error_text[n] = '\0';
  return -EINVAL;
}

// Each byte is widened before the shift; a plain uint8_t would be promoted to int, and a high byte
// shifted by 24 would not fit. Like its neighbours it checks no bounds, so the caller must have
// made sure of the bytes.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// One header line of a PPM file: up to and including the next LF, at most
// 1022 bytes kept (a longer line goes on as the next one). false at the end
// of the data.
bool ppm_line(const uint8_t* data, size_t length, size_t& pos, std::string& line, bool& valid) {
  // pos ends up behind the bytes taken, so repeated calls walk through the header. A true result
  // means that line has at least one byte, which recognize_ppm relies on when it looks at line[0].
  if (pos >= length) return false;
  line.clear();
  valid = true;
  while (pos < length && line.size() < 1022) {
    const uint8_t c = data[pos++];
    // A byte of 0x80 or more marks the line as not being text, but reading goes on, so pos still
    // moves behind the line.
    if (c & 0x80) valid = false;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return true;
}

// Expects the magic number and the size on separate lines, with comment lines allowed between
// them. For "P6", "2 2" and "255", each ended by LF, ppm_data_size is 2 * 2 * 3 = 12 and
// ppm_data_start is 7. That is the start of the third line, which build_ppm consumes before the
// samples.
int recognize_ppm(PdfWriterDocument* doc, const uint8_t* data, size_t length, ImageHeader& h) {
  size_t pos = 0;
  std::string line;
  bool valid = true;
  // The result can be ignored, because RecognizeImage has already seen two bytes and so the first
  // line exists.
  ppm_line(data, length, pos, line, valid);
  if (!valid) return recognition_error(doc, "Invalid PPM file");
  if (line.compare(0, 2, "P6") == 0) h.ppm_colour_space = 0;
  else if (line.compare(0, 2, "P5") == 0) h.ppm_colour_space = 1;
  else return recognition_error(doc, "Only binary PPM files (grayscale, RGB) supported");
  for (;;) {
    if (!ppm_line(data, length, pos, line, valid) || !valid) return recognition_error(doc, "Unable to find PPM header");
    if (line[0] == '#') continue;
    unsigned w = 0, hh = 0;
    if (std::sscanf(line.c_str(), "%u %u\n", &w, &hh) != 2) return recognition_error(doc, "Unable to find PPM size");
    // Sides of zero pass here; size_and_place turns them down later.
    if (w > kMaxSide || hh > kMaxSide) return recognition_error(doc, "Invalid width/height: %ux%u", w, hh);
    h.width = w;
    h.height = hh;
    h.ppm_data_size = uint64_t{w} * hh * (h.ppm_colour_space == 0 ? 3u : 1u);
    h.ppm_data_start = pos;
    return 0;
  }
}

// Walks the marker segments until a frame header yields the image size. RecognizeImage has checked
// the two bytes FF D8, so the walk begins at offset 2. At the top of each round data[pos] is 0xFF
// and pos is below length.
int recognize_jpeg(PdfWriterDocument* doc, const uint8_t* data, size_t length, ImageHeader& h) {
  if (length < 4 || data[2] != 0xFF) return recognition_error(doc, "Error parsing JPEG header");
  size_t pos = 2;
  for (;;) {
    while (pos + 1 < length && data[pos + 1] == 0xFF) ++pos;
    if (length - pos < 4) return recognition_error(doc, "Error parsing JPEG header");
    const uint8_t marker = data[pos + 1];
    const size_t segment = be16(data + pos + 2);
    // The mask ignores bits 0, 1 and 3, so it accepts 0xC0 to 0xC3 and 0xC8 to 0xCB. The Huffman
    // table marker 0xC4 keeps bit 2 and is skipped like other segments.
    if ((marker & 0xF4) == 0xC0) {
      // A segment of at least 9 bytes that ends within the data guarantees that the component
      // count at pos + 9 can be read. The precision byte at pos + 4 is passed over.
      if (segment < 9 || segment > length - pos - 2) return recognition_error(doc, "Error parsing JPEG header");
      h.height = be16(data + pos + 5);
      h.width = be16(data + pos + 7);
      h.components = data[pos + 9];
      return 0;
    }
    // The stored length includes its own two bytes but not the two of the marker. A segment of 16
    // at offset 2 puts the next marker at 2 + 16 + 2 = 20.
    pos += segment + 2;
    if (pos >= length || data[pos] != 0xFF) return recognition_error(doc, "Error parsing JPEG header");
  }
}

// Applies the display-size rule and places the image.
int size_and_place(PdfWriterDocument* doc, PdfWriterObject* page, PdfWriterObject* image, float x, float y, float w,
                   float h, uint32_t pw, uint32_t ph) {
  // One negative side asks for a value in the image's own proportions; two leave nothing to scale
  // from. Zero counts as a given size.
  if (w < 0 && h < 0)
    return record_error(doc, -EINVAL,
                        "Unable to determine image display dimensions, display_width and display_height are both < 0");
  // Has to come before the divisions below, which use either side as divisor.
  if (pw == 0 || ph == 0)
    return record_error(doc, -EINVAL, "Invalid image dimensions received, the loaded image appears to be empty.");
  // An image of 200 x 100 pixels with w = -1 and h = 50 gets w = 200 / 100 * 50 = 100.
  if (w < 0) w = static_cast<float>(pw) / static_cast<float>(ph) * h;
  else if (h < 0) h = static_cast<float>(ph) / static_cast<float>(pw) * w;
  return PlaceImage(doc, page, image, x, y, w, h);
}

// A raw image object; samples holds width x height x (3 or 1) bytes.
int add_raw_image(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float w, float h, uint32_t width,
                  uint32_t height, bool grey, const uint8_t* samples, size_t count) {
  // The object comes first because its number goes into the /Name entry of the dictionary.
  PdfWriterObject* image = AddObject(doc, kImage);
  if (image == nullptr) return doc->error_code;
  // Room for samples and dictionary is reserved at once, so the large append that follows does not
  // have to move the text. /Length is count + 1 because a ">" is written directly behind the
  // samples; the two must change together.
  const bool ok =
      image->text.reserve_more(count + 256) &&
      image->text.appendf("<<\r\n  /Type /XObject\r\n  /Name /Image%d\r\n  /Subtype /Image\r\n  /ColorSpace %s\r\n"
                          "  /Height %d\r\n  /Width %d\r\n  /BitsPerComponent 8\r\n  /Length %zu\r\n>>stream\r\n",
                          image->number, grey ? "/DeviceGray" : "/DeviceRGB", static_cast<int>(height),
                          static_cast<int>(width), count + 1) &&
      image->text.append(samples, count) && image->text.append(">\r\nendstream\r\n");
  if (!ok) return record_error(doc, -ENOMEM, "Unable to allocate %zu bytes memory for image", count + 256);
  return size_and_place(doc, page, image, x, y, w, h, width, height);
}

// Takes over where recognize_ppm stopped: one more line is read and dropped, and the samples begin
// right behind it.
int build_ppm(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float w, float h, const uint8_t* data,
              size_t length, const ImageHeader& hd) {
  size_t pos = hd.ppm_data_start;
  std::string line;
  bool valid = true;
  if (!ppm_line(data, length, pos, line, valid) || !valid)
    return record_error(doc, -EINVAL, "No byte-size line in PPM file");
  if (hd.width > kMaxSide || hd.height > kMaxSide)
    return record_error(doc, -EINVAL, "Invalid width/height in PPM file: %ux%u", hd.width, hd.height);
  // pos cannot pass length, so the subtraction does not wrap. Bytes beyond ppm_data_size are
  // ignored.
  if (length - pos < hd.ppm_data_size) return record_error(doc, -EINVAL, "Insufficient image data available");
  return add_raw_image(doc, page, x, y, w, h, hd.width, hd.height, hd.ppm_colour_space == 1, data + pos,
                       static_cast<size_t>(hd.ppm_data_size));
}

// Checks the header values that RecognizeImage merely stored, then turns the pixels into RGB rows
// from top to bottom for add_raw_image. The declared file size must equal length exactly.
int build_bmp(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float w, float h, const uint8_t* data,
              size_t length, const ImageHeader& hd) {
  if (length != hd.bmp_file_size) return record_error(doc, -EINVAL, "BMP file seems to have wrong length");
  if (hd.bmp_info_size != 40) return record_error(doc, -EINVAL, "Wrong BMP header: biSize");
  if (hd.bmp_compression != 0)
    return record_error(doc, -EINVAL, "Wrong BMP compression value: %d", static_cast<int>(hd.bmp_compression));
  if (hd.bmp_width < 1 || hd.bmp_width > static_cast<int32_t>(kMaxSide))
    return record_error(doc, -EINVAL, "BMP has invalid width: %d", hd.bmp_width);
  // Widened to 64 bits before the negation, so that no 32-bit height can overflow.
  const int64_t abs_height = hd.bmp_height < 0 ? -int64_t{hd.bmp_height} : int64_t{hd.bmp_height};
  if (hd.bmp_height == 0 || abs_height > kMaxSide)
    return record_error(doc, -EINVAL, "BMP has invalid height: %d", hd.bmp_height);
  if (hd.bmp_bits != 24 && hd.bmp_bits != 32)
    return record_error(doc, -EINVAL, "Unsupported BMP bitdepth: %d", static_cast<int>(hd.bmp_bits));
  // This check keeps the subtraction in the size test below from wrapping.
  if (hd.bmp_offset >= length) return record_error(doc, -EINVAL, "Invalid BMP image offset");
  const uint64_t width = static_cast<uint64_t>(hd.bmp_width), height = static_cast<uint64_t>(abs_height);
  const uint64_t bpp = hd.bmp_bits / 8u;
  // BMP rows are padded to a multiple of four bytes. A width of 5 at 24 bits has 15 bytes, and (15
  // + 3) with the two low bits cleared gives 16.
  const uint64_t stride = (width * bpp + 3) & ~uint64_t{3};
  if (length - hd.bmp_offset < stride * height) return record_error(doc, -EINVAL, "Wrong BMP image size");
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(width * height * 3);
  } catch (const std::bad_alloc&) {
    return record_error(doc, -ENOMEM, "Insufficient memory for bitmap");
  }
  const uint8_t* pixels = data + hd.bmp_offset;
  for (uint64_t r = 0; r < height; ++r) {
    for (uint64_t c = 0; c < width; ++c) {
      // Rows of 32-bit pixels are multiples of four already, so they are addressed without the
      // stride.
      const uint8_t* p = bpp == 3 ? pixels + r * stride + 3 * c : pixels + 4 * (r * width + c);
      uint8_t* q = rgb.data() + (r * width + c) * 3;
      // BMP stores blue, green, red, while /DeviceRGB expects red first. The fourth byte of a
      // 32-bit pixel is dropped.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  // A positive height means that the file starts with the bottom row, so the rows are mirrored; a
  // negative one is already in top-down order.
  if (hd.bmp_height > 0) {
    std::vector<uint8_t> row;
    try {
      row.resize(width * 3);
    } catch (const std::bad_alloc&) {
      return record_error(doc, -ENOMEM, "Unable to allocate memory for bitmap mirror");
    }
    // Swaps rows from both ends towards the middle. With 5 rows it exchanges 0 with 4 and 1 with
    // 3, and row 2 stays in place.
    for (uint64_t i = 0; i < height / 2; ++i) {
      uint8_t* a = rgb.data() + i * width * 3;
      uint8_t* b = rgb.data() + (height - 1 - i) * width * 3;
      std::memcpy(row.data(), a, row.size());
      std::memcpy(a, b, row.size());
      std::memcpy(b, row.data(), row.size());
    }
  }
  return add_raw_image(doc, page, x, y, w, h, static_cast<uint32_t>(width), static_cast<uint32_t>(height), false,
                       rgb.data(), rgb.size());
}

// Passes the compressed data on without inflating it: the IDAT chunks are joined and stored under
// /FlateDecode, and the predictor entry makes the reader undo the PNG row filters. This limits it
// to colour types without an alpha channel, as interleaved alpha samples would have to be split
// off first.
int build_png(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float w, float h, const uint8_t* data,
              size_t length, const ImageHeader& hd) {
  int colours = 0;
  // A palette image has one index per pixel, so it counts as one component just as grey does. The
  // value becomes /Colors and must agree with the stored rows.
  if (hd.colour_type == 0 || hd.colour_type == 3) colours = 1;
  else if (hd.colour_type == 2) colours = 3;
  else return record_error(doc, -EINVAL, "PNG has unsupported color type: %d", hd.colour_type);
  // The stored stream's predictor describes rows in order only.
  if (hd.interlace != 0) return record_error(doc, -EINVAL, "Interlaced PNG files are not supported");
  std::vector<uint8_t> palette;
  bool have_palette = false;
  std::vector<uint8_t> idat;
  // The chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its data
  // and a 4-byte checksum, which is skipped without being verified. The header chunk with 13 data
  // bytes has d = 16 and leads to p = 16 + 13 + 4 = 33.
  size_t p = 8;
  for (;;) {
    const size_t d = p + 8;
    // length is tested first so that length - 4 cannot wrap. Once this passes, length and type of
    // the chunk can be read, and the next test can subtract d + 4. A file that ends without IEND
    // fails here.
    if (length < 4 || d > length - 4) return record_error(doc, -EINVAL, "PNG file too short");
    const size_t chunk = be32(data + p);
    if (chunk > length - d - 4)
      return record_error(doc, -EINVAL, "PNG chunk exceeds file: %d vs %ld", static_cast<int>(chunk),
                          static_cast<long>(length - d - 4));
    const uint8_t* type = data + p + 4;
    if (std::memcmp(type, "PLTE", 4) == 0) {
      // Just indexed images need the palette. In an RGB image the chunk is a mere suggestion for
      // display and is skipped; with grey it is an error.
      if (hd.colour_type == 3) {
        if (have_palette) return record_error(doc, -EINVAL, "PNG contains multiple palette chunks");
        if (chunk % 3 != 0)
          return record_error(doc, -EINVAL, "PNG format error: palette chunk length is not divisbly by 3!");
        const size_t entries = chunk / 3;
        if (entries < 1 || entries > 256)
          return record_error(doc, -EINVAL, "PNG palette length invalid: %zd", static_cast<ssize_t>(entries));
        try {
          palette.assign(data + d, data + d + chunk);
        } catch (const std::bad_alloc&) {
          return record_error(doc, -ENOMEM, "Could not allocate memory for indexed color palette (%zu bytes)", chunk);
        }
        have_palette = true;
      } else if (hd.colour_type != 2 && hd.colour_type != 6) {
        return record_error(doc, -EINVAL, "Unexpected palette chunk for color type %d", hd.colour_type);
      }
    } else if (std::memcmp(type, "IDAT", 4) == 0 && chunk > 0) {
      try {
        // The compressed stream may be cut at arbitrary places across IDAT chunks, so the parts
        // have to be joined in file order before they make sense.
        idat.insert(idat.end(), data + d, data + d + chunk);
      } catch (const std::bad_alloc&) {
        return record_error(doc, -ENOMEM, "No memory for PNG data");
      }
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    if (chunk >= length) return record_error(doc, -EINVAL, "PNG chunk length larger than file");
    p = d + chunk + 4;
  }
  if (idat.empty()) return record_error(doc, -EINVAL, "PNG file has zero length");
  std::string space;
  if (hd.colour_type == 0) space = "/DeviceGray";
  else if (hd.colour_type == 2) space = "/DeviceRGB";
  else {
    if (!have_palette) return record_error(doc, -EINVAL, "Indexed PNG contains no palette");
    // PDF wants the highest index, not the number of entries: a palette of 768 bytes has 256
    // colours and gives 255. The colours follow as a hex string, six digits each.
    c_append(space, "[ /Indexed\r\n  /DeviceRGB\r\n  %zu\r\n  <", palette.size() / 3 - 1);
    for (size_t i = 0; i < palette.size(); i += 3)
      c_append(space, "%02X%02X%02X ", palette[i], palette[i + 1], palette[i + 2]);
    space += ">\r\n]";
  }
  const size_t buffer = idat.size() + space.size() + 1024;
  PdfWriterObject* image = AddObject(doc, kImage);
  if (image == nullptr) return doc->error_code;
  // The depth and width from the PNG header are repeated in /DecodeParms, because the predictor
  // needs them to find the row boundaries. Here /Length is the exact IDAT size, and the line end
  // before endstream is not counted.
  const bool ok =
      image->text.reserve_more(buffer) &&
      image->text.appendf(
          "<<\r\n  /Type /XObject\r\n  /Name /Image%d\r\n  /Subtype /Image\r\n  /ColorSpace %s\r\n  /Width %u\r\n"
          "  /Height %u\r\n  /Interpolate true\r\n  /BitsPerComponent %u\r\n  /Filter /FlateDecode\r\n"
          "  /DecodeParms << /Predictor 15 /Colors %d /BitsPerComponent %u /Columns %u >>\r\n  /Length %zu\r\n"
          ">>stream\r\n",
          image->number, space.c_str(), hd.width, hd.height, unsigned{hd.bit_depth}, colours, unsigned{hd.bit_depth},
          hd.width, idat.size()) &&
      image->text.append(idat.data(), idat.size()) && image->text.append("\r\nendstream\r\n");
  if (!ok) return record_error(doc, -ENOMEM, "Unable to allocate PNG data %zu", buffer);
  return size_and_place(doc, page, image, x, y, w, h, hd.width, hd.height);
}

// Stores the whole JPEG file as it is, since /DCTDecode lets the reader decode it. Just the size
// and the component count come from the header that recognize_jpeg parsed.
int build_jpeg(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float w, float h, const uint8_t* data,
               size_t length, const ImageHeader& hd) {
  PdfWriterObject* image = AddObject(doc, kImage);
  if (image == nullptr) return doc->error_code;
  const bool ok =
      image->text.reserve_more(length + 512) &&
      image->text.appendf("<<\r\n  /Type /XObject\r\n  /Name /Image%d\r\n  /Subtype /Image\r\n  /ColorSpace %s\r\n"
                          "  /Width %d\r\n  /Height %d\r\n  /BitsPerComponent 8\r\n  /Filter /DCTDecode\r\n"
                          "  /Length %zu\r\n>>stream\r\n",
                          image->number, hd.components == 1 ? "/DeviceGray" : "/DeviceRGB",
                          static_cast<int>(hd.width), static_cast<int>(hd.height), length) &&
      image->text.append(data, length) && image->text.append("\r\nendstream\r\n");
  if (!ok) return record_error(doc, -ENOMEM, "Unable to allocate %zu bytes memory for image", length + 512);
  return size_and_place(doc, page, image, x, y, w, h, hd.width, hd.height);
}

}  // namespace

// Tells the format by the leading bytes and reads the header fields without touching pixel data.
// The header is reset first, so fields of other formats are zero. format is set before the
// detailed checks and thus names the detected type even when they fail.
int RecognizeImage(PdfWriterDocument* doc, const uint8_t* data, size_t length, ImageHeader& h) {
  h = ImageHeader{};
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (length >= 8 && std::memcmp(data, kPngSignature, 8) == 0) {
    h.format = kPng;
    if (length < 16) return recognition_error(doc, "PNG file too short");
    if (std::memcmp(data + 12, "IHDR", 4) != 0) return recognition_error(doc, "Failed to read PNG file header");
    // The header chunk's data starts at 16, and the last field read is at 28, hence 29 bytes.
    if (length < 29) return recognition_error(doc, "PNG file too short");
    h.width = be32(data + 16);
    h.height = be32(data + 20);
    h.bit_depth = data[24];
    h.colour_type = data[25];
    h.compression = data[26];
    h.filter = data[27];
    h.interlace = data[28];
    if (h.compression != 0) return recognition_error(doc, "Deflate wrong in PNG header");
    if (h.bit_depth == 0) return recognition_error(doc, "PNG file has zero bit depth");
    return 0;
  }
  if (length < 2) return recognition_error(doc, "Unknown file format");
  if (data[0] == 'B' && data[1] == 'M') {
    h.format = kBmp;
    // 34 is the two signature bytes plus the 32 header bytes read below, the last of them at b +
    // 31.
    if (length < 34) return recognition_error(doc, "File is too short");
    const uint8_t* b = data + 2;
    h.bmp_file_size = le32(b);
    h.bmp_reserved = le32(b + 4);
    h.bmp_offset = le32(b + 8);
    h.bmp_info_size = le32(b + 12);
    h.bmp_width = static_cast<int32_t>(le32(b + 16));
    h.bmp_height = static_cast<int32_t>(le32(b + 20));
    h.bmp_planes = static_cast<uint16_t>(b[24] | (b[25] << 8));
    h.bmp_bits = static_cast<uint16_t>(b[26] | (b[27] << 8));
    h.bmp_compression = le32(b + 28);
    if (h.bmp_width < 0) return recognition_error(doc, "BMP has negative width");
    // INT32_MIN has no positive counterpart in 32 bits, so the negation below would overflow.
    if (h.bmp_height == INT32_MIN) return recognition_error(doc, "BMP height overflow");
    h.width = static_cast<uint32_t>(h.bmp_width);
    h.height = static_cast<uint32_t>(h.bmp_height < 0 ? -h.bmp_height : h.bmp_height);
    return 0;
  }
  if (data[0] == 0xFF && data[1] == 0xD8) {
    h.format = kJpeg;
    return recognize_jpeg(doc, data, length, h);
  }
  if (data[0] == 'P' && (data[1] == '6' || data[1] == '5')) {
    h.format = kPpm;
    return recognize_ppm(doc, data, length, h);
  }
  return recognition_error(doc, "Unknown file format");
}

// Ties an image to one page and draws it there, returning the position of the new content stream
// or a negative code. A null page means the page added last. x and y give the lower left corner in
// an unrotated page.
int PlaceImage(PdfWriterDocument* doc, PdfWriterObject* page, PdfWriterObject* image, float x, float y, float width,
               float height) {
  if (page == nullptr) page = doc->last_of_kind[kPage];
  if (page == nullptr || page->kind != kPage) return record_error(doc, -EINVAL, "Invalid pdf page");
  if (image == nullptr || image->kind != kImage)
    return record_error(doc, -EINVAL, "adding an image, but wrong object type %d", image != nullptr ? image->kind : -1);
  if (image->placed_on != nullptr) return record_error(doc, -EEXIST, "image already on a page");
  // write_page goes by this pointer to list the image among the page's resources; without it the
  // name in the Do operator would not resolve.
  image->placed_on = page;
  // An image fills the unit square, so the matrix scales it to width x height and moves it to (x,
  // y). q and Q keep that matrix from affecting later streams of the page.
  const std::string text = c_format("q %f 0 0 %f %f %f cm /Image%d Do Q", double{width}, double{height}, double{x},
                                    double{y}, image->number);
  return AddContentStream(doc, page, text.c_str());
}

// Recognises the data and hands it to the builder for its format, which copies what it needs into
// an image object. The caller keeps its buffer and may free it afterwards.
int AddImageData(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float displayWidth,
                 float displayHeight, const uint8_t* data, size_t length) {
  ImageHeader header;
  // Null data is treated as empty, so RecognizeImage reports an unknown format without reading
  // through the pointer.
  if (data == nullptr) length = 0;
  const int recognized = RecognizeImage(doc, data, length, header);
  if (recognized != 0) return recognized;
  switch (header.format) {
    case kPng:
      return build_png(doc, page, x, y, displayWidth, displayHeight, data, length, header);
    case kJpeg:
      return build_jpeg(doc, page, x, y, displayWidth, displayHeight, data, length, header);
    case kPpm:
      return build_ppm(doc, page, x, y, displayWidth, displayHeight, data, length, header);
    case kBmp:
      return build_bmp(doc, page, x, y, displayWidth, displayHeight, data, length, header);
    default:
      return recognition_error(doc, "Unknown file format");
  }
}

int AddImageFile(PdfWriterDocument* doc, PdfWriterObject* page, float x, float y, float displayWidth,
                 float displayHeight, const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    const int e = errno;
    return record_error(doc, -e, "Unable to open %s: %s", path, std::strerror(e));
  }
  struct stat st {};
  if (::fstat(fileno(file), &st) != 0) {
    const int e = errno;
    std::fclose(file);
    return record_error(doc, -e, "Unable to access %s: %s", path, std::strerror(e));
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // malloc(0) may return null, which would look like a lack of memory, so an empty file asks for
  // one byte.
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
  if (bytes == nullptr) {
    std::fclose(file);
    return record_error(doc, -ENOMEM, "Unable to allocate: %d", static_cast<int>(size));
  }
  // A short read at the end of the file need not set errno. Clearing it first lets that case be
  // told apart and reported as EIO.
  errno = 0;
  if (std::fread(bytes, 1, size, file) != size) {
    // Saved before free and fclose, which may change errno.
    const int e = errno != 0 ? errno : EIO;
    std::free(bytes);
    std::fclose(file);
    return record_error(doc, -e, "Unable to read full data: %s", path);
  }
  std::fclose(file);
  const int result = AddImageData(doc, page, x, y, displayWidth, displayHeight, bytes, size);
  std::free(bytes);
  return result;
}

}  // namespace tavrin::ext::pdf
