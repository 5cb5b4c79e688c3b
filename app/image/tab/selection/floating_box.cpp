// The floating card beside a finished selection or wand region, with flip,
// rotate and cancel, and the Escape key that cancels either.
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tab/art.hpp"
#include "image/image_state.hpp"
#include "image/tab/frame_input.hpp"
#include "image/tab/selection/floating_box.hpp"
#include "image/tools.hpp"
#include "lib/program_state.hpp"
#include "rt/gfx_sprite.hpp"
#include "rt/instance.hpp"
#include "rt/math.hpp"
#include "ui/view_ids.hpp"

namespace tavrin {

namespace {

// Draws a three-button card and, in the same call, tests the pointer against it and carries out
// the button released. image_floating_action_box picks the selection or region from the active
// tool and has a place function compute the corner. It passes that corner to card, which hands a
// released button's index to run_button. Escape is handled after the card and under looser
// conditions.
constexpr double kCardWidth = 78, kCardHeight = 30, kCardRadius = 10;

struct CardButton {
  const char* sprite;
  double dx, hoverFrame;
};
// The order is the meaning: run_button takes index 0 as flip, 1 as rotate and 2 as cancel. With
// the card at x = 100 the buttons start at 105, 130 and 155.
constexpr CardButton kButtons[3] = {
    {kFlipButtonSprite, 5, 5}, {kRotateButtonSprite, 30, 5}, {kCloseButtonSprite, 55, 1}};

void run_button(ImageRecords r, bool select, int button) {
  if (button == 2) return select ? image_select_cancel(r.tab) : image_magic_wand_cancel(r.tab);
  if (select) {
    // Lifted before the transform, so that it works on floating pixels; cancel returns above
    // without lifting.
    image_select_lift(r.tab);
    image_select_transform(r.tab, button == 1);
  } else {
    image_magic_wand_lift(r.tab, r.project, r.exports);
    image_magic_wand_transform(r.tab, r.project, r.exports, button == 1);
  }
}

void card(ImageRecords r, FrameInput& in, double x, double y, bool select) {
  fill_roundrect(x, y, x + kCardWidth, y + kCardHeight, kCardRadius, in.paletteColor1);
  // The flip sprite's size serves as the hit area of all three buttons.
  const rt::Sprite hitSprite = rt::sprite_find(kFlipButtonSprite);
  const double bw = rt::sprite_get_width(hitSprite), bh = rt::sprite_get_height(hitSprite);
  // Drawn before the pointer test, so the buttons show wherever the pointer is; a hovered one is
  // drawn over with its hover frame.
  for (const CardButton& b : kButtons) rt::draw_sprite(rt::sprite_find(b.sprite), 0, x + b.dx, y + 5);
  if (program().cursorInWindow != kViewWorkArea || !pointer_in(x, y, x + kCardWidth, y + kCardHeight)) return;
  in.mouseOverPanel = true;
  for (int i = 0; i < 3; ++i) {
    const CardButton& b = kButtons[i];
    const double bx = x + b.dx, by = y + 5;
    if (!pointer_in(bx, by, bx + bw, by + bh)) continue;
    rt::draw_sprite(rt::sprite_find(b.sprite), b.hoverFrame, bx, by);
    in.widgetHovered = true;
    if (released_on(in, kViewWorkArea, bx, by, bx + bw, by + bh)) run_button(r, select, i);
  }
}

}  // namespace

std::array<double, 2> floating_box_select_place(double endX, double startY, double zoom, double x0, double y0) {
  // A main cell is 4 * zoom screen pixels and endX is inclusive, hence the + 1. With endX 9,
  // startY 20, zoom 1 and origin 0 the card stands at (43, 48).
  return {rt::round((endX + 1) * zoom * 4 + x0) + 3, rt::round(zoom * startY * 4 + y0) - kCardHeight - 2};
}

std::array<double, 2> floating_box_wand_place(int layer, double gridWidth, double topLeftX, double topLeftY,
                                              double zoom, double x0, double y0) {
  // Screen pixels per layer pixel: at zoom 1 a main cell's 4 are shared by 1, 2 or 8 layer pixels,
  // giving 4, 2 or 0.5.
  const double s = zoom * (layer == kLayerPartial ? 2 : layer == kLayerBack ? 0.5 : 4);
  return {gridWidth * s + topLeftX * s + x0 + 3, topLeftY * s + y0 - kCardHeight - 2};
}

void image_floating_action_box(ImageRecords r, FrameInput& in) {
  ImageTab& t = r.tab;
  const int tool = t.imageToolTypeIndex;
  const bool idle = r.state.imageSelectMagicWandTimer == -1;
  if (!in.panelOpen && idle) {
    if (tool == kToolSelect && t.imageSelectState == SelectState::Selected) {
      const auto p = floating_box_select_place(t.imageSelectEndX, t.imageSelectStartY, t.imageZoomVal,
                                               t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY);
      card(r, in, p[0], p[1], true);
    } else if (tool == kToolMagicWand && t.imageMagicWandState == MagicWandState::Selected) {
      const auto p = floating_box_wand_place(t.imageMagicWandSurfaceIndex, t.imageMagicWandGridWidth,
                                             t.imageMagicWandTopLeftX, t.imageMagicWandTopLeftY, t.imageZoomVal,
                                             t.imageMainStitchTopLeftX, t.imageMainStitchTopLeftY);
      card(r, in, p[0], p[1], false);
    }
  }
  // Escape also works on an unfinished selection and while the timer runs, but not under a message
  // box or an open panel. The states are read afresh, so a cancel just made by the card counts.
  if (!in.keyEscapePressed || rt::instance_exists<o_messageBox>() || in.panelOpen) return;
  if (tool == kToolSelect && t.imageSelectState != SelectState::Empty)
    image_select_cancel(t);
  else if (tool == kToolMagicWand && t.imageMagicWandState != MagicWandState::Empty)
    image_magic_wand_cancel(t);
}

}  // namespace tavrin
