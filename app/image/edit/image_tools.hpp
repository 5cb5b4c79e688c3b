#pragma once
// Entry points of the image editing tools that the document model calls: the
// colour count, the commits of floating pieces, the magic-wand surfaces and
// the tool setters. Each acts on the active tab.
#include "image/image_state.hpp"

namespace tavrin {

struct Controller;

// Counts the distinct colours of the given raw layers into the tab's totals.
void image_count_unique_colors(Controller& c, const LayerBuffers& buffers);
// Puts a floating selection down (reset: also clear the selection state).
void image_draw_select_surfaces_to_main_surface(Controller& c, bool reset);
// Puts a lifted magic-wand piece down and resets the wand's state.
void image_draw_magic_wand_surface_to_main_surface(Controller& c);
// Rebuilds the magic-wand surfaces for the current zoom.
void image_construct_magic_wand_surfaces(Controller& c);

// The tool setters.
void set_image_tool_type_replace(Controller& c);
void set_image_tool_type_line(Controller& c);
void set_image_tool_type_pencil(Controller& c);
void set_image_tool_type_magnifying_glass(Controller& c);
void set_image_tool_type_deconfetti(Controller& c);
void set_image_tool_type_select(Controller& c);
void set_image_tool_type_magic_wand(Controller& c);
void set_image_tool_type_bucket(Controller& c);
void set_image_tool_type_dropper(Controller& c);
void set_image_tool_type_grab(Controller& c);
void set_image_tool_type_eraser(Controller& c);
void set_image_tool_type_rectangle(Controller& c);
void set_image_tool_type_circle(Controller& c);
void set_image_tool_type_add_text(Controller& c);

}  // namespace tavrin
