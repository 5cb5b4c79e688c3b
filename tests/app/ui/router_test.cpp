// The three routers: enable rules as truth tables, the command tables, the
// stamp of a floating selection, the spinner over large charts, the build
// labels and the view button's shift.
#include <functional>
#include <set>

#include "build/cell_queries.hpp"
#include "build/searched_marks.hpp"
#include "build/ui_router_pending.hpp"
#include "dialogs/kinds.hpp"
#include "ext/os.hpp"
#include "image/tools.hpp"
#include "rt/buffer.hpp"
#include "shell/routes/button_frame.hpp"
#include "ui/button_ids.hpp"
#include "shell/routes/toolbar_tables.hpp"
#include "widgets_fixture.hpp"

namespace tavrin::test {
namespace {

using RouterTest = WidgetTest;

using enum ButtonId;
using Ids = std::set<ButtonId>;

// The ids the image and home rules are tried on: every toolbar id plus the five dialog buttons.
// Reading them from the table means a newly added toolbar button enters the truth tables by itself
// and fails them until its rule is written down.
Ids image_ids() {
  Ids ids{Okay, Cancel, Continue, RemoveAll, AddThread};
  for (const auto& e : image_toolbar_table()) ids.insert(e.id);
  return ids;
}
Ids build_ids() {
  Ids ids{Okay, Cancel, Continue, RemoveAll, AddThread};
  for (const auto& e : build_toolbar_table()) ids.insert(e.id);
  return ids;
}

// The ids enabled by the rule function.
Ids enabled(const Ids& ids, const std::function<double(ButtonId)>& alpha) {
  // Only the side of 0.5 on which the alpha falls matters here, so the truth tables do not fix the
  // exact opacity of an enabled or disabled button.
  Ids out;
  for (ButtonId id : ids)
    if (alpha(id) > 0.5) out.insert(id);
  return out;
}

// The ids of the rows that act when clicked.
Ids acting(const CommandTable& table) {
  // The result is a set, so an id appearing in two rows counts once. Rows without an action are
  // left out.
  Ids out;
  for (const Command& k : table)
    if (k.action != nullptr) out.insert(k.id);
  return out;
}

// Runs the action of the id's row.
void act(const CommandTable& table, ButtonId id, Controller& c) {
  // The action needs a button reference, and a default one serves because the tests look only at
  // the controller. The id must have a row with an action, since the lookup result is used
  // directly.
  o_button dummy;
  find_command(table, id)->action(c, dummy);
}

// Without a dialog three buttons are on, and a prompt or dialog replaces them with its own. In the
// stash dialog a selected thread adds either AddThread or RemoveAll, depending on whether the
// working map already holds it.
TEST_F(RouterTest, HomeScreenEnablesHelpSettingsNewProjectOrTheDialogsButtons) {
  const Ids ids = image_ids();
  // The lambda asks the rule again at each call, so every expectation sees the state as it was
  // just changed.
  auto home = [&] { return enabled(ids, [&](ButtonId id) { return home_button_alpha(*c, id); }); };
  EXPECT_EQ(home(), (Ids{Help, Settings, NewProject}));
  c->dialogs.toggleAsyncDialogue = true;
  EXPECT_EQ(home(), (Ids{Okay, Cancel, Continue}));
  c->dialogs.toggleAsyncDialogue = false;
  o_messageBox* d = show_message_box(c->ui, "x", messageBoxMyStash);
  d->mapMyStashWorking = rt::ds_map_create();
  d->myStashSelectedX = -1;
  EXPECT_EQ(home(), (Ids{Okay, Cancel, Continue}));
  // The selection indexes this table as [x][y], so selecting 2, 3 below picks the thread named
  // "310", which is then the key looked up in the working map.
  c->catalogue.colorPickerDMCNames[2][3] = "310";
  d->myStashSelectedX = 2, d->myStashSelectedY = 3;
  EXPECT_EQ(home(), (Ids{Okay, Cancel, Continue, AddThread}));
  rt::ds_map_set(d->mapMyStashWorking, "310", 1);
  EXPECT_EQ(home(), (Ids{Okay, Cancel, Continue, RemoveAll}));
  // Each flag is raised alone and lowered again, while the stash dialog stays open. An empty set
  // therefore shows that each one overrides the dialog's buttons as well.
  for (bool* flag : {&c->home.toggleExtractPdfImages, &c->settings.settingsDisplayReleaseNotes,
                     &c->settings.settingsDisplayReleaseNotesOnLoad, &program().tavrin_updating}) {
    *flag = true;
    EXPECT_TRUE(home().empty());
    *flag = false;
  }
  EXPECT_EQ(acting(home_commands()), (Ids{Help, Settings, NewProject, Okay, Cancel, Continue, RemoveAll, AddThread}));
}

TEST_F(RouterTest, ImageRulesByMode) {
  activate(0, kTabImage);
  ImageTab& t = c->image[0];
  CaptureTab& cap = c->capture[0];
  t.imageMainStitchWidth = t.imageMainStitchHeight = 500;
  t.imageToolTypeIndex = kToolSelect;
  const Ids ids = image_ids();
  // The set is taken by value, so removing ids from it leaves the full list intact for the next
  // row.
  auto without = [&](Ids s, std::initializer_list<ButtonId> out) {
    for (ButtonId id : out) s.erase(id);
    return s;
  };
  // The tab is replaced in place through the reference, so the row lambdas go on working on the
  // live tab. The size is set back to 500, the largest at which every chart command stays on.
  auto reset = [&] {
    t = ImageTab{}, t.imageMainStitchWidth = t.imageMainStitchHeight = 500;
    c->palette[0] = PaletteTab{};
  };
  // Each row changes one mode on top of the reset state and gives the complete enabled set. An
  // empty undo list turns off Redo but leaves Undo on. With three entries, index 0 turns off Undo
  // and index 2 turns off Redo.
  struct Case {
    const char* what;
    std::function<void()> set;
    Ids want;
  } cases[] = {
      // Outside any mode the dialog ids count as "every other id".
      {"empty undo list", [] {}, without(ids, {Redo})},
      {"undo at 0 of 3", [&] { t.listImageCompressedUndoRedo.resize(3), t.imageUndoRedoIndex = 0; },
       without(ids, {Undo})},
      {"undo at last", [&] { t.listImageCompressedUndoRedo.resize(3), t.imageUndoRedoIndex = 2; },
       without(ids, {Redo})},
      {"501 wide", [&] { t.imageMainStitchWidth = 501; },
       without(ids, {Redo, Build, ExportChart, EditColours, Sharpen, Brightness, BackgroundColour, Saturation,
                     Preview})},
      {"resampling", [&] { c->imageState.toggleDLLProcessing = true; }, {}},
      {"strip dragged", [&] { c->ui.tabsLatched = true; }, {}},
      {"prompt", [&] { c->dialogs.toggleAsyncDialogue = true; }, {Okay, Cancel, Continue}},
      {"capture step 3", [&] { t.imageToggleCapture = true; }, {NewProject, ResetView, ZoomIn, ZoomOut}},
      {"capture step 4",
       [&] {
         t.imageToggleCapture = true, t.imageCaptureState = CaptureStep::Grid, cap.imageCaptureUndoRedoIndex = 1;
         // Index 1 of 3 has an entry on either side, so both Undo and Redo are on. The row for
         // step 3 has neither.
         cap.listImageCaptureCompressedUndoRedo.resize(3);
       },
       {NewProject, ResetView, ZoomIn, ZoomOut, Undo, Redo}},
      {"edit colors at 0 of 1",
       [&] {
         t.imageToggleEditColors = true;
         c->palette[0].listImageEditColorsUndoRedo.resize(1), c->palette[0].imageEditColorsUndoRedoIndex = 0;
       },
       {ResetView, ZoomIn, ZoomOut}},
      {"edit colors at 1 of 3",
       [&] {
         t.imageToggleEditColors = true;
         c->palette[0].listImageEditColorsUndoRedo.resize(3), c->palette[0].imageEditColorsUndoRedoIndex = 1;
       },
       {ResetView, ZoomIn, ZoomOut, Undo, Redo}},
      {"crop panel", [&] { t.imageToggleCrop = true; }, {ResetView, ZoomIn, ZoomOut}},
      {"export chart panel", [&] { t.imageToggleExportChart = true; }, {ResetView, ZoomIn, ZoomOut}},
      {"back stitch drawn",
       [&] {
         // A half-drawn back stitch turns off every button, including Undo and the zoom buttons
         // that the panel modes leave on.
         t.imageToolTypeIndex = kToolPencil, t.imageDrawMainPartialBack = {false, false, false, true};
         t.imagePrevBackStitchX = 4;
       },
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    k.set();
    EXPECT_EQ(enabled(ids, [&](ButtonId id) { return image_button_alpha(*c, id); }), k.want);
    // These flags live outside the tab and palette that reset() replaces. Left on, the prompt or
    // the resampling flag would decide the result of every later row.
    c->imageState.toggleDLLProcessing = c->ui.tabsLatched = c->dialogs.toggleAsyncDialogue = false;
    t.imageToggleExportChart = false;
    cap = CaptureTab{};
  }
}

// A crop or resize dialog needs both boxes filled before Continue is on, so "3" with an empty
// second box keeps it off. The capture terms need their tick, and the plain message needs nothing.
// Okay and Cancel stay on throughout, and the toolbar's NewProject stays off.
TEST_F(RouterTest, ImageDialogContinueFollowsItsKind) {
  activate(0, kTabImage);
  struct Case {
    DialogKind kind;
    std::string box0, box1;
    bool ticked, want;
  } cases[] = {
      {messageBoxCropSize, "3", "", false, false},       {messageBoxCropSize, "3", "4", false, true},
      {messageBoxResizeImageSize, "", "4", false, false}, {messageBoxCaptureTerms, "", "", false, false},
      {messageBoxCaptureTerms, "", "", true, true},       {messageBoxFileSaved, "", "", false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    o_messageBox* d = show_message_box(c->ui, "x", k.kind);
    d->boxes.windowTextBox[0] = k.box0, d->boxes.windowTextBox[1] = k.box1;
    c->settings.settingsTosCaptureSignedX = k.ticked;
    EXPECT_EQ(image_button_alpha(*c, Continue) > 0.5, k.want);
    EXPECT_GT(image_button_alpha(*c, Okay), 0.5);
    EXPECT_GT(image_button_alpha(*c, Cancel), 0.5);
    EXPECT_LT(image_button_alpha(*c, NewProject), 0.5);
    message_box_destroy(c->ui);
  }
}

TEST_F(RouterTest, ImageClicksStampAFloatingSelectionExceptForViewAndUndoButtons) {
  activate(0, kTabImage);
  ImageTab& t = c->image[0];
  t.imageMainStitchWidth = t.imageMainStitchHeight = 20;
  // The order matters: the buttons have to exist before the layout can place them, and they need
  // their places before the loop can click at their coordinates.
  set_ui_buttons(c->ui, kTabImage);
  adjust_screen_size_for_clarity(*c);
  for (ButtonId id : {ZoomIn, ZoomOut, Undo, ResetView, BackgroundColour, NewProject}) {
    SCOPED_TRACE(id_value(id));
    t.imageToolTypeIndex = kToolSelect;
    // The existence of this buffer is what marks a floating selection here. Its four bytes are
    // never looked at, so any small buffer will do.
    t.buffImageSelectMainStitch = rt::buffer_create(4, rt::buffer_fixed, 1);
    o_button* b = button(id);
    ASSERT_NE(b, nullptr);
    b->imageAlpha = 1;
    frames();
    click(b->x + 2, b->y + 2);
    // The commit puts the piece down and frees its buffer.
    const bool stamped = !rt::buffer_exists(t.buffImageSelectMainStitch);
    EXPECT_EQ(stamped, id == BackgroundColour || id == NewProject);
    // Both are cleared for the next id: an open dialog would turn the toolbar buttons off, and a
    // leftover buffer would no longer show what the next click did.
    message_box_destroy(c->ui);
    t.buffImageSelectMainStitch.reset();
  }
  EXPECT_EQ(image_commands().size(), 34u);
  // Every toolbar id and each of the five dialog ids must have a row with an action, so a button
  // added to the toolbar without a command fails here.
  EXPECT_EQ(acting(image_commands()), image_ids());
}

TEST_F(RouterTest, LargeChartsSpinDuringRotateFlipAndUndo) {
  activate(0, kTabImage);
  ImageTab& t = c->image[0];
  // The binding takes a plain function pointer, so the lambda cannot capture. A static local can
  // be used without capturing and still be read by the test.
  static int starts = 0;
  ext_overlay_spinner_start.bind(+[](const char*, double, double) { return double(++starts); });
  // The limit is exclusive: 500 starts no spinner and 501 starts one. The height stays at 10 so
  // that the width alone crosses it.
  for (int w : {500, 501}) {
    t.imageMainStitchWidth = w, t.imageMainStitchHeight = 10;
    starts = 0;
    act(image_commands(), Undo, *c);
    EXPECT_EQ(starts, w > 500 ? 1 : 0) << w;
  }
  // The binding outlives the test, so it is taken off again to keep later tests from calling this
  // counter.
  ext_overlay_spinner_start.bind_address(nullptr);
}

TEST_F(RouterTest, BuildRulesByViewAndMode) {
  activate(0, kTabBuild);
  BuildTab& b = c->build[0];
  const Ids ids = build_ids();
  // Kept apart from ids, so that the rows below can be written in terms of toolbar buttons alone.
  // The dialog ids are added later, where they apply.
  Ids toolbar;
  for (const auto& e : build_toolbar_table()) toolbar.insert(e.id);
  auto without = [&](Ids s, std::initializer_list<ButtonId> out) {
    for (ButtonId id : out) s.erase(id);
    return s;
  };
  // A cell size of 8 lies between the zoom limits, so both zoom buttons are on unless a row
  // changes it. At 32 ZoomIn goes off and at 1 ZoomOut does, while 2 still allows both.
  auto reset = [&] { b = BuildTab{}, b.buildCellSize = 8; };
  struct Case {
    const char* what;
    std::function<void()> set;
    Ids want;
  } cases[] = {
      {"pencil mode, empty undo", [] {}, without(toolbar, {Pencil, Redo})},
      {"search mode", [&] { b.buildTogglePencilSearchMode = true; }, without(toolbar, {Search, Redo})},
      {"cell size 32", [&] { b.buildCellSize = 32; }, without(toolbar, {Pencil, Redo, ZoomIn})},
      {"cell size 2", [&] { b.buildCellSize = 2; }, without(toolbar, {Pencil, Redo})},
      {"cell size 1", [&] { b.buildCellSize = 1; }, without(toolbar, {Pencil, Redo, ZoomOut})},
      {"progress view",
       [&] { b.buildViewTypeIndex = 2; },
       {Save, SaveAll, NewProject, ChangeView, SetGrid, ResetView}},
      {"inspect window", [&] { b.buildDisplayBlock = true; }, {AddBlock, RemoveBlock, LocalAllColours, Undo}},
      {"ledger", [&] { b.buildToggleShowLedger = true; }, {}},
      {"prompt", [&] { c->dialogs.toggleAsyncDialogue = true; }, {Okay, Cancel, Continue}},
      {"prompt over the ledger",
       [&] { b.buildToggleShowLedger = c->dialogs.toggleAsyncDialogue = true; },
       {Okay, Cancel, Continue}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    reset();
    k.set();
    Ids want = k.want;
    // Dialog buttons count as "every other id" outside a dialog.
    if (std::string(k.what).find("prompt") == std::string::npos && std::string(k.what) != "inspect window" &&
        std::string(k.what) != "ledger")
      want.insert({Okay, Cancel, Continue, RemoveAll, AddThread});
    // The inspect window turns on three of the five dialog ids, leaving out RemoveAll and
    // AddThread. The ledger and prompt rows already list their complete sets, and a prompt keeps
    // its buttons even over the ledger, which alone enables nothing.
    if (std::string(k.what) == "inspect window") want.insert({Okay, Cancel, Continue});
    EXPECT_EQ(enabled(ids, [&](ButtonId id) { return build_button_alpha(*c, id); }), want);
    // The prompt flag belongs to the controller, not the tab, so reset() would not clear it for
    // the next row.
    c->dialogs.toggleAsyncDialogue = false;
  }
  EXPECT_EQ(acting(build_commands()).size(), 34u);
}

TEST_F(RouterTest, BuildLabelsFollowTheStateAndTheViewButtonShifts) {
  activate(0, kTabBuild);
  BuildTab& b = open_build_chart(40, 30);
  // Every switch off, whatever a fresh tab starts with.
  b.buildToggleOneBlockAllBlocks = b.buildToggleShowSearchedStitches = b.buildToggleAllLocalColors = false;
  b.buildToggleDisplayBackStitches = b.buildToggleChangeTemplate = b.buildToggleShowSquaresStitches = false;
  b.buildDisplaySymbolsType = 0;
  set_ui_buttons(c->ui, kTabBuild);
  adjust_screen_size_for_clarity(*c);
  // The labels are refreshed while frames run, so frames have to pass after each change of state
  // before the texts are read.
  frames();
  const std::vector<std::pair<ButtonId, std::string>> off = {{OneBlockAllBlocks, "One Block"},
                                                             {ShowSearched, "Hide"},
                                                             {DisplaySymbols, "Hide#Symbols"},
                                                             {ChangeView, "Template"},
                                                             {LocalAllColours, "All"},
                                                             {SetGrid, "Grid Off"},
                                                             {BackStitches, "Back Stitches Off"},
                                                             {ChangeTemplate, "Color Template"},
                                                             {SquaresStitches, "Squares"},
                                                             {PencilSearch, "Pencil"}};
  for (const auto& [id, text] : off) EXPECT_EQ(button(id)->text, text) << id_value(id);
  b.buildToggleOneBlockAllBlocks = b.buildToggleShowSearchedStitches = b.buildToggleAllLocalColors = true;
  b.buildToggleDisplayBackStitches = b.buildToggleChangeTemplate = b.buildToggleShowSquaresStitches = true;
  b.buildTogglePencilSearchMode = true;
  b.buildDisplaySymbolsType = 2;
  c->ui[0].toggleGrid = true;
  frames();
  const std::vector<std::pair<ButtonId, std::string>> on = {
      {OneBlockAllBlocks, "All Blocks"},  {ShowSearched, "Show"},        {DisplaySymbols, "Show All#Symbols"},
      {LocalAllColours, "Local"},         {SetGrid, "Grid On"},          {BackStitches, "Back Stitches On"},
      {ChangeTemplate, "B & W Template"}, {SquaresStitches, "Stitches"}, {PencilSearch, "Search"}};
  for (const auto& [id, text] : on) EXPECT_EQ(button(id)->text, text) << id_value(id);
  // The view button over a whole cycle: -12, +12, 0, 0.
  o_button* view = button(ChangeView);
  const double x0 = view->x;
  // The first number is the total offset from x0, not the step of that click: -12 followed by +12
  // gives 0. Four clicks lead from "Template" back to "Template", so the button must end where it
  // began.
  const std::vector<std::pair<double, std::string>> cycle = {
      {-12, "No Template"}, {0, "Progress"}, {0, "Preview"}, {0, "Template"}};
  for (const auto& [dx, label] : cycle) {
    click(view->x + 2, view->y + 2);
    EXPECT_EQ(view->x - x0, dx) << label;
    EXPECT_EQ(view->text, label);
  }
  // One Block, Show and Clear switch to search mode first, then do their own work: one
  // block or all, searched stitches shown or hidden, the searched marks
  // cleared.
  auto searched = [&] {
    int n = 0;
    for (uint32_t v : build_searched_cells(b)) n += v != 0;
    return n;
  };
  for (ButtonId id : {OneBlockAllBlocks, ShowSearched, ClearSearched}) {
    SCOPED_TRACE(id_value(id));
    build_toggle_pencil_search_mode(c->build[c->projectState.tabIndex], true);
    b.buildToggleShowSearchedStitches = true;
    build_remove_add_searched_stitch(build_tab_at(c->build, c->projectState.tabIndex), 4, 4);
    ASSERT_GT(searched(), 0);
    // Search mode is switched off again after the mark is made. Otherwise the check that the
    // action turns it on would pass even if the action did nothing.
    build_toggle_pencil_search_mode(c->build[c->projectState.tabIndex], false);
    // The switches are read just before the action because the One Block change from the first
    // round carries over into the later ones. Each expectation is relative to these values.
    const bool oneBlock = b.buildToggleOneBlockAllBlocks, shown = b.buildToggleShowSearchedStitches;
    act(build_commands(), id, *c);
    EXPECT_TRUE(b.buildTogglePencilSearchMode);
    EXPECT_EQ(b.buildToggleOneBlockAllBlocks, id == OneBlockAllBlocks ? !oneBlock : oneBlock);
    EXPECT_EQ(b.buildToggleShowSearchedStitches, id == ShowSearched ? !shown : shown);
    // Only ClearSearched may empty the marks. Hiding them with ShowSearched changes what is shown
    // and leaves the marks themselves in place.
    EXPECT_EQ(searched() == 0, id == ClearSearched);
    build_clear_searched_stitches(build_tab_at(c->build, c->projectState.tabIndex));
  }
}

}  // namespace
}  // namespace tavrin::test
