// Flip and rotate: exact pixel permutations of every layer, one undo step.
#include "image/flip_rotate.hpp"
#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "image_fixture.hpp"

using namespace tavrin;

namespace {

// Checks flips and quarter turns on two levels. transform_layer_pixels is run on bare arrays,
// first against small tables written out by hand and then as round trips on a larger image. After
// that image_rotate and image_flip are run on a whole tab, where the layers have to change
// together, their stored sizes have to follow, and the result has to land in the undo history as
// one step.
constexpr uint32_t A = 0xFF0000A1, B = 0xFF0000B2, C = 0xFF0000C3, D = 0xFF0000D4, E = 0xFF0000E5, F = 0xFF0000F6;

// The result of a quarter turn is h wide and w high, so a caller that chains turns has to swap the
// sizes for the next call.
std::vector<uint32_t> apply(const std::vector<uint32_t>& src, int w, int h, LayerTransform t) {
  std::vector<uint32_t> out(src.size());
  transform_layer_pixels(src.data(), out.data(), w, h, t);
  return out;
}

}  // namespace

TEST(LayerTransformPixels, MovesEveryPixelWhereTheTablesSay) {
  struct Case {
    const char* name;
    std::vector<uint32_t> src;
    int w, h;
    LayerTransform t;
    std::vector<uint32_t> want;
  };
  // Rows are stored one after another. Clockwise, ABC over DEF becomes the three rows DA, EB, FC:
  // the left column read from the bottom up is the new top row. A pixel with alpha 0 comes out as
  // 0 whatever its colour was.
  const Case cases[] = {
      {"flip x 3x1", {A, B, C}, 3, 1, LayerTransform::FlipX, {C, B, A}},
      {"flip y 1x3", {A, B, C}, 1, 3, LayerTransform::FlipY, {C, B, A}},
      {"cw 3x2", {A, B, C, D, E, F}, 3, 2, LayerTransform::RotateCw, {D, A, E, B, F, C}},
      {"ccw 3x2", {A, B, C, D, E, F}, 3, 2, LayerTransform::RotateCcw, {C, F, B, E, A, D}},
      {"empty pixel zeroed, partial alpha kept", {0x00123456, 0x80654321}, 2, 1, LayerTransform::FlipX,
       {0x80654321, 0}},
  };
  for (const Case& k : cases) EXPECT_EQ(apply(k.src, k.w, k.h, k.t), k.want) << k.name;
}

TEST(LayerTransformPixels, RoundTripsAreExact) {
  const int w = 130, h = 67;  // more than one tile each way, uneven edges
  std::vector<uint32_t> src(static_cast<size_t>(w) * h);
  // Setting the lowest alpha bit keeps alpha above zero. Pixels with alpha 0 would be zeroed on
  // the way and the round trip would not be exact.
  for (size_t i = 0; i < src.size(); ++i) src[i] = (static_cast<uint32_t>(i * 2654435761u) | 0x01000000u);
  auto cw = src;
  // Each turn swaps the sides, so even rounds read w x h and odd rounds h x w.
  for (int i = 0; i < 4; ++i) cw = apply(cw, i % 2 ? h : w, i % 2 ? w : h, LayerTransform::RotateCw);
  EXPECT_EQ(cw, src);
  EXPECT_EQ(apply(apply(src, w, h, LayerTransform::RotateCw), h, w, LayerTransform::RotateCcw), src);
  EXPECT_EQ(apply(apply(src, w, h, LayerTransform::FlipX), w, h, LayerTransform::FlipX), src);
  EXPECT_EQ(apply(apply(src, w, h, LayerTransform::FlipY), w, h, LayerTransform::FlipY), src);
}

using FlipRotate = ImageTabTest;

TEST_F(FlipRotate, RotateSwapsEveryLayerAndOneUndoRestores) {
  make_layers(40, 25);
  // Without this first step the undo below would have nothing to return to.
  image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  // False turns clockwise, true the other way.
  image_rotate(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], false);
  EXPECT_EQ(tab().imageMainStitchWidth, 25);
  EXPECT_EQ(tab().imageMainStitchHeight, 40);
  EXPECT_EQ(tab().imagePartialStitchWidth, 50);
  EXPECT_EQ(tab().imagePartialStitchHeight, 80);
  EXPECT_EQ(tab().imageBackStitchWidth, 200);
  EXPECT_EQ(tab().imageBackStitchHeight, 320);
  EXPECT_EQ(rt::surface_get_width(tab().surfImageBackStitch), 200);
  // Old bottom-left comes to the new top-left.
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 0, 0), pattern(0, 24, 0));
  // The back layer was 320 x 200, so its bottom-left pixel is (0, 199); seed 2 is the back layer's
  // pattern.
  EXPECT_EQ(pixel(tab().surfImageBackStitch, 0, 0), pattern(0, 199, 2));
  EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), 2u);
  // The new step stores the turned width, which undo and redo need to size the layers.
  EXPECT_EQ(tab().listImageCompressedUndoRedo[1].main_width, 25);
  EXPECT_FALSE(tab().imageSetInitialZoomVal);  // refitted

  image_undo_redo_changes(active_image_records(control), false);
  EXPECT_EQ(tab().imageMainStitchWidth, 40);
  EXPECT_EQ(tab().imagePartialStitchWidth, 80);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 39, 24), pattern(39, 24, 0));
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 5, 3), pattern(5, 3, 1));
}

TEST_F(FlipRotate, LargeChartTurnsAlone) {
  // Above 500 stitches a side the fixture makes only the main layer and sets the other sizes to
  // -1, and the turn must not swap or scale those.
  make_layers(600, 300);
  image_rotate(control.image[control.projectState.tabIndex], control.project[control.projectState.tabIndex], control.exports[control.projectState.tabIndex], true);
  EXPECT_EQ(tab().imageMainStitchWidth, 300);
  EXPECT_EQ(tab().imageMainStitchHeight, 600);
  EXPECT_EQ(tab().imagePartialStitchWidth, -1);
  EXPECT_EQ(tab().imageBackStitchHeight, -1);
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 0, 0), pattern(599, 0, 0));  // old top-right
}

TEST_F(FlipRotate, FlipRebuildsALostSurfaceFromTheCurrentStep) {
  make_layers(5, 3);
  image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  // The partial surface is gone, but the recorded step still holds its pixels.
  tab().surfImagePartialStitch.reset();
  image_flip(control.image[control.projectState.tabIndex], true);
  // True flips top to bottom: the partial layer is 2 * 3 = 6 high, so row 0 shows old row 5.
  EXPECT_EQ(pixel(tab().surfImagePartialStitch, 2, 0), pattern(2, 5, 1));
  EXPECT_EQ(pixel(tab().surfImageMainStitch, 4, 0), pattern(4, 2, 0));
  EXPECT_EQ(tab().imageUndoRedoIndex, 1);
}

TEST_F(FlipRotate, UnreadableLayersAreLeftAlone) {
  make_layers(5, 3);
  tab().surfImageMainStitch.reset();  // lost, and no step to make it from
  image_flip(control.image[control.projectState.tabIndex], false);
  // The flip reports once and adds no step to the history.
  EXPECT_EQ(debug.size(), 1u);
  EXPECT_TRUE(tab().listImageCompressedUndoRedo.empty());
}
