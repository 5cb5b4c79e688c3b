#pragma once
// The sheets of one chart export: finding them in the page folder and putting
// them in printing order.
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::ext::pdf {

enum class SheetClass { cover0, cover1, preview, symbol_key, chart };

// The class of a sheet by its file name (the part after the last "/" or "\").
SheetClass ClassifySheet(const std::string& path);

// The ".png" files of folder (any case of the extension; scratch ".rgb.png"
// files and folders left out) as folder + "/" + name, sorted by name.
std::vector<std::string> ListSheetFiles(const std::string& folder);

// Printing order: cover 0, cover 1, preview, chart sheets, symbol key sheets
// (each group sorted by full path). Empty when there is no cover sheet 0.
std::vector<std::string> OrderSheets(const std::vector<std::string>& paths);

// Liang-Barsky clipping of a segment to a window; visible from t0 to t1.
struct Clip {
  bool visible = false;
  double t0 = 0, t1 = 1;
};
Clip ClipSegmentToSheet(double x1, double y1, double x2, double y2, double left, double top, double right,
                        double bottom);

// True when the file is a PNG the writer can embed as it is: 8-bit RGB, or
// 8-bit indexed with one palette before its data, not interlaced, no
// transparency chunk, sides of 1 to 16384, every chunk whole with a matching
// CRC and IEND last. Anything else goes through ConvertPngToRgb.
bool IsEmbeddablePng(const std::string& path);

// Decodes the PNG at source and writes it as an 8-bit RGB PNG to destination,
// transparent pixels composited over white.
enum class ConvertResult { ok, decode_failed, write_failed };
ConvertResult ConvertPngToRgb(const std::string& source, const std::string& destination);

}  // namespace tavrin::ext::pdf
