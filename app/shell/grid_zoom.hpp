#pragma once
// The grid toggle, the zoom steps of the three zoomable surfaces and the
// stitch finder's size table.
#include <optional>

namespace tavrin {

struct Controller;

// Flips the active tab's grid; on an image tab, switching it off with the
// Resample panel open also centres the chart and closes the panel.
void toggle_grid(Controller& c);
// One zoom step of the active tab: the image canvas (fromWorkArea: the
// point under the pointer stays; fineStep: factors 1.1 / 0.9), the preview,
// or the build chart (fromWorkArea: the inspect window's block stays centred).
void zoom_in_zoom_out(Controller& c, bool zoomIn, bool fromWorkArea = false, bool fineStep = false);
// The stitch finder's height and width for a cell size of 1-32; none for any
// other size.
std::optional<double> get_stitch_finder_height(double cellSize);
std::optional<double> get_stitch_finder_width(double cellSize);

inline constexpr double kImageZoomMax = 100;
inline constexpr double kPreviewZoomMax = 1000;
inline constexpr double kBuildCellMin = 2, kBuildCellMax = 32;

}  // namespace tavrin
