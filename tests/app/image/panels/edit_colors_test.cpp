// The Edit Colors panel, its preview and the colour list, with the real
// colour reduction.
#include "colorpicker/colour_picker_state.hpp"
#include "dialogs/kinds.hpp"
#include "dialogs/message_box.hpp"
#include "image/edit/image_tools.hpp"
#include "image/tab/colour_list.hpp"
#include "lib/program_state.hpp"
#include "palette/colour_reduction.hpp"
#include "palette/edit_colors_history.hpp"
#include "palette/palette_apply.hpp"
#include "panels_fixture.hpp"
#include "rt/instance.hpp"

using namespace tavrin;

namespace {
// Exercises the Edit Colors panel from the slider to Apply, and the colour list that shows the
// reduced palette. Opening the panel and running a frame reduces copies of the layers, fills
// listCentroids with the palette rows and records a step in the panel's own history; Apply writes
// the preview to the chart and empties both. Tests count reductions with g_generateCalls to tell a
// computed preview from a restored one. ColourList builds on the EditColors fixture and starts
// with the panel open. The constants are window points: the track runs from x 625 to 825.
constexpr double kKnobEnd = 625 + 200;
constexpr double kApplyX = 1200 - 59 + 5, kApplyY = 124 + 112 + 5;
constexpr double kUseDmcX = 1200 - 102 + 5, kUseDmcY = 124 + 54 + 5;
}  // namespace

class EditColors : public PanelsTest {
 protected:
  // The toggle both opens and closes the panel, so it must be closed when this is called; tests
  // that loop over cases close it at the end of each pass or through Apply. The default 10 x 10
  // chart has room for up to 100 colours.
  void open(int colours, int w = 10, int h = 10) {
    make_coloured(w, h, colours, 2);
    image_toggle_edit_colors(active_image_records(control), control.palette[control.projectState.tabIndex]);
    frame();  // the first preview
  }
  size_t steps() { return control.palette[0].listImageEditColorsUndoRedo.size(); }
  int64_t rows() { return rt::ds_list_size(tab().listCentroids); }
  // Window x of the check box drawn at window y (the open left pane puts
  // the work area's camera at the room's origin).
  static double box_x(double y) {
    const double cx = rt::camera_get_view_x(rt::view_get_camera(1)), cy = rt::camera_get_view_y(rt::view_get_camera(1));
    // View 1 starts at window (300, 124), so a window y becomes a room y by subtracting 124 and
    // adding the camera's y, and the sprite's x is turned back the other way. The match on y is
    // exact, so the caller has to pass the precise top of the box. The result is -1 when no such
    // sprite was drawn.
    for (const auto& d : drawn("draw_sprite_ext"))
      if (d.view == 1 && d.args.size() > 3 && d.args[3] == y - 124 + cy) return d.args[2] + 300 - cx;
    return -1;
  }
};

TEST_F(EditColors, SliderRangeFollowsTheChartsColoursUpTo80) {
  struct Case {
    int colours, w, h;
    double top;
  };
  // 81 colours need all 81 pixels of a 9 x 9 chart, one above the cap of 80, while 5 colours stay
  // below it and set the top themselves.
  for (const Case k : {Case{5, 10, 10, 5}, Case{81, 9, 9, 80}}) {
    SCOPED_TRACE(k.colours);
    open(k.colours, k.w, k.h);
    EXPECT_EQ(tab().imageSliderVal, k.top);
    // Both drags overshoot the track, by 200 to the left and 300 to the right, so they also check
    // that value and knob stop at the ends.
    drag(kKnobEnd, kSliderY, {{kKnobEnd - 400, kSliderY}});
    EXPECT_EQ(tab().imageSliderVal, 1);
    EXPECT_EQ(tab().imageSliderCircleRelativeX, 0);
    drag(625, kSliderY, {{kKnobEnd + 300, kSliderY}});
    EXPECT_EQ(tab().imageSliderVal, k.top);
    EXPECT_EQ(tab().imageSliderCircleRelativeX, 200);
    image_toggle_edit_colors(active_image_records(control), control.palette[control.projectState.tabIndex]);
  }
}

TEST_F(EditColors, TheKnobRecomputesOnlyAfterARestOrAtAReleaseOnANewValue) {
  open(5);
  ASSERT_EQ(g_generateCalls, 1);
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> path;  // the drag, one frame per point
    int whileHeld, computes;
  };
  // All paths start at the right end, value 5. The back path leaves it and returns, so the release
  // finds the value the preview already shows.
  std::vector<std::pair<double, double>> moving, resting{{725, kSliderY}}, back{{725, kSliderY}, {kKnobEnd, kSliderY}};
  // Jumps 100 pixels each frame, so the value never rests. The last point, i = 29, is 675, away
  // from the starting value, which leaves one computation for the release.
  for (int i = 0; i < 30; ++i) moving.push_back({i % 2 ? 675 : 775, kSliderY});
  for (int i = 0; i < 30; ++i) resting.push_back({725, kSliderY});
  const Case cases[] = {
      {"moving all the time computes at the release only", moving, 0, 1},
      {"a rest of 25 frames computes once, the release at that value not again", resting, 1, 1},
      {"a release after an unrested change computes", {{725, kSliderY}}, 0, 1},
      {"a release at the starting value computes nothing", back, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Back to 5 colours with a settled preview.
    drag(tab().imageSliderCircleRelativeX + 625, kSliderY, {{kKnobEnd, kSliderY}});
    frame();
    const int before = g_generateCalls;
    move(kKnobEnd, kSliderY);
    rt::headless::mouse_down(1);
    frame();
    int duringDrag = 0;
    for (const auto& [x, y] : k.path) {
      move(x, y);
      frame();
      // Overwritten on every frame, so after the loop it holds the count just before the release.
      // This separates computations during the drag from the one at the release.
      duringDrag = g_generateCalls - before;
    }
    rt::headless::mouse_up(1);
    frame();
    frame();
    EXPECT_EQ(duringDrag, k.whileHeld);
    EXPECT_EQ(g_generateCalls - before, k.computes);
  }
}

TEST_F(EditColors, SubstituteNeedsUseDmcAndEachOptionRecomputes) {
  open(5);
  // The box's x is taken from the recorded drawing rather than a constant; the assertion stops the
  // test if the box was not drawn, since the clicks would then land elsewhere.
  const double subX = box_x(T + 79);
  ASSERT_GT(subX, 0);
  click_at(kUseDmcX, kUseDmcY);
  EXPECT_FALSE(tab().imageToggleEditColorsUseDmc);
  frame();
  // One computation came from opening the panel and one from switching Use DMC off.
  EXPECT_EQ(g_generateCalls, 2);
  click_at(subX + 5, T + 79 + 5);
  frame();
  EXPECT_FALSE(tab().imageToggleEditColorsSubstituteWithStash) << "inert while Use DMC is off";
  EXPECT_EQ(g_generateCalls, 2);
  click_at(kUseDmcX, kUseDmcY);
  click_at(subX + 5, T + 79 + 5);
  frame();
  EXPECT_TRUE(tab().imageToggleEditColorsSubstituteWithStash);
  // Switching Use DMC on again is the third computation and the substitute option the fourth; the
  // inert click in between added none.
  EXPECT_EQ(g_generateCalls, 4);
}

TEST_F(EditColors, ALostPreviewOfTheCurrentStepIsRestoredAndAStashChangeComputes) {
  open(5);
  ASSERT_EQ(steps(), 1u);
  const uint32_t reduced = pixel(tab().surfImageIntermediateStitch[0], 3, 3);
  // Only the surfaces are dropped. The recorded step still describes the current settings, so the
  // next frame can rebuild them from it without a new reduction or a second step.
  for (auto& s : tab().surfImageIntermediateStitch) s.reset();
  frame();
  EXPECT_EQ(g_generateCalls, 1) << "restored, not computed";
  EXPECT_EQ(steps(), 1u);
  ASSERT_TRUE(rt::surface_exists(tab().surfImageIntermediateStitch[0]));
  EXPECT_EQ(pixel(tab().surfImageIntermediateStitch[0], 3, 3), reduced);

  // The recorded step belongs to the old stash version, so the same loss now leads to a
  // computation and a new step.
  control.colorPicker.myStashVersion += 1;
  for (auto& s : tab().surfImageIntermediateStitch) s.reset();
  frame();
  EXPECT_EQ(g_generateCalls, 2);
  EXPECT_EQ(steps(), 2u);
}

TEST_F(EditColors, ApplyWritesThePreviewAsOneStepAndToastsOnlyForDmc) {
  for (bool dmc : {true, false}) {
    SCOPED_TRACE(dmc);
    open(5);
    if (!dmc) {
      click_at(kUseDmcX, kUseDmcY);
      frame();
    }
    const uint32_t reduced = pixel(tab().surfImageIntermediateStitch[0], 4, 4);
    const size_t undo = tab().listImageCompressedUndoRedo.size();
    // Expires any toast from the DMC pass. Its message may still be stored during the second pass,
    // so the timer is what shows whether this Apply raised one.
    control.ui.toastTimer = -1;
    click_at(kApplyX, kApplyY);
    EXPECT_FALSE(tab().imageToggleEditColors);
    EXPECT_EQ(pixel(tab().surfImageMainStitch, 4, 4), reduced);
    EXPECT_EQ(tab().listImageCompressedUndoRedo.size(), undo + 1);
    EXPECT_EQ(steps(), 0u);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(control.ui.toastMessage == "All colors converted to DMC colors" && control.ui.toastTimer > 0, dmc);
  }
}

namespace {

std::vector<uint8_t> bytes_of(rt::Buffer b) {
  const auto* p = static_cast<const uint8_t*>(rt::buffer_get_address(b));
  return std::vector<uint8_t>(p, p + rt::buffer_get_size(b));
}
// Reads the pixels through a temporary buffer of width x height x 4 bytes. The bytes are copied
// out before that buffer is deleted, so the result owns its data.
std::vector<uint8_t> bytes_of(rt::Surface s) {
  rt::Buffer b = rt::buffer_create(int64_t{rt::surface_get_width(s)} * rt::surface_get_height(s) * 4, rt::buffer_fixed, 1);
  rt::buffer_get_surface(b, s, 0);
  std::vector<uint8_t> out = bytes_of(b);
  rt::buffer_delete(b);
  return out;
}

// What a preview leaves: working copies, pixel copies, palette rows and the
// recorded step's frames.
struct Result {
  std::vector<std::vector<uint8_t>> surfaces, copies, frames;
  // The color and name of each palette row, in list order.
  std::vector<std::pair<double, std::string>> rows;
};

}  // namespace

// The preview gives exactly what the Edit Colors operations give when run on
// fresh copies of the layers (quarter and back stitches, partial alpha
// included); a refused reduction shows the layers unreduced.
TEST_F(EditColors, ThePreviewIsTheReductionOfCopiesOfTheLayers) {
  auto result = [&] {
    Result r;
    for (size_t k = 0; k < 3; ++k) {
      r.surfaces.push_back(bytes_of(tab().surfImageIntermediateStitch[k].get()));
      r.copies.push_back(bytes_of(tab().buffImageIntermediateStitch[k].get()));
    }
    const auto& history = control.palette[0].listImageEditColorsUndoRedo;
    if (!history.empty())
      for (const auto& f : history.back().buffs) r.frames.push_back(bytes_of(f.get()));
    for (int64_t k = 0; k < rows(); ++k) {
      const rt::DsMap m = rt::as_map(rt::ds_list_find_value(tab().listCentroids, k));
      r.rows.emplace_back(rt::as_number(rt::ds_map_find_value(m, "color")),
                          rt::as_string(rt::ds_map_find_value(m, "name")));
    }
    return r;
  };
  auto layers = [&] {
    Result r;
    for (const rt::Surface s : {tab().surfImageMainStitch.get(), tab().surfImagePartialStitch.get(),
                                tab().surfImageBackStitch.get()})
      r.surfaces.push_back(bytes_of(s));
    return r;
  };
  struct Case {
    const char* name;
    double (*generate)(void*);
  };
  // The second function returns -1 without touching its argument, which the caller treats as a
  // refused reduction.
  const Case cases[] = {{"reduced", &GenerateCentroids}, {"refused", [](void*) { return -1.0; }}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    make_coloured(10, 10, 6, 2);
    rt::SurfacePixels part = rt::surface_pixels(tab().surfImagePartialStitch);
    rt::SurfacePixels back = rt::surface_pixels(tab().surfImageBackStitch);
    // 400 is 20 x 20, the quarter layer of a 10 x 10 chart. Even indexes get alpha 128, odd ones
    // 255.
    for (int i = 0; i < 400; i += 7) {
      const uint32_t q = rgba(200 - i / 4, 30, 90 + i / 8, i % 2 ? 255 : 128);
      std::memcpy(part.data + int64_t{i} * 4, &q, 4);
    }
    // 6400 is 80 x 80, so a step of 81 draws a diagonal on the back-stitch layer.
    for (int i = 0; i < 6400; i += 81) {
      const uint32_t b = rgba(10, 20 + i / 64, 30);
      std::memcpy(back.data + int64_t{i} * 4, &b, 4);
    }
    // Bound before the panel opens, because the first frame already runs the reduction.
    ext_generate_centroids.bind(k.generate);
    image_toggle_edit_colors(active_image_records(control), control.palette[control.projectState.tabIndex]);
    // Asks for 3 of the chart's 6 colours, so the reduction has to merge some. It must be set
    // before the frame that computes the preview.
    tab().imageSliderVal = 3;
    frame();
    const Result preview = result();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(preview.surfaces[i], preview.copies[i]) << i;

    // The history is emptied so that its last entry below comes from the direct calls and not from
    // the preview being compared.
    image_edit_colors_clear_undo_redo(control.palette[control.projectState.tabIndex]);
    for (size_t i = 0; i < 3; ++i) {
      const rt::Surface layer = i == 0 ? tab().surfImageMainStitch.get()
                                : i == 1 ? tab().surfImagePartialStitch.get()
                                         : tab().surfImageBackStitch.get();
      tab().surfImageIntermediateStitch[i] = rt::surface_create(rt::surface_get_width(layer), rt::surface_get_height(layer));
      rt::surface_copy(tab().surfImageIntermediateStitch[i], 0, 0, layer);
      // Dropped so that the pixel copies compared later are made by the direct calls and are not
      // left over from the preview.
      tab().buffImageIntermediateStitch[i].reset();
    }
    // Follows the order of the preview: reduce, then prune duplicate rows, then record. Recording
    // takes the state as it stands, so it has to come last.
    image_generate_centroids(control.image[control.projectState.tabIndex], control.colorPicker, 3,
                             tab().imageToggleEditColorsUseDmc,
                             tab().imageToggleEditColorsSubstituteWithStash);
    image_prune_duplicate_centroids(control.image[control.projectState.tabIndex]);
    image_edit_colors_add_to_undo_redo_list(control.image[control.projectState.tabIndex],
                                            control.palette[control.projectState.tabIndex],
                                            control.colorPicker);
    const Result alone = result();
    // Compared inside EXPECT_TRUE so that a failure prints the short label and not thousands of
    // bytes.
    EXPECT_TRUE(preview.surfaces == alone.surfaces) << "working copies";
    EXPECT_TRUE(preview.copies == alone.copies) << "pixel copies";
    EXPECT_TRUE(preview.frames == alone.frames) << "recorded layers";
    EXPECT_EQ(preview.rows, alone.rows);
    // Rows exist exactly when the real reduction ran; a refusal leaves the list empty.
    EXPECT_EQ(preview.rows.empty(), k.generate != &GenerateCentroids);
    if (k.generate != &GenerateCentroids) {
      EXPECT_TRUE(preview.surfaces == layers().surfaces) << "the layers unreduced";
    }
    image_toggle_edit_colors(active_image_records(control), control.palette[control.projectState.tabIndex]);
  }
  // Replaces the refusing function of the last case, so it does not stay bound after the test.
  ext_generate_centroids.bind(&counting_generate);
}

TEST_F(EditColors, AnEmptyPaletteDisablesApply) {
  open(5);
  palette_list_clear(tab().listCentroids);
  click_at(kApplyX, kApplyY);
  EXPECT_TRUE(tab().imageToggleEditColors);
}

class ColourList : public EditColors {
 protected:
  void SetUp() override {
    EditColors::SetUp();
    open(5);
    // Puts the pointer in view 2, where the colour list is drawn and handles its input.
    program().cursorInWindow = 2;
  }
  // Rows are 50 high and start at window y 123, so row 1 spans 173 to 223 and its middle is 198.
  static double row_y(int i) { return 123 + 50 * i + 25; }
};

TEST_F(ColourList, ARowOpensThePickerOnlyWhenPressedAndReleasedOnIt) {
  ASSERT_GE(rows(), 3);
  move(100, row_y(1));
  // The press lands on row 1 and the release on row 2, so neither row may count as clicked.
  rt::headless::mouse_down(1);
  frame();
  move(100, row_y(2));
  rt::headless::mouse_up(1);
  frame();
  EXPECT_EQ(message_box_current(), nullptr);
  click_at(100, row_y(1));
  ASSERT_NE(message_box_current(), nullptr);
  EXPECT_EQ(control.colorPicker.imageColorPickerIndex, 1);
  EXPECT_EQ(control.colorPicker.imageColorPickerColorSource, 1);
}

TEST_F(ColourList, TheCrossRemovesTheColourAndReappliesAsOneStep) {
  const int64_t n = rows();
  const size_t before = steps();
  // The point (208, 191) lies on the cross of row 1 and also inside the row itself, so the cross
  // has to take the click before the row can open the picker.
  click_at(203 + 5, 123 + 50 + 13 + 5);
  EXPECT_EQ(rows(), n - 1);
  EXPECT_EQ(steps(), before + 1);
  EXPECT_EQ(message_box_current(), nullptr) << "the cross opens no picker";
}

TEST_F(ColourList, ADialogOrTheCapturePreviewMakesTheListInert) {
  struct Case {
    const char* name;
    bool dialog, capture;
    double alpha;
  };
  for (const Case k : {Case{"dialog", true, false, 0.5}, Case{"capture preview", false, true, 1}}) {
    SCOPED_TRACE(k.name);
    if (k.dialog) show_message_box(control.ui, "x", messageBoxCropSize);
    tab().imageToggleCapture = tab().imageToggleCapturePreview = k.capture;
    const int64_t n = rows();
    // On the cross of row 0. If the list still reacted, the press and release here would remove a
    // row.
    move(203 + 5, 123 + 13 + 5);
    rt::headless::mouse_down(1);
    frame({2});
    rt::headless::mouse_up(1);
    frame({2});
    EXPECT_EQ(rows(), n);
    bool crossDrawn = false, rowAlpha = false;
    for (const auto& d : rt::gfx::recorder_calls()) {
      if (d.name == "draw_sprite_ext" && d.view == 2) crossDrawn = true;
      // The rectangle whose top is at y 123 belongs to the first row. Its alpha tells the two
      // cases apart: half under a dialog, full under the capture preview.
      if (d.name == "draw_rectangle_colour" && d.view == 2 && d.args.size() > 1 && d.args[1] == 123)
        rowAlpha = d.alpha == k.alpha;
    }
    EXPECT_FALSE(crossDrawn);
    EXPECT_TRUE(rowAlpha);
    // Undoes both kinds of setup, whichever the case used, so the next one starts without a dialog
    // or a capture.
    rt::with<o_messageBox>([](o_messageBox& d) { rt::instance_destroy(&d); });
    tab().imageToggleCapture = tab().imageToggleCapturePreview = false;
  }
}

TEST(ColourListStatus, ColoursByStatusAndScheme) {
  const rt::Colour text(0x123456);
  struct Case {
    const char* sub;
    bool light;
    uint32_t colour;
  };
  // Values are in blue-green-red order, so 0x0000FF is red and 0x40A0FF orange. The scheme flag
  // picks between two greens for a stash colour, and an unknown status falls back to the text
  // colour passed in.
  for (const Case k : {Case{"in stash", true, 0x00FF00}, Case{"in stash", false, 0x008000}, Case{"modified", false, 0x40A0FF},
                       Case{"sub from stash", true, 0x40A0FF}, Case{"not in stash", true, 0x0000FF},
                       Case{"other", true, 0x123456}}) {
    SCOPED_TRACE(k.sub);
    EXPECT_EQ(colour_list_status_colour(k.sub, k.light, text).bgr, k.colour);
  }
}
