// The layer bar along the work area's top-left edge: the tools' layer choice
// ("All", "Full", "Quarter", "Back") with TAB cycling it, the layers' eyes,
// and the chart's size and colour count while the top strip is collapsed.
#include <array>
#include <string>

#include "image/tab/art.hpp"
#include "image/tab/blocks.hpp"
#include "image/tab/computed_values.hpp"
#include "image/tools.hpp"
#include "lib/program_state.hpp"
#include "lib/views.hpp"
#include "rt/ds.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/gfx_text.hpp"
#include "rt/input.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "shell/settings_state.hpp"
#include "ui/colour_schemes.hpp"
#include "ui/ui_state.hpp"
#include "ui/button.hpp"
#include "ui/effects.hpp"
#include "ui/info_box.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Paints the bar and answers the pointer and TAB through two separate entry points. Both take
// their rectangle from geometry() and their dimming from alphas(), so what is seen and what can be
// used follow the same rules. A factor below 1 means dimmed when drawing and disabled on input.
// The choice lives in the tab as four flags in the order of kChoiceNames, which choose() rewrites
// together; the drawing only reads them.
constexpr double kGap = 20;
constexpr const char* kTooLargeText = "Decrease image size to 500px x 500px to edit image";

struct Geometry {
  double vx, vy, vw, x0, y0, b, r;
};

// The origin x0, y0 lies one pixel up and left of the view's corner, and the offset tables below
// count from it. The right edge depends on whether the top panel is collapsed, so it is worked out
// afresh on each call.
Geometry geometry(const UiTab& ui) {
  Geometry g{};
  g.vx = view_get(0, kViewWorkArea);
  g.vy = view_get(1, kViewWorkArea);
  g.vw = view_get(2, kViewWorkArea);
  g.x0 = g.vx - 1;
  g.y0 = g.vy - 1;
  g.b = g.vy + 30;
  g.r = toolbar_right_edge(ui.collapseTopPanel, g.vx, g.vw);
  return g;
}

// The check boxes' and eyes' x from the bar's left, per choice.
constexpr std::array<double, 4> kLabelX{9, 83, 210, 371}, kBoxX{39, 122, 282, 421};
// "All" has no eye, so index 0 here is choice 1: the eye at 157 goes with the box at 122.
constexpr std::array<double, 3> kEyeX{157, 316, 455};
constexpr std::array<double, 3> kSeparatorX{73, 201, 360};
const std::array<std::string, 4> kChoiceNames{"All", "Full", "Quarter", "Back"};

struct Alphas {
  double layer, all;
};

// Tools in the first list dim everything; Select does so while any selection buffer exists, and
// Pencil, Select and Eraser do when the layers are not available. Pencil and Fill hold "All" at
// 0.5 in any case. With layers available, Pencil gives {1, 0.5} and Eraser gives {1, 1}.
Alphas alphas(const ImageTab& t, bool layersAvailable) {
  const int tool = t.imageToolTypeIndex;
  bool dim = false;
  switch (tool) {
    case kToolReplaceColour: case kToolDropper: case kToolMagnifier: case kToolFill: case kToolLine:
    case kToolRectangle: case kToolCircle: case kToolMagicWand: case kToolGrab: dim = true; break;
    default: break;
  }
  if (tool == kToolSelect && (rt::buffer_exists(t.buffImageSelectMainStitch) ||
                              rt::buffer_exists(t.buffImageSelectPartialStitch) ||
                              rt::buffer_exists(t.buffImageSelectBackStitch)))
    dim = true;
  if ((tool == kToolPencil || tool == kToolSelect || tool == kToolEraser) && !layersAvailable) dim = true;
  const double layer = dim ? 0.5 : 1;
  return {layer, tool == kToolPencil || tool == kToolFill ? 0.5 : layer};
}

// Here k counts layers without "All", so it is one less than the index that choose() takes.
bool layer_visible(const ImageTab& t, int k) {
  return k == 0 ? t.imageToggleMainStitch : k == 1 ? t.imageTogglePartialStitch : t.imageToggleBackStitch;
}

// Writing all four flags in one pass keeps exactly one of them set, which the TAB search for the
// first set flag relies on.
void choose(ImageTab& t, int k) {
  for (int i = 0; i < 4; ++i) t.imageDrawMainPartialBack[static_cast<size_t>(i)] = i == k;
}

// Fits the two texts between a, just right of the bar's controls, and z, which moves left if the
// SetGrid button stands in the way. The long wording is tried first, then the short one, and if
// that does not fit either nothing is drawn.
void collapsed_texts(const ImageTab& t, const FrameInput& in, const Geometry& g) {
  const double a = g.x0 + 498 + kGap;
  double z = g.vx + g.vw - 146 - kGap;
  rt::with<o_button>([&](o_button& b) {
    if (rt::eq(b.ID, id_value(ButtonId::SetGrid)) && b.bbox_left() - kGap < z) z = b.bbox_left() - kGap;
  });
  const auto size = size_shown(t.imageToggleCapturePreview, t.imageCaptureGridCellValue[0],
                               t.imageCaptureGridCellValue[1], t.imageMainStitchWidth, t.imageMainStitchHeight);
  // A list that does not exist counts as no colours, so its size is never asked for.
  const double centroids = rt::ds_exists(t.listCentroids) ? static_cast<double>(rt::ds_list_size(t.listCentroids)) : 0;
  const double n = colour_count_shown(t.imageToggleEditColors, centroids, t.imageTotalUniqueColors[0]);
  std::string sizeText = "Size: " + rt::string(size[0]) + "px x " + rt::string(size[1]) + "px";
  std::string countText = "Colors detected: " + rt::string(n);
  // The two gaps are the space on either side of the dividing line between the texts.
  double needed = rt::string_width(sizeText) + rt::string_width(countText) + 2 * kGap;
  if (needed > z - a) {
    sizeText = rt::string(size[0]) + " x " + rt::string(size[1]) + "px";
    countText = rt::string(n) + " colors";
    needed = rt::string_width(sizeText) + rt::string_width(countText) + 2 * kGap;
  }
  if (needed > z - a) return;
  // Centres the pair in the free span: with a = 538, z = 938 and needed = 300, x is (1476 - 300) /
  // 2 = 588. Rounding down keeps the text on whole pixels.
  double x = rt::floor((a + z - needed) / 2);
  const rt::Colour col = in.paletteColor3;
  const double alpha = rt::draw_get_alpha();
  rt::draw_text_colour(x, g.y0 + 7, sizeText, col, col, col, col, alpha);
  x += rt::string_width(sizeText) + kGap;
  rt::draw_line_colour(x, g.y0, x, g.y0 + 27, col, col);
  rt::draw_text_colour(x + kGap, g.y0 + 7, countText, col, col, col, col, alpha);
}

}  // namespace

void image_layer_bar_draw(const ImageTab& t, const UiTab& ui, const SettingsState& settings, const FrameInput& in,
                          bool layersAvailable) {
  const Geometry g = geometry(ui);
  const Alphas al = alphas(t, layersAvailable);
  const double alpha = rt::draw_get_alpha();
  const int scheme = static_cast<int>(settings.settingsToggleLightMode);
  // Texts and separators in the text role: role 2 is the card's own colour in
  // the Cream scheme.
  const rt::Colour col = in.paletteColor3;
  // The background goes first because everything after it is painted on top.
  fill_roundrect(g.x0 - 10, g.y0 - 10, g.r, g.b, 15, in.paletteColor1);
  for (double sx : kSeparatorX) rt::draw_line_colour(g.x0 + sx, g.y0, g.x0 + sx, g.y0 + 27, col, col);
  for (size_t k = 0; k < 4; ++k)
    rt::draw_text_colour(g.x0 + kLabelX[k], g.y0 + 7, kChoiceNames[k], col, col, col, col,
                         alpha * (k == 0 ? al.all : al.layer));
  const rt::Sprite eye = rt::sprite_find(kLayerEyeSprite);
  for (size_t k = 0; k < 3; ++k) {
    // An eye is bright only if its layer is shown and the layers are available; otherwise it fades
    // to a quarter.
    const double a = layer_visible(t, static_cast<int>(k)) && layersAvailable ? 1 : 0.25;
    rt::draw_sprite_ext(eye, 0, g.x0 + kEyeX[k], g.y0 + 7, 1, 1, 0, rt::c_white, alpha * a);
  }
  const rt::Sprite box = rt::sprite_find(kCheckboxSprite);
  // The frames come in pairs, one pair per scheme value, unchecked then checked: scheme 1 with the
  // box chosen gives frame 3.
  for (size_t k = 0; k < 4; ++k)
    rt::draw_sprite_ext(box, 2 * scheme + (t.imageDrawMainPartialBack[k] ? 1 : 0), g.x0 + kBoxX[k], g.y0 + 7, 1, 1, 0,
                        rt::c_white, alpha * (k == 0 ? al.all : al.layer));
  if (ui.collapseTopPanel) collapsed_texts(t, in, g);
}

// TAB is handled before the pointer test, so it works wherever the pointer is. The boxes and eyes
// need the pointer on the bar, and at most one of them answers per call.
void image_layer_bar_input(ImageTab& t, const UiTab& ui, ImageState& state, const ColourSchemeState& schemes,
                           const SettingsState& settings, FrameInput& in, bool layersAvailable) {
  const Geometry g = geometry(ui);
  const Alphas al = alphas(t, layersAvailable);

  if (in.keyTabPressed) {
    // A back stitch line already begun is dropped first; -1 marks a coordinate as unset. The blast
    // is created before the reset because it takes its position from those coordinates. The layer
    // choice still moves on afterwards.
    if (t.imageToggleBackStitchDrawLinePencil && t.imagePrevBackStitchX != -1 && t.imagePrevBackStitchY != -1) {
      state.imageBackStitchHelpTimer = 120;
      instance_create<o_circleBlast>(t.imagePrevBackStitchX, t.imagePrevBackStitchY);
      t.imagePrevBackStitchX = t.imagePrevBackStitchY = -1;
    }
    // The value 4 stands for no flag set; none of the branches below match it, so the choice then
    // stays as it is.
    int i = 4;
    for (int k = 0; k < 4; ++k)
      if (t.imageDrawMainPartialBack[static_cast<size_t>(k)]) {
        i = k;
        break;
      }
    // Shift steps backwards and passes over a disabled "All": Eraser goes from 1 to 0, while
    // Pencil, whose "All" is at 0.5, goes from 1 to 3.
    if (in.keyShift) {
      if (i == 0 && al.layer == 1) choose(t, 3);
      else if (i == 1 && al.all == 1) choose(t, 0);
      else if (i == 1 && al.layer == 1) choose(t, 3);
      else if ((i == 2 || i == 3) && al.layer == 1) choose(t, i - 1);
    } else if (i <= 2) {
      if (al.layer == 1) choose(t, i + 1);
    } else if (i == 3) {
      // Going forwards from "Back", the cycle wraps to "All" if that is enabled, otherwise to
      // "Full".
      if (al.all == 1) choose(t, 0);
      else if (al.layer == 1) choose(t, 1);
    }
    // Anything but "Full" and "Quarter" is stored as 3, so "All" and "Back" share that value.
    t.imagePrevMainPartialBack = t.imageDrawMainPartialBack[1] ? 1 : t.imageDrawMainPartialBack[2] ? 2 : 3;
  }

  if (!pointer_in(g.x0 - 10, g.y0 - 10, g.r, g.b) || program().cursorInWindow != kViewWorkArea) return;
  in.mouseOverPanel = true;
  // Without layers the bar still claims the pointer, but its controls do nothing; only the hint
  // appears, and only over the part left of the collapsed texts.
  if (!layersAvailable) {
    if (rt::mouse_x() < g.vx + 498) draw_info_box(schemes, settings, rt::mouse_x() + 15, rt::mouse_y() + 24, kTooLargeText, "");
    return;
  }
  const rt::Sprite box = rt::sprite_find(kCheckboxSprite);
  const double bw = rt::sprite_get_width(box), bh = rt::sprite_get_height(box);
  for (size_t k = 0; k < 4; ++k) {
    const double x = g.x0 + kBoxX[k], y = g.y0 + 7;
    // Comparing with exactly 1 turns a dimmed box into one that neither hovers nor clicks.
    if ((k == 0 ? al.all : al.layer) != 1 || !pointer_in(x, y, x + bw, y + bh)) continue;
    in.widgetHovered = true;
    const int tool = t.imageToolTypeIndex;
    if (released_on(in, kViewWorkArea, x, y, x + bw, y + bh) &&
        (tool == kToolPencil || tool == kToolFill || tool == kToolEraser || tool == kToolSelect))
      choose(t, static_cast<int>(k));
    return;
  }
  const rt::Sprite eye = rt::sprite_find(kLayerEyeSprite);
  const double ew = rt::sprite_get_width(eye), eh = rt::sprite_get_height(eye);
  for (size_t k = 0; k < 3; ++k) {
    const double x = g.x0 + kEyeX[k], y = g.y0 + 7;
    if (!pointer_in(x, y, x + ew, y + eh)) continue;
    in.widgetHovered = true;
    if (released_on(in, kViewWorkArea, x, y, x + ew, y + eh)) {
      // The reference lets one flip write whichever field the eye stands for; the mapping must
      // match layer_visible().
      bool& flag = k == 0 ? t.imageToggleMainStitch : k == 1 ? t.imageTogglePartialStitch : t.imageToggleBackStitch;
      flag = !flag;
    }
    return;
  }
}

}  // namespace tavrin
