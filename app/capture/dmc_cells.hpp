#pragma once
// The capture DMC grid's cells and the repaint of the cell overlay after a
// thread was given.
//
// A cell holds 0xFF000000 + the thread colour (0xBBGGRR) once it has a
// thread, 0xFFFFFFFF (or 0xFFFFFFFE) while it has none. A thread whose value
// would read as "no thread" (white, 0xFFFFFF) is stored with alpha byte 0xFE:
// readers take the colour from the low 24 bits.
#include <cstdint>

#include "capture/capture_records.hpp"
#include "rt/handles.hpp"

namespace tavrin {

inline constexpr uint32_t kCaptureNoThread = 0xFFFFFFFFu;
inline constexpr uint32_t kCaptureNoThreadAlt = 0xFFFFFFFEu;

// The cell value of a thread colour (0xBBGGRR; higher bits ignored).
uint32_t capture_dmc_cell_value(double threadColour);
// Whether a cell value names a thread, and its colour (0xBBGGRR).
inline bool capture_dmc_cell_has_thread(uint32_t cell) {
  return cell != kCaptureNoThread && cell != kCaptureNoThreadAlt;
}
inline uint32_t capture_dmc_cell_colour(uint32_t cell) { return cell & 0xFFFFFFu; }
// Writes the thread into cell (x, y) of a grid `columns` cells wide.
void capture_write_dmc_cell(rt::Buffer grid, int64_t x, int64_t y, int64_t columns, double threadColour);

// Repaints the red overlay: the pixels of cells with a thread green, of the
// others red. The library's result (1, or -1 when it refused), or -1 when the
// overlay, a cell index buffer or the DMC grid is missing or of the wrong
// size (the library is then not called).
double image_capture_paint_dmc_assigned_cells(CaptureRecords rec);

}  // namespace tavrin
