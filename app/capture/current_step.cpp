// The raw buffers of the capture's current step, through the current-step
// cache.
#include <array>
#include <memory>
#include <vector>

#include "capture/pending.hpp"
#include "capture/undo_history.hpp"
#include "image/layer_buffers.hpp"

namespace tavrin {

namespace {

bool usable(rt::Buffer b) { return !b.is_none() && rt::buffer_exists(b); }

}  // namespace

std::array<rt::Buffer, kCaptureSlots> image_capture_get_current_buffers(CaptureTab& cap) {
  std::array<rt::Buffer, kCaptureSlots> out{};
  out.fill(rt::Buffer::none());
  if (!cap.mapImageCaptureCurrentBuffs) {
    const auto& list = cap.listImageCaptureCompressedUndoRedo;
    const int i = cap.imageCaptureUndoRedoIndex;
    if (!(i >= 0 && i < static_cast<int>(list.size()))) return out;
    const CaptureUndoEntry& e = list[static_cast<size_t>(i)];
    std::vector<rt::Buffer> frames;
    for (const auto& f : e.buffs) frames.push_back(usable(f) ? f.get() : rt::Buffer::none());
    // A failed decompression stores no cache: the next call tries again.
    const auto raw = image_decompress_compress_buffers(frames, false);
    if (!raw) return out;
    auto cache = std::make_unique<CaptureCurrentBuffers>();
    for (size_t s = 0; s < kCaptureSlots; ++s) cache->buffs[s] = (*raw)[s];
    cap.mapImageCaptureCurrentBuffs = std::move(cache);
  }
  for (size_t s = 0; s < kCaptureSlots; ++s) out[s] = cap.mapImageCaptureCurrentBuffs->buffs[s];
  return out;
}

void image_capture_set_current_buffers(CaptureTab& cap,
                                       const std::array<rt::Buffer, kCaptureSlots>& buffers) {
  // Buffers the cache holds and is given again stay: emptying it skips them.
  if (cap.mapImageCaptureCurrentBuffs)
    for (size_t s = 0; s < kCaptureSlots; ++s)
      for (const rt::Buffer b : buffers)
        if (!b.is_none() && b == cap.mapImageCaptureCurrentBuffs->buffs[s]) cap.mapImageCaptureCurrentBuffs->live[s] = true;
  image_capture_clear_current_buffers(cap);
  auto cache = std::make_unique<CaptureCurrentBuffers>();
  const std::array<rt::Buffer, kCaptureSlots> live = {
      cap.buffImageCapturePreviewMainStitch, cap.buffImageCapturePreviewBackStitch,
      cap.buffImageCaptureRedOverlayStitch,  cap.buffImageCaptureYellowOverlayStitch,
      cap.buffImageCaptureGreenOverlayStitch, cap.buffImageCaptureDmcStitches};
  for (size_t s = 0; s < kCaptureSlots; ++s) {
    cache->buffs[s] = buffers[s];
    // A live buffer given here stays its slot's.
    cache->live[s] = !buffers[s].is_none() && buffers[s] == live[s];
  }
  cap.mapImageCaptureCurrentBuffs = std::move(cache);
}

}  // namespace tavrin
