// The capture tool on a captured grid. Back-stitch mode edits the yellow mask
// (fill, fill all, trace with CTRL, erase by click or rectangle, a still
// right hold asks to delete every highlighted back stitch) and estimates the
// grid again after each edit; DMC mode opens the picker for a cell or a
// highlighted back stitch and shows what is assigned under the pointer.
#include <algorithm>
#include <string>

#include "capture/capture_records.hpp"
#include "capture/capture_tab.hpp"
#include "capture/grid_estimate.hpp"
#include "capture/mask_edits.hpp"
#include "capture/pending.hpp"
#include "colorpicker/open_picker.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/capture/capture_texts.hpp"
#include "image/tab/export_chart/art.hpp"
#include "image/tab/tools/capture_tool.hpp"
#include "image/tools.hpp"
#include "palette/catalogue.hpp"
#include "lib/buffers.hpp"
#include "rt/buffer.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/math.hpp"
#include "rt/strings.hpp"
#include "rt/value.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/info_box.hpp"
#include "ui/toast.hpp"

namespace tavrin {

namespace {

// Turns the pointer into a stitch position on the captured picture and passes it to one of two
// modes. Back-stitch mode edits the yellow mask, which exists as a surface and as a buffer that
// must agree, and has the grid estimated again. DMC mode looks the position up in two index
// buffers, which give the grid cell it belongs to, -1 for a grid line or -2 for a back stitch.
// What is held under the pointer then decides between toast, picker and info box.
constexpr double kTraceRadius = 2;
constexpr double kToastTime = 120;
// Red is the low byte, so 65535 is full red plus full green, and 65280 is green alone.
constexpr rt::Colour kYellow{65535}, kGreen{65280};
constexpr int kCaptureCursor = 1;

// Tests for an unset handle first and then whether the resource still exists; surfaces in
// particular can be lost while their handle is kept.
bool alive(rt::Surface s) { return !s.is_none() && rt::surface_exists(s); }
bool alive(rt::Buffer b) { return !b.is_none() && rt::buffer_exists(b); }
template <class Tag>
bool alive(rt::Handle<Tag> d) {
  return !d.is_none() && rt::ds_exists(d);
}

void estimate(const CaptureRecords& r) { image_capture_estimate_main_preview_blue_grid_red_cells_exclude_yellow_mask(r); }

// The s32 of a buffer of one value per pixel at (x, y) of a w-wide grid;
// `outside` when the buffer is too short for it.
double cell_value(rt::Buffer b, int64_t x, int64_t y, int64_t w, double outside) {
  // Compares the end of the value with the buffer's size: at x 3, y 2 in a grid 10 wide, (23 + 1)
  // * 4 = 96 bytes are needed. Negative coordinates are not tested, so callers must exclude them.
  if (!alive(b) || (y * w + x + 1) * 4 > rt::buffer_get_size(b)) return outside;
  return buffer_read_xy_signed(b, x, y, w);
}

// One chain of branches, so one event is handled per frame and the CTRL release comes first. It is
// also called with the pointer outside the picture; branches that need a real stitch test inside.
void back_stitch_mode(const CaptureRecords& r, UiState& ui, const ColourSchemeState& schemes,
                      const SettingsState& settings, FrameInput& in, bool inside, int cx, int cy) {
  ImageTab& t = r.image;
  CaptureTab& cap = r.capture;
  const LayerPoint& m = in.mouseStitch;
  std::string name = "Fill";
  if (in.keyShift)
    name = "Fill All";
  else if (in.keyCtrl)
    name = "Trace";
  draw_info_box(schemes, settings, m[2] + m[4] + 7, m[3] + m[4] + 7, name, "");

  if (in.keyCtrlReleased) {
    // The list holds x and y in turn, so four numbers are the two points that a line needs.
    if (alive(rt::DsList(cap.listCaptureLine)) && rt::ds_list_size(cap.listCaptureLine) >= 4) {
      image_capture_yellow_line(r, cap.listCaptureLine, kTraceRadius);
      estimate(r);
    }
    // Cleared even when too few points were set, so the next trace does not begin with an old
    // point.
    if (alive(rt::DsList(cap.listCaptureLine))) rt::ds_list_clear(cap.listCaptureLine);
  } else if (in.mouseLeftReleased) {
    // Makes the overlay visible on a left click, so that the edit can be seen.
    cap.imageToggleCaptureYellowOverlay = true;
    if (in.keyCtrl) {
      if (!alive(rt::DsList(cap.listCaptureLine))) cap.listCaptureLine = rt::ds_list_create();
      cap.imageCaptureLineX = m[0];
      cap.imageCaptureLineY = m[1];
      rt::ds_list_add(cap.listCaptureLine, m[0]);
      rt::ds_list_add(cap.listCaptureLine, m[1]);
    } else if (inside) {
      t.imageCaptureFloodFillX = cx;
      t.imageCaptureFloodFillY = cy;
      double result;
      if (in.keyShift) {
        t.imageCaptureFloodFillType = MaskFill::All;
        // The colour searched for is the one under the pointer, which image_capture_grid_tool has
        // stored earlier in the same frame.
        result = image_capture_yellow_flood_fill_all(r, t.imageAddedCentroidColor);
      } else {
        t.imageCaptureFloodFillType = MaskFill::Connected;
        result = image_capture_yellow_flood_fill(r, cx, cy);
      }
      // A result of 0 or less skips the estimate.
      if (result > 0) estimate(r);
    }
  } else if (in.mouseRightPressed) {
    // The start is kept in three forms: mouse position to tell a still hold from a drag, view
    // coordinates for the red preview, and stitch coordinates for the erase.
    cap.imageCaptureBackStitchTimer = kCaptureHoldFrames;
    t.imageLastMouseX = rt::mouse_x();
    t.imageLastMouseY = rt::mouse_y();
    t.imageCaptureStartMouseX = m[2];
    t.imageCaptureStartMouseY = m[3];
    t.imageCaptureStartMouseXNormal = cx;
    t.imageCaptureStartMouseYNormal = cy;
    t.imageCaptureMouseMoved = false;
  } else if (in.mouseRight) {
    // Stays set until the next press, so a drag that comes back to its start does not bring up the
    // delete question.
    if (rt::mouse_x() != t.imageLastMouseX || rt::mouse_y() != t.imageLastMouseY) t.imageCaptureMouseMoved = true;
    if (!t.imageCaptureMouseMoved) {
      if (cap.imageCaptureBackStitchTimer > 0) {
        cap.imageCaptureBackStitchTimer -= 1;
      } else if (cap.imageCaptureBackStitchTimer == 0) {
        // The question is asked once: the timer then goes to -1, which neither branch matches, so
        // holding on does not ask again.
        show_message_box(ui, kDeleteBackStitchesText, messageBoxDeleteBackStitches);
        cap.imageCaptureBackStitchTimer = -1;
      }
    } else {
      // Smaller and larger corners are sorted out so that a drag works in each direction. Adding
      // m[4], the side of a stitch on the view, takes in the whole of the last stitch.
      const double x1 = std::min(t.imageCaptureStartMouseX, m[2]), y1 = std::min(t.imageCaptureStartMouseY, m[3]);
      const double x2 = std::max(t.imageCaptureStartMouseX, m[2]) + m[4];
      const double y2 = std::max(t.imageCaptureStartMouseY, m[3]) + m[4];
      rt::draw_set_alpha(0.5);
      rt::draw_rectangle_colour(x1, y1, x2, y2, rt::c_red, rt::c_red, rt::c_red, rt::c_red, false);
      rt::draw_set_alpha(1);
      rt::draw_rectangle_colour(x1, y1, x2, y2, kYellow, kYellow, kYellow, kYellow, true);
      cap.imageCaptureBackStitchTimer = -1;
    }
  } else if (in.mouseRightReleased) {
    // Without movement between press and release it is a click and erases by fill; otherwise the
    // dragged rectangle is erased. The buffer must hold 4 bytes for each surface pixel, because
    // the surface is copied back into it; the 64-bit product avoids overflow.
    if (rt::mouse_x() == t.imageLastMouseX && rt::mouse_y() == t.imageLastMouseY) {
      if (inside) {
        if (in.keyShift)
          image_capture_yellow_flood_fill_erase_all(r, cx, cy);
        else
          image_capture_yellow_flood_fill_erase(r, cx, cy);
      }
    } else if (alive(cap.surfImageCaptureYellowOverlayStitch) && alive(cap.buffImageCaptureYellowOverlayStitch) &&
               rt::buffer_get_size(cap.buffImageCaptureYellowOverlayStitch) >=
                   int64_t{rt::surface_get_width(cap.surfImageCaptureYellowOverlayStitch)} *
                       rt::surface_get_height(cap.surfImageCaptureYellowOverlayStitch) * 4) {
      const double x1 = std::min(t.imageCaptureStartMouseXNormal, double(cx));
      const double y1 = std::min(t.imageCaptureStartMouseYNormal, double(cy));
      const double x2 = std::max(t.imageCaptureStartMouseXNormal, double(cx));
      const double y2 = std::max(t.imageCaptureStartMouseYNormal, double(cy));
      rt::surface_set_target(cap.surfImageCaptureYellowOverlayStitch);
      // Mode 3 is the subtract blend, so the rectangle takes the mask away instead of painting
      // over it. The blend mode is global and goes back to 0 at once.
      rt::draw_set_blend_mode(3);
      rt::draw_rectangle(x1, y1, x2, y2, false);
      rt::draw_set_blend_mode(0);
      rt::surface_reset_target();
      // Brings the buffer in line with the edited surface before the estimate below runs.
      rt::buffer_get_surface(cap.buffImageCaptureYellowOverlayStitch, cap.surfImageCaptureYellowOverlayStitch, 0);
    }
    estimate(r);
  }
}

// What a cell's assigned thread is called, and its first line.
void cell_info(const CatalogueState& catalogue, const ColourSchemeState& schemes, const SettingsState& settings,
               const FrameInput& in, double colour, const std::string& cellText) {
  const LayerPoint& m = in.mouseStitch;
  const double x = m[2] + m[4] + 7, y = m[3] + m[4] + 7;
  std::string name = cellText;
  const rt::DsMap info = catalogue.mapAllColorsToInfo;
  const rt::DsMap numbers = catalogue.mapColorsToDmcNames;
  // Grid cells hold the thread with an alpha byte, read as a signed 32-bit
  // value; the maps key the colour.
  const double key = colour == -1 ? -1 : static_cast<double>(static_cast<int64_t>(colour) & 0xFFFFFF);
  // A stored 0xFF0000FF is read as -16776961, and masking leaves 255, the key of pure red. Without
  // a description in the map, the name stays the cell's position.
  if (colour != -1 && alive(info) && rt::ds_map_is_map(info, key)) {
    const rt::Value d = rt::ds_map_find_value(rt::as_map(rt::ds_map_find_value(info, key)), "descr");
    if (rt::is_string(d)) name = rt::as_string(d);
  }
  // These two are shown by name with the cell's position, without the line for a thread number.
  if (name == "Ecru" || name == "Snow White") {
    draw_info_box(schemes, settings, x, y, name, cellText);
    return;
  }
  std::string first;
  // Three cases: -1 is an unassigned cell, a colour found in the number map shows its DMC number,
  // and another colour is called non-DMC.
  if (colour == -1)
    first = "Not Set";
  else if (alive(numbers) && rt::ds_map_exists(numbers, key))
    first = "DMC " + rt::string(rt::ds_map_find_value(numbers, key));
  else
    first = "Non-DMC";
  draw_info_box(schemes, settings, x, y, first, name);
  if (colour != -1) draw_info_box(schemes, settings, x, m[3] + m[4] + 54, cellText, "");
}

// Must be called with the pointer inside the picture, since cx and cy index the buffers without a
// test for negative values.
void dmc_mode(const CaptureRecords& r, ColourPickerState& picker, UiState& ui, const CatalogueState& catalogue,
              const ColourSchemeState& schemes, const SettingsState& settings, FrameInput& in, int cx, int cy) {
  ImageTab& t = r.image;
  CaptureTab& cap = r.capture;
  // Two widths are in play: w counts stitches of the captured picture and belongs to the index
  // buffers, while columns counts grid cells and belongs to the colour buffer.
  const int64_t w = static_cast<int64_t>(t.imageCaptureStitchWidth);
  const int64_t columns = static_cast<int64_t>(t.imageCaptureGridCellValue[0]);
  const int64_t rows = static_cast<int64_t>(t.imageCaptureGridCellValue[1]);
  // Created on first use with one 32-bit value per cell. The limits on both sides rule out an
  // empty buffer and bound its size.
  if (!alive(cap.buffImageCaptureDmcStitches) && columns >= 1 && rows >= 1 && columns <= kCaptureMaxGrid &&
      rows <= kCaptureMaxGrid) {
    cap.buffImageCaptureDmcStitches = rt::buffer_create(columns * rows * 4, rt::buffer_fixed, 1);
    // -1 marks a cell without a thread, which cell_info shows as "Not Set".
    rt::buffer_fill(cap.buffImageCaptureDmcStitches, 0, rt::buffer_s32, -1, columns * rows * 4);
  }
  // A missing or short index buffer gives -1, so the position is treated as a grid line and a
  // click shows the toast.
  cap.imageCaptureAddDmcColorX = cell_value(cap.buffImageCaptureCellIndexXStitch, cx, cy, w, -1);
  cap.imageCaptureAddDmcColorY = cell_value(cap.buffImageCaptureCellIndexYStitch, cx, cy, w, -1);
  const double gx = cap.imageCaptureAddDmcColorX, gy = cap.imageCaptureAddDmcColorY;

  if (in.mouseLeftReleased) {
    t.imageCapturePrevGridCellValue = t.imageCaptureGridCellValue;
    t.imageCapturePrevGridCellSliderCircleRelativeX = t.imageCaptureGridCellSliderCircleRelativeX;
    if (gx == -1 && gy == -1) {
      display_toast_message(ui, kCannotColourGridText, kToastTime);
      return;
    }
    // Written on each click that gets past the toast, so a mark left by an earlier back-stitch
    // click is cleared when a normal cell is chosen.
    cap.imageCaptureTagCellBackStitch = gx == -2 && gy == -2;
    if (cap.imageCaptureTagCellBackStitch) {
      cap.imageCapturePaintBackStitchX = cx;
      cap.imageCapturePaintBackStitchY = cy;
    }
    open_colour_picker(picker, ui, t.imageToggleColorPickerDMC, 0, kColourSourceCapture);
    return;
  }

  const LayerPoint& m = in.mouseStitch;
  const std::string cellText = rt::string(gx) + ", " + rt::string(gy);
  if (gx == -2 && gy == -2) {
    // Four bytes per stitch with alpha last: w 10, cy 2, cx 3 gives 4 * 23 + 3 = 95. Alpha above 0
    // means this back stitch has a colour.
    const int64_t alphaAt = 4 * (w * cy + cx) + 3;
    const rt::Buffer green = cap.buffImageCaptureGreenOverlayStitch;
    const bool coloured = alive(green) && alphaAt < rt::buffer_get_size(green) &&
                          rt::as_number(rt::buffer_peek(green, alphaAt, rt::buffer_u8)) > 0;
    if (coloured)
      draw_info_box(schemes, settings, m[2] + m[4] + 7, m[3] + m[4] + 7, "Back Stitch", "");
    else
      draw_info_box(schemes, settings, m[2] + m[4] + 7, m[3] + m[4] + 7, "Not Set", "Back Stitch");
  } else if (gx == -1 && gy == -1) {
    draw_info_box(schemes, settings, m[2] + m[4] + 7, m[3] + m[4] + 7, "Grid", "");
  } else if (gx >= 0 && gy >= 0 && gx < columns && gy < rows) {
    // The range test above keeps gx within its row; otherwise a value from a neighbouring row
    // would be read.
    const double colour = cell_value(cap.buffImageCaptureDmcStitches, static_cast<int64_t>(gx),
                                     static_cast<int64_t>(gy), columns, -1);
    cell_info(catalogue, schemes, settings, in, colour, cellText);
  }
}

}  // namespace

// Finds the stitch under the pointer and stores its colour before either mode runs, because the
// fill in back-stitch mode uses it. Without the captured surface nothing is drawn or handled.
void image_capture_grid_tool(const CaptureRecords& r, ColourPickerState& picker, UiState& ui,
                             const CatalogueState& catalogue, const ColourSchemeState& schemes,
                             const SettingsState& settings, FrameInput& in) {
  ImageTab& t = r.image;
  CaptureTab& cap = r.capture;
  if (!alive(cap.surfImageCaptureStitch)) return;
  const LayerPoint& m = in.mouseStitch;
  // Floored before the cast, because a cast alone cuts towards zero: -0.5 would become stitch 0
  // and count as inside.
  const int cx = static_cast<int>(rt::floor(m[0])), cy = static_cast<int>(rt::floor(m[1]));
  const int w = t.imageCaptureStitchWidth, h = t.imageCaptureStitchHeight;
  const bool inside = cx >= 0 && cy >= 0 && cx < w && cy < h;
  if (inside && alive(cap.buffImageCaptureStitch)) {
    const int64_t at = 4 * (int64_t{w} * cy + cx);
    // Tests the last byte of the pixel, so a buffer shorter than the picture is not read past its
    // end; the stored colour then stays as it was.
    if (at + 3 < rt::buffer_get_size(cap.buffImageCaptureStitch)) {
      const auto byte = [&](int64_t k) {
        return static_cast<int>(rt::as_number(rt::buffer_peek(cap.buffImageCaptureStitch, at + k, rt::buffer_u8)));
      };
      t.imageAddedCentroidColor = rt::make_colour_rgb(byte(0), byte(1), byte(2)).bgr;
    }
  }
  const bool backMode = cap.imageToggleCaptureDmcBackStitchesMode;
  draw_rectangle_cursor_outline(m[2], m[3], m[2] + m[4], m[3] + m[4]);
  rt::draw_sprite_ext(rt::sprite_find(kCaptureMarkerSprite), 2, rt::mouse_x(), rt::mouse_y(), 1, 1, 0,
                      backMode ? kYellow : kGreen, 1);
  // Back-stitch mode also runs outside the picture, so a drag can end beyond the edge; DMC mode
  // needs a stitch to look up.
  if (backMode)
    back_stitch_mode(r, ui, schemes, settings, in, inside, cx, cy);
  else if (inside)
    dmc_mode(r, picker, ui, catalogue, schemes, settings, in, cx, cy);
  change_cursor(kCaptureCursor, t);
}

// Just the Grid step uses the grid tool; the other steps of a capture go to the rectangle tool,
// which does not need the picker or the catalogue.
void image_tool_capture(const CaptureRecords& r, ColourPickerState& picker, UiState& ui,
                        const CatalogueState& catalogue, const ColourSchemeState& schemes,
                        const SettingsState& settings, FrameInput& in) {
  if (r.image.imageCaptureState == CaptureStep::Grid)
    image_capture_grid_tool(r, picker, ui, catalogue, schemes, settings, in);
  else
    image_capture_rectangle_tool(r, schemes, settings, in);
}

}  // namespace tavrin
