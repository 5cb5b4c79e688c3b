// Project files, pending: nothing is loaded, saving writes the settings.
// Weak, so that a test program may observe the controller's calls.
#include "project/project_files.hpp"

#include "lib/program_state.hpp"
#include "shell/controller.hpp"

namespace tavrin {

[[gnu::weak]] bool image_load_file(Controller&, const std::string&) { return false; }
[[gnu::weak]] bool build_load_file(Controller&, const std::string&) { return false; }
[[gnu::weak]] void image_import_file_from_tavr(Controller&, int) {}
[[gnu::weak]] void build_import_file_from_tavr(Controller&, int) {}
[[gnu::weak]] bool image_import_blank_canvas(Controller&, int, int, int) { return true; }
[[gnu::weak]] bool save_file(Controller& c, bool, bool) {
  return !program().tavrin_safe_mode && c.save_settings(false);
}

}  // namespace tavrin
