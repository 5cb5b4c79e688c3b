// The blank canvas of a new project: a transparent picture opened as an image
// tab.
#include "shell/open_image_tab.hpp"
#include "shell/project_files.hpp"
#include "rt/error.hpp"
#include "rt/gfx_sprite.hpp"
#include "shell/controller.hpp"
#include "shell/openers.hpp"

namespace tavrin {

bool image_import_blank_canvas(Controller& c, int slot, int width, int height) {
  if (!chart_size_ok(width, height)) return false;
  rt::Sprite picture;
  try {
    Owned<rt::Surface> blank = cleared_surface(width, height);
    picture = rt::sprite_create_from_surface(blank, 0, 0, width, height, false, false, 0, 0);
  } catch (const rt::Error&) {
    return false;
  }
  const int active = c.projectState.tabIndex;
  c.projectState.tabIndex = slot;
  const bool made = image_import_file_from_sprite(c, picture);
  if (!made) c.projectState.tabIndex = active;
  return made;
}

}  // namespace tavrin
