// Replace colour: the block it sends, what each result does to the layer and
// the undo history, the real export on all three layers, a lost surface.
#include <array>
#include <cstring>

#include "image/layer_buffers.hpp"
#include "image/undo_history.hpp"
#include "palette/replace_color.hpp"
#include "palette_fixture.hpp"

using namespace tavrin;

namespace {

// Holds a copy of the last parameter block that fake_replace received, so a test can look at it
// after the call under test has returned.
std::array<uint8_t, TAVRIN_COLOUR_REPLACE_SIZE> sentBlock{};
// Shared by the tests that bind the fake, so each sets it before calling image_replace_color.
double fakeResult = 0;

// Records the block and paints pixel 0 white, then gives fakeResult.
double fake_replace(void* params, void* pixels) {
  // Copies the full TAVRIN_COLOUR_REPLACE_SIZE bytes, so the caller must pass a block of at least
  // that length.
  std::memcpy(sentBlock.data(), params, sentBlock.size());
  // The white pixel is a mark: it reaches the layer only if the caller keeps the pixels the export
  // worked on, and is absent if the caller drops them.
  static_cast<uint32_t*>(pixels)[0] = 0xFFFFFFFFu;
  return fakeResult;
}

// The offset is in bytes and must leave four bytes in the block. Copying the value out avoids an
// unaligned or wrongly typed read.
int32_t s32_at(size_t offset) {
  int32_t v;
  std::memcpy(&v, sentBlock.data() + offset, 4);
  return v;
}

}  // namespace

class ReplaceColour : public PaletteTest {
 protected:
  size_t steps() { return tab().listImageCompressedUndoRedo.size(); }
};

TEST_F(ReplaceColour, WritesTheBlock) {
  ext_replace_color.bind(&fake_replace);
  fakeResult = 0;
  make_layers(4, 3, rgba(1, 2, 3), rgba(4, 5, 6), rgba(7, 8, 9));
  struct Case {
    double layer, x, y;
    int w, h, seedX, seedY, transparentMode;
  };
  // Coordinates are floored, not rounded or cut towards zero: 2.7 gives 2, 23.9 gives 23 and -0.5
  // gives -1. Layers -1 and 0 both use the main size of 4 x 3, layer 1 twice that side and layer 2
  // eight times; only -1 and 0 set the transparent flag.
  for (Case k : {Case{-1, 2.7, 1.2, 4, 3, 2, 1, 1}, {0, 3, 0.99, 4, 3, 3, 0, 1}, {1, 7.5, 5.5, 8, 6, 7, 5, 0},
                 {2, -0.5, 23.9, 32, 24, -1, 23, 0}}) {
    SCOPED_TRACE(k.layer);
    // A field the call leaves unwritten keeps 0xAA and fails its check, instead of passing on a
    // value left by the previous case.
    sentBlock.fill(0xAA);
    image_replace_color(control.image[control.projectState.tabIndex], control.lib, k.layer, k.w, k.h, k.x,
                        k.y, 0x332211);
    EXPECT_EQ(s32_at(TAVRIN_COLOUR_REPLACE_WIDTH), k.w);
    EXPECT_EQ(s32_at(TAVRIN_COLOUR_REPLACE_HEIGHT), k.h);
    EXPECT_EQ(s32_at(TAVRIN_COLOUR_REPLACE_SEED_X), k.seedX);
    EXPECT_EQ(s32_at(TAVRIN_COLOUR_REPLACE_SEED_Y), k.seedY);
    // Red is the low byte of the colour, so 0x332211 splits into 0x11, 0x22 and 0x33.
    EXPECT_EQ(sentBlock[TAVRIN_COLOUR_REPLACE_RED], 0x11);
    EXPECT_EQ(sentBlock[TAVRIN_COLOUR_REPLACE_GREEN], 0x22);
    EXPECT_EQ(sentBlock[TAVRIN_COLOUR_REPLACE_BLUE], 0x33);
    EXPECT_EQ(sentBlock[TAVRIN_COLOUR_REPLACE_TRANSPARENT], k.transparentMode);
  }
}

TEST_F(ReplaceColour, ResultDecidesLayerAndUndoStep) {
  ext_replace_color.bind(&fake_replace);
  make_layers(3, 3, rgba(1, 2, 3), rgba(4, 5, 6), rgba(7, 8, 9));
  // Gives the history its first step, so the counts below start from 1.
  image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  struct Case {
    double result;
    uint32_t pixel0;
    size_t steps;
    bool logged;
  };
  // The cases share one tab and run in turn. The positive result comes last because it changes
  // pixel 0 and adds a step, which the first two cases expect not to have happened. A negative
  // result is logged, while zero passes silently.
  for (Case k : {Case{-1, rgba(1, 2, 3), 1, true}, {0, rgba(1, 2, 3), 1, false}, {5, 0xFFFFFFFFu, 2, false}}) {
    SCOPED_TRACE(k.result);
    fakeResult = k.result;
    debug.clear();
    const LiveCounts before;
    image_replace_color(control.image[control.projectState.tabIndex], control.lib, 0, 3, 3, 1, 1, 0xFF);
    EXPECT_EQ(pixels_of(tab().surfImageMainStitch.get())[0], k.pixel0);
    EXPECT_EQ(steps(), k.steps);
    EXPECT_EQ(logged("Failed to replace color (invalid position)."), k.logged);
    // After a positive result the history has grown by a step, so the live counts are compared
    // only when nothing was kept.
    if (k.result <= 0) {
      EXPECT_EQ(LiveCounts{}, before);  // both buffers freed
    }
  }
}

TEST_F(ReplaceColour, RealExportOnEachLayer) {
  // The empty colour has zero alpha but non-zero channels, so comparing whole pixels also shows
  // whether the hidden channels were kept.
  const uint32_t red = rgba(200, 0, 0), blue = rgba(0, 0, 200), empty = rgba(9, 9, 9, 0);
  // Main 4 x 2: two separate red stitches, a blue one and empty cells.
  Pixels main = {red, empty, red, blue, empty, rgba(201, 0, 0), empty, empty};
  set_sizes(4, 2);
  tab().surfImageMainStitch = surface_of(4, 2, main);
  tab().surfImagePartialStitch = surface_of(8, 4, Pixels(32, red));
  Pixels back(32 * 16, empty);
  back[5] = red;
  tab().surfImageBackStitch = surface_of(32, 16, back);
  image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);

  // Matching is by exact colour, not by connected area: cells 0 and 2 both turn green though cell
  // 1 between them is empty, and rgba(201, 0, 0) stays although it differs by one.
  image_replace_color(control.image[control.projectState.tabIndex], control.lib, 0, 4, 2, 0, 0,
                      0x00FF00);  // every red stitch of the main layer
  const uint32_t green = rgba(0, 255, 0);
  EXPECT_EQ(pixels_of(tab().surfImageMainStitch.get()),
            (Pixels{green, empty, green, blue, empty, rgba(201, 0, 0), empty, empty}));
  EXPECT_EQ(pixels_of(tab().surfImagePartialStitch.get()), Pixels(32, red));  // other layers untouched
  EXPECT_EQ(pixels_of(tab().surfImageBackStitch.get()), back);
  EXPECT_EQ(steps(), 2u);

  image_replace_color(control.image[control.projectState.tabIndex], control.lib, -1, 4, 2, 1, 0,
                      0x0000FF);  // an empty cell fills every empty cell
  const Pixels filled = pixels_of(tab().surfImageMainStitch.get());
  // The seed (1, 0) is cell 1, and cells 4, 6 and 7 are the other empty ones.
  for (size_t i : {1u, 4u, 6u, 7u}) EXPECT_EQ(filled[i], rgba(255, 0, 0));
  EXPECT_EQ(steps(), 3u);

  image_replace_color(control.image[control.projectState.tabIndex], control.lib, 2, 32, 16, 0, 0,
                      0x0000FF);  // empty back-stitch seed: nothing
  // Cell 0 has been green since the first call, so the replacement would change nothing and no
  // step is added.
  image_replace_color(control.image[control.projectState.tabIndex], control.lib, 0, 4, 2, 0, 0,
                      0x00FF00);  // already that colour: nothing
  EXPECT_EQ(pixels_of(tab().surfImageBackStitch.get()), back);
  EXPECT_EQ(steps(), 3u);

  image_replace_color(control.image[control.projectState.tabIndex], control.lib, 0, 4, 2, 9, 0,
                      0x123456);  // outside the layer
  EXPECT_TRUE(logged("Failed to replace color (invalid position)."));
  EXPECT_EQ(steps(), 3u);
}

TEST_F(ReplaceColour, LostSurfaceIsRebuiltFromTheCurrentStep) {
  make_layers(2, 2, rgba(10, 20, 30), rgba(1, 1, 1), rgba(2, 2, 2));
  image_add_buffer_to_undo_redo_list(control.image[control.projectState.tabIndex]);
  // Only the surface is dropped; the step stored just before still holds the layer's pixels.
  tab().surfImagePartialStitch.reset();
  image_replace_color(control.image[control.projectState.tabIndex], control.lib, 1, 4, 4, 0, 0, 0x0000FF);
  ASSERT_TRUE(rt::surface_exists(tab().surfImagePartialStitch.get()));
  // The rebuilt 4 x 4 layer has one colour throughout, so the replacement must reach all 16
  // pixels.
  EXPECT_EQ(pixels_of(tab().surfImagePartialStitch.get()), Pixels(16, rgba(255, 0, 0)));
  EXPECT_EQ(steps(), 2u);

  // Without a current step there is nothing to rebuild from.
  tab().listImageCompressedUndoRedo.clear();
  // An index of -1 goes with the empty list: no step is current.
  tab().imageUndoRedoIndex = -1;
  image_clear_current_buffers(tab());
  tab().surfImageMainStitch.reset();
  debug.clear();
  image_replace_color(control.image[control.projectState.tabIndex], control.lib, 0, 2, 2, 0, 0, 0x0000FF);
  EXPECT_FALSE(rt::surface_exists(tab().surfImageMainStitch.get()));
  // The call gives up with a single message and leaves both the surface and the history as they
  // were.
  EXPECT_EQ(debug.size(), 1u);
  EXPECT_TRUE(tab().listImageCompressedUndoRedo.empty());
}
