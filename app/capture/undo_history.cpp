/*
 * Records the capture layers as compressed undo steps and empties the cache of buffers belonging
 * to the current step. Adding a step first gives the image slots surfaces and buffers of the right
 * size, then builds an entry with a frame for each slot that has data: a copy of the current
 * step's frame where the buffer is unchanged, a newly compressed one otherwise. The history is
 * altered only after all frames are complete. The buffer handles and cleared change bits stored at
 * the end are what the next call compares against, so they have to be updated together with the
 * list.
 */
#include "capture/undo_history.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "api/compress.h"
#include "capture/back_preview.hpp"
#include "capture/colour_counts.hpp"
#include "capture/grid_size.hpp"
#include "ext/compress.hpp"
#include "lib/buffers.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

constexpr int kImageSlots = 5;  // slots with a surface: 0 to 4
constexpr int kMaxAttempts = 3;

// Points at the tab's own handles, so assigning through it replaces the live surface or buffer and
// frees the old one. Width and height are the size in pixels both should have.
struct LiveSlot {
  Owned<rt::Surface>* surface;
  Owned<rt::Buffer>* buffer;
  int64_t width, height;
};

// The position in the array is the slot number, which also picks the bit in the change masks, so
// the order is fixed. The back preview has 8 by 8 pixels per grid cell: a grid of 100 by 80 gives
// 800 by 640.
std::array<LiveSlot, kImageSlots> live_slots(CaptureTab& cap, const CapturePicture& p, const CaptureGrid& g) {
  return {{{&cap.surfImageCapturePreviewMainStitch, &cap.buffImageCapturePreviewMainStitch, g.columns, g.rows},
           {&cap.surfImageCapturePreviewBackStitch, &cap.buffImageCapturePreviewBackStitch, 8 * g.columns,
            8 * g.rows},
           {&cap.surfImageCaptureRedOverlayStitch, &cap.buffImageCaptureRedOverlayStitch, p.width, p.height},
           {&cap.surfImageCaptureYellowOverlayStitch, &cap.buffImageCaptureYellowOverlayStitch, p.width, p.height},
           {&cap.surfImageCaptureGreenOverlayStitch, &cap.buffImageCaptureGreenOverlayStitch, p.width, p.height}}};
}

// Compares handles and ignores the cache's own live flags, so a buffer that became live after it
// was cached is recognised too.
bool is_live(const CaptureTab& cap, rt::Buffer b) {
  for (const rt::Buffer live :
       {cap.buffImageCapturePreviewMainStitch.get(), cap.buffImageCapturePreviewBackStitch.get(),
        cap.buffImageCaptureRedOverlayStitch.get(), cap.buffImageCaptureYellowOverlayStitch.get(),
        cap.buffImageCaptureGreenOverlayStitch.get(), cap.buffImageCaptureDmcStitches.get()})
    if (!live.is_none() && live == b) return true;
  return false;
}

// Drops the cache without touching a live buffer: the step being added
// replaces what it held.
void invalidate_cache(CaptureTab& cap) {
  if (!cap.mapImageCaptureCurrentBuffs) return;
  CaptureCurrentBuffers& cur = *cap.mapImageCaptureCurrentBuffs;
  for (int s = 0; s < kCaptureSlots; ++s) {
    if (!cur.live[s] && !is_live(cap, cur.buffs[s])) delete_buffer(cur.buffs[s]);
    cur.buffs[s] = rt::Buffer::none();
  }
  // The slots were set to none above, so the destructor that runs here finds no deleted handle to
  // free again.
  cap.mapImageCaptureCurrentBuffs.reset();
}

// Records follow the request header back to back, so the offset for index n is also the size of a
// block with n records.
int64_t record_at(size_t i) { return TAVRIN_COMPRESS_REQUEST_SIZE + int64_t{TAVRIN_COMPRESS_RECORD_SIZE} * int64_t(i); }

double peek(rt::Buffer b, int64_t at, rt::BufferDataType type) { return rt::as_number(rt::buffer_peek(b, at, type)); }

}  // namespace

void image_capture_clear_current_buffers(CaptureTab& cap) {
  if (!cap.mapImageCaptureCurrentBuffs) return;
  CaptureCurrentBuffers& cur = *cap.mapImageCaptureCurrentBuffs;
  for (int s = 0; s < kCaptureSlots; ++s) {
    const rt::Buffer b = cur.buffs[s];
    // Taken out of the cache before it is freed or pooled, so the cache's destructor cannot free
    // it a second time.
    cur.buffs[s] = rt::Buffer::none();
    if (cur.live[s] || b.is_none() || !rt::buffer_exists(b)) continue;
    // Overlays have the picture's size and are kept for the next undo or redo to decompress into;
    // the other slots are deleted.
    if (s == kCaptureSlotRedOverlay || s == kCaptureSlotYellowOverlay || s == kCaptureSlotGreenOverlay)
      cap.imageCaptureSpareBuffs.give(b);
    else if (s != kCaptureSlotDmcStitches || b != cap.buffImageCaptureDmcStitches.get())
      rt::buffer_delete(b);
  }
  cap.mapImageCaptureCurrentBuffs.reset();
}

void image_capture_add_buffer_to_undo_redo_list(CaptureRecords rec, bool previewsFromCaller,
                                                uint32_t changed) {
  CaptureTab& cap = rec.capture;
  const CapturePicture p = capture_picture(rec.image);
  const CaptureGrid g = capture_grid(rec.image);
  // Runs before the size check, so the cache is emptied even when no step can be recorded.
  invalidate_cache(cap);
  if (!p.valid || !g.valid) return;  // nothing of this size is ever made

  const std::array<LiveSlot, kImageSlots> slots = live_slots(cap, p, g);
  for (const LiveSlot& s : slots)
    if (!rt::surface_exists(*s.surface) || rt::surface_get_width(*s.surface) != s.width ||
        rt::surface_get_height(*s.surface) != s.height)
      *s.surface = rt::surface_create(static_cast<int>(s.width), static_cast<int>(s.height));
  // Comes after the surfaces are made and before the previews are read back, so the new drawing
  // ends up in the step.
  if (!previewsFromCaller) image_capture_draw_line_segments_to_preview_back(rec);

  std::array<rt::Buffer, kCaptureSlots> sources{};
  for (int k = 0; k < kImageSlots; ++k) {
    const LiveSlot& s = slots[static_cast<size_t>(k)];
    const int64_t bytes = 4 * s.width * s.height;
    bool fresh = false;
    if (!rt::buffer_exists(*s.buffer) || rt::buffer_get_size(*s.buffer) != bytes) {
      *s.buffer = rt::buffer_create(bytes, rt::buffer_fixed, 1);
      fresh = true;
    }
    // A new buffer is read from its surface whatever the caller says. An existing overlay buffer
    // is taken as it stands and not read back.
    if (fresh || (k <= kCaptureSlotBackPreview && !previewsFromCaller)) rt::buffer_get_surface(*s.buffer, *s.surface, 0);
    sources[static_cast<size_t>(k)] = *s.buffer;
  }
  sources[kCaptureSlotDmcStitches] =
      rt::buffer_exists(cap.buffImageCaptureDmcStitches) ? cap.buffImageCaptureDmcStitches.get() : rt::Buffer::none();

  image_capture_count_unique_colors(rec.image, {cap.buffImageCapturePreviewMainStitch,
                                                cap.buffImageCapturePreviewBackStitch, rt::Buffer::none()});

  // Destinations, sized from the current step's frame of the same slot when
  // there is one, else from the raw size; never above what a raw frame needs.
  const CaptureUndoEntry* prev =
      cap.imageCaptureUndoRedoIndex >= 0 &&
              cap.imageCaptureUndoRedoIndex < static_cast<int>(cap.listImageCaptureCompressedUndoRedo.size())
          ? &cap.listImageCaptureCompressedUndoRedo[static_cast<size_t>(cap.imageCaptureUndoRedoIndex)]
          : nullptr;
  // A slot that still holds the buffer the current step was made from or
  // restored into, not changed since, keeps a copy of that step's frame.
  uint32_t recompress = changed | cap.imageCaptureUnrecordedSlots;
  // Reading back keeps the same buffer but may change its bytes, which the handle comparison below
  // cannot notice.
  if (!previewsFromCaller) recompress |= (1u << kCaptureSlotMainPreview) | (1u << kCaptureSlotBackPreview);
  const auto unchanged = [&](int k, rt::Buffer src) {
    if (prev == nullptr || (recompress & (1u << k)) != 0 || src != cap.imageCaptureStepBuffers[static_cast<size_t>(k)])
      return false;
    // The frame has to be long enough for its header before the raw size in it is read, and that
    // size has to match the live buffer.
    const rt::Buffer frame = prev->buffs[static_cast<size_t>(k)];
    return rt::buffer_exists(frame) && rt::buffer_get_size(frame) >= TAVRIN_COMPRESS_FRAME_SIZE &&
           peek(frame, TAVRIN_COMPRESS_FRAME_UNCOMPRESSED, rt::buffer_u64) ==
               static_cast<double>(rt::buffer_get_size(src));
  };
  // Owns the frames made so far, so leaving early frees them.
  CaptureUndoEntry entry;
  entry.dmc_back_stitches_mode = cap.imageToggleCaptureDmcBackStitchesMode;
  std::vector<int> pending;
  for (int k = 0; k < kCaptureSlots; ++k) {
    const rt::Buffer src = sources[static_cast<size_t>(k)];
    if (src.is_none()) continue;
    if (unchanged(k, src)) {
      const rt::Buffer frame = prev->buffs[static_cast<size_t>(k)];
      const int64_t bytes = rt::buffer_get_size(frame);
      // Copied, not shared, so each step can be erased without affecting its neighbours.
      entry.buffs[static_cast<size_t>(k)] = rt::buffer_create(bytes, rt::buffer_fixed, 1);
      rt::buffer_copy(frame, 0, bytes, entry.buffs[static_cast<size_t>(k)], 0);
      continue;
    }
    const int64_t size = rt::buffer_get_size(src);
    // A first guess: 3,200,000 raw bytes give 200,000 + 65,536 = 265,536. With an earlier frame of
    // 40,000 bytes it is 80,000 + 65,536 = 145,536 instead.
    int64_t capacity = size / 16 + 65536;
    if (prev != nullptr && rt::buffer_exists(prev->buffs[static_cast<size_t>(k)]))
      capacity = 2 * rt::buffer_get_size(prev->buffs[static_cast<size_t>(k)]) + 65536;
    capacity = std::min(capacity, size + TAVRIN_COMPRESS_FRAME_SIZE);
    entry.buffs[static_cast<size_t>(k)] = rt::buffer_create(capacity, rt::buffer_fixed, 1);
    pending.push_back(k);
  }

  bool failed = false;
  std::string errors;
  for (int attempt = 0; !pending.empty() && !failed && attempt < kMaxAttempts; ++attempt) {
    const size_t n = pending.size();
    // Built anew for each attempt, because it lists only the slots still pending and a resized
    // destination may have moved.
    Owned<rt::Buffer> block(rt::buffer_create(record_at(n), rt::buffer_fixed, 1));
    ext::write_compress_request(block, TAVRIN_COMPRESS_MODE_COMPRESS, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
      const rt::Buffer src = sources[static_cast<size_t>(pending[i])];
      const rt::Buffer dst = entry.buffs[static_cast<size_t>(pending[i])];
      ext::write_compress_record(block, static_cast<uint32_t>(i), rt::buffer_get_address(src),
                                 static_cast<uint64_t>(rt::buffer_get_size(src)), rt::buffer_get_address(dst),
                                 static_cast<uint64_t>(rt::buffer_get_size(dst)));
    }
    if (ext_compress_buffers.bound()) ext_compress_buffers(rt::buffer_get_address(block));
    std::vector<int> retry;
    // Goes through every record even after a failure, so that the message names each failing slot.
    for (size_t i = 0; i < n; ++i) {
      const int k = pending[i];
      const rt::Buffer src = sources[static_cast<size_t>(k)];
      const rt::Buffer dst = entry.buffs[static_cast<size_t>(k)];
      const double output = peek(block, record_at(i) + TAVRIN_COMPRESS_RECORD_OUTPUT, rt::buffer_u64);
      const double status = peek(block, record_at(i) + TAVRIN_COMPRESS_RECORD_STATUS, rt::buffer_s32);
      const int64_t limit = rt::buffer_get_size(src) + TAVRIN_COMPRESS_FRAME_SIZE;
      if (status == TAVRIN_COMPRESS_STATUS_DONE && output >= TAVRIN_COMPRESS_FRAME_SIZE && output <= limit) {
        // Trims the destination to the bytes written.
        rt::buffer_resize(dst, static_cast<int64_t>(output));
      } else if (status == TAVRIN_COMPRESS_STATUS_TOO_SMALL) {
        // The library names the frame size; a size it cannot have means raw.
        rt::buffer_resize(dst, output > 0 && output <= limit ? static_cast<int64_t>(output) : limit);
        retry.push_back(k);
      } else {
        failed = true;
        errors += "\nBuffer " + std::to_string(k) + ": status " + rt::string(status) + ", Windows error " +
                  rt::string(peek(block, record_at(i) + TAVRIN_COMPRESS_RECORD_ERROR, rt::buffer_u32));
      }
    }
    if (failed) rt::show_debug_message("Add: compression failed." + errors);
    pending = std::move(retry);
  }
  if (failed || !pending.empty()) return;  // the entry's buffers go with it

  // The step is complete: only now the redo steps go.
  auto& list = cap.listImageCaptureCompressedUndoRedo;
  // With the index at 2 in a list of 5, three steps stay and two redo steps go; an index of -1
  // keeps none.
  const size_t keep = static_cast<size_t>(std::max(0, cap.imageCaptureUndoRedoIndex + 1));
  if (list.size() > keep) list.erase(list.begin() + static_cast<std::ptrdiff_t>(keep), list.end());
  // May move the list's storage, so the pointer to the previous step must not be used after this.
  list.push_back(std::move(entry));
  cap.imageCaptureUndoRedoIndex = static_cast<int>(list.size()) - 1;
  cap.imageCaptureStepBuffers = sources;
  cap.imageCaptureUnrecordedSlots = 0;
  if (list.size() > static_cast<size_t>(kMaxCaptureUndoSteps)) {
    list.erase(list.begin());
    // Removing the oldest step shifts the rest down by one, and the index follows to stay on the
    // new step.
    cap.imageCaptureUndoRedoIndex -= 1;
  }
}

}  // namespace tavrin
