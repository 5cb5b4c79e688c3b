// Palette operation not built yet: weak, finding nothing, until the palette
// operations replace it.
#include "palette/project_pending.hpp"

namespace tavrin {

[[gnu::weak]] NonDmcPixel image_find_non_dmc_pixels(Controller&) { return {}; }

}  // namespace tavrin
