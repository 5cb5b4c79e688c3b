#pragma once
// The build project file (magic "BUILD"): the settings object with the colour
// tables, the unpadded chart's three layers and the padded chart's completed
// and searched buffers, raw.
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/owned.hpp"
#include "project/validate.hpp"

namespace tavrin {

// The thread catalogue's entry for one colour, as the files list it.
struct ThreadInfo {
  std::string descr, dmc, hex;
};
// The catalogue's colour -> entry map (mapAllColorsToInfo) as a plain table,
// for scans that look up every pixel.
using ThreadTable = std::unordered_map<uint32_t, ThreadInfo>;
ThreadTable thread_table(rt::DsMap mapAllColorsToInfo);
// The first colour of the catalogue's iteration order whose "DMC" text is
// "310" (the black thread); nothing when none is.
std::optional<uint32_t> thread_310_colour(rt::DsMap mapAllColorsToInfo);

// What a caller hands the writer; the writer only reads it.
struct BuildSaveRequest {
  rt::Buffer buffMain, buffPart, buffBack, buffCompleted, buffSearched;  // none when absent
  int mainWidth = 0, mainHeight = 0;  // the padded chart
  int partWidth = -1, partHeight = -1, backWidth = -1, backHeight = -1;
  int padLeft = 0, padTop = 0, padRight = 0, padBottom = 0;
  bool allowPadding = false, togglePadding = false, searchedStitchesFlash = false;
  double lastRecTopLeftX = 0, lastRecTopLeftY = 0;
  bool toggleChangeTemplate = false, toggleShowSquaresStitches = false;
  double backgroundColor = 0xFFFFFF;
};

// The colour tables of a chart: symbols in the order colours are first met.
struct ColourTables {
  std::vector<uint32_t> colours;  // colours[symbol]
  std::vector<std::optional<ThreadInfo>> info;  // info[symbol], none without a catalogue entry
  void add(uint32_t colour, const ThreadTable& threads);
  bool has(uint32_t colour) const { return index.contains(colour); }
  std::unordered_map<uint32_t, int> index;
};
// The tables build_save_file writes: full-stitch cells (any alpha) row by
// row, then opaque quarter-stitch pixels, then opaque back-stitch pixels.
ColourTables build_colour_tables(const BuildSaveRequest& r, const ThreadTable& threads);
// The four colour-table keys of the settings object, written into m.
void put_colour_tables(rt::DsMap m, const ColourTables& t);

// The settings object's JSON text for a request and its tables.
std::string build_file_json(const BuildSaveRequest& r, const ColourTables& t);
// The file's bytes, in one new buffer the caller frees.
rt::Buffer build_file_bytes(const BuildSaveRequest& r, const ThreadTable& threads);
bool build_save_file(const std::string& path, const BuildSaveRequest& r, rt::DsMap mapAllColorsToInfo);

// What the reader gives, checked and repaired: MAIN of uw x uh x 4 bytes;
// CMPL and SRCH of W x H x 4 bytes (zero-filled when the file has none);
// PART and BACK of 2uw x 2uh and 8uw x 8uh pixels (zero-filled when the
// file's do not fit) while uw and uh are at most 500, else none and sizes -1.
struct BuildFileContents {
  BuildMeta meta;
  int partWidth = -1, partHeight = -1, backWidth = -1, backHeight = -1;
  Owned<rt::Buffer> buff_main_stitch, buff_partial_stitch, buff_back_stitch, buff_completed, buff_searched;
  uint32_t version = 0;
};

std::string build_read_file(std::span<const uint8_t> bytes, uint32_t newest, BuildFileContents& out);
// As image_load_file, for a build project file.
std::optional<BuildFileContents> build_load_file(const std::string& path, std::string* why = nullptr);

}  // namespace tavrin
