// ExecuteCentroidsLab: recolours one picture to a palette file, every pixel
// that is not fully transparent to its nearest palette colour in CIELAB.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/palette.h"
#include "core/args.hpp"
#include "core/export.hpp"
#include "pixels/colour_space/colour_space.hpp"
#include "pixels/colour_space/data_file.hpp"
#include "pixels/palette/fanout.hpp"

namespace tavrin::ext {
namespace {

// ExecuteCentroidsLabParams.
constexpr std::size_t kWidth = TAVRIN_PALETTE_EXECUTE_WIDTH, kHeight = TAVRIN_PALETTE_EXECUTE_HEIGHT,
                      kCentroidCount = TAVRIN_PALETTE_EXECUTE_CENTROID_COUNT;

// A data file in the folder the scripts pass: bare when the folder is empty,
// appended when it ends in a separator, else joined with "/". A trailing "\"
// counts as a separator, as in the program's other file-name helpers.
std::string in_folder(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/') return folder + name;
  if (last == '\\') return folder.substr(0, folder.size() - 1) + "/" + name;
  return folder + "/" + name;
}

struct PaletteColour {
  Rgb8 rgb;
  Lab lab;
};

double execute(const void* params, const char* folderText, void* pixelsArg) {
  if (params == nullptr || folderText == nullptr || pixelsArg == nullptr) return -1;
  const Block block(params);
  const int32_t width = block.i32(kWidth), height = block.i32(kHeight), count = block.i32(kCentroidCount);
  if (!picture_size_ok(width, height) || count <= 0) return -1;
  const std::string folder(folderText);

  std::shared_ptr<const LabTable> keptTable;
  if (LoadKeptLabTable(in_folder(folder, TAVRIN_COLOUR_LAB_TABLE_FILE), keptTable) != LabTableLoad::Ok) return -1;
  const LabTable& table = *keptTable;
  std::vector<uint8_t> file;
  const uint64_t expected = uint64_t{8} * static_cast<uint64_t>(count);
  if (ReadDataFile(in_folder(folder, TAVRIN_PALETTE_CENTROID_COLOURS_FILE), file,
                   [&](uint64_t size) { return size == expected; }) != DataFileRead::Ok) {
    return -1;
  }

  std::vector<PaletteColour> palette(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    double value;
    std::memcpy(&value, file.data() + 8 * i, 8);
    palette[i].rgb = SplitColourValue(value);
    palette[i].lab = LabFromTable(table, palette[i].rgb.r, palette[i].rgb.g, palette[i].rgb.b);
  }

  const uint64_t pixelCount = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  uint8_t* pixels = static_cast<uint8_t*>(pixelsArg);
  std::vector<uint8_t> out(pixelCount * 4);
  palette::RunBlocks(pixelCount, [&](uint64_t, uint64_t begin, uint64_t end) {
    // Neighbouring pixels often share a table cell: reuse the last answer.
    uint32_t lastKey = UINT32_MAX;
    const PaletteColour* lastColour = nullptr;
    for (uint64_t i = begin; i < end; ++i) {
      const uint8_t* src = pixels + i * 4;
      uint8_t* dst = out.data() + i * 4;
      std::memcpy(dst, src, 4);
      if (src[3] == 0) continue;
      const uint32_t key = LabIndex(src[0], src[1], src[2]);
      if (key != lastKey) {
        const Lab lab = LabFromTableIndex(table.bytes.data(), key);
        double best = 999999999.0;
        lastColour = &palette[0];
        for (const PaletteColour& c : palette) {
          const double d = LabDistanceSquared(lab, c.lab);
          if (d < best) {
            best = d;
            lastColour = &c;
          }
        }
        lastKey = key;
      }
      dst[0] = lastColour->rgb.r;
      dst[1] = lastColour->rgb.g;
      dst[2] = lastColour->rgb.b;
    }
  });
  std::memcpy(pixels, out.data(), out.size());
  return 1;
}

}  // namespace

TAVRIN_EXPORT double ExecuteCentroidsLab(void* params, const char* folder, void* pixels) {
  return guarded(-1.0, [&] { return execute(params, folder, pixels); });
}

}  // namespace tavrin::ext
