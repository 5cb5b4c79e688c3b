// The grab tool pans the chart in whole pixels with the left or middle
// button; the edit-colours picker shows and picks the Edit Colors palette's
// colours.
#include <cmath>

#include "image/back_stitch_segments.hpp"
#include "image/layer_mapping.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/computed_values.hpp"
#include "image/tab/tools/tool_common.hpp"
#include "lib/colour.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/input.hpp"
#include "ui/cursor.hpp"
#include "ui/draw_aids.hpp"
#include "ui/info_box.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {
// Pans the chart by remembering how far the pointer was from its top-left corner at the press and
// subtracting that distance in later frames. The picker works the other way: it turns the pointer
// into a layer pixel, reads its colour, shows it, and on a click looks the colour up in
// listCentroids. Its result is an index into that list, or -1 for a frame that picks nothing. Both
// keep their state in ImageTab, except the pan latch imageAllowGrab, which lives in ImageState.
constexpr int kHandCursor = 5, kPickerCursor = 1;
}  // namespace

// The press alone decides whether a pan may run, so a drag begun outside the work area moves
// nothing even when the pointer enters it later.
void image_tool_grab(ImageState& s, ImageTab& t, FrameInput& in) {
  if (in.mouseLeftPressed || in.mouseMiddlePressed) {
    s.imageAllowGrab = program().cursorInWindow == kViewWorkArea;
    if (s.imageAllowGrab) {
      // With the pointer at 500 and the chart's left edge at 120 the offset is 380; a pointer at
      // 510 then puts the edge at 130.
      t.imageMainXOffset = rt::mouse_x() - t.imageMainStitchTopLeftX;
      t.imageMainYOffset = rt::mouse_y() - t.imageMainStitchTopLeftY;
      image_end_back_stitch(t, s);
    }
  } else if ((in.mouseLeft || in.mouseMiddle) && s.imageAllowGrab) {
    // The floor keeps the corner on a whole pixel even when the stored offset has a fraction.
    t.imageMainStitchTopLeftX = std::floor(rt::mouse_x() - t.imageMainXOffset);
    t.imageMainStitchTopLeftY = std::floor(rt::mouse_y() - t.imageMainYOffset);
  } else if (in.mouseLeftReleased || (in.mouseRightReleased && t.imageToggleResizeCanvas)) {
    s.imageAllowGrab = false;
  }
  // Stands outside the chain above, so the previous tool comes back whatever the pan did in this
  // frame.
  if (!in.panelOpen && (in.keySpaceReleased || in.mouseMiddleReleased)) {
    t.imageToolTypeIndex = t.imagePrevToolTypeIndex;
    t.imageTemporaryGrab = false;
  }
  // Computed after the latch is updated, so the hand reflects this frame's press or release.
  program().cursorHandFrame =
      hand_cursor_frame(t.imageToggleResizeCanvas, in.mouseLeft, in.mouseMiddle, in.mouseRight, s.imageAllowGrab);
  change_cursor(kHandCursor);
}

int image_tool_palette_picker(ImageTab& t, const CatalogueState& catalogue, const ColourSchemeState& schemes,
                              const SettingsState& settings, FrameInput& in) {
  const double vx = view_get(0, kViewWorkArea), vy = view_get(1, kViewWorkArea), vw = view_get(2, kViewWorkArea);
  const double sliderX = std::floor(vx + vw * 0.5 - 125), sliderY = vy + 15;
  // Leaves the slider's strip alone before anything is drawn or stored. With vx = 0 and vw = 1000,
  // sliderX is 375 and the strip spans x 360 to 640.
  if (pointer_in(sliderX - 15, sliderY - 26, sliderX + 265, sliderY + 17)) return -1;
  const LayerHit hit = image_determine_surface_to_draw(t, false);
  const LayerPoint& m = in.mouseStitch;
  if (hit[0] == -1) {
    draw_rectangle_cursor_outline(m[2], m[3], m[2] + m[4], m[3] + m[4]);
    draw_info_box(schemes, settings, m[2] + m[4] + 7, m[3] + m[4] + 7, t.imageToggleEditColorsUseDmc ? "DMC:N/A" : "Color:N/A", "");
    t.imageAddedCentroidColor = 0xFFFFFF;
    change_cursor(kPickerCursor, t);
    return -1;
  }
  const rt::Surface surface = t.surfImageIntermediateStitch[static_cast<size_t>(hit[0])];
  // Guards the pixel read below; on this path imageAddedCentroidColor keeps its last value.
  if (!rt::surface_exists(surface) || hit[1] < 0 || hit[2] < 0 || hit[1] >= rt::surface_get_width(surface) ||
      hit[2] >= rt::surface_get_height(surface))
    return -1;
  draw_rectangle_cursor_outline(hit[3], hit[4], hit[3] + hit[5], hit[4] + hit[5]);
  const rt::Colour colour = rt::surface_getpixel(surface, hit[1], hit[2]);
  // The lookup and the list comparison use this packed number, while the text is built channel by
  // channel as red, green, blue.
  const double value = colour.bgr;
  const std::string hex = get_hex_string_from_color(rt::colour_get_red(colour)) +
                          get_hex_string_from_color(rt::colour_get_green(colour)) +
                          get_hex_string_from_color(rt::colour_get_blue(colour));
  const std::string dmc = image_thread_text(catalogue, value);
  // Falls back to hexadecimal when no thread matches, which relies on the exact text
  // image_thread_text returns for that case.
  const std::string text = !t.imageToggleEditColorsUseDmc || dmc == "DMC: N/A" ? "Color: $" + hex : dmc;
  draw_info_box(schemes, settings, hit[3] + hit[5] + 7, hit[4] + hit[5] + 7, text, "");
  t.imageAddedCentroidColor = value;
  change_cursor(kPickerCursor, t);
  // Hovering ends here; a pick needs the left release, no latched slider and an existing list.
  if (!in.mouseLeftReleased || t.imageSliderLatched || !rt::ds_exists(t.listCentroids)) return -1;
  for (int64_t i = 0; i < rt::ds_list_size(t.listCentroids); ++i) {
    const rt::Value e = rt::ds_list_find_value(t.listCentroids, i);
    if (!rt::is_map(e)) continue;
    const rt::Value col = rt::ds_map_find_value(rt::as_map(e), "color");
    // The first match wins, so duplicates give the lowest index; entries without a numeric colour
    // are passed over.
    if (rt::is_numeric(col) && rt::as_number(col) == value) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace tavrin
