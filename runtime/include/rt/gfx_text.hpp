#pragma once
// TrueType fonts and text drawing: alignment, "\n" line breaks, wrapping,
// four-colour and transformed text, and the metrics.
#include <string>
#include <string_view>

#include "rt/gfx_colour.hpp"
#include "rt/handles.hpp"

namespace rt {

inline constexpr int fa_left = 0;
inline constexpr int fa_center = 1;
inline constexpr int fa_right = 2;
inline constexpr int fa_top = 0;
inline constexpr int fa_middle = 1;
inline constexpr int fa_bottom = 2;

// Loads a TrueType file at `size` points (96 pixels per inch). The face is
// the file's own; bold and italic are kept as given, and first-last is the
// range of characters cached up front. None when the file cannot be loaded.
Font font_add(const std::string& path, double size, bool bold, bool italic, int first, int last);
void font_delete(Font f);
// Sets the font's line height in pixels (0 keeps the face's own) and moves
// its glyphs down by baseline_offset pixels within the line.
void font_set_metrics(Font f, int line_height, int baseline_offset);
bool font_exists(Font f);
// The font the game data names, or none.
Font font_find(std::string_view name);

// The font of the text drawn after; none (or a font that is gone) means the
// built-in default, DejaVu Sans at 12 points.
void draw_set_font(Font f);
Font draw_get_font();
void draw_set_halign(int halign);
void draw_set_valign(int valign);
int draw_get_halign();
int draw_get_valign();

void draw_text(double x, double y, const std::string& text);
// Corner colours: c1 top-left, c2 top-right, c3 bottom-right, c4 bottom-left
// of the text's box.
void draw_text_colour(double x, double y, const std::string& text, Colour c1, Colour c2, Colour c3, Colour c4,
                      double alpha);
// Wraps lines at spaces to fit `width` pixels (a negative width: no wrapping);
// `sep` is the distance between lines, negative for the font's line height.
void draw_text_ext(double x, double y, const std::string& text, double sep, double width);
void draw_text_ext_colour(double x, double y, const std::string& text, double sep, double width, Colour c1,
                          Colour c2, Colour c3, Colour c4, double alpha);
void draw_text_transformed(double x, double y, const std::string& text, double xscale, double yscale,
                           double angle);
void draw_text_transformed_colour(double x, double y, const std::string& text, double xscale, double yscale,
                                  double angle, Colour c1, Colour c2, Colour c3, Colour c4, double alpha);

// Width of the widest line and height of all lines, in pixels, of the
// current font.
double string_width(const std::string& text);
double string_height(const std::string& text);
double string_width_ext(const std::string& text, double sep, double width);
double string_height_ext(const std::string& text, double sep, double width);

}  // namespace rt
