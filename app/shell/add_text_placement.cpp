/*
 * Turns the Add Text dialog's last render into a floating selection on the active image tab. The
 * size, the tab, the surface limit and the render are checked before the tab is changed; a refusal
 * leaves a reason in the dialog and returns with it open. Placing then puts down what floated
 * before, sets the new rectangle, and builds a surface and a matching buffer for each layer the
 * image has. The select tool takes over at the end, and the dialog is destroyed last because its
 * data is read until then.
 */
#include "shell/add_text_placement.hpp"

#include <cmath>
#include <string>

#include "addtext/add_text_render.hpp"
#include "dialogs/actions.hpp"
#include "ext/text.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tools.hpp"
#include "lib/back_stitch_draw.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_draw.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/strings.hpp"
#include "rt/value.hpp"
#include "shell/controller.hpp"

namespace tavrin {

namespace {

// Pixels per stitch of the quarter- and back-stitch pieces.
constexpr int64_t kPartialScale = 2, kBackScale = 8;

// The render's width is stored at byte 0 and its height at byte 4, ahead of the pixels.
int32_t header(rt::Buffer b, int64_t offset) {
  return static_cast<int32_t>(rt::as_number(rt::buffer_peek(b, offset, rt::buffer_s32)));
}

// The result buffer still holds a render of w x h whose pixels fit it.
bool render_intact(const o_messageBox& d, int64_t w, int64_t h) {
  if (!rt::buffer_exists(d.addTextOutBuff)) return false;
  const int64_t size = rt::buffer_get_size(d.addTextOutBuff.get());
  // The header size is tested first so that the subtraction cannot go negative. Dividing the room
  // instead of multiplying w by h avoids overflow: 1200 pixel bytes at height 10 allow a width of
  // up to 30.
  if (size < TAVRIN_TEXT_RESULT_CELLS || w > (size - TAVRIN_TEXT_RESULT_CELLS) / 4 / h) return false;
  return header(d.addTextOutBuff, 0) == w && header(d.addTextOutBuff, 4) == h;
}

void refuse(o_messageBox& d, const std::string& why) { d.addTextPlaceRefused = why; }

}  // namespace

int64_t add_text_place_limit(bool hasBackLayer) {
  // A back-stitch piece needs 8 pixels for each stitch, so a text 100 stitches wide already takes
  // an 800-pixel surface.
  return hasBackLayer ? rt::kSurfaceMaxSide / kBackScale : rt::kSurfaceMaxSide;
}

void add_text_place(Controller& c, o_messageBox& d) {
  const double mw = d.addTextMaskWidth, mh = d.addTextMaskHeight;
  const int slot = c.projectState.tabIndex;
  // Written as a negated comparison so that NaN is caught as well as zero and negative sizes.
  if (!(mw > 0) || !(mh > 0) || slot < 0 || c.projectState.targetFileTypeIndex != kTabImage) {
    message_box_destroy(c.ui);
    return;
  }
  const auto w = static_cast<int64_t>(mw), h = static_cast<int64_t>(mh);
  ImageTab& t = c.image[slot];
  const LayerBuffers bufs = image_get_current_buffers(t);
  // These flags decide which pieces are built below, so that the selection matches the layers of
  // the image.
  const bool partial = rt::buffer_exists(bufs[kLayerPartial]), back = rt::buffer_exists(bufs[kLayerBack]);
  const int64_t limit = add_text_place_limit(back);
  if (w > limit || h > limit) {
    refuse(d, "Too large to place: at most " + rt::string(static_cast<double>(limit)) + " x " +
                  rt::string(static_cast<double>(limit)) + " stitches");
    return;
  }
  if (!render_intact(d, w, h)) {
    refuse(d, "The text could not be placed: render it again");
    return;
  }

  // What still floats must be drawn before the rectangle and surfaces below are replaced, or its
  // pixels would be lost.
  image_draw_select_surfaces_to_main_surface(c.image[c.projectState.tabIndex], false);
  image_draw_magic_wand_surface_to_main_surface(c.image[c.projectState.tabIndex]);
  // Centres the text: on a chart 10 wide, a text 4 wide starts at 3 and ends at 6, the end being
  // inclusive. A text larger than the chart gets a negative start, where floor matters: 5 and 10
  // give -2.5, hence -3, while a plain cast would give -2.
  t.imageSelectStartX = static_cast<int>(std::floor((t.imageMainStitchWidth - mw) / 2));
  t.imageSelectStartY = static_cast<int>(std::floor((t.imageMainStitchHeight - mh) / 2));
  t.imageSelectEndX = static_cast<int>(t.imageSelectStartX + mw - 1);
  t.imageSelectEndY = static_cast<int>(t.imageSelectStartY + mh - 1);
  // The previous rectangle starts equal to the current one, since the new piece has not moved yet.
  t.imageSelectPrevStartX = t.imageSelectStartX;
  t.imageSelectPrevStartY = t.imageSelectStartY;
  t.imageSelectPrevEndX = t.imageSelectEndX;
  t.imageSelectPrevEndY = t.imageSelectEndY;
  t.imageSelectLifted = false;
  t.imageSelectXDist = static_cast<int>(mw - 1);
  t.imageSelectYDist = static_cast<int>(mh - 1);
  t.imageSelectMainStitchWidth = static_cast<int>(mw);
  t.imageSelectMainStitchHeight = static_cast<int>(mh);
  t.imageSelectPartialStitchWidth = static_cast<int>(kPartialScale * mw);
  t.imageSelectPartialStitchHeight = static_cast<int>(kPartialScale * mh);
  t.imageSelectBackStitchWidth = static_cast<int>(kBackScale * mw);
  t.imageSelectBackStitchHeight = static_cast<int>(kBackScale * mh);
  // All three pieces are dropped, even those not rebuilt below, so an image without a layer cannot
  // keep a piece from an earlier selection.
  for (auto* s : {&t.surfImageSelectMainStitch, &t.surfImageSelectPartialStitch, &t.surfImageSelectBackStitch})
    s->reset();
  for (auto* b : {&t.buffImageSelectMainStitch, &t.buffImageSelectPartialStitch, &t.buffImageSelectBackStitch})
    b->reset();

  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  t.surfImageSelectMainStitch = rt::surface_create(iw, ih);
  // The offset skips the header, so the first pixel lands at the surface's top left. The surface
  // is then read back, giving the selection its own buffer that does not depend on the dialog's.
  rt::buffer_set_surface(d.addTextOutBuff, t.surfImageSelectMainStitch, TAVRIN_TEXT_RESULT_CELLS);
  t.buffImageSelectMainStitch = rt::buffer_create(w * h * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(t.buffImageSelectMainStitch, t.surfImageSelectMainStitch, 0);
  if (partial) {
    // The text has no quarter stitches: a transparent piece.
    t.buffImageSelectPartialStitch = rt::buffer_create(w * h * kPartialScale * kPartialScale * 4, rt::buffer_fixed, 1);
    t.surfImageSelectPartialStitch = rt::surface_create(static_cast<int>(kPartialScale * w),
                                                        static_cast<int>(kPartialScale * h));
    // The copy goes from buffer to surface here, the reverse of the back-stitch piece, because
    // nothing is drawn into this one.
    rt::buffer_set_surface(t.buffImageSelectPartialStitch, t.surfImageSelectPartialStitch, 0);
  }
  if (back) {
    t.surfImageSelectBackStitch = rt::surface_create(static_cast<int>(kBackScale * w), static_cast<int>(kBackScale * h));
    rt::surface_set_target(t.surfImageSelectBackStitch);
    // A new surface has undefined content, so it is cleared to full transparency before the lines
    // are drawn.
    rt::draw_clear_alpha(rt::Colour(0), 0);
    const rt::Colour colour(static_cast<uint32_t>(c.addText.addTextBackStitchColor));
    // Each segment takes four numbers, and an incomplete one at the end is skipped: 10 numbers
    // draw two segments.
    const std::vector<double>& s = d.addTextBackSegs;
    // Nodes on the text's top and left edges land on pixel 0, inside the piece.
    for (size_t i = 0; i + 3 < s.size(); i += 4)
      draw_back_stitch(static_cast<int64_t>(s[i]), static_cast<int64_t>(s[i + 1]), static_cast<int64_t>(s[i + 2]),
                       static_cast<int64_t>(s[i + 3]), colour);
    // Drawing has to leave this surface before its pixels are read into the buffer.
    rt::surface_reset_target();
    // That is 256 bytes for each stitch, so a text of 10 x 5 takes 12800.
    t.buffImageSelectBackStitch = rt::buffer_create(w * h * kBackScale * kBackScale * 4, rt::buffer_fixed, 1);
    rt::buffer_get_surface(t.buffImageSelectBackStitch, t.surfImageSelectBackStitch, 0);
  }
  t.imageToolTypeIndex = kToolSelect;
  t.imageSelectState = SelectState::Selected;
  message_box_destroy(c.ui);
}

void register_add_text_placement() { register_confirm_handler(messageBoxAddText, add_text_place); }

}  // namespace tavrin
