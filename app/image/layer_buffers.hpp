#pragma once
// The raw layer buffers of an image tab's current undo step, and the
// compression of layer buffers through the extension library.
#include <array>
#include <cstddef>
#include <cstdint>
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

// One layer's raw pixels read in place (a surface's own memory); data null
// for an absent layer.
struct LayerPixels {
  const void* data = nullptr;
  int64_t bytes = 0;
};
// Compresses the layers' pixels straight from where they lie, in one library
// call: a new frame per present layer (none for an absent one; all none when
// no layer is given), or nothing when the call fails (reported as above).
// likelyBytes[i], when above 0, is the frame size layer i is expected to
// compress to (its last frame's, say): the outputs are made about that size,
// and made again at full size only when a frame does not fit.
std::optional<std::vector<rt::Buffer>> image_compress_layer_pixels(const std::array<LayerPixels, 3>& layers,
                                                                   const std::array<int64_t, 3>& likelyBytes = {});
// Whether the n bytes at p are all zero.
bool bytes_are_zero(const uint8_t* p, size_t n);
// The block size of the walks below, which work only in the blocks that need it.
inline constexpr int64_t kLayerBlockBytes = 64 * 1024;
// fn(offset, length) for each 64 KiB block of [data, data + bytes) that holds
// a non-zero byte, in order (the last block may be shorter).
template <class Fn>
void for_each_nonzero_block(const void* data, int64_t bytes, Fn&& fn) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (int64_t at = 0; at < bytes; at += kLayerBlockBytes) {
    const int64_t len = bytes - at < kLayerBlockBytes ? bytes - at : kLayerBlockBytes;
    if (!bytes_are_zero(p + at, static_cast<size_t>(len))) fn(at, len);
  }
}
// The bytes of [data, data + bytes) in 64 KiB blocks that hold a non-zero
// byte: about what a layer's frame can grow to, an empty layer's being tiny.
int64_t nonzero_block_bytes(const void* data, int64_t bytes);
// Copies `bytes` from `from` to `to` a 64 KiB block at a time, leaving out
// the blocks that hold the same bytes already: an empty layer copied onto an
// empty or a new (zero) one reads both and writes nothing, so the new one's
// pages are never written.
void copy_changed_blocks(const void* from, void* to, int64_t bytes);
// As rt::buffer_get_surface at offset 0, for a buffer of exactly the
// surface's pixels' size written only where they differ (copy_changed_blocks).
void buffer_get_surface_changes(rt::Buffer buffer, rt::Surface surface);
// As rt::buffer_set_surface at offset 0, the same way; a surface that holds
// the buffer's bytes already is only read, so it keeps its content version
// (and what the renderer knows of it: an empty back-stitch copy stays known
// empty) and a frame at rest stays at rest.
void buffer_set_surface_changes(rt::Buffer buffer, rt::Surface surface);
// As rt::surface_copy(dest, 0, 0, src), left out when dest holds src's
// pixels already (the same size and bytes): a layer the step left as it was,
// an empty back-stitch layer say, is read instead of written.
void surface_copy_changes(rt::Surface dest, rt::Surface src);
// Compresses each piece into a frame of its own, in one library call (at most
// TAVRIN_COMPRESS_MAX_BUFFERS pieces): new frames in order, owned by the
// caller, or nothing when the call fails (reported as above).
std::optional<std::vector<rt::Buffer>> image_compress_pieces(const std::vector<LayerPixels>& pieces);
// Decompresses each frame that is not none into the buffer at its position,
// which must be exactly the frame's raw size; false when the call fails or a
// frame gives another size (the buffers' bytes are then undefined). With no
// frame at all there is nothing to do and the result is true.
bool image_decompress_into(const std::vector<rt::Buffer>& frames, const std::vector<rt::Buffer>& dests);
// The raw size a frame records in its header; -1 for a buffer too short to
// hold one.
int64_t frame_raw_bytes(rt::Buffer frame);

// The raw buffers of the tab's current step, decompressing them into the cache
// first when it is empty. They stay the cache's. All none when the tab has no
// step or its step cannot be decompressed: callers then skip their work.
LayerBuffers image_get_current_buffers(ImageTab& tab);
// Frees the cache, then makes the given raw buffers the cache.
void image_set_current_buffers(ImageTab& tab, const LayerBuffers& buffers);
// Frees the cache's buffers and leaves it empty (making a step's pending
// frames first, see below).
void image_clear_current_buffers(ImageTab& tab);
// Frees the cache when the tab is no longer shown, unless it is the only copy
// of a step's layers (a step whose frames are pending).
void image_leave_current_buffers(ImageTab& tab);

// A step opened from a file records its layers as the cache's raw buffers
// and makes its frames only when they are needed: before anything replaces
// the cache in place (a new step of the same size, a move in the history, a
// clear) or reads the frames. A new step or a move that replaces the layers
// whole moves the buffers into the step instead, which keeps them raw.
// Whether the tab has such a step with its layers in the cache.
bool image_step_frames_pending(const ImageTab& tab);
// Compresses the frames of the pending step whose layers are the cache's;
// true when the tab has no such step after it. When that fails the step leaves the history
// (reported in the debug output) and the result is false.
bool image_make_pending_frames(ImageTab& tab);

// Bytes of a layer w x h pixels; 0 for an absent layer.
int64_t layer_bytes(int w, int h);

}  // namespace tavrin
