#pragma once
// The image editing tools: tool setters, adjustments and the erase, panel
// modes, the resampling job, deconfetti, the colour count, bucket fill, the
// rectangular selection and the magic-wand region. Each acts on the tab or
// the surface it is given.
#include <array>

#include "image/image_records.hpp"
#include "image/image_state.hpp"
#include "image/layer_buffers.hpp"
#include "lib/tab_table.hpp"

namespace tavrin {

struct AddTextState;
struct CaptureTab;
struct CatalogueState;
struct PaletteTab;
struct UiState;
struct ColourTableState;
struct ExportTab;
struct LibraryState;
struct ProjectState;
struct ProjectTab;

// Tool selection on the tab of the records. Each setter first puts down what
// floats, resets the tool's state and picks the layer it works on; choosing
// the active tool again does only the tool's own repeat action.
void set_image_tool_type_replace(ImageRecords r);
void set_image_tool_type_line(ImageRecords r);
void set_image_tool_type_pencil(ImageRecords r);
void set_image_tool_type_magnifying_glass(ImageRecords r);
void set_image_tool_type_deconfetti(ImageRecords r);
void set_image_tool_type_select(ImageRecords r);
void set_image_tool_type_magic_wand(ImageRecords r);
void set_image_tool_type_bucket(ImageRecords r);
void set_image_tool_type_dropper(ImageRecords r);
void set_image_tool_type_grab(ImageRecords r);
void set_image_tool_type_crop(ImageRecords r);
void set_image_tool_type_capture(ImageRecords r);
void set_image_tool_type_eraser(ImageRecords r);
void set_image_tool_type_rectangle(ImageRecords r);
void set_image_tool_type_circle(ImageRecords r);
// Puts down what floats and opens the Add Text dialog; the tool stays.
void set_image_tool_type_add_text(ImageRecords r, UiState& ui, const AddTextState& addText);
// Puts back the tool saved by a panel mode: start true from
// imageStartToolTypeIndex, else from imagePrevToolTypeIndex. Assigns only.
void set_tool_type_to_prev_start_tool_type(ImageTab& tab, bool start);

// Adjustments of a surface by a slider value 1..100 (factor 0..2).
void image_adjust_brightness(rt::Surface surface, double value);
void image_adjust_saturation(rt::Surface surface, double value);
void image_adjust_sharpen(rt::Surface surface, double value);
// The same adjustments on w x h pixels of 4 bytes in memory, in place (the
// previews adjust the buffer that also serves their colour count).
enum class ImageAdjustment { brightness, saturation, sharpness };
void image_adjust_pixels(ImageAdjustment kind, void* pixels, int w, int h, double value);
// Empties one pixel of the surface; nothing outside it.
void image_erase_pixel_through_buff(rt::Surface surface, double x, double y);

// Panel modes of the tab: each call enters the mode when it is off and
// leaves it when it is on.
void image_toggle_preview(ImageRecords r);
void image_toggle_crop(ImageRecords r, bool setRectangle);
void image_toggle_capture_chart(ImageRecords r, CaptureTab& cap, LibraryState& lib);
// Resample starts its first job for the tab in the slot.
void image_toggle_resample(ImageRecords r, int slot, LibraryState& lib, const ColourTableState& colourTable,
                           const CatalogueState& catalogue);
void image_toggle_sharpen(ImageRecords r);
void image_toggle_saturation(ImageRecords r);
void image_toggle_brightness(ImageRecords r);
void image_toggle_export_png(ImageRecords r);
void image_toggle_resize_image(ImageRecords r);
void image_toggle_resize_canvas(ImageRecords r);
void image_toggle_edit_colors(ImageRecords r, PaletteTab& palette);
void image_toggle_export_chart(ImageTab& t, ProjectTab& project, ExportTab& exports, const CatalogueState& catalogue,
                               LibraryState& lib, UiState& ui);
// Whether any of the twelve panel modes is open on the tab.
bool image_panel_mode_open(const ImageTab& tab);

// Counts the Export Chart legend: mapImageColorsToIndices and
// mapImageColorsToTotalCounts from the current layers. False, with (x, y) of the
// first counted stitch whose colour is no catalogue thread, when there is one.
bool image_export_chart_count_colours(ImageTab& tab, const CatalogueState& catalogue, int& badX, int& badY);

// Starts resampling the full-stitch layer of the tab in the slot with the
// method (0-9) at the cell size, the methods by colour reading the lookup
// tables; the result arrives through image_poll_resample.
void image_create_resampled(ImageTab& tab, int slot, ImageState& state, LibraryState& lib,
                            const ColourTableState& colourTable, const CatalogueState& catalogue, int method,
                            int cell);
// Polls the running job once (the controller calls it every frame, whatever
// tab is shown) and delivers its result to the tab that started it.
void image_poll_resample(ImageState& state, const ProjectState& project, TabTable<ImageTab>& image);
// Removes the work file's picture kept for the launches after it (Apply
// replaced the layer it holds; the program ends).
void image_forget_resample_picture(ImageState& state);

// One deconfetti pass over the rectangle (corners in either order,
// inclusive) of a layer surface w x h; mode 0 full, 1 quarter, 2 back
// stitches.
void image_deconfetti_area(rt::Surface surface, int w, int h, int ax, int ay, int bx, int by, int mode);

// Counts the distinct colours of the given raw layers into the tab's totals.
void image_count_unique_colors(ImageTab& tab, const LayerBuffers& buffers);
// The same from pixels where they lie (a surface's own memory, say); data
// null for an absent layer.
void image_count_unique_colors(ImageTab& tab, const std::array<LayerPixels, 3>& layers);
// Recounts from the current layers when the tab's count is unknown; true
// when the count is known afterwards.
bool image_ensure_colour_count(ImageTab& tab);

// Fills the region under (x, y) of a layer (-1 or 0 main, 1 partial, 2 back)
// w x h with the colour 0xBBGGRR and records one undo step.
void image_bucket_flood_fill(ImageTab& tab, int layer, int w, int h, int x, int y, double colour);

// Rectangular selection.
void image_select_lift(ImageTab& tab);
void image_select_transform(ImageTab& tab, bool rotate = false);
void image_select_cancel(ImageTab& tab);
// Puts a floating selection down (reset: also forget the rectangle).
void image_draw_select_surfaces_to_main_surface(ImageTab& tab, bool reset = false);

// Magic-wand region. The fill result: grid, offsets from the seed; null grid
// on failure.
struct WandFill {
  std::shared_ptr<const WandGrid> grid;
  int width = -1, height = -1, offsetX = -1, offsetY = -1;
};
WandFill image_magic_wand_flood_fill_to_grid(UiState& ui, rt::Surface surface, int x, int y);
// Rebuilds the region's base and outline pictures for the current zoom.
void image_construct_magic_wand_surfaces(ImageTab& tab, ProjectTab& project, const ExportTab& exports);
// The controller's press with the wand: a new region at the layer pixel.
// False when no region was made.
bool image_magic_wand_select_at(ImageRecords r, UiState& ui, int layer, int x, int y);
void image_magic_wand_lift(ImageTab& tab, ProjectTab& project, const ExportTab& exports);
void image_magic_wand_transform(ImageTab& tab, ProjectTab& project, const ExportTab& exports, bool rotate = false);
bool image_magic_wand_buffer_is_copied(const ImageTab& tab, rt::Buffer b);
// Puts a lifted region down in its colour and resets the wand's state.
void image_draw_magic_wand_surface_to_main_surface(ImageTab& tab);
// Drops the region and gives the layer surfaces back the current buffers.
void image_magic_wand_cancel(ImageTab& tab);
void image_select_magic_wand_cancel_and_rebuild_surfaces(ImageTab& tab);
// Empties the clipboard before a copy or cut replaces it. A clipboard
// buffer that a floating region uses as its picture passes to the region.
void image_clear_clipboard(ImageTab& tab);

}  // namespace tavrin
