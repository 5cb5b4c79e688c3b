#pragma once
// Chart capture's record of one image tab: the capture picture with its
// overlays, cell indices, previews and segment list, the capture DMC grid,
// the capture undo history with its current-buffer cache, the spare-buffer
// pool and the capture's own switches. Every handle here is -1 (none) while
// it holds nothing; the values below are those of a freshly opened tab.
//
// The capture's mode, stage, rectangle, stitch estimates, grid values and the
// grid and DMC-cell display switches live in ImageTab, where the image tab's
// tools and panels read them.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/owned.hpp"

namespace tavrin {

// The capture slots, in the order of every undo entry, cache and request.
inline constexpr int kCaptureSlotMainPreview = 0;   // the chart preview, C x R
inline constexpr int kCaptureSlotBackPreview = 1;   // the back-stitch preview, 8C x 8R
inline constexpr int kCaptureSlotRedOverlay = 2;    // the cell overlay, w x h
inline constexpr int kCaptureSlotYellowOverlay = 3; // the mask, w x h
inline constexpr int kCaptureSlotGreenOverlay = 4;  // coloured back stitches, w x h
inline constexpr int kCaptureSlotDmcStitches = 5;   // the capture DMC grid, C x R
inline constexpr int kCaptureSlots = 6;
// A set of slots as bits 1 << slot.
inline constexpr uint32_t kAllCaptureSlots = (1u << kCaptureSlots) - 1;
inline constexpr const char* kCaptureSlotKeys[kCaptureSlots] = {
    "main_preview_buff",  "back_preview_buff",  "red_overlay_buff",
    "yellow_overlay_buff", "green_overlay_buff", "color_stitches_dmc_buff"};

// The capture undo history keeps at most this many steps.
inline constexpr int kMaxCaptureUndoSteps = 20;
// The spare-buffer pool keeps at most this many buffers.
inline constexpr int kCaptureSparePoolSize = 3;
// The grid the capture wizard allows, columns and rows alike.
inline constexpr int kCaptureMaxGrid = 500;

// One capture undo step: each slot's buffer as one compressed frame of exactly
// its frame size (none for a slot that had no buffer), and the DMC back-stitch
// mode of that step.
struct CaptureUndoEntry {
  std::array<Owned<rt::Buffer>, kCaptureSlots> buffs;
  bool dmc_back_stitches_mode = false;
};

// The raw buffers of the current capture step. A buffer that is also the live
// buffer of its slot is marked live and belongs to that slot; every other
// buffer belongs to the cache and is freed with it.
struct CaptureCurrentBuffers {
  std::array<rt::Buffer, kCaptureSlots> buffs{};
  std::array<bool, kCaptureSlots> live{};
  CaptureCurrentBuffers() { buffs.fill(rt::Buffer::none()); }
  ~CaptureCurrentBuffers();
  CaptureCurrentBuffers(const CaptureCurrentBuffers&) = delete;
  CaptureCurrentBuffers& operator=(const CaptureCurrentBuffers&) = delete;
};

// Buffers kept for reuse by byte size: at most kCaptureSparePoolSize, all of
// the size returned last, oldest first.
struct SparePool {
  std::vector<Owned<rt::Buffer>> buffs;

  // Returns b to the pool: dead handles and buffers of another size leave it
  // (the latter deleted), then the oldest goes while the pool is full. An
  // invalid b changes nothing.
  void give(rt::Buffer b);
  // Takes the newest buffer of exactly `size` bytes out of the pool, dropping
  // dead handles on the way; none when there is none (buffers of other sizes
  // stay).
  rt::Buffer take(int64_t size);
  // Deletes every buffer of the pool.
  void clear() { buffs.clear(); }
  size_t size() const { return buffs.size(); }
};

struct CaptureTab {
  // Surfaces: caches of the buffers below, rebuilt from them when lost.
  Owned<rt::Surface> surfImageCaptureBlackOverlay;         // W x H veil of the rectangle stage
  Owned<rt::Surface> surfImageCaptureStitch;               // w x h capture picture
  Owned<rt::Surface> surfImageCaptureBlueOverlayStitch;    // w x h grid lines
  Owned<rt::Surface> surfImageCaptureRedOverlayStitch;     // w x h cells
  Owned<rt::Surface> surfImageCaptureYellowOverlayStitch;  // w x h mask
  Owned<rt::Surface> surfImageCaptureGreenOverlayStitch;   // w x h coloured back stitches
  Owned<rt::Surface> surfImageCapturePreviewMainStitch;    // C x R chart preview
  Owned<rt::Surface> surfImageCapturePreviewBackStitch;    // 8C x 8R back-stitch preview

  // Buffers. The capture picture and the six picture-size buffers are w x h x
  // 4 bytes; the cell index buffers hold one s32 per picture pixel.
  Owned<rt::Buffer> buffImageCaptureStitch;
  Owned<rt::Buffer> buffImageCaptureBlueOverlayStitch, buffImageCaptureRedOverlayStitch,
      buffImageCaptureYellowOverlayStitch, buffImageCaptureGreenOverlayStitch;
  Owned<rt::Buffer> buffImageCaptureCellIndexXStitch, buffImageCaptureCellIndexYStitch;
  Owned<rt::Buffer> buffImageCapturePreviewMainStitch;   // C x R x 4
  Owned<rt::Buffer> buffImageCapturePreviewBackStitch;   // 8C x 8R x 4
  Owned<rt::Buffer> buffImageCaptureBackStitchSegments;  // s32 count, then 24-byte records
  Owned<rt::Buffer> buffImageCaptureDmcStitches;         // C x R colours, 0xFFFFFFFF = no thread

  // The capture undo history, oldest first, its current step (-1 while
  // empty), the raw buffers of that step (null: none cached) and the pool.
  std::vector<CaptureUndoEntry> listImageCaptureCompressedUndoRedo;
  int imageCaptureUndoRedoIndex = -1;
  std::unique_ptr<CaptureCurrentBuffers> mapImageCaptureCurrentBuffs;
  SparePool imageCaptureSpareBuffs;
  // The live buffers the current step's frames were made from or restored
  // into, and the slots changed in place since then without a step (the mask
  // edits). The next step compresses a slot again unless it still holds the
  // same buffer, unchanged; an unchanged slot keeps its frame.
  std::array<rt::Buffer, kCaptureSlots> imageCaptureStepBuffers{};
  uint32_t imageCaptureUnrecordedSlots = 0;

  // The Trace tool's polyline and the point it added last.
  Owned<rt::DsList> listCaptureLine;
  double imageCaptureLineX = -1, imageCaptureLineY = -1;
  // The fixed corner while an edge or corner of the rectangle is dragged.
  double imageCaptureFixedX = -1, imageCaptureFixedY = -1;
  double imageCaptureBackStitchTimer = -1;  // countdown while the mask is edited
  bool imageCaptureEstimateGridSuccess = false;  // the last grid estimate succeeded

  // What the capture view shows.
  bool imageToggleCaptureDisplayPreviewMain = true, imageToggleCaptureDisplayPreviewBack = true;
  bool imageToggleCaptureYellowOverlay = true;
  bool imageToggleCaptureDmcBackStitchesMode = false;  // DMC back-stitch assignment mode

  // The capture click a picked thread goes to, as the image tab stores it:
  // the cell's column and row, whether the click was on a highlighted pixel
  // of the mask, and the point in capture-picture pixels (not rounded).
  double imageCaptureAddDmcColorX = -1, imageCaptureAddDmcColorY = -1;
  bool imageCaptureTagCellBackStitch = false;
  double imageCapturePaintBackStitchX = -1, imageCapturePaintBackStitchY = -1;

  // The capture introduction's choices, option 0 set.
  std::vector<bool> imageCaptureChartColorRadioButton{true, false};
  std::vector<bool> imageCaptureChartGridRadioButton{true, false};
};

}  // namespace tavrin
