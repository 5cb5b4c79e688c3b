#pragma once
// The raw layer buffers of an image tab's current undo step, and the
// compression of layer buffers through the extension library.
#include <optional>
#include <vector>

#include "image/image_state.hpp"

namespace tavrin {

// Compresses (true) or decompresses (false) every buffer of the list that is
// not none, in one library call. Gives a new list of the same length with a
// new buffer, owned by the caller, wherever the input had one; nothing when the
// call fails (its report goes to the debug output). The inputs are unchanged.
// When decompressing, a buffer of `spare` whose size is the frame's original
// size is written instead of a new one (and set to none there): reusing the
// pages of a buffer about to be freed spares the main thread their first-touch
// cost. The caller frees what is left in `spare`.
std::optional<std::vector<rt::Buffer>> image_decompress_compress_buffers(const std::vector<rt::Buffer>& buffers,
                                                                       bool compress,
                                                                       std::vector<rt::Buffer>* spare = nullptr);

// The raw buffers of the tab's current step, decompressing them into the cache
// first when it is empty. They stay the cache's. All none when the tab has no
// step or its step cannot be decompressed: callers then skip their work.
LayerBuffers image_get_current_buffers(ImageTab& tab);
// Frees the cache, then makes the given raw buffers the cache.
void image_set_current_buffers(ImageTab& tab, const LayerBuffers& buffers);
// Frees the cache's buffers and leaves it empty.
void image_clear_current_buffers(ImageTab& tab);
// Empties the cache and hands its buffers (none where it had none) to the
// caller, who then owns them.
LayerBuffers image_take_current_buffers(ImageTab& tab);

// Bytes of a layer w x h pixels; 0 for an absent layer.
int64_t layer_bytes(int w, int h);

}  // namespace tavrin
