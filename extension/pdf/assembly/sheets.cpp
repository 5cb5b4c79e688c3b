/*
 * Finds the PNG sheets of a chart export, puts them in printing order and gets them ready for
 * embedding. Paths go from the folder listing through the name classes into the ordered list. A
 * sheet then either passes the chunk check as it is, or is decoded, flattened over white and
 * written again as RGB. What the conversion keeps between calls, its buffers and the zlib level,
 * belongs to the thread, so different sheets can be worked on in parallel. The segment clipper is
 * plain arithmetic without state.
 */
#include "pdf/assembly/sheets.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>
#include <zlib.h>

#include "api/pdf.h"
#include "core/args.hpp"
#include "imaging/imaging.hpp"

// The zlib level of this thread's PNG writes (platform/stb).
extern "C" thread_local int tavrin_png_zlib_level;

namespace tavrin::ext::pdf {
namespace {

// Changes ASCII letters only, so the result does not depend on the locale and UTF-8 bytes pass
// unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ends_with(const std::string& s, const std::string& tail) {
  // The size test must come first, or the subtraction would wrap for a short name.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Compares the lowercased file name alone. A name that fits no other class counts as a chart, so
// an unrelated PNG in the folder becomes a chart page.
SheetClass ClassifySheet(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  const std::string name = lower(cut == std::string::npos ? path : path.substr(cut + 1));
  if (name == "dmc information_0.png" || name == "dmc_information_0.png") return SheetClass::cover0;
  if (name == "dmc information_1.png" || name == "dmc_information_1.png") return SheetClass::cover1;
  if (name == "preview.png") return SheetClass::preview;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  if (name.rfind("symbol key_", 0) == 0) return SheetClass::symbol_key;
  return SheetClass::chart;
}

std::vector<std::string> ListSheetFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as one without PNG files.
  if (dir == nullptr) return {};
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // Scratch copies end in ".png" too; without the second test, copies from an earlier run would
    // come back as sheets.
    if (!ends_with(lower(name), ".png") || ends_with(name, TAVRIN_PDF_SCRATCH_SUFFIX)) continue;
    struct stat st {};
    // An entry whose stat fails is kept, so the later steps report it instead of the page silently
    // going missing.
    if (::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.push_back(name);
  }
  ::closedir(dir);
  // readdir gives no fixed order. The sort is by bytes, so "a_10.png" comes before "a_2.png".
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& n : names) paths.push_back(folder + "/" + n);
  return paths;
}

std::vector<std::string> OrderSheets(const std::vector<std::string>& paths) {
  std::string cover0, cover1, preview;
  std::vector<std::string> charts, keys;
  for (const std::string& p : paths) {
    // Covers and preview hold one path each: if two names fall into the same class, the later one
    // in paths replaces the earlier.
    switch (ClassifySheet(p)) {
      case SheetClass::cover0: cover0 = p; break;
      case SheetClass::cover1: cover1 = p; break;
      case SheetClass::preview: preview = p; break;
      case SheetClass::symbol_key: keys.push_back(p); break;
      case SheetClass::chart: charts.push_back(p); break;
    }
  }
  if (cover0.empty()) return {};
  std::sort(charts.begin(), charts.end());
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> order{cover0};
  if (!cover1.empty()) order.push_back(cover1);
  if (!preview.empty()) order.push_back(preview);
  order.insert(order.end(), charts.begin(), charts.end());
  order.insert(order.end(), keys.begin(), keys.end());
  return order;
}

// Each side of the window gives a direction p and a distance q, and the segment crosses that side
// at q / p. From x 2 to 6 with the right side at 4, p is 4 and q is 2, so t1 becomes 0.5.
Clip ClipSegmentToSheet(double x1, double y1, double x2, double y2, double left, double top, double right,
                        double bottom) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
  Clip c;
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is wholly outside when q is negative, and kept
    // when it lies on the edge. This also avoids a division by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return Clip{};
      continue;
    }
    const double u = q[i] / p[i];
    // A negative p means the segment enters across this side, which can only raise t0; a positive
    // p means it leaves, which can only lower t1. Once they pass each other nothing is visible.
    if (p[i] < 0) {
      if (u > c.t1) return Clip{};
      if (u > c.t0) c.t0 = u;
    } else {
      if (u < c.t0) return Clip{};
      if (u < c.t1) c.t1 = u;
    }
  }
  c.visible = true;
  return c;
}

namespace {

// 8-bit RGBA of a PNG: libpng first (its row filters and inflate are much
// faster), stb_image for anything it does not take.
bool decode_rgba(const std::string& source, int& w, int& h, std::vector<unsigned char>& rgba) {
  if (auto reader = platform::imaging::PictureReader::open(source)) {
    platform::imaging::Frame frame;
    // The size is checked before the casts to int and the multiplications below.
    if (reader->read_pixels(frame) && picture_size_ok(frame.width, frame.height)) {
      w = static_cast<int>(frame.width);
      h = static_cast<int>(frame.height);
      if (frame.layout == platform::imaging::Layout::Rgba8) {
        rgba = std::move(frame.pixels);
      } else {
        // The other layout is read as two bytes a pixel, grey then alpha; the grey is repeated
        // into all three colours.
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        rgba.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
          rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = frame.pixels[2 * i];
          rgba[4 * i + 3] = frame.pixels[2 * i + 1];
        }
      }
      return true;
    }
  }
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (in == nullptr) return false;
  int channels = 0;
  // The 4 asks for RGBA whatever the file holds, so the copy below can count on four bytes a
  // pixel.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_file(in, &w, &h, &channels, 4), stbi_image_free);
  std::fclose(in);
  if (!pixels || !picture_size_ok(w, h)) return false;
  rgba.assign(pixels.get(), pixels.get() + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  return true;
}

}  // namespace

// Walks the chunks from the signature to IEND without inflating the image data. False is no error;
// it only sends the sheet to conversion.
bool IsEmbeddablePng(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return false;
  std::vector<unsigned char> bytes;
  unsigned char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.insert(bytes.end(), block, block + n);
  const bool read = std::ferror(in) == 0;
  std::fclose(in);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // 8 bytes of signature plus 25 for the header chunk: 13 of data and 12 of length, type and CRC.
  if (!read || bytes.size() < 8 + 25 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
  const auto be32 = [&](size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
           bytes[at + 3];
  };
  bool header = false, data = false, indexed = false, palette = false;
  // The length check below keeps at from passing the end, so this subtraction cannot wrap.
  for (size_t at = 8; bytes.size() - at >= 12;) {
    const uint32_t length = be32(at);
    // Compared by subtraction, since adding a huge announced length could overflow.
    if (length > bytes.size() - at - 12) return false;
    const unsigned char* type = bytes.data() + at + 4;
    const unsigned char* body = type + 4;
    // The CRC covers the type and the data but not the length field, hence length + 4 starting at
    // type.
    if (crc32(crc32(0, nullptr, 0), type, length + 4) != be32(at + 8 + length)) return false;
    if (!header) {
      // IHDR first: width, height, depth 8, colour type 2 (RGB) or 3
      // (indexed), deflate, filter method 0, no interlace.
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
      const uint32_t w = be32(at + 8), h = be32(at + 12);
      if (w < 1 || h < 1 || w > 16384 || h > 16384 || body[8] != 8 || (body[9] != 2 && body[9] != 3) ||
          body[10] != 0 || body[11] != 0 || body[12] != 0)
        return false;
      indexed = body[9] == 3;
      header = true;
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      return false;  // a colour key means transparency: composited instead
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      // One palette of 1 to 256 entries, before the data.
      if (palette || data || length == 0 || length % 3 != 0 || length > 3 * 256) return false;
      palette = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (indexed && !palette) return false;
      // Empty IDAT chunks are allowed, but at least one must hold data.
      data = data || length > 0;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      // IEND must end exactly at the last byte; a file with anything behind it is converted
      // instead.
      return data && at + 12 + length == bytes.size();
    }
    // Other chunks are passed over once their CRC matches. The 13-byte header at 8 leads to the
    // next chunk at 33.
    at += 12 + length;
  }
  return false;
}

ConvertResult ConvertPngToRgb(const std::string& source, const std::string& destination) {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  if (!decode_rgba(source, w, h, rgba)) return ConvertResult::decode_failed;
  const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Kept per thread: fresh multi-megabyte blocks for every sheet cost more
  // in page faults than the conversion itself.
  thread_local std::vector<unsigned char> rgb, png;
  rgb.resize(pixels * 3);
  const unsigned char* s = rgba.data();
  unsigned char* d = rgb.data();
  for (size_t i = 0; i < pixels; ++i, s += 4, d += 3) {
    // Opaque pixels are copied. Others are blended with 255, and the 127 rounds to nearest: black
    // at alpha 128 gives (0 + 32385 + 127) / 255 = 127.
    const unsigned a = s[3];
    if (a == 255) {
      d[0] = s[0], d[1] = s[1], d[2] = s[2];
    } else {
      // Over white paper: a transparent pixel prints as paper, not black.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<unsigned char>((s[k] * a + 255u * (255u - a) + 127u) / 255u);
    }
  }
  rgba = {};
  // The sink only appends, so bytes of this thread's previous sheet must go first.
  png.clear();
  // The copy is read back at once and embedded as it is: speed over size.
  tavrin_png_zlib_level = 1;
  auto sink = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  };
  const int encoded = stbi_write_png_to_func(sink, &png, w, h, 3, rgb.data(), w * 3);
  // Reset before the result is checked, so the level does not stay set for this thread's later
  // writes on the failure path either.
  tavrin_png_zlib_level = 0;
  if (encoded == 0 || png.empty()) return ConvertResult::write_failed;
  std::FILE* out = std::fopen(destination.c_str(), "wb");
  if (out == nullptr) return ConvertResult::write_failed;
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // fclose writes out what is still buffered, so a full disk may show only here.
  const bool closed = std::fclose(out) == 0;
  return written && closed ? ConvertResult::ok : ConvertResult::write_failed;
}

}  // namespace tavrin::ext::pdf
