#pragma once
// The chart grid written straight into pixels, as draw_chart_grid draws it
// once a probe has shown the two the same.
#include <cstdint>
#include <optional>

namespace tavrin {

// The words a cleared sheet and its grid lines leave: white, and black where
// draw_chart_grid draws.
struct GridWords {
  uint32_t white = 0, black = 0;
};

// draw_chart_grid(c0, r0, columns, rows) written into pixels (w x h, side by
// side): a line of width 1 at x covers column x, one of width 3 columns x - 1
// to x + 1 (within the pixels), from row 0 to the last line's row; rows alike.
void write_chart_grid(uint32_t* px, int w, int h, int c0, int r0, int columns, int rows, uint32_t black);

// The words, when write_chart_grid leaves what draw_chart_grid draws on
// cleared probes (heavy and light last lines on both axes, first lines of
// both kinds); none when the two differ anywhere.
std::optional<GridWords> written_grid_words();

}  // namespace tavrin
