// Okay of the colour picker and of My Stash for each target, seen by what
// each action leaves: the picked colour in its place, the stash committed,
// the dialog reopened, the colour list scrolled back, the capture's thread
// assignment reached (what it writes is the capture's, tested with it).
#include <algorithm>

#include "addtext/image_tools_pending.hpp"
#include "api/compress.h"
#include "colorpicker/picker_actions.hpp"
#include "dialogs/kinds.hpp"
#include "ext/compress.hpp"
#include "lib/spinner.hpp"
#include "picker_fixture.hpp"
#include "rt/debug.hpp"
#include "rt/gfx_surface.hpp"
#include "rt/value.hpp"
#include "ui/layout.hpp"
#include "ui/o_slider_button.hpp"

namespace tavrin {
namespace {

// Puts each test on the picker fixture with a debug hook installed, so that a test can open the
// dialog for a target, confirm a colour and then read what the action left in the tab, the shared
// state or the toast. Debug messages collect in a vector, which is how a test learns that a branch
// without other effect was reached. The hook goes in after the fixture's own setup and comes out
// before its teardown.
class ActionsTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    // The lambda holds this, so the hook must not outlive the test object; TearDown replaces it
    // with an empty one.
    rt::set_debug_message_hook([this](const std::string& m) { debug.push_back(m); });
  }
  void TearDown() override {
    // Cleared before the base teardown, so a message sent while the fixture closes down no longer
    // lands in this object's vector.
    rt::set_debug_message_hook({});
    PickerTest::TearDown();
  }
  // Times the capture's thread assignment ran: on this tab, which has no
  // capture grid, it says so and writes nothing.
  int assignments() const {
    // Compares the whole message: with other wording in the capture's code the count would stay 0.
    return static_cast<int>(std::count(debug.begin(), debug.end(), "capture thread: the capture has no grid"));
  }
  std::vector<std::string> debug;
  // Opens the picker for the target, sets the picked colour and confirms.
  void confirm(double source, double index, double colour) {
    o_messageBox* d = open(source, false, index);
    // ASSERT_NE leaves this helper but not the test that called it, which goes on to its own
    // checks.
    ASSERT_NE(d, nullptr);
    // Written straight into the dialog with no frame run before the confirm, so neither the boxes
    // nor the field can recompute it.
    d->adjustedCol = colour;
    show_message_box_continue_okay(c());
  }
  std::vector<double> list_values(rt::DsList l) {
    std::vector<double> v;
    for (int64_t i = 0; i < rt::ds_list_size(l); ++i) v.push_back(rt::as_number(rt::ds_list_find_value(l, i)));
    return v;
  }
  // Every row starts with the name "x" and an empty note, so a name or note written by a confirm
  // can be told from the start values.
  void centroids(std::initializer_list<double> colours) {
    for (double col : colours) {
      rt::DsMap row = rt::ds_map_create();
      rt::ds_map_set(row, "color", col);
      rt::ds_map_set(row, "name", "x");
      rt::ds_map_set(row, "subText", "");
      rt::ds_list_add_map(tab().listCentroids, row);
    }
  }
  double row_colour(int64_t i) {
    return rt::as_number(rt::ds_map_find_value(rt::as_map(rt::ds_list_find_value(tab().listCentroids, i)), "color"));
  }
};

// A drawing colour also goes to the front of the dropper list, whose length stays 3: {1, 2, 3}
// becomes {0x112233, 1, 2}, then {0x445566, 0x112233, 1}. A dropper target replaces its own slot
// and shifts nothing.
TEST_F(ActionsTest, DrawingColourAndDropperSlots) {
  for (double v : {1, 2, 3}) rt::ds_list_add(tab().listDropperColors, v);
  confirm(kColourSourceDrawing, 0, 0x112233);
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_EQ(tab().imageColorRectangleLeft, 0x112233);
  EXPECT_EQ(list_values(tab().listDropperColors), (std::vector<double>{0x112233, 1, 2}));
  confirm(kColourSourceDrawing, 1, 0x445566);
  EXPECT_EQ(tab().imageColorRectangleRight, 0x445566);
  EXPECT_EQ(list_values(tab().listDropperColors), (std::vector<double>{0x445566, 0x112233, 1}));
  confirm(kColourSourceDropper, 2, 9);
  EXPECT_EQ(list_values(tab().listDropperColors), (std::vector<double>{0x445566, 0x112233, 9}));
  // A slot outside the list takes nothing, and the picker closes.
  confirm(kColourSourceDropper, 3, 8);
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_EQ(list_values(tab().listDropperColors), (std::vector<double>{0x445566, 0x112233, 9}));
}

// Picking a colour that another row already has merges the two rows: six become five, and the
// recolouring and the merge together cost one undo step.
TEST_F(ActionsTest, EditColorsRowMergesItsTwinsWithOneUndoStep) {
  struct Case {
    // The row whose colour is picked, as an offset from 10: row 1 holds 11, row 5 holds 15.
    double index, colourOfRow;
    // Where the edited row ends up. Its twin is the one removed: twin 1 lies above row 3 and moves
    // it to 2, twin 5 lies below and leaves it at 3.
    double indexAfter;
    size_t rowsAfter;
  };
  // The real Edit Colors step, compressing through the library.
  ext_compress_buffers.bind(&CompressBuffers);
  tab().surfImageIntermediateStitch[0] = rt::surface_create(2, 2);
  // A reference, so size() sees the steps that each confirm adds.
  const auto& steps = c().palette[0].listImageEditColorsUndoRedo;
  for (const Case& k : {Case{3, 1, 2, 5}, Case{3, 5, 3, 5}}) {
    SCOPED_TRACE(k.colourOfRow);
    // The first case leaves five rows with a changed colour among them, so the second needs the
    // six rows afresh.
    rt::ds_list_clear(tab().listCentroids);
    centroids({10, 11, 12, 13, 14, 15});
    const size_t before = steps.size();
    confirm(kColourSourceEditColors, k.index, 10 + k.colourOfRow);
    EXPECT_EQ(c().colorPicker.imageColorPickerIndex, k.indexAfter);
    EXPECT_EQ(static_cast<size_t>(rt::ds_list_size(tab().listCentroids)), k.rowsAfter);
    // Checked at the new index, which shows that the row was followed when the list shrank above
    // it.
    EXPECT_EQ(row_colour(static_cast<int64_t>(k.indexAfter)), 10 + k.colourOfRow);
    EXPECT_EQ(steps.size(), before + 1);
  }
  // A row outside the list: nothing, no step, and closed.
  const size_t before = steps.size();
  confirm(kColourSourceEditColors, 40, 0x333333);
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_EQ(steps.size(), before);
  // Undoes the bind at the top of the test, so the library does not stay attached for later tests.
  ext_compress_buffers.bind_address(nullptr);
}

// A row confirmed with a thread's colour is named after the thread, and its note says whether the
// stash map holds that number. A colour taken from no thread gets its hex code as the name and
// "modified" as the note.
TEST_F(ActionsTest, EditColorsRowNameAndNote) {
  const double thread = colour_at(0, 0);  // 3713
  c().colorPicker.mapMyStash = rt::ds_map_create();
  // Keyed by the thread number as text, the same "3713" that belongs to the first grid cell.
  rt::ds_map_set(c().colorPicker.mapMyStash, "3713", 2);
  centroids({1, 2});
  confirm(kColourSourceEditColors, 0, thread);
  rt::DsMap row = rt::as_map(rt::ds_list_find_value(tab().listCentroids, 0));
  EXPECT_EQ(rt::as_string(rt::ds_map_find_value(row, "name")), "DMC: 3713");
  EXPECT_EQ(rt::as_string(rt::ds_map_find_value(row, "subText")), "in stash");
  // The number is stored blue, green, red, while the name puts red first: 0x0080FF has red FF,
  // green 80 and blue 00, hence "$FF8000".
  confirm(kColourSourceEditColors, 1, 0x0080FF);
  // Fetched again, since row still refers to the map of row 0.
  row = rt::as_map(rt::ds_list_find_value(tab().listCentroids, 1));
  EXPECT_EQ(rt::as_string(rt::ds_map_find_value(row, "name")), "$FF8000");
  EXPECT_EQ(rt::as_string(rt::ds_map_find_value(row, "subText")), "modified");
}

TEST_F(ActionsTest, EditColorsRecoloursOnlyOpaqueExactPixels) {
  centroids({0x203040});
  rt::Surface s = rt::surface_create(3, 1);
  rt::Buffer b = rt::buffer_create(12, rt::buffer_fixed, 1);
  // Three pixels in the byte order red, green, blue, alpha. 0x203040 has red 0x40, green 0x30 and
  // blue 0x20, so the first pixel matches, the second matches but has alpha 0, and the third is
  // one off in red.
  const uint8_t px[12] = {0x40, 0x30, 0x20, 255, 0x40, 0x30, 0x20, 0, 0x41, 0x30, 0x20, 255};
  for (int i = 0; i < 12; ++i) rt::buffer_poke_integer(b, i, rt::buffer_u8, px[i]);
  // Copied to the surface so that the surface and the buffer handed to the tab hold the same
  // pixels.
  rt::buffer_set_surface(b, s, 0);
  tab().surfImageIntermediateStitch[0] = s;
  tab().buffImageIntermediateStitch[0] = b;
  confirm(kColourSourceEditColors, 0, 0x0000FF);
  // Read back from the surface, so the checks see the recoloured image and not what the buffer
  // held before.
  rt::buffer_get_surface(b, s, 0);
  auto byte = [&](int i) { return rt::as_number(rt::buffer_peek(b, i, rt::buffer_u8)); };
  EXPECT_EQ(byte(0), 0xFF);
  EXPECT_EQ(byte(1), 0);
  EXPECT_EQ(byte(4), 0x40);  // alpha 0 kept
  EXPECT_EQ(byte(8), 0x41);  // one byte off kept
}

// The toast names the thread when the picked colour is a thread's, and otherwise gives the hex
// code with red first.
TEST_F(ActionsTest, BackgroundNamesItsColour) {
  const auto [col, row] = cell_of("310");
  confirm(kColourSourceBackground, 0, colour_at(col, row));
  EXPECT_EQ(c().ui.toastMessage, "background color changed to DMC 310");
  EXPECT_EQ(tab().imageBlendBackgroundColor, picker_colour(colour_at(col, row)));
  confirm(kColourSourceBackground, 0, 0x0080FF);
  EXPECT_EQ(c().ui.toastMessage, "background color changed to $FF8000");
}

// For a capture the typed number decides. An unknown one keeps the dialog open with a toast and
// assigns nothing; a known one closes it and reaches the assignment once.
TEST_F(ActionsTest, CaptureTakesTheTypedThread) {
  o_messageBox* d = open(kColourSourceCapture, false);
  d->boxes.windowTextBox[0] = "99999";
  show_message_box_continue_okay(c());
  EXPECT_EQ(message_box_current(), d);
  EXPECT_EQ(c().ui.toastMessage, "DMC 99999 value not found");
  // The dialog stays open for another try, so the wheel must not be left running over it.
  EXPECT_EQ(loading_wheel_running(), 0);
  EXPECT_EQ(assignments(), 0);
  // The frame goes on after the refusal.
  d->boxes.tabSelectedIndex = 0;
  d->boxes.carrotWindowIndex = -1;
  // Stop 0 with no box holding the caret is Okay in DMC mode, so Enter sends the same unknown
  // number through the key path and the dialog must survive that as well.
  key_frame({13});
  EXPECT_EQ(message_box_current(), d);
  d->boxes.windowTextBox[0] = "310";
  show_message_box_continue_okay(c());
  EXPECT_EQ(message_box_current(), nullptr);
  EXPECT_EQ(assignments(), 1);
}

TEST_F(ActionsTest, AddTextColoursReopenAddText) {
  auto add_text_open = [] { return message_box_current() != nullptr && message_box_current()->messageBoxIndex == messageBoxAddText; };
  confirm(kColourSourceAddText, 0, 0x010203);
  EXPECT_EQ(c().addText.addTextColor, 0x010203);
  EXPECT_TRUE(add_text_open());
  // Removes the reopened dialog, so the last check cannot pass on the one left from the first
  // colour.
  message_box_destroy(c().ui);
  confirm(kColourSourceAddTextBackStitch, 0, 0x040506);
  EXPECT_EQ(c().addText.addTextBackStitchColor, 0x040506);
  EXPECT_TRUE(add_text_open());
}

// Okay commits the stash in all four cases, but sets the drawing colour in just one: the list
// view, opened from the picker, with a thread selected.
TEST_F(ActionsTest, MyStashOkay) {
  struct Case {
    const char* what;
    bool grid, fromPicker;
    // A value of -1 stands for no selected thread.
    double selectedX;
    bool applies;
  };
  const Case cases[] = {
      {"from the settings", true, false, 0, false},
      {"from the picker list with a thread", false, true, 0, true},
      {"from the picker list without one", false, true, -1, false},
      {"from the picker grid", true, true, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Read anew in each case, because every confirm raises it by one.
    const double version = c().colorPicker.myStashVersion;
    c().colorPicker.imageColorPickerColorSource = kColourSourceDrawing;
    c().colorPicker.imageColorPickerIndex = 0;
    // No colour is negative, so -3 still being there proves that nothing was applied; 0 could be
    // mistaken for a picked black.
    tab().imageColorRectangleLeft = -3;
    show_message_box_create_my_stash(c().ui, k.grid, k.fromPicker);
    frames(17);
    o_messageBox* d = message_box_current();
    ASSERT_NE(d, nullptr);
    // Set after the frames and right before Okay, so no frame can move the selection in between.
    d->myStashSelectedX = k.selectedX;
    d->myStashSelectedY = 0;
    show_message_box_continue_okay(c());
    EXPECT_EQ(c().colorPicker.myStashVersion, version + 1);  // committed once
    EXPECT_EQ(message_box_current(), nullptr);
    EXPECT_EQ(tab().imageColorRectangleLeft, k.applies ? colour_at(0, 0) : -3);
  }
}

// Committing the stash while Edit Colors is on drops the intermediate surface and scrolls the list
// home when Use DMC is on; with Use DMC off both stay as they were.
TEST_F(ActionsTest, StashRefreshOnlyWithUseDmc) {
  // The colour list's two handles, at home, then the list scrolled down.
  auto* vertical = rt::instance_create_depth<o_sliderButton>(0, 0, -20);
  auto* horizontal = rt::instance_create_depth<o_sliderButton>(0, 0, -20);
  // The other handle keeps its default ID, which the checks below take to be the vertical one.
  horizontal->ID = kSliderHorizontal;
  // Must come before the positions are read: it puts the handles home, and those places are what
  // the checks compare with.
  reset_slider_buttons(c().ui, c().projectState.tabIndex);
  const double homeY = vertical->y, horizontalX = horizontal->x;
  for (bool useDmc : {false, true}) {
    SCOPED_TRACE(useDmc);
    // Both handles are set from their home places in each pass, so the offsets do not add up from
    // one pass to the next.
    vertical->y = homeY + 120;
    horizontal->x = horizontalX + 30;
    c().ui[0].buildStitchInfoY = -300;
    tab().imageToggleEditColors = true;
    tab().imageToggleEditColorsUseDmc = useDmc;
    // Each pass gets its own surface; whether it still exists after Okay tells if the refresh ran.
    tab().surfImageIntermediateStitch[0] = rt::surface_create(2, 2);
    show_message_box_create_my_stash(c().ui, true, false);
    frames(17);
    show_message_box_continue_okay(c());
    EXPECT_EQ(rt::surface_exists(tab().surfImageIntermediateStitch[0]), !useDmc);
    // With Use DMC the list goes back to its top: the vertical handle home
    // and its offset 0; the horizontal handle stays where it was.
    EXPECT_EQ(vertical->y, useDmc ? homeY : homeY + 120);
    EXPECT_EQ(c().ui[0].buildStitchInfoY, useDmc ? 0 : -300);
    EXPECT_EQ(horizontal->x, horizontalX + 30);
  }
}

}  // namespace
}  // namespace tavrin
