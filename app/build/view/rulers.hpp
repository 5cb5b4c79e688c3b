#pragma once
// The rulers of the build tab's work area: numbered bars along the top and
// the left of view 1 and the four centre markers on the chart's outline.
namespace tavrin {

struct BuildTab;
struct ColourSchemeState;
struct SettingsState;

inline constexpr const char* kRulerFont = "fnt_ruler";
inline constexpr const char* kInterfaceFont = "fnt_text";

// Draws the markers always and the bars, numbers and ticks while
// stitchCellSize is above 2, at the current draw alpha. Leaves the interface
// font, left and top alignment.
void build_draw_bars_coordinates_triangles(const BuildTab& t, const ColourSchemeState& schemes,
                                           const SettingsState& settings, double centreColumn,
                                           double centreRow, double stitchCellSize);

}  // namespace tavrin
