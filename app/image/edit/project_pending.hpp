#pragma once
// The colour count that converting an image project reads.
#include <optional>

namespace tavrin {

struct Controller;

// The number of distinct colours of the active image tab as the last count
// found it; nothing when the count is unknown (not made, or failed).
std::optional<int> image_total_unique_colors(Controller& c);

}  // namespace tavrin
