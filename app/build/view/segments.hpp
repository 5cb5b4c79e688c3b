#pragma once
// The back stitches of a build tab as line segments: extraction when the
// project opens, drawing, the hover highlight, the hit test and its info box.
#include <cstdint>
#include <optional>
#include <string>

namespace tavrin {

struct Controller;
struct BuildTab;
struct CatalogueState;
struct ColourSchemeState;
struct SettingsState;

// Capacity of the segment list for a w x h back-stitch picture: twice the
// half-stitch lattice nodes, at most kMaxBackStitchSegments.
inline constexpr int64_t kMaxBackStitchSegments = 262144;
int64_t back_stitch_segment_capacity(int64_t w, int64_t h);

// The segment under the pointer: its visible piece in drawing pixels, its
// colour 0xBBGGRR, and whether each end is the segment's own end (not a cut).
struct BackStitchHit {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t colour = 0;
  bool ownStart = true, ownEnd = true;
};

// A clip rectangle in drawing pixels, in force when right > left. With cut
// false the drawing only skips the segments wholly outside it (the pixels
// are left to the runtime's clip).
struct ClipRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool cut = true;
  bool active() const;
};

// Draws every segment of the active tab: a line of lineWidth in its own
// colour (colorOverride -1) or in colorOverride, at alpha, with discs at its
// own ends from a width of 3; cut to clip when it is active, else culled
// against view 1 grown by the width. Leaves the draw alpha at 1 (untouched
// when the tab has no segments).
void build_draw_back_stitch_segments(BuildTab& t, double originX, double originY, double cellSize,
                                     double lineWidth, double colorOverride, double alpha,
                                     ClipRect clip = {});
// The hover highlight: a red band borderWidth wide on each side, then the
// piece in its colour.
void build_draw_back_stitch_highlight(const std::optional<BackStitchHit>& hit, double lineWidth,
                                      double borderWidth);
// The segment nearest the pointer within max(lineWidth / 2 + 2, 5) pixels; a
// later segment wins a tie.
std::optional<BackStitchHit> build_find_back_stitch(BuildTab& t, double originX, double originY,
                                                    double cellSize, double lineWidth, ClipRect clip = {});
// The same at an explicit pointer position.
std::optional<BackStitchHit> build_find_back_stitch_at(BuildTab& t, double mouseX, double mouseY,
                                                       double originX, double originY, double cellSize,
                                                       double lineWidth, ClipRect clip = {});
// The info box's two lines for a colour: "<n>.) Back stitch - <name>" and
// "DMC <number>", or "Back stitch" and "" for a colour no table knows.
struct BackStitchInfoText {
  std::string title, text;
};
BackStitchInfoText build_back_stitch_info_text(const BuildTab& t, const CatalogueState& catalogue,
                                               uint32_t colour);
// Draws the info box of a hit with its text at (x, y).
void build_draw_back_stitch_info(const ColourSchemeState& schemes, const SettingsState& settings, const BuildTab& t,
                                 const CatalogueState& catalogue,
                                 const std::optional<BackStitchHit>& hit, double x, double y);

}  // namespace tavrin
