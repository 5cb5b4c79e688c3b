// Okay of the Add Text dialog: the last render as a floating selection in
// the middle of the image, on the select tool.
#include <cstring>

#include "api/compress.h"
#include "app/dialogs/dialog_fixture.hpp"
#include "dialogs/actions.hpp"
#include "shell/add_text_placement.hpp"
#include "ext/compress.hpp"
#include "image/edit/image_tools.hpp"
#include "image/layer_buffers.hpp"
#include "image/tools.hpp"
#include "project/tab_kinds.hpp"
#include "rt/buffer.hpp"
#include "rt/gfx_surface.hpp"

namespace tavrin {
namespace {

// Opaque, with four different bytes, so that a swapped channel or a lost alpha would show in a
// comparison.
constexpr uint32_t kInk = 0xFF112233;

class PlacementTest : public DialogTest {
 protected:
  // Okay reaches the placement code through its registration and the target through the project
  // state, so the real compressor, the placement action and image tab 0 are all set up before a
  // dialog opens.
  void SetUp() override {
    DialogTest::SetUp();
    ext_compress_buffers.bind(&CompressBuffers);
    register_add_text_placement();
    c().projectState.tabIndex = 0;
    c().projectState.targetFileTypeIndex = kTabImage;
  }
  void TearDown() override {
    // Unbound before the base class tears down, so that the binding does not outlast the test.
    ext_compress_buffers.bind(nullptr);
    DialogTest::TearDown();
  }
  ImageTab& tab() { return c().image[0]; }
  // Empty layers of w x h stitches (the sub-layers only up to 500), as the
  // tab's current step.
  void image(int w, int h) {
    ImageTab& t = tab();
    t.imageMainStitchWidth = w;
    t.imageMainStitchHeight = h;
    // A stitch is 2 x 2 pixels on the partial layer and 8 x 8 on the back stitch layer, so these
    // layers grow fast and exist only while both sides are at most 500.
    const bool sub = w <= 500 && h <= 500;
    t.surfImageMainStitch = rt::surface_create(w, h);
    t.surfImagePartialStitch.reset();
    t.surfImageBackStitch.reset();
    if (sub) {
      t.surfImagePartialStitch = rt::surface_create(2 * w, 2 * h);
      t.surfImageBackStitch = rt::surface_create(8 * w, 8 * h);
    }
    // The buffers must match the surfaces: where a sub-layer is absent, its slot stays none.
    LayerBuffers b = {rt::buffer_create(layer_bytes(w, h), rt::buffer_fixed, 1), rt::Buffer::none(),
                      rt::Buffer::none()};
    if (sub) {
      b[1] = rt::buffer_create(layer_bytes(2 * w, 2 * h), rt::buffer_fixed, 1);
      b[2] = rt::buffer_create(layer_bytes(8 * w, 8 * h), rt::buffer_fixed, 1);
    }
    image_set_current_buffers(t, b);
  }
  // The open dialog with a render of w x h stitches, every pixel ink, and
  // the segments.
  o_messageBox* rendered(int w, int h, std::vector<double> segs = {}) {
    o_messageBox* d = show_message_box(c().ui, "", messageBoxAddText);
    // Stands in for a finished render. The layout is two 32-bit integers, width and height,
    // followed by 4 bytes a pixel from offset 8.
    d->addTextOutBuff = rt::buffer_create(1 << 20, rt::buffer_fixed, 1);
    auto* p = static_cast<uint8_t*>(rt::buffer_get_address(d->addTextOutBuff));
    const int32_t wh[2] = {w, h};
    std::memcpy(p, wh, 8);
    const int64_t cells = int64_t{w} * h;
    // A render too big for the buffer gets its header but no pixels, so the loop cannot write past
    // the end.
    if (8 + 4 * cells <= (1 << 20))
      for (int64_t i = 0; i < cells; ++i) std::memcpy(p + 8 + 4 * i, &kInk, 4);
    // The bytes went in through the raw address, so the buffer has to be told that they changed.
    rt::buffer_mark_written(d->addTextOutBuff, 0, 1 << 20);
    // The size is held twice, here and in the buffer's header, and placement expects the two to
    // agree.
    d->addTextMaskWidth = w;
    d->addTextMaskHeight = h;
    d->addTextBackSegs = std::move(segs);
    return d;
  }
  static uint32_t at(rt::Surface s, int x, int y) { return rt::surface_getpixel_ext(s, x, y); }
};

TEST_F(PlacementTest, NothingRenderedOnlyCloses) {
  image(100, 80);
  o_messageBox* d = rendered(21, 7);
  // A width of 0 means that there is no render, whatever the buffer still holds.
  d->addTextMaskWidth = 0;
  show_message_box_continue_okay(c());
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_EQ(tab().imageToolTypeIndex, 2);
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageSelectMainStitch));
}

TEST_F(PlacementTest, TextFloatsInTheMiddleOnTheSelectTool) {
  image(100, 80);
  rendered(21, 7, {0, 0, 2, 0, 1, 1});  // a trailing group of two is ignored
  show_message_box_continue_okay(c());
  EXPECT_EQ(message_box_current(), nullptr);
  const ImageTab& t = tab();
  // Centring rounds down: (100 - 21) / 2 = 39.5 gives 39, and (80 - 7) / 2 = 36.5 gives 36. The
  // ends are inclusive, so 39 + 21 - 1 = 59 and 36 + 7 - 1 = 42, and the distance is 20, one less
  // than the width.
  EXPECT_EQ(t.imageSelectStartX, 39);
  EXPECT_EQ(t.imageSelectStartY, 36);
  EXPECT_EQ(t.imageSelectEndX, 59);
  EXPECT_EQ(t.imageSelectEndY, 42);
  EXPECT_EQ(t.imageSelectPrevEndX, 59);
  EXPECT_EQ(t.imageSelectXDist, 20);
  EXPECT_EQ(t.imageToolTypeIndex, kToolSelect);
  EXPECT_EQ(t.imageSelectState, SelectState::Selected);
  // The last pixel of the 21 x 7 piece, which a row or column copied short would miss.
  EXPECT_EQ(at(t.surfImageSelectMainStitch, 20, 6), kInk);
  EXPECT_EQ(rt::buffer_get_size(t.buffImageSelectMainStitch), 21 * 7 * 4);
  // At 4 bytes a pixel, a stitch takes 2 * 2 * 4 = 16 bytes here and 8 * 8 * 4 = 256 on the back
  // stitch layer.
  EXPECT_EQ(rt::buffer_get_size(t.buffImageSelectPartialStitch), 21 * 7 * 16);
  EXPECT_EQ(at(t.surfImageSelectPartialStitch, 3, 3) >> 24, 0u);
  // The stitch along the text's top edge, from node (0, 0): pixel 0 to 7 of
  // row 0, not row -1.
  ASSERT_EQ(rt::buffer_get_size(t.buffImageSelectBackStitch), 21 * 7 * 256);
  EXPECT_EQ(at(t.surfImageSelectBackStitch, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(at(t.surfImageSelectBackStitch, 7, 0), 0xFF0000FFu);
  EXPECT_EQ(at(t.surfImageSelectBackStitch, 0, 1) >> 24, 0u);
}

TEST_F(PlacementTest, NoSubLayerPiecesAbove500) {
  // Both sides are above 500, so the image has no sub-layers and the selection must not bring
  // pieces for them.
  image(600, 510);
  rendered(4, 3);
  show_message_box_continue_okay(c());
  EXPECT_TRUE(rt::buffer_exists(tab().buffImageSelectMainStitch));
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageSelectPartialStitch));
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageSelectBackStitch));
  EXPECT_FALSE(rt::surface_exists(tab().surfImageSelectBackStitch));
}

TEST_F(PlacementTest, APendingSelectionIsDroppedFirst) {
  image(20, 20);
  ImageTab& t = tab();
  // A floating 1 x 1 full-stitch piece at (3, 4).
  t.imageSelectStartX = 3;
  t.imageSelectStartY = 4;
  // Set by hand like a selection still floating: its position, its size and a buffer holding one
  // green pixel.
  t.imageSelectMainStitchWidth = t.imageSelectMainStitchHeight = 1;
  t.buffImageSelectMainStitch = rt::buffer_create(4, rt::buffer_fixed, 1);
  rt::buffer_poke_integer(t.buffImageSelectMainStitch, 0, rt::buffer_u32, 0xFF00FF00u);
  rendered(2, 2);
  show_message_box_continue_okay(c());
  // The pending piece must be written into the image before the new text takes over the selection
  // fields, or its pixel would be lost.
  EXPECT_EQ(at(t.surfImageMainStitch, 3, 4), 0xFF00FF00u);
  EXPECT_EQ(t.imageSelectStartX, 9);
}

TEST_F(PlacementTest, ATextLargerThanTheImageCommitsOnlyInside) {
  image(10, 5);
  rendered(21, 7);
  show_message_box_continue_okay(c());
  ImageTab& t = tab();
  // Rounding goes down below zero too: (10 - 21) / 2 = -5.5 gives -6, and (5 - 7) / 2 is -1. The
  // text then spans -6 to 14 and -1 to 5, which covers the whole image.
  EXPECT_EQ(t.imageSelectStartX, -6);
  EXPECT_EQ(t.imageSelectStartY, -1);
  image_draw_select_surfaces_to_main_surface(t, false);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(at(t.surfImageMainStitch, x, y), kInk) << x << ", " << y;
}

TEST_F(PlacementTest, ATextBeyondTheSurfaceLimitIsRefusedAndTheDialogStays) {
  image(100, 100);
  // One stitch over the limit of 2048 in width alone, which is enough to refuse the text.
  o_messageBox* d = rendered(2049, 3);
  show_message_box_continue_okay(c());
  EXPECT_EQ(message_box_current(), d);
  EXPECT_EQ(d->addTextPlaceRefused, "Too large to place: at most 2048 x 2048 stitches");
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageSelectMainStitch));
  EXPECT_EQ(tab().imageToolTypeIndex, 2);
  // A result buffer that no longer holds that render is not read.
  d->addTextPlaceRefused.clear();
  // The buffer's header still says 2049, so a width of 30, though small enough to place, no longer
  // matches and must be refused as well.
  d->addTextMaskWidth = 30;
  show_message_box_continue_okay(c());
  EXPECT_EQ(message_box_current(), d);
  EXPECT_FALSE(d->addTextPlaceRefused.empty());
}

}  // namespace
}  // namespace tavrin
