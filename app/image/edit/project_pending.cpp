// The colour count's reader, not built yet: weak, giving an unknown count,
// which refuses a conversion, until the colour count replaces it.
#include "image/edit/project_pending.hpp"

namespace tavrin {

[[gnu::weak]] std::optional<int> image_total_unique_colors(Controller&) { return std::nullopt; }

}  // namespace tavrin
