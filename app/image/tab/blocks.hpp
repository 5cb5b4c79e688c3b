#pragma once
// The blocks of the image tab controller, in the order the controller runs
// them. Each reads the call's snapshot and may set what it reports
// (widgetHovered, mouseOverPanel) or mask inputs for the blocks after it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/image_records.hpp"
#include "image/tab/frame_input.hpp"

namespace tavrin {

struct AddTextState;
struct CaptureRecords;
struct CaptureTab;
struct CatalogueState;
struct ColourPickerState;
struct ColourSchemeState;
struct ColourTableState;
struct DialogState;
struct ImageRecords;
struct ExportRecords;
struct ExportState;
struct ExportTab;
struct ProjectState;
struct ProjectTab;
struct HomeState;
struct LibraryState;
struct PaletteTab;
struct SettingsState;
struct UiTab;
struct UiState;

// View 0: the top strip around the command buttons.
void image_top_strip(const ImageRecords& r, UiState& uiState, int slot, const SettingsState& settings,
                     const DialogState& dialogs, FrameInput& in);

// View 1, before the edit gate.
void image_canvas_opening(const ImageTab& t, const SettingsState& settings, const UiState& ui, FrameInput& in);
// The normal canvas in two passes around the selection overlays. The chart's
// place and zoom as the first pass found them, for the second.
struct CanvasPlace {
  double x0, y0, zoom;
  int width, height;
};
// Fabric, layers and crop darkening; none (nothing drawn) for an empty chart
// or no zoom.
std::optional<CanvasPlace> image_draw_canvas_layers(ImageTab& t, const SettingsState& settings, bool modal,
                                                    const FrameInput& in);
// Grid, crop rectangle and chart frame.
void image_draw_canvas_grid_and_frames(ImageTab& t, const UiTab& ui, const CanvasPlace& place, bool modal,
                                       const FrameInput& in);
// True when its close button was clicked: the caller hides the notes.
bool image_release_notes(HomeState& home, const ImageState& state, FrameInput& in);
// The first line of the notes file; "" when it is missing, empty or holds
// anything but text.
std::string read_release_notes();
// Reads the notes into releaseNotes once a run; true in the call that read
// them (that frame draws nothing of the notes).
bool load_release_notes_once(HomeState& home);

// View 1, inside the edit gate.
// The open panel's help and close buttons and Escape; true when the panel is
// to be left (the caller closes it).
bool image_panel_buttons(const ImageTab& t, const ImageState& state, const SettingsState& settings, UiState& ui,
                         FrameInput& in);
// The help pages of the first open panel (none for Preview).
std::vector<std::string> image_panel_help_pages(const ImageTab& t);
// The canvas toolbar with its layer bar, shown while no panel is open. Its
// colour swatches open the colour picker (or My Stash), its Add Text button
// the Add Text dialog.
void image_toolbar(const ImageRecords& r, UiState& uiState, int slot, ColourPickerState& picker,
                   const CatalogueState& catalogue, const AddTextState& addText, const ColourSchemeState& schemes,
                   const SettingsState& settings, FrameInput& in);
// Parts of the toolbar: the layer bar's drawing, its TAB key and clicks.
void image_layer_bar_draw(const ImageTab& t, const UiTab& ui, const SettingsState& settings, const FrameInput& in,
                          bool layersAvailable);
void image_layer_bar_input(ImageTab& t, const UiTab& ui, ImageState& state, const ColourSchemeState& schemes,
                           const SettingsState& settings, FrameInput& in, bool layersAvailable);
// The wheel: with CTRL it steps the draw size; else its zoom direction (1 in,
// -1 out, 0 none) for the caller to zoom by.
int image_wheel(ImageTab& t, const FrameInput& in);

// View 1, whatever the gates decided.
// Counts down the magic wand's outline rebuild and rebuilds it when due.
void image_magic_wand_timer(ImageState& s, ImageTab& t, ProjectTab& project, const ExportTab& exports);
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
void image_close_stroke(ImageTab& t, const FrameInput& in);
// Ends a line, rectangle or circle drag once no button is held, wherever the
// pointer is: paints what it last previewed and records one undo step.
void image_close_shape(ImageTab& t, const FrameInput& in);
void image_tool_pencil(ImageRecords r, const ColourSchemeState& schemes, const SettingsState& settings,
                       FrameInput& in);
void image_tool_grab(ImageState& s, ImageTab& t, FrameInput& in);
// The Edit Colors palette entry whose colour was clicked, for the caller to
// open the colour picker on; -1 when none.
int image_tool_palette_picker(ImageTab& t, const CatalogueState& catalogue, const ColourSchemeState& schemes,
                              const SettingsState& settings, FrameInput& in);

// Blocks of the panels, previews and tools built elsewhere (do-nothing until
// then).
void image_preview_stitched_look(ImageTab& t, ImageState& state, const ExportTab& exports, LibraryState& lib,
                                 FrameInput& in);
void image_preview_export_chart(const ExportRecords& r, FrameInput& in);
void image_preview_capture_chart(const CaptureRecords& r, FrameInput& in);
void image_preview_resample_resize(ImageTab& t, const ImageState& state, FrameInput& in);
void image_preview_resize_canvas(ImageTab& t, FrameInput& in);
void image_preview_edit_colors(ImageTab& t, PaletteTab& palette, const ColourPickerState& picker, LibraryState& lib,
                               FrameInput& in);
void image_preview_adjustments(ImageTab& t, LibraryState& lib, FrameInput& in);
// The selection clipboard: cut and copy show "Image copied"; paste puts the
// clipboard down floating at the pointer.
void image_selection_cut(const ImageRecords& r, UiState& ui, FrameInput& in);
void image_selection_copy(const ImageRecords& r, UiState& ui, FrameInput& in);
void image_selection_paste(const ImageRecords& r, FrameInput& in);
void image_selection_delete(ImageTab& t, FrameInput& in);
void image_panel_edit_colors(const ImageRecords& r, PaletteTab& palette, const ColourSchemeState& schemes,
                             const SettingsState& settings, UiState& ui, FrameInput& in);
void image_panel_resample(const ImageRecords& r, int slot, LibraryState& lib, const ColourTableState& colourTable,
                          const CatalogueState& catalogue, const ColourSchemeState& schemes,
                          const SettingsState& settings, FrameInput& in);
void image_panel_resize(const ImageRecords& r, const ColourSchemeState& schemes, const SettingsState& settings,
                        UiState& ui, FrameInput& in);
void image_panel_crop(const ImageRecords& r, const ColourSchemeState& schemes, const SettingsState& settings,
                      UiState& ui, FrameInput& in);
void image_panel_capture_chart(const ImageRecords& r, CaptureTab& cap, LibraryState& lib,
                               const ColourSchemeState& schemes, const SettingsState& settings, UiState& ui,
                               FrameInput& in);
void image_panel_export_png(ImageTab& t, const ProjectState& projectState, const ExportState& exportState,
                            const ColourSchemeState& schemes, const SettingsState& settings, UiState& ui,
                            FrameInput& in);
void image_panel_adjustments(ImageTab& t, const ColourSchemeState& schemes, const SettingsState& settings,
                             const UiTab& pills, FrameInput& in);
void image_panel_export_chart(const ExportRecords& r, ProjectTab& project, const ImageState& state,
                              const ExportState& exportState, const ColourSchemeState& schemes,
                              const SettingsState& settings, UiState& ui, FrameInput& in);
// The left pane's colour list; a row opens the colour picker (or My Stash)
// for its colour.
void image_colour_list(const ImageRecords& r, PaletteTab& palette, ColourPickerState& picker,
                       const ColourSchemeState& schemes, const SettingsState& settings, const DialogState& dialogs,
                       UiState& ui, FrameInput& in);
void image_help_pane(const ColourSchemeState& schemes, SettingsState& settings, UiState& ui, FrameInput& in);
void image_tool_replace_colour(ImageTab& t, LibraryState& lib, FrameInput& in);
void image_tool_line(ImageTab& t, FrameInput& in);
void image_tool_rectangle(ImageTab& t, FrameInput& in);
void image_tool_circle(ImageTab& t, FrameInput& in);
void image_tool_fill(ImageTab& t, FrameInput& in);
void image_tool_dropper(ImageState& s, ImageTab& t, FrameInput& in);
void image_tool_crop(ImageTab& t, const ColourSchemeState& schemes, const SettingsState& settings, FrameInput& in);
// The capture tool: the rectangle until the grid is captured, then the
// grid's edits.
void image_tool_capture(const CaptureRecords& r, ColourPickerState& picker, UiState& ui,
                        const CatalogueState& catalogue, const ColourSchemeState& schemes,
                        const SettingsState& settings, FrameInput& in);
void image_tool_select(ImageTab& t, FrameInput& in);
void image_tool_magic_wand(ImageRecords r, UiState& ui, FrameInput& in);
void image_tool_eraser(ImageState& s, ImageTab& t, FrameInput& in);
void image_tool_magnifier(ImageTab& t, const CatalogueState& catalogue, const ColourSchemeState& schemes,
                          const SettingsState& settings, FrameInput& in);
void image_tool_deconfetti(ImageTab& t, FrameInput& in);
// The pencil's back-stitch line runs.
void image_tool_back_stitch_line(ImageRecords r, const ColourSchemeState& schemes, const SettingsState& settings,
                                 FrameInput& in);
// The pencil's CTRL switch of the back-stitch mode: true when it switched
// (the pencil then does nothing else this frame).
bool image_back_stitch_ctrl_switch(ImageTab& t, UiTab& ui, FrameInput& in);
// The back-stitch node (half stitches from the chart's edge) of a grid corner
// at view position viewPos, the chart's edge at origin.
int64_t back_stitch_corner_node(double viewPos, double origin, double zoom);

}  // namespace tavrin
