// Stepping the capture undo history and reading its current step.
//
// A step decompresses only the slots whose frames differ between the two
// entries, in one library call, into buffers that are not live (from the
// spare pool or new); they replace the live buffers only once every one of
// them is complete, so a failed step changes nothing and repeating it repeats
// the attempt.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "api/compress.h"
#include "capture/colour_counts.hpp"
#include "capture/grid_size.hpp"
#include "capture/pending.hpp"
#include "capture/ui_router_pending.hpp"
#include "capture/undo_history.hpp"
#include "ext/compress.hpp"
#include "image/layer_buffers.hpp"
#include "lib/spinner.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/strings.hpp"

namespace tavrin {

namespace {

constexpr int kSurfaceSlots = 5;  // slots 0 to 4 have a surface
// The pill that shows back-stitch or DMC mode: row 0, number 3.
constexpr int kModePillRow = 0, kModePillNumber = 3;

enum class SlotStep { kLeave, kCleared, kUnchanged, kChanged };

bool usable(rt::Buffer b) { return !b.is_none() && rt::buffer_exists(b); }

bool pooled_slot(int s) {
  return s == kCaptureSlotRedOverlay || s == kCaptureSlotYellowOverlay || s == kCaptureSlotGreenOverlay;
}

std::array<Owned<rt::Buffer>*, kCaptureSlots> live_buffers(CaptureTab& cap) {
  return {&cap.buffImageCapturePreviewMainStitch,   &cap.buffImageCapturePreviewBackStitch,
          &cap.buffImageCaptureRedOverlayStitch,    &cap.buffImageCaptureYellowOverlayStitch,
          &cap.buffImageCaptureGreenOverlayStitch,  &cap.buffImageCaptureDmcStitches};
}

std::array<Owned<rt::Surface>*, kSurfaceSlots> live_surfaces(CaptureTab& cap) {
  return {&cap.surfImageCapturePreviewMainStitch, &cap.surfImageCapturePreviewBackStitch,
          &cap.surfImageCaptureRedOverlayStitch, &cap.surfImageCaptureYellowOverlayStitch,
          &cap.surfImageCaptureGreenOverlayStitch};
}

double peek(rt::Buffer b, int64_t at, rt::BufferDataType type) { return rt::as_number(rt::buffer_peek(b, at, type)); }

// Two frames hold the same content when they are one buffer, or agree in
// length, codec, raw size and checksum.
bool same_frames(rt::Buffer a, rt::Buffer b) {
  if (a == b) return true;
  const int64_t size = rt::buffer_get_size(a);
  if (size != rt::buffer_get_size(b) || size < TAVRIN_COMPRESS_FRAME_SIZE) return false;
  return peek(a, 4, rt::buffer_u32) == peek(b, 4, rt::buffer_u32) &&
         peek(a, 8, rt::buffer_u64) == peek(b, 8, rt::buffer_u64) &&
         peek(a, 16, rt::buffer_u32) == peek(b, 16, rt::buffer_u32);
}

int64_t record_at(size_t i) { return TAVRIN_COMPRESS_REQUEST_SIZE + int64_t{TAVRIN_COMPRESS_RECORD_SIZE} * int64_t(i); }

// Every destination returned where it came from: overlays to the pool, the
// others freed.
void drop_destinations(CaptureTab& cap, std::array<rt::Buffer, kCaptureSlots>& dest) {
  for (int s = 0; s < kCaptureSlots; ++s) {
    rt::Buffer& b = dest[static_cast<size_t>(s)];
    if (b.is_none()) continue;
    if (pooled_slot(s))
      cap.imageCaptureSpareBuffs.give(b);
    else
      rt::buffer_delete(b);
    b = rt::Buffer::none();
  }
}

// The surface size of slot s, or false when the capture has no valid size.
bool surface_size(int s, const CapturePicture& p, const CaptureGrid& g, int64_t& w, int64_t& h) {
  if (s <= kCaptureSlotBackPreview) {
    const int64_t k = s == kCaptureSlotMainPreview ? 1 : 8;
    w = k * g.columns, h = k * g.rows;
    return g.valid;
  }
  w = p.width, h = p.height;
  return p.valid;
}

void apply_mode(CaptureRecords rec, UiTab& ui, bool mode) {
  CaptureTab& cap = rec.capture;
  ImageTab& t = rec.image;
  if (mode == cap.imageToggleCaptureDmcBackStitchesMode) return;
  cap.imageToggleCaptureDmcBackStitchesMode = mode;
  if (mode) {
    t.imageToggleCaptureDmcStitches = false;
  } else {
    t.imageToggleCaptureDmcStitches = true;
    t.imageToggleCaptureBlueOverlay = true;
  }
  cap.imageToggleCaptureYellowOverlay = true;
  ui.GMS2ButtonState[kModePillRow][kModePillNumber] = mode ? 1 : 0;
}

}  // namespace

void image_capture_undo_redo_changes(CaptureRecords rec, UiTab& ui, bool forward) {
  CaptureTab& cap = rec.capture;
  const ImageTab& t = rec.image;
  auto& list = cap.listImageCaptureCompressedUndoRedo;
  if (list.empty()) return;
  const int last = static_cast<int>(list.size()) - 1;
  if (!(cap.imageCaptureUndoRedoIndex >= 0 && cap.imageCaptureUndoRedoIndex <= last)) return;
  const int oldIndex = cap.imageCaptureUndoRedoIndex;
  const int newIndex = forward ? (oldIndex < last ? oldIndex + 1 : oldIndex) : (oldIndex > 0 ? oldIndex - 1 : oldIndex);
  if (newIndex == oldIndex) return;
  const CaptureUndoEntry& from = list[static_cast<size_t>(oldIndex)];
  const CaptureUndoEntry& to = list[static_cast<size_t>(newIndex)];

  const auto live = live_buffers(cap);
  std::array<SlotStep, kCaptureSlots> step{};
  std::array<rt::Buffer, kCaptureSlots> dest{};
  dest.fill(rt::Buffer::none());
  std::vector<int> changed;
  for (int s = 0; s < kCaptureSlots; ++s) {
    const size_t k = static_cast<size_t>(s);
    const rt::Buffer now = *live[k];
    const rt::Buffer next = to.buffs[k], prev = from.buffs[k];
    if (!usable(next)) {
      step[k] = usable(now) ? SlotStep::kCleared : SlotStep::kLeave;
      continue;
    }
    const int64_t frame = rt::buffer_get_size(next);
    const double raw = frame >= TAVRIN_COMPRESS_FRAME_SIZE ? peek(next, 8, rt::buffer_u64) : -1;
    // A live buffer of the raw size is taken to hold the old step's content
    // when the frames agree; without one the slot is decompressed.
    if (usable(prev) && same_frames(prev, next) && usable(now) && static_cast<double>(rt::buffer_get_size(now)) == raw) {
      step[k] = SlotStep::kUnchanged;
      continue;
    }
    if (!(raw >= 0 && raw <= 2147483647.0)) {
      drop_destinations(cap, dest);
      rt::show_debug_message("Undo / redo decompress failed: step " + rt::string(newIndex) + " holds a damaged frame in slot " +
                             std::to_string(s));
      loading_wheel_stop();
      return;
    }
    const auto bytes = static_cast<int64_t>(raw);
    step[k] = SlotStep::kChanged;
    rt::Buffer d = pooled_slot(s) ? cap.imageCaptureSpareBuffs.take(bytes) : rt::Buffer::none();
    if (d.is_none()) d = rt::buffer_create(bytes, rt::buffer_fixed, 1);
    dest[k] = d;
    changed.push_back(s);
  }

  if (!changed.empty()) {
    const size_t n = changed.size();
    const Owned<rt::Buffer> block(rt::buffer_create(record_at(n), rt::buffer_fixed, 1));
    ext::write_compress_request(block, TAVRIN_COMPRESS_MODE_DECOMPRESS, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
      const size_t k = static_cast<size_t>(changed[i]);
      const rt::Buffer src = to.buffs[k];
      ext::write_compress_record(block, static_cast<uint32_t>(i), rt::buffer_get_address(src),
                                 static_cast<uint64_t>(rt::buffer_get_size(src)), rt::buffer_get_address(dest[k]),
                                 static_cast<uint64_t>(rt::buffer_get_size(dest[k])));
    }
    const double r = ext_compress_buffers.bound() ? ext_compress_buffers(rt::buffer_get_address(block)) : 0;
    bool complete = r == 1;
    for (size_t i = 0; complete && i < n; ++i)
      complete = peek(block, record_at(i) + TAVRIN_COMPRESS_RECORD_OUTPUT, rt::buffer_u64) ==
                 static_cast<double>(rt::buffer_get_size(dest[static_cast<size_t>(changed[i])]));
    if (!complete) {
      std::string text = "Undo / redo decompress failed. DLL result: " + rt::string(r);
      for (size_t i = 0; i < n; ++i)
        text += "\nBuffer " + std::to_string(changed[i]) + ": status " +
                rt::string(peek(block, record_at(i) + TAVRIN_COMPRESS_RECORD_STATUS, rt::buffer_s32)) +
                ", Windows error " + rt::string(peek(block, record_at(i) + TAVRIN_COMPRESS_RECORD_ERROR, rt::buffer_u32));
      rt::show_debug_message(text);
      drop_destinations(cap, dest);
      loading_wheel_stop();
      return;
    }
  }

  // Every buffer is complete: the step happens. The cache named the old step.
  cap.imageCaptureUndoRedoIndex = newIndex;
  image_capture_clear_current_buffers(cap);
  for (int s = 0; s < kCaptureSlots; ++s) {
    const size_t k = static_cast<size_t>(s);
    if (step[k] == SlotStep::kChanged) {
      const rt::Buffer old = live[k]->get();
      if (usable(old) && pooled_slot(s)) {
        live[k]->release();
        cap.imageCaptureSpareBuffs.give(old);
      }
      *live[k] = dest[k];
    } else if (step[k] == SlotStep::kCleared && s == kCaptureSlotDmcStitches) {
      live[k]->reset();
    }
    // A restored slot holds its new step's frame; a cleared one has none.
    if (step[k] == SlotStep::kChanged || step[k] == SlotStep::kCleared) {
      cap.imageCaptureStepBuffers[k] = step[k] == SlotStep::kChanged ? dest[k] : rt::Buffer::none();
      cap.imageCaptureUnrecordedSlots &= ~(1u << s);
    }
  }

  const CapturePicture p = capture_picture(t);
  const CaptureGrid g = capture_grid(t);
  const auto surfaces = live_surfaces(cap);
  for (int s = 0; s < kSurfaceSlots; ++s) {
    const size_t k = static_cast<size_t>(s);
    Owned<rt::Surface>& surf = *surfaces[k];
    bool recreated = false;
    if (!rt::surface_exists(surf)) {
      int64_t w = 0, h = 0;
      if (!surface_size(s, p, g, w, h)) continue;
      surf = rt::surface_create(static_cast<int>(w), static_cast<int>(h));
      recreated = true;
    }
    const rt::Buffer b = *live[k];
    if (step[k] == SlotStep::kCleared || !usable(b)) {
      if (step[k] != SlotStep::kCleared && !recreated) continue;
      rt::surface_set_target(surf);
      rt::draw_clear_alpha(rt::Colour(0), 0);
      rt::surface_reset_target();
      if (usable(b)) rt::buffer_fill(b, 0, rt::buffer_u8, 0, rt::buffer_get_size(b));
    } else if (step[k] == SlotStep::kChanged || recreated) {
      // The surface keeps its size: a buffer too small for it is not shown.
      // It shows the buffer's bytes without a copy until either changes.
      const int64_t bytes = int64_t{4} * rt::surface_get_width(surf) * rt::surface_get_height(surf);
      if (rt::buffer_get_size(b) >= bytes) rt::buffer_set_surface_shared(b, surf);
    }
  }

  const auto touched = [&](int s) {
    return step[static_cast<size_t>(s)] == SlotStep::kChanged || step[static_cast<size_t>(s)] == SlotStep::kCleared;
  };
  if (touched(kCaptureSlotMainPreview) || touched(kCaptureSlotBackPreview))
    image_capture_count_unique_colors(rec.image, {cap.buffImageCapturePreviewMainStitch,
                                                  cap.buffImageCapturePreviewBackStitch, rt::Buffer::none()});

  apply_mode(rec, ui, to.dmc_back_stitches_mode);
}

}  // namespace tavrin
