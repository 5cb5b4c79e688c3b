#pragma once
// The blocks of the image tab controller, in the order the controller runs
// them. Each reads the call's snapshot and may set what it reports
// (widgetHovered, mouseOverPanel) or mask inputs for the blocks after it.
#include <cstdint>
#include <string>
#include <vector>

#include "image/tab/frame_input.hpp"

namespace tavrin {

struct Controller;
struct HomeState;
struct LibraryState;
struct UiState;

// View 0: the top strip around the command buttons.
void image_top_strip(Controller& c, FrameInput& in);

// View 1, before the edit gate.
void image_canvas_opening(Controller& c, FrameInput& in);
// Exactly one picture: a panel's preview, the release notes or the canvas.
// EndPass when the canvas reset the view (a selection too large to outline).
Pass image_canvas_picture(Controller& c, FrameInput& in);
// The normal canvas: fabric, layers, crop darkening, grid and frames; EndPass
// (drawing stops) when its selection overlays reset the view.
Pass image_draw_canvas(Controller& c, FrameInput& in);
void image_release_notes(Controller& c, FrameInput& in);
// The first line of the notes file; "" when it is missing, empty or holds
// anything but text.
std::string read_release_notes();
// Reads the notes into releaseNotes once a run; true in the call that read
// them (that frame draws nothing of the notes).
bool load_release_notes_once(HomeState& home);

// View 1, inside the edit gate.
void image_panel_buttons(Controller& c, FrameInput& in);
// The help pages of the first open panel (none for Preview).
std::vector<std::string> image_panel_help_pages(const ImageTab& t);
// The canvas toolbar with its layer bar, shown while no panel is open.
void image_toolbar(Controller& c, FrameInput& in);
// Parts of the toolbar: the layer bar's drawing, its TAB key and clicks.
void image_layer_bar_draw(Controller& c, FrameInput& in, bool layersAvailable);
void image_layer_bar_input(Controller& c, FrameInput& in, bool layersAvailable);
void image_wheel(Controller& c, FrameInput& in);

// View 1, whatever the gates decided.
void image_magic_wand_timer(Controller& c);
void image_developer_entry(LibraryState& lib);

// Every view.
void image_dim_overlay(UiState& u);

// Tools.
// A brush of n stitches at stitch x covers x - before .. x + after - 1: an
// even brush's extra stitch lies right of and below the pointer's.
struct BrushExtent {
  double before, after;
};
BrushExtent brush_extent(double size);
// Records the undo step of a stroke that painted, on its release frame,
// wherever the pointer is then.
void image_close_stroke(Controller& c, const FrameInput& in);
// Ends a line, rectangle or circle drag once no button is held, wherever the
// pointer is: paints what it last previewed and records one undo step.
void image_close_shape(Controller& c, const FrameInput& in);
void image_tool_pencil(Controller& c, FrameInput& in);
void image_tool_grab(Controller& c, FrameInput& in);
void image_tool_palette_picker(Controller& c, FrameInput& in);

// Blocks of the panels, previews and tools built elsewhere (do-nothing until
// then).
void image_preview_stitched_look(Controller& c, FrameInput& in);
void image_preview_export_chart(Controller& c, FrameInput& in);
void image_preview_capture_chart(Controller& c, FrameInput& in);
void image_preview_resample_resize(ImageTab& t, const ImageState& state, FrameInput& in);
void image_preview_resize_canvas(Controller& c, FrameInput& in);
void image_preview_edit_colors(Controller& c, FrameInput& in);
void image_preview_adjustments(Controller& c, FrameInput& in);
void image_selection_cut(Controller& c, FrameInput& in);
void image_selection_copy(Controller& c, FrameInput& in);
void image_selection_paste(Controller& c, FrameInput& in);
void image_selection_delete(Controller& c, FrameInput& in);
void image_panel_edit_colors(Controller& c, FrameInput& in);
void image_panel_resample(Controller& c, FrameInput& in);
void image_panel_resize(Controller& c, FrameInput& in);
void image_panel_crop(Controller& c, FrameInput& in);
void image_panel_capture_chart(Controller& c, FrameInput& in);
void image_panel_export_png(Controller& c, FrameInput& in);
void image_panel_adjustments(Controller& c, FrameInput& in);
void image_panel_export_chart(Controller& c, FrameInput& in);
void image_colour_list(Controller& c, FrameInput& in);
void image_help_pane(Controller& c, FrameInput& in);
void image_tool_replace_colour(Controller& c, FrameInput& in);
void image_tool_line(Controller& c, FrameInput& in);
void image_tool_rectangle(Controller& c, FrameInput& in);
void image_tool_circle(Controller& c, FrameInput& in);
void image_tool_fill(Controller& c, FrameInput& in);
void image_tool_dropper(Controller& c, FrameInput& in);
void image_tool_crop(Controller& c, FrameInput& in);
void image_tool_capture(Controller& c, FrameInput& in);
void image_tool_select(Controller& c, FrameInput& in);
void image_tool_magic_wand(Controller& c, FrameInput& in);
void image_tool_eraser(Controller& c, FrameInput& in);
void image_tool_magnifier(Controller& c, FrameInput& in);
void image_tool_deconfetti(Controller& c, FrameInput& in);
// The pencil's back-stitch line runs.
void image_tool_back_stitch_line(Controller& c, FrameInput& in);
// The pencil's CTRL switch of the back-stitch mode: true when it switched
// (the pencil then does nothing else this frame).
bool image_back_stitch_ctrl_switch(Controller& c, FrameInput& in);
// The back-stitch node (half stitches from the chart's edge) of a grid corner
// at view position viewPos, the chart's edge at origin.
int64_t back_stitch_corner_node(double viewPos, double origin, double zoom);

}  // namespace tavrin
