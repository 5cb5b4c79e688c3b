// The records of the image tab shown, as the image tab's operations take them.
#include "image/image_records.hpp"

#include "shell/controller.hpp"

namespace tavrin {

ImageRecords active_image_records(Controller& c) {
  const int slot = c.projectState.tabIndex;
  return {c.image[slot], c.imageState, c.project[slot], c.ui[slot], c.exports[slot]};
}

}  // namespace tavrin
