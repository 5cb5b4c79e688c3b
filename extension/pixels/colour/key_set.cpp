#include "pixels/colour/key_set.hpp"

#include <algorithm>

namespace tavrin::ext::colour {

void ColourKeySet::clear() noexcept { std::fill(words_.begin(), words_.end(), 0); }

}  // namespace tavrin::ext::colour
