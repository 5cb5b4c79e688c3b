#pragma once
// Giving a thread to the capture's back stitches of one colour.
#include "capture/capture_records.hpp"

namespace tavrin {

// Every segment of the capture segment list whose picture colour is that of
// the capture picture at (x, y) (capture-picture pixels, rounded down) is
// shown in the thread colour (0xBBGGRR), and the highlighted mask pixels of
// that colour are marked on the green overlay (made, clear, when missing).
// Nothing happens without a mask. A mask or green overlay of another size
// than the picture, or a segment count the list cannot hold, is refused with
// a debug line before the library is called.
void image_capture_paint_back_stitch_assigned_highlight(CaptureRecords rec, double x, double y,
                                                        double colour);

}  // namespace tavrin
