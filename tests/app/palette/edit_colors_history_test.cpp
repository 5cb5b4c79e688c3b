// The Edit Colors undo history: adding, the step limit, the redo tail,
// stepping, clearing, restoring palettes and settings, and the faults it must
// survive.
#include "palette/edit_colors_history.hpp"
#include "palette_fixture.hpp"

using namespace tavrin;

namespace {

// The number of calls so far and the zero-based number of the call that is to fail; -1 lets them
// all through.
int compressCalls = 0, failCompressAt = -1;

// The count is compared before it is raised, so setting failCompressAt to compressCalls makes the
// very next call fail. Undo and redo come through here as well, which lets the same switch break a
// restore. A failed call leaves the request untouched.
double counting_compress(void* request) {
  if (compressCalls++ == failCompressAt) return -1;
  return CompressBuffers(request);
}

}  // namespace

class EditColorsHistory : public PaletteTest {
 protected:
  // Both counters are globals and would carry over from the previous test. The 2 x 1 chart size
  // matches the layers that result() makes.
  void SetUp() override {
    PaletteTest::SetUp();
    compressCalls = 0;
    failCompressAt = -1;
    ext_compress_buffers.bind(&counting_compress);
    set_sizes(2, 1);
  }
  // A result: intermediate layers filled with v, a one-row palette of v and
  // the slider at v.
  void result(uint32_t v) {
    // The layers get v, v + 1 and v + 2, so a step that restored one layer into another's place
    // would show.
    set_intermediate(0, 2, 1, Pixels(2, v));
    set_intermediate(1, 4, 2, Pixels(8, v + 1));
    set_intermediate(2, 16, 8, Pixels(128, v + 2));
    palette_list_clear(palette_list(tab()));
    add_row(v & 0xFFFFFF, code(v), "in stash");
    // Red is the lowest byte, so rgba(6, 0, 0) sets the slider to 6. That lets slider_at() tell
    // which result a step came from.
    tab().imageSliderVal = v & 0xFF;
  }
  // "$<v>", appended rather than prefixed: GCC 12 gives a false -Wrestrict
  // alarm for a literal + std::to_string at -O3.
  static std::string code(uint32_t v) { return std::string("$").append(std::to_string(v)); }
  void add() {
    image_edit_colors_add_to_undo_redo_list(control.image[control.projectState.tabIndex],
                                            control.palette[control.projectState.tabIndex],
                                            control.colorPicker);
  }
  void undo() {
    image_edit_colors_undo_redo_changes(control.image[control.projectState.tabIndex],
                                        control.palette[control.projectState.tabIndex], false);
  }
  void redo() {
    image_edit_colors_undo_redo_changes(control.image[control.projectState.tabIndex],
                                        control.palette[control.projectState.tabIndex], true);
  }
  size_t size() { return pal().listImageEditColorsUndoRedo.size(); }
  // Position of the step currently shown, or -1 while the history is empty.
  int index() { return pal().imageEditColorsUndoRedoIndex; }
  // The first pixel is enough, because result() fills the whole main layer with one colour.
  uint32_t shown() { return pixels_of(tab().surfImageIntermediateStitch[0].get())[0]; }
  double slider_at(size_t i) { return pal().listImageEditColorsUndoRedo[i].slider_val; }
};

TEST_F(EditColorsHistory, TwentyFiveAddsKeepTheLastTwenty) {
  for (uint32_t i = 1; i <= 25; ++i) {
    result(rgba(i, 0, 0));
    add();
  }
  EXPECT_EQ(size(), 20u);
  EXPECT_EQ(index(), 19);
  // Steps 1 to 5 were pushed out, so the oldest one left carries slider value 6 and the newest 25.
  EXPECT_EQ(slider_at(0), 6);
  EXPECT_EQ(slider_at(19), 25);
  // More undos than the 19 that are possible, to show that stepping stops at the oldest step.
  for (int i = 0; i < 30; ++i) undo();
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(shown(), rgba(6, 0, 0));
}

TEST_F(EditColorsHistory, AddingAfterUndoDropsTheRedoTail) {
  for (uint32_t i = 1; i <= 5; ++i) {
    result(rgba(i, 0, 0));
    add();
  }
  undo();
  undo();
  // Five steps end at index 4, and two undos lead to index 2, the result with red 3. Adding then
  // drops the steps with 4 and 5 and appends 9, which makes four steps.
  EXPECT_EQ(index(), 2);
  EXPECT_EQ(shown(), rgba(3, 0, 0));
  result(rgba(9, 0, 0));
  add();
  EXPECT_EQ(size(), 4u);
  EXPECT_EQ(index(), 3);
  EXPECT_EQ(slider_at(2), 3);
  EXPECT_EQ(slider_at(3), 9);
}

TEST_F(EditColorsHistory, StepsRestoreLayersPaletteAndSettings) {
  result(rgba(1, 0, 0));
  tab().imageSliderCircleRelativeX = 11;
  tab().imageToggleEditColorsUseDmc = true;
  tab().imageToggleEditColorsSubstituteWithStash = true;
  control.colorPicker.myStashVersion = 4;
  add();
  result(rgba(2, 0, 0));
  tab().imageSliderCircleRelativeX = 22;
  tab().imageToggleEditColorsUseDmc = false;
  tab().imageToggleEditColorsSubstituteWithStash = false;
  control.colorPicker.myStashVersion = 5;
  add();
  EXPECT_EQ(pal().listImageEditColorsUndoRedo[0].my_stash_version, 4);

  undo();
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[0].get()), Pixels(2, rgba(1, 0, 0)));
  EXPECT_EQ(pixels_of(tab().buffImageIntermediateStitch[1].get()), Pixels(8, rgba(1, 0, 0) + 1));
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[2].get()), Pixels(128, rgba(1, 0, 0) + 2));
  EXPECT_EQ(rows(), (std::vector<Row>{{1, code(rgba(1, 0, 0)), "in stash"}}));
  // The starting value is the slider position from before the undo, 2, while the slider itself
  // takes the step's 1.
  EXPECT_EQ(tab().imageStartingSliderVal, 2);
  EXPECT_EQ(tab().imageSliderVal, 1);
  EXPECT_EQ(tab().imageSliderCircleRelativeX, 11);
  EXPECT_TRUE(tab().imageToggleEditColorsUseDmc);
  EXPECT_TRUE(tab().imageToggleEditColorsSubstituteWithStash);
  EXPECT_EQ(control.colorPicker.myStashVersion, 5);  // not restored

  redo();
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(shown(), rgba(2, 0, 0));
  EXPECT_FALSE(tab().imageToggleEditColorsUseDmc);
}

TEST_F(EditColorsHistory, NothingAtEitherEndOrWhenEmpty) {
  undo();
  redo();
  EXPECT_EQ(compressCalls, 0);
  result(rgba(1, 0, 0));
  add();
  result(rgba(2, 0, 0));
  add();
  const int calls = compressCalls;
  redo();  // at the last step
  EXPECT_EQ(shown(), rgba(2, 0, 0));
  undo();
  undo();  // at the first step
  // Of these three attempts only the first undo had a step to go to. It takes a single call for
  // all layers, and an attempt at either end takes none.
  EXPECT_EQ(compressCalls, calls + 1);
  EXPECT_EQ(index(), 0);

  image_edit_colors_clear_undo_redo(control.palette[control.projectState.tabIndex]);
  EXPECT_EQ(size(), 0u);
  EXPECT_EQ(index(), -1);
  const LiveCounts before;
  undo();
  redo();
  EXPECT_EQ(LiveCounts{}, before);
  EXPECT_EQ(compressCalls, calls + 1);
}

TEST_F(EditColorsHistory, OldRowsAndOptionsRestoreAsEmptyAndOff) {
  result(rgba(1, 0, 0));
  add();
  result(rgba(2, 0, 0));
  tab().imageToggleEditColorsSubstituteWithStash = true;
  add();
  // A step of three-element rows and without "allow_substitutes".
  auto& first = pal().listImageEditColorsUndoRedo[0];
  // The fourth element, the status text, is left as an empty value to stand for a row that never
  // had one. The third is the "modified" mark, which must still be restored.
  first.centroids = {{0x10, "DMC 310", rt::Value(true), rt::Value()}};
  first.allow_substitutes.reset();
  undo();
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].subText, "");
  EXPECT_FALSE(tab().imageToggleEditColorsSubstituteWithStash);
  rt::DsMap m = rt::as_map(rt::ds_list_find_value(tab().listCentroids, 0));
  EXPECT_EQ(rt::ds_map_find_value(m, "modified"), rt::Value(true));
}

TEST_F(EditColorsHistory, ALayerWithoutSurfaceComesBackAsNone) {
  result(rgba(1, 0, 0));
  tab().surfImageIntermediateStitch[2].reset();
  add();
  // The missing layer is stored as no buffer at all, so a restore can tell it from a layer that
  // exists but is blank.
  EXPECT_TRUE(pal().listImageEditColorsUndoRedo[0].buffs[2].is_none());
  EXPECT_TRUE(rt::buffer_exists(tab().buffImageIntermediateStitch[2].get()));  // its copy left alone
  result(rgba(2, 0, 0));
  add();
  undo();
  EXPECT_FALSE(rt::surface_exists(tab().surfImageIntermediateStitch[2].get()));
  // result() had made this layer again in between, so undo has to remove both the surface and its
  // pixel copy.
  EXPECT_FALSE(rt::buffer_exists(tab().buffImageIntermediateStitch[2].get()));
  EXPECT_EQ(shown(), rgba(1, 0, 0));
}

TEST_F(EditColorsHistory, AFailedAddChangesNothing) {
  for (uint32_t i = 1; i <= 5; ++i) {
    result(rgba(i, 0, 0));
    add();
  }
  undo();
  undo();
  // Set just before the add, so the call that fails is the one that packs the new step.
  failCompressAt = compressCalls;
  result(rgba(9, 0, 0));
  // Counted after result() has replaced the layers, so only buffers left behind by the failed add
  // could change the number.
  const int64_t buffers = rt::buffer_count();
  add();
  EXPECT_TRUE(logged("Edit Colors: compression failed, undo step not added"));
  EXPECT_EQ(size(), 5u);  // the redo steps survive
  EXPECT_EQ(index(), 2);
  EXPECT_EQ(rt::buffer_count(), buffers);
  // Redo still reaches the result with red 4, which requires the redo tail to be dropped only
  // after compression has succeeded.
  redo();
  EXPECT_EQ(index(), 3);
  EXPECT_EQ(shown(), rgba(4, 0, 0));
}

TEST_F(EditColorsHistory, FailedOrMismatchedRestores) {
  result(rgba(1, 0, 0));
  add();
  result(rgba(2, 0, 0));
  add();
  failCompressAt = compressCalls;
  undo();
  EXPECT_TRUE(logged("Edit Colors: decompress failed, undo / redo skipped"));
  // A failed unpacking must leave position and picture as they were, so that the same undo can be
  // tried again, as happens below.
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(shown(), rgba(2, 0, 0));

  // The quarter-stitch layer changed size since the step: it is not drawn.
  debug.clear();
  // The stored layer is 4 wide, so a width of 6 no longer matches. The step is still taken and the
  // other layers are restored, with one message logged; this layer keeps the pixels of the second
  // result.
  tab().imagePartialStitchWidth = 6;
  undo();
  EXPECT_EQ(index(), 0);
  EXPECT_EQ(debug.size(), 1u);
  EXPECT_EQ(shown(), rgba(1, 0, 0));
  EXPECT_EQ(rt::surface_get_width(tab().surfImageIntermediateStitch[1].get()), 4);
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[1].get()), Pixels(8, rgba(2, 0, 0) + 1));
}

// Frames are made about the size the last step's took: a layer that packs far
// worse than before (noise after an empty layer) still comes back whole.
TEST_F(EditColorsHistory, AStepOutgrowingTheLastStepsFramesComesBackWhole) {
  set_sizes(32, 16);
  Pixels noise(256 * 128);
  uint32_t x = 12345;
  // A fixed seed gives the same noise on every run. Such pixels hardly compress, whereas the blank
  // layer in the first step packs to almost nothing, so a frame sized after that step is far too
  // small for these 131072 bytes.
  for (uint32_t& p : noise) p = x = x * 1664525u + 1013904223u;
  set_intermediate(0, 32, 16, Pixels(512, rgba(1, 0, 0)));
  set_intermediate(1, 64, 32, Pixels(2048, 0));
  set_intermediate(2, 256, 128, Pixels(noise.size(), 0));
  add();
  set_intermediate(2, 256, 128, noise);
  add();
  undo();
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[2].get()), Pixels(noise.size(), 0));
  // The redo unpacks the step that outgrew its first frame; comparing every pixel shows that
  // nothing was cut off.
  redo();
  EXPECT_EQ(index(), 1);
  EXPECT_EQ(pixels_of(tab().surfImageIntermediateStitch[2].get()), noise);
  EXPECT_EQ(pixels_of(tab().buffImageIntermediateStitch[2].get()), noise);
}
