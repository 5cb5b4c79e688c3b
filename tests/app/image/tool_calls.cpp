// Strong definitions of the tools' entry points that the document model
// calls, counting the calls.
#include "image/edit/image_tools.hpp"
#include "image_fixture.hpp"

ToolCalls& tool_calls() {
  static ToolCalls calls;
  return calls;
}

namespace tavrin {

void image_count_unique_colors(Controller&, const LayerBuffers&) { ++tool_calls().countColours; }
void set_image_tool_type_pencil(Controller&) { ++tool_calls().pencil; }
void image_draw_select_surfaces_to_main_surface(Controller&, bool) { ++tool_calls().commitSelect; }
void image_draw_magic_wand_surface_to_main_surface(Controller&) { ++tool_calls().commitWand; }
void image_construct_magic_wand_surfaces(Controller&) { ++tool_calls().wandSurfaces; }

}  // namespace tavrin
