#pragma once
// What the panel previews share: the working copies of the three layers
// (dropped copies are kept for reuse), the fabric background without the
// canvas's size limit, the lost layers restored from the current step, and
// the chart's frame.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/image_state.hpp"
#include "image/tab/frame_input.hpp"

namespace tavrin {

// Layer k's size (main, quarter, back); -1 for an absent layer.
std::array<int, 2> layer_size(const ImageTab& t, int k);
// The layer surface of k.
Owned<rt::Surface>& layer_surface(ImageTab& t, int k);
// The number of layers the chart has: 3, or 1 without quarter and back layers.
int layer_count(const ImageTab& t);

// Whether the first n working copies exist.
bool working_copies_ready(const ImageTab& t, int n);
// Drops the working copies; their surfaces wait for reuse.
void drop_working_copies(ImageTab& t);
// Working copy k at w x h: the copy when it has that size, else a dropped
// copy of that size, else a new surface. Its pixels are left as they were.
rt::Surface take_working_copy(ImageTab& t, int k, int w, int h);
// Drops the working copies and their pixel copies and forgets the spares.
void free_working_copies(ImageTab& t);

// Makes lost layer surfaces again from the current step's buffers, showing
// their bytes until either side changes.
void restore_lost_layers(ImageTab& t, const LayerBuffers& current);

// Makes the fabric background at w x h background pixels from its pixel
// copy when that has the size, else by tiling (and keeps a new pixel copy).
void make_fabric(ImageTab& t, int w, int h);
// The fabric background at w x h background pixels (two per stitch): drawn
// at (x, y) scaled by scale when the cache has that size; otherwise made
// (from its pixel copy or by tiling) and drawn from the next frame.
void draw_fabric(ImageTab& t, int w, int h, double x, double y, double xscale, double yscale);

// The first n working copies at the chart's place and zoom, filtered below
// 2 screen pixels per stitch.
void draw_working_copies(const ImageTab& t, int n);
// The guides along the top and right edges of a fw x fh screen rectangle at
// (x0, y0), labelled nw "px" and nh "px".
void draw_dimension_frame(double x0, double y0, double fw, double fh, double nw, double nh, rt::Colour colour);
// Where the old chart's top-left stitch lands on a new canvas of NW x NH:
// centred, moved by the pan, always keeping a column and a row on it.
std::array<double, 2> resize_canvas_offset(double panX, double panY, double W, double H, double NW, double NH);
// The Edit Colors and adjustment previews' frame: the fabric, then the
// working copies when ready, else `make` when the layers are there, else the
// lost layers restored; the chart frame last.
void working_copies_preview(ImageTab& t, FrameInput& in, const std::function<void(int layers)>& make);

// Gives the chart a main layer of w x h, cleared, and with subLayers (up to
// 500 x 500) cleared quarter and back-stitch layers, else none; drops the
// fabric cache.
void replace_layers(ImageTab& t, int w, int h, bool subLayers);

// A back-stitch segment of the tab's list, in half stitches.
struct BackStitchSegment {
  int32_t x1, y1, x2, y2;
  rt::Colour colour;
};
std::vector<BackStitchSegment> back_stitch_segment_list(const ImageTab& t);

// The rounded chart frame around w x h stitches at (x0, y0) and zoom, in
// colour. Where drawing lands on whole pixels one to one at full alpha and
// normal blending, the frame is drawn in white once per size into `cache`
// and tinted onto the target from there: the same pixels as drawing its
// twenty outlines.
void draw_chart_frame_at(Owned<rt::Surface>& cache, double x0, double y0, double zoom, int w, int h,
                         rt::Colour colour);
// The tab's chart frame at its place and zoom, kept in surfImageChartFrame.
void draw_chart_frame(ImageTab& t, const FrameInput& in);

}  // namespace tavrin
