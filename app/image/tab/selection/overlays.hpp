#pragma once
// The travelling gaps of the selection and wand borders.
#include "image/image_records.hpp"
#include "image/tab/frame_input.hpp"
#include "rt/handles.hpp"

namespace tavrin {

struct ImageTab;

// Cuts the gaps into a border picture of w x h with the subtract blend:
// lines from (i + lead, -lead) to (i - m - tail, m + tail), m = max(w, h),
// for i = phase, phase + step, ... below 2m. A rectangle's picture holds only
// its edges (three pixels deep at most), so with rectangle only the parts of the lines that cross
// them are drawn, leaving the same pixels.
void overlay_cut_gaps(rt::Surface border, double w, double h, double phase, double step, double lineWidth,
                      double lead, double tail, bool rectangle);

// Pixels between two gaps at the stitch scale: at least 10.
double overlay_gap_spacing(double scale);
// The gaps' phase one frame on: 0 .. spacing, then 0 again.
double overlay_next_phase(double phase, double spacing);
// Draws floating piece i (0 main, 1 quarter, 2 back) at (x, y), whole
// pixels, scaled by scale (filtered below 2), as drawing it scaled there
// would: from a picture kept since an earlier frame when the piece and the
// scale are the same and the scale is a power of two.
void overlay_draw_piece(int i, rt::Surface piece, double x, double y, double scale);

// Gives a floating wand region new picture buffers from its pictures (the
// old ones freed unless the clipboard holds them).
void image_wand_refresh_picture_buffers(ImageTab& tab);

// The canvas block of the floating pieces and the travelling borders of the
// tab's selection and wand region. EndPass when a border too large to draw
// reset the view.
Pass image_canvas_selection_overlays(ImageRecords r, FrameInput& in);

}  // namespace tavrin
