// Strong definitions of the other subsystems' entry points that the project
// files call, answering from project_calls().
#include "palette/non_dmc_search.hpp"
#include "project_fixture.hpp"

ProjectCalls& project_calls() {
  static ProjectCalls calls;
  return calls;
}

namespace tavrin {

std::array<double, 3> image_find_non_dmc_pixels(Controller&) {
  const ProjectCalls& p = project_calls();
  return {p.foundForeign ? 1.0 : 0.0, p.foreignX, p.foreignY};
}

}  // namespace tavrin
