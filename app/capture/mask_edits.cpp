/*
 * Edits the capture's yellow mask by filling, erasing or tracing, with the pixel work done in the
 * extension library. Each edit first calls begin, which drops the surfaces that would show the old
 * mask, finds the inputs and sets `ok` last. The edit then fills a small parameter block, passes
 * raw buffer addresses and returns the library's number. The result starts at -1, so missing
 * inputs, an unbound function and a refusal by the library all look alike to the caller. The mask
 * buffer is changed in place.
 */
#include "capture/mask_edits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "api/fill.h"
#include "capture/grid_size.hpp"
#include "ext/block.hpp"
#include "ext/fill.hpp"
#include "lib/spinner.hpp"
#include "rt/debug.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/strings.hpp"
#include "rt/value.hpp"

namespace tavrin {

namespace {

// The library refuses more points than this; a longer trace takes its
// refusal without the point buffer being made.
constexpr int64_t kMaxTracePoints = 100000;

// What an edit works on: the picture size, the mask and, for the edits that
// read it, the picture's pixels (the capture buffer, else a copy of its
// surface). ok is false when any of them cannot be had.
struct EditInputs {
  // `picture` may be the same buffer as `copy`, so this struct has to stay alive until the library
  // call has returned.
  CapturePicture p;
  rt::Buffer mask = rt::Buffer::none();
  rt::Buffer picture = rt::Buffer::none();
  Owned<rt::Buffer> copy;
  bool ok = false;
};

// The surfaces are dropped before any check, so even an edit that is then refused leaves them to
// be rebuilt. `ok` turns true only after all the checks, and callers must test it before using
// `mask` or `picture`.
void begin(CaptureRecords rec, EditInputs& in, bool needPicture, bool dropBackPreview) {
  CaptureTab& cap = rec.capture;
  in.p = capture_picture(rec.image);
  cap.surfImageCaptureYellowOverlayStitch.reset();
  if (dropBackPreview) cap.surfImageCapturePreviewBackStitch.reset();
  if (!in.p.valid) return;
  const int64_t S = in.p.bytes();
  if (needPicture) {
    // The buffer is preferred because it needs no copy. It is used only at exactly S bytes, as the
    // library is told the width and height but not the length.
    if (rt::buffer_exists(cap.buffImageCaptureStitch) && rt::buffer_get_size(cap.buffImageCaptureStitch) == S) {
      in.picture = cap.buffImageCaptureStitch;
    } else if (rt::surface_exists(cap.surfImageCaptureStitch) &&
               rt::surface_get_width(cap.surfImageCaptureStitch) == in.p.width &&
               rt::surface_get_height(cap.surfImageCaptureStitch) == in.p.height) {
      in.copy = rt::buffer_create(S, rt::buffer_fixed, 1);
      rt::buffer_get_surface(in.copy, cap.surfImageCaptureStitch, 0);
      in.picture = in.copy;
    } else {
      // Leaving here comes before the mask is created, so a missing picture does not produce an
      // empty mask.
      return;
    }
  }
  if (!rt::buffer_exists(cap.buffImageCaptureYellowOverlayStitch)) {
    cap.buffImageCaptureYellowOverlayStitch = rt::buffer_create(S, rt::buffer_fixed, 1);
    rt::buffer_fill(cap.buffImageCaptureYellowOverlayStitch, 0, rt::buffer_u8, 0, S);
  }
  // A mask of another size would be written past its end.
  if (rt::buffer_get_size(cap.buffImageCaptureYellowOverlayStitch) != S) return;
  in.mask = cap.buffImageCaptureYellowOverlayStitch;
  in.ok = true;
  // Set before the library runs, so the slot is marked even when the edit then changes nothing.
  cap.imageCaptureUnrecordedSlots |= 1u << kCaptureSlotYellowOverlay;  // edited without a step
}

void* address(rt::Buffer b) { return rt::buffer_get_address(b); }

Owned<rt::Buffer> block(int64_t size) { return Owned<rt::Buffer>(rt::buffer_create(size, rt::buffer_fixed, 1)); }

// Floor rather than truncation keeps a point just outside the picture outside: -0.5 becomes -1,
// where truncation would give 0, the first column or row.
int32_t seed(double v) { return capture_trace_s32(std::floor(v)); }

}  // namespace

int32_t capture_trace_s32(double v) {
  // NaN needs its own test because it fails both comparisons below, and converting it or an
  // out-of-range double to int32_t is undefined.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);  // toward zero
}

double image_capture_yellow_flood_fill(CaptureRecords rec, double x, double y) {
  EditInputs in;
  // The fill compares picture colours, so it needs the picture's pixels as well as the mask.
  begin(rec, in, true, true);
  double r = -1;
  if (in.ok && ext_flood_fill_mask.bound()) {
    const Owned<rt::Buffer> b = block(TAVRIN_FILL_MASK_SIZE);
    ext::put_s32(b, TAVRIN_FILL_MASK_WIDTH, static_cast<int32_t>(in.p.width));
    ext::put_s32(b, TAVRIN_FILL_MASK_HEIGHT, static_cast<int32_t>(in.p.height));
    ext::put_s32(b, TAVRIN_FILL_MASK_START_X, seed(x));
    ext::put_s32(b, TAVRIN_FILL_MASK_START_Y, seed(y));
    ext::put_s32(b, TAVRIN_FILL_MASK_MARGIN, 0);
    r = ext_flood_fill_mask(address(b), address(in.picture), address(in.mask));
  }
  if (r == -1) rt::show_debug_message("Flood fill mask failed");
  return r;
}

double image_capture_yellow_flood_fill_all(CaptureRecords rec, double colour) {
  EditInputs in;
  begin(rec, in, true, true);
  double r = -1;
  if (in.ok && ext_flood_fill_mask_all.bound()) {
    // The colour is split from its low byte upwards: 0x1E5AFF gives red 255, green 90 and blue 30.
    // Bits above the low 24 are ignored.
    const auto bgr = static_cast<uint32_t>(static_cast<int64_t>(colour) & 0xFFFFFF);
    const Owned<rt::Buffer> b = block(TAVRIN_FILL_MASK_ALL_SIZE);
    ext::put_s32(b, TAVRIN_FILL_MASK_ALL_WIDTH, static_cast<int32_t>(in.p.width));
    ext::put_s32(b, TAVRIN_FILL_MASK_ALL_HEIGHT, static_cast<int32_t>(in.p.height));
    ext::put_s32(b, TAVRIN_FILL_MASK_ALL_RED, static_cast<int32_t>(bgr & 0xFF));
    ext::put_s32(b, TAVRIN_FILL_MASK_ALL_GREEN, static_cast<int32_t>((bgr >> 8) & 0xFF));
    ext::put_s32(b, TAVRIN_FILL_MASK_ALL_BLUE, static_cast<int32_t>((bgr >> 16) & 0xFF));
    ext::put_s32(b, TAVRIN_FILL_MASK_ALL_TOLERANCE, 0);
    r = ext_flood_fill_mask_all(address(b), address(in.picture), address(in.mask));
  }
  if (r >= 0)
    rt::show_debug_message("Masked " + rt::string(r) + " pixels via flood fill mask all.");
  else
    rt::show_debug_message("Flood fill mask all failed (invalid input or no matching pixels).");
  return r;
}

double image_capture_yellow_flood_fill_erase(CaptureRecords rec, double x, double y) {
  EditInputs in;
  // The erase follows the mask alone, so it works without the picture's pixels, though the picture
  // size must still be valid. The back preview surface is kept.
  begin(rec, in, false, false);
  double r = -1;
  if (in.ok && ext_flood_fill_mask_erase.bound()) {
    const Owned<rt::Buffer> b = block(TAVRIN_FILL_ERASE_SIZE);
    ext::put_s32(b, TAVRIN_FILL_ERASE_WIDTH, static_cast<int32_t>(in.p.width));
    ext::put_s32(b, TAVRIN_FILL_ERASE_HEIGHT, static_cast<int32_t>(in.p.height));
    ext::put_s32(b, TAVRIN_FILL_ERASE_SEED_X, seed(x));
    ext::put_s32(b, TAVRIN_FILL_ERASE_SEED_Y, seed(y));
    r = ext_flood_fill_mask_erase(address(b), address(in.mask));
  }
  if (r >= 0)
    rt::show_debug_message("Erased " + rt::string(r) + " pixels.");
  else
    rt::show_debug_message("Nothing to erase at that position (not part of the yellow overlay).");
  return r;
}

double image_capture_yellow_flood_fill_erase_all(CaptureRecords rec, double x, double y) {
  // Declared outside the inner scope so that the result outlives it. The scope ends the spinner
  // and frees any picture copy before the message is written.
  double r = -1;
  {
    const LoadingWheelScope spinner(rec.lib);
    EditInputs in;
    begin(rec, in, true, true);
    if (in.ok && ext_flood_fill_mask_erase_all.bound()) {
      const Owned<rt::Buffer> b = block(TAVRIN_FILL_ERASE_ALL_SIZE);
      ext::put_s32(b, TAVRIN_FILL_ERASE_ALL_WIDTH, static_cast<int32_t>(in.p.width));
      ext::put_s32(b, TAVRIN_FILL_ERASE_ALL_HEIGHT, static_cast<int32_t>(in.p.height));
      ext::put_s32(b, TAVRIN_FILL_ERASE_ALL_SEED_X, seed(x));
      ext::put_s32(b, TAVRIN_FILL_ERASE_ALL_SEED_Y, seed(y));
      ext::put_s32(b, TAVRIN_FILL_ERASE_ALL_TOLERANCE, 0);
      r = ext_flood_fill_mask_erase_all(address(b), address(in.picture), address(in.mask));
    }
  }
  if (r >= 0)
    rt::show_debug_message("Erased " + rt::string(r) + " pixels via flood fill mask erase all.");
  else
    rt::show_debug_message(
        "Flood fill mask erase all removed nothing (colour not selected, transparent pixel, or invalid input).");
  return r;
}

double image_capture_yellow_line(CaptureRecords rec, rt::DsList points, double radius) {
  EditInputs in;
  begin(rec, in, false, true);
  const int64_t n = rt::ds_exists(points) ? rt::ds_list_size(points) : 0;
  // Half of n, rounded down: 7 numbers make 3 points, and the loop below stops after i = 4,
  // leaving the seventh unread. A list that does not exist counts as empty.
  const int64_t count = n / 2;
  double r = -1;
  // The limit is tested before the point buffer is made, which keeps that buffer to 800000 bytes
  // at most and the count within an s32.
  if (in.ok && count <= kMaxTracePoints && ext_paint_polyline_to_mask.bound()) {
    const Owned<rt::Buffer> b = block(TAVRIN_FILL_POLYLINE_SIZE);
    ext::put_s32(b, TAVRIN_FILL_POLYLINE_WIDTH, static_cast<int32_t>(in.p.width));
    ext::put_s32(b, TAVRIN_FILL_POLYLINE_HEIGHT, static_cast<int32_t>(in.p.height));
    ext::put_s32(b, TAVRIN_FILL_POLYLINE_POINT_COUNT, static_cast<int32_t>(count));
    ext::put_s32(b, TAVRIN_FILL_POLYLINE_RADIUS, capture_trace_s32(radius));
    // An empty trace still gets 8 bytes, so there is a real buffer address to pass along with the
    // count of 0.
    const Owned<rt::Buffer> xy = block(8 * std::max<int64_t>(1, count));
    for (int64_t i = 0; i + 1 < n; i += 2) {
      auto number = [&](int64_t at) {
        const rt::Value v = rt::ds_list_find_value(points, at);
        // A value that is not a number becomes 0 instead of being skipped, which would shift every
        // later x and y out of its pair.
        return rt::is_numeric(v) ? capture_trace_s32(rt::as_number(v)) : 0;
      };
      // `i` counts numbers, not points, and each takes 4 bytes: the third point starts at i = 4,
      // with x at byte 16 and y at byte 20.
      ext::put_s32(xy, 4 * i, number(i));
      ext::put_s32(xy, 4 * i + 4, number(i + 1));
    }
    r = ext_paint_polyline_to_mask(address(b), address(xy), address(in.mask));
  }
  if (r == -1) rt::show_debug_message("Failed to paint polyline to mask.");
  return r;
}

}  // namespace tavrin
