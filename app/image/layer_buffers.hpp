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
std::optional<std::vector<rt::Buffer>> image_decompress_compress_buffers(const std::vector<rt::Buffer>& buffers,
                                                                       bool compress);

// The raw buffers of the tab's current step, decompressing them into the cache
// first when it is empty. They stay the cache's. All none when the tab has no
// step or its step cannot be decompressed: callers then skip their work.
LayerBuffers image_get_current_buffers(ImageTab& tab);
// Frees the cache, then makes the given raw buffers the cache.
void image_set_current_buffers(ImageTab& tab, const LayerBuffers& buffers);
// Frees the cache's buffers and leaves it empty.
void image_clear_current_buffers(ImageTab& tab);

// Bytes of a layer w x h pixels; 0 for an absent layer.
int64_t layer_bytes(int w, int h);

}  // namespace tavrin
