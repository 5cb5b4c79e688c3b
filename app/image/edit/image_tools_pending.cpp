// The image editing tools, pending: every entry point does nothing. Weak, so
// that their issue replaces this file and a test program may observe the calls.
#include "image/edit/image_tools.hpp"

namespace tavrin {

[[gnu::weak]] void image_count_unique_colors(Controller&, const LayerBuffers&) {}
[[gnu::weak]] void image_draw_select_surfaces_to_main_surface(Controller&, bool) {}
[[gnu::weak]] void image_draw_magic_wand_surface_to_main_surface(Controller&) {}
[[gnu::weak]] void image_construct_magic_wand_surfaces(Controller&) {}
[[gnu::weak]] void set_image_tool_type_replace(Controller&) {}
[[gnu::weak]] void set_image_tool_type_line(Controller&) {}
[[gnu::weak]] void set_image_tool_type_pencil(Controller&) {}
[[gnu::weak]] void set_image_tool_type_magnifying_glass(Controller&) {}
[[gnu::weak]] void set_image_tool_type_deconfetti(Controller&) {}
[[gnu::weak]] void set_image_tool_type_select(Controller&) {}
[[gnu::weak]] void set_image_tool_type_magic_wand(Controller&) {}
[[gnu::weak]] void set_image_tool_type_bucket(Controller&) {}
[[gnu::weak]] void set_image_tool_type_dropper(Controller&) {}
[[gnu::weak]] void set_image_tool_type_grab(Controller&) {}
[[gnu::weak]] void set_image_tool_type_eraser(Controller&) {}
[[gnu::weak]] void set_image_tool_type_rectangle(Controller&) {}
[[gnu::weak]] void set_image_tool_type_circle(Controller&) {}
[[gnu::weak]] void set_image_tool_type_add_text(Controller&) {}

}  // namespace tavrin
