// Back-stitch extraction, pending until its export joins the library: every
// call fails as an unbound export does. Weak, so that the binding replaces it.
#include "ext/backstitch.hpp"

namespace tavrin::ext {

[[gnu::weak]] double extract_back_stitch_segments(int32_t, int32_t, int32_t, const void*, void*, int32_t& count) {
  count = 0;
  return -1;
}

}  // namespace tavrin::ext
