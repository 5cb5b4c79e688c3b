// Strong definitions of the other subsystems' entry points that the project
// files call, answering from project_calls().
#include "build/project_pending.hpp"
#include "image/edit/image_tools.hpp"
#include "image/edit/project_pending.hpp"
#include "palette/project_pending.hpp"
#include "project_fixture.hpp"

ProjectCalls& project_calls() {
  static ProjectCalls calls;
  return calls;
}

namespace tavrin {

std::optional<int> image_total_unique_colors(Controller&) { return project_calls().colours; }
NonDmcPixel image_find_non_dmc_pixels(Controller&) { return project_calls().foreign; }
void image_draw_select_surfaces_to_main_surface(Controller&, bool) { ++project_calls().commits; }
void image_draw_magic_wand_surface_to_main_surface(Controller&) { ++project_calls().commits; }
void build_calculate_progress(Controller&) { ++project_calls().buildServices; }

}  // namespace tavrin
