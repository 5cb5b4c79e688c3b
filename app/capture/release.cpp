#include "capture/release.hpp"

#include "rt/ds.hpp"

namespace tavrin {

void image_capture_clear_resources(CaptureRecords rec, bool recycle) {
  CaptureTab& cap = rec.capture;
  cap.surfImageCaptureBlackOverlay.reset();
  rec.image.surfImageBackgroundStitch.reset();  // the canvas rebuilds it when it next draws

  for (auto* s : {&cap.surfImageCaptureStitch, &cap.surfImageCaptureBlueOverlayStitch,
                  &cap.surfImageCaptureRedOverlayStitch, &cap.surfImageCaptureYellowOverlayStitch,
                  &cap.surfImageCaptureGreenOverlayStitch})
    s->reset();
  // In this order, so that a recycling release keeps the last three given:
  // the green overlay and both cell index buffers.
  for (auto* b : {&cap.buffImageCaptureStitch, &cap.buffImageCaptureBlueOverlayStitch,
                  &cap.buffImageCaptureRedOverlayStitch, &cap.buffImageCaptureYellowOverlayStitch,
                  &cap.buffImageCaptureGreenOverlayStitch, &cap.buffImageCaptureCellIndexXStitch,
                  &cap.buffImageCaptureCellIndexYStitch}) {
    if (recycle && rt::buffer_exists(*b))
      cap.imageCaptureSpareBuffs.give(b->release());
    else
      b->reset();
  }
  if (!recycle) cap.imageCaptureSpareBuffs.clear();

  cap.surfImageCapturePreviewMainStitch.reset();
  cap.buffImageCapturePreviewMainStitch.reset();
  cap.surfImageCapturePreviewBackStitch.reset();
  cap.buffImageCapturePreviewBackStitch.reset();
  cap.buffImageCaptureBackStitchSegments.reset();
  if (rt::ds_exists(cap.listCaptureLine)) rt::ds_list_clear(cap.listCaptureLine);

  cap.listImageCaptureCompressedUndoRedo.clear();
  cap.imageCaptureUndoRedoIndex = -1;
}

void capture_release_tab(CaptureTab& cap) { cap = CaptureTab{}; }

}  // namespace tavrin
